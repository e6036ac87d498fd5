/*
 * Prepares the texts for both saved states, lays them out on one skeleton with two buttons, and
 * routes each button to its callback. The constructor does the work in a fixed order: the info
 * texts and the title, then the buttons, then _createLayout(), which reads all of them. _wire()
 * later connects the two touch regions to the buttons by index. A missing date or local age leaves
 * its key out of the info map, and the layout then shows an empty text for it.
 */
#include "game/ui/popups/UserDataConflictPopup.h"

#include <cmath>
#include <ctime>
#include <utility>

#include "game/core/GameWorld.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

std::string formatted(kelmora::LocalizedStringPtr text, const Value& values) {
  text->format(values);
  return text->get();
}

std::string colonyAgeText(double seconds) {
  return formatted(kelmora::_T("POPUP_DATACONFLICT_LEVEL", "Colony Age ${age}"),
                   Value::record({{"age", UserDataConflictPopup::getColonyAge(seconds)}}));
}

// A missing value, a string, NaN and infinity all give the fallback, so the arithmetic and time
// conversions that follow get a finite number.
double finiteOr(const Value& v, double fallback) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// The local save document's record, or nil when it is missing, fails its checksum or is no JSON.
Value localSave() {
  auto& files = kelmora::FileHandler::instance();
  const std::string name = kelmora::config()["data"]["user_data"].asString("user_data.json");
  auto stored = files.readFile(name, kelmora::FileHandler::PATH_TYPE::Documents, kelmora::FileHandler::ARGS::Base64);
  if (!stored) return {};
  Value record = kelmora::json::decode(*stored, nullptr);
  // JSON that decodes to something other than a table, such as a bare number, counts as no save.
  return record.isTable() ? record : Value();
}

}  // namespace

// Example with 5 real minutes a day: 599 seconds are 9.98 minutes, or 1.99 days, which floors to 1
// and gives "1 day"; 86400 seconds give "288 days". A negative or non-finite age counts as 0 and
// gives "0 days".
std::string UserDataConflictPopup::getColonyAge(double seconds) {
  double minutesPerDay = kelmora::config()["misc"]["real_minutes_per_day"].asNumber(5);
  // Written as a negated comparison so that NaN is caught along with zero and negative settings;
  // the second test catches infinity. The value is a divisor below.
  if (!(minutesPerDay > 0) || !std::isfinite(minutesPerDay)) minutesPerDay = 5;
  const double days = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds / 60 / minutesPerDay) : 0;
  return kelmora::_::commaValue(days) + (days == 1 ? " day" : " days");
}

// The timestamp must be finite, since converting NaN or infinity to time_t is undefined; the
// constructor filters the server's and the saved time before calling.
std::string UserDataConflictPopup::lastPlayedText(double timestamp) {
  // The offset is added first and the sum then read as UTC, which yields the device's wall clock
  // without a local time conversion. With an offset of 3600, timestamp 0 becomes 1970/01/01 and
  // 01:00:00.
  const auto shifted = static_cast<std::time_t>(std::floor(timestamp + GameWorld::getTimezone()));
  std::tm parts{};
  gmtime_r(&shifted, &parts);
  char date[32] = {};
  char time[32] = {};
  std::strftime(date, sizeof date, "%Y/%m/%d", &parts);
  std::strftime(time, sizeof time, "%H:%M:%S", &parts);
  return formatted(kelmora::_T("POPUP_DATACONFLICT_TIME", "Last played:\n${date}\n${time}"),
                   Value::record({{"date", date}, {"time", time}}));
}

UserDataConflictPopup::UserDataConflictPopup(const Value& answer, std::function<void()> localCallback,
                                             std::function<void()> serverCallback)
    : Popup(OwnLayout{}) {
  const Value signature = answer["stateSignature"];
  // The server's side.
  const Value serverTime = signature["timestamp"];
  // With no usable server time the key stays unset and the date is blank, while a missing server
  // age still reads as 0 days.
  if (serverTime.isNumber() && std::isfinite(serverTime.asNumber())) _info[INFO::SERVER_DATE] = lastPlayedText(serverTime.asNumber());
  _info[INFO::SERVER_COLONY_AGE] = colonyAgeText(finiteOr(signature["colonyAge"], 0));
  // The device's side: a save without a time was played now.
  double localTime = finiteOr(answer["lastSavedTimestamp"], 0);
  // Zero stands for an unknown time here. If there is no game world to ask either, it stays 0 and
  // the text shows the start of 1970.
  if (localTime == 0 && GameWorld::exists()) localTime = GameWorld::instance().getTime();
  _info[INFO::LOCAL_DATE] = lastPlayedText(localTime);
  const Value local = localSave();
  // No readable save leaves the age blank; a save without a usable age shows 0 days.
  if (local.isTable()) _info[INFO::LOCAL_COLONY_AGE] = colonyAgeText(finiteOr(local["gameController"]["colonyAge"], 0));
  _info[INFO::NETWORK] = kelmora::_T("SOCIAL_NETWORK_DEFAULT", "Server")->get();
  const Value network = Value::record({{"network", _info[INFO::NETWORK]}});
  _titleText = answer["social_popup"].truthy()
                   ? formatted(kelmora::_T("POPUP_LOGIN_RELOGINSOCNET_TITLE_SOCIAL", "Your asteroid on ${network}"), network)
                   : formatted(kelmora::_T("POPUP_LOGIN_RELOGINSOCNET_TITLE", "Asteroid on ${network}"), network);

  _removeCancelButton = true;
  // Each choice calls back first, then closes; the callbacks live in the popup and run only
  // through it, so they may name it.
  auto choice = [this](std::function<void()> callback) {
    return [this, callback = std::move(callback)] {
      // Holds the popup through both calls: the callback or close() may release its last other
      // owner, and that would destroy this running function along with the button list.
      const auto self = kelmora::sharedFrom(this);
      if (callback) callback();
      close();
      return true;
    };
  };
  // The order is fixed: _createLayout() takes the local title from index 0 and the server title
  // from index 1. The ids are also the names of the skeleton's touch regions.
  _buttons = {{LOCAL_CLICK, Style::GREEN, kelmora::_T("POPUP_LOGIN_FOUNDDATA_KEEP", "Keep Local"), choice(std::move(localCallback))},
              {SERVER_CLICK, Style::GREEN, kelmora::_T("POPUP_LOGIN_FOUNDDATA_SERVER", "Use Server"),
               choice(std::move(serverCallback))}};
  // Must follow the button list, whose entries are read with at(), which throws when they are
  // missing. It is called from here because a virtual call in the base constructor would not reach
  // this class's override.
  _createLayout();
}

// Looks up with find(), so asking for an unset key adds no entry to the map.
std::string UserDataConflictPopup::info(const std::string& key) const {
  auto found = _info.find(key);
  return found == _info.end() ? std::string() : found->second;
}

void UserDataConflictPopup::_createLayout() {
  auto tag = [](const Value& text) { return Value::record({{"string", text}}); };
  const Value tags = Value::record({
      {"TITLE", tag(_titleText)},
      {"DATA_CONFLICT", tag(Value(kelmora::_T("POPUP_LOGIN_FOUNDDATA_DESC",
                                              "We found your recent saved game on the server. Would you like to load "
                                              "it instead of current one?")))},
      {"LOCAL_LEVEL_X", tag(info(INFO::LOCAL_COLONY_AGE))},
      {"LOCAL_LAST_PLAYED", tag(info(INFO::LOCAL_DATE))},
      {"SERVER_LEVEL_X", tag(info(INFO::SERVER_COLONY_AGE))},
      {"SERVER_LAST_PLAYED", tag(info(INFO::SERVER_DATE))},
      {"LOCAL", tag(Value(_buttons.at(0).title))},
      {"SERVER", tag(Value(_buttons.at(1).title))},
  });
  // Derives a region's attachment names from its id: "local_click" takes its alpha from
  // "local_click_additive" and expands both of them.
  auto region = [](const std::string& name) {
    return Value::record({{"alpha", name + "_additive"}, {"expand", Value::list({name, name + "_additive"})}, {"sound", "click"}});
  };
  const Value body = Value::record(
      {{"id", _id},
       {"size", Value::list({1600, 900})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{LOCAL_CLICK, region(LOCAL_CLICK)}, {SERVER_CLICK, region(SERVER_CLICK)}})}})}});
  _view = NUI::create(Value::record({{"priority", DRAW_PRIORITY},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({body})}}));
}

void UserDataConflictPopup::_wire() {
  if (_wired) return;
  _wired = true;
  auto body = getBody();
  if (!body || !body->getSpine()) return;
  // Taken as a pointer to the base class but always made from this object, which is why the static
  // cast back in the handler holds.
  std::weak_ptr<Popup> weak = kelmora::sharedFrom(static_cast<Popup*>(this));
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    body->getSpine()->onTouch(_buttons[i].id, Value(), Value(), [weak, i](const kelmora::TouchPtr&) {
      // Only the index is captured, so the button is looked up at the time of the tap and _buttons
      // must keep its order.
      if (auto self = std::static_pointer_cast<UserDataConflictPopup>(weak.lock())) self->tapButton(i);
      return Value(true);
    });
  }
}

void UserDataConflictPopup::hide() {
  // Asked before the base hide(), which takes the popup off its stack, so that only a popup still
  // open makes the sound.
  if (isOpen()) kelmora::AudioService::instance().playSound("popup_close");
  Popup::hide();
}

}  // namespace korvane
