/*
 * Walks the player through the reports of attacks on them, one at a time, on a background panel
 * and a report panel. Once the entry animation is through, prepareReport opens the first entry of
 * _reports and fills it from the stored battle or, failing that, from the attacker's state, cached
 * or fetched. next drops that entry and prepares the following one; after the last, closeAll ends
 * the window. replay takes the window away without destroying it, so open can bring the same
 * report back. Delayed callbacks hold weak references and leave the panels alone once _destroyed
 * is set.
 */
#include "game/space/PvpDefensePopup.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "game/core/GameWorld.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatController.h"
#include "game/space/CombatHud.h"
#include "game/space/PvpBattles.h"
#include "game/space/Ship.h"
#include "game/space/ShipStatusDisplay.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

kelmora::LoggerHandle log("korvane.game.spacemap.PvpDefensePopup");

const char* const UNKNOWN_KEY = "UNKNOWN";
const char* const UNKNOWN_DEFAULT = "unknown";

std::string localized(const char* key, const char* fallback) { return kelmora::_T(key, fallback)->get(); }

// A name from another player's device: cut, valid UTF-8, drawn as typed.
std::string plainName(const Value& name) { return CombatHud::plainText(PvpBattles::sanitizeName(name)); }

// Texts that hold a number are accepted too. Anything else gives an empty text, which
// fillFromState uses to tell a missing rank and show the unknown text instead.
std::string numberText(const Value& v) {
  const Value n = kelmora::toNumber(v);
  return n.isNumber() && std::isfinite(n.asNumber()) ? n.toString() : std::string();
}

Value region(const char* highlight, std::vector<const char*> cover) {
  Value expand = Value::table();
  for (const char* slot : cover) expand.append(slot);
  return Value::record({{"alpha", highlight}, {"expand", expand}, {"sound", "click"}});
}

// The panel is built before a report is read, so the tags that depend on one start with an empty
// text until the fill methods set them.
Value emptyTags(std::initializer_list<const char*> tags) {
  Value record = Value::table();
  for (const char* tag : tags) record.set(tag, Value::record({{"string", ""}}));
  return record;
}

// The user id of a report or a state as the key of the fetched states.
std::string userKey(const Value& id) {
  // An id may be a number in one place and a text in another; as text both lead to the same entry
  // of _playerStates. An empty result means there is no usable id, and callers must not look it
  // up.
  if (id.isString()) return id.asString();
  if (id.isNumber() && std::isfinite(id.asNumber())) return id.toString();
  return {};
}

}  // namespace

// The offset is in seconds and added before the split into date and time, and the sum is read as
// UTC, so the device's own time zone plays no part. A start of 0 with an offset of 3600 gives
// "01/01 01:00:00".
std::string PvpDefensePopup::formatDate(double startTs, double offset) {
  // Has to precede the conversion to time_t below, which is undefined for a NaN.
  if (!std::isfinite(startTs) || !std::isfinite(offset)) return {};
  // Within what the calendar functions take everywhere (years 1900 to 9999).
  const double local = std::clamp(startTs + offset, -2208988800.0, 253402300799.0);
  const std::time_t t = static_cast<std::time_t>(local);
  std::tm tm{};
#ifdef _WIN32
  // The two platforms' functions do the same work but take their arguments in opposite order.
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m/%d", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  return kelmora::fillTemplate("${date} ${time}", Value::record({{"date", date}, {"time", time}}));
}

std::shared_ptr<PvpDefensePopup> PvpDefensePopup::create(const Value& reports, std::function<void()> closeAction,
                                                         FetchPlayerShips fetch, StartReplay replay) {
  // The set-up stays out of the constructor because wire calls shared_from_this, which works only
  // once a shared pointer owns the object.
  auto popup = std::make_shared<PvpDefensePopup>();
  if (reports.isTable()) {
    for (std::size_t i = 1; i <= reports.len(); ++i) {
      const Value report = reports[static_cast<int>(i)];
      // Filtering here means that _total and every later read of _reports deal with records only.
      if (report.isTable()) popup->_reports.append(report);
      else log->warn("A battle report that is no record: skipped");
    }
  }
  // Stays fixed while next shortens _reports; the difference between the two gives the position of
  // the open report.
  popup->_total = popup->_reports.len();
  popup->_closeAction = std::move(closeAction);
  popup->_fetch = std::move(fetch);
  popup->_startReplay = std::move(replay);
  popup->buildLayout();
  popup->wire();
  popup->lockSkeletons(true);
  std::weak_ptr<PvpDefensePopup> weak = popup;
  if (auto s = popup->getBackgroundSkeleton()) {
    // The first report waits for the background's entry animation. Its callback then loops the
    // idle animation on the same track and puts the vignette, chosen by the number of reports, on
    // a track of its own. Without a skeleton the report is prepared at once.
    s->setAnimation(
        "appear",
        [weak](kelmora::spine::SpineObject& skeleton, int, int) {
          auto self = weak.lock();
          if (!self || self->_destroyed) return false;
          skeleton.setAnimation("idle", true, 1);
          skeleton.setAnimation(self->_total > 1 ? "vignette_multiple" : "vignette_single", true, 2);
          self->prepareReport();
          return false;
        },
        1);
  } else {
    popup->prepareReport();
  }
  return popup;
}

// Covers a popup that goes away without destroy. After destroy it does nothing, because _ship is
// empty by then.
PvpDefensePopup::~PvpDefensePopup() { removeShipDisplay(); }

void PvpDefensePopup::buildLayout() {
  const std::string count = std::to_string(_total);
  Value backgroundTags = emptyTags({"YOU_DEFENDED_OR_LOST"});
  auto tag = [](Value& tags, const char* name, std::string text) { tags.set(name, Value::record({{"string", text}})); };
  tag(backgroundTags, "NUMBER_OF_REPORTS",
      kelmora::fillTemplate(localized("NUMBER_OF_REPORTS", "Our base was attacked ${count} times!"), Value::record({{"count", double(_total)}})));
  tag(backgroundTags, "X_OUT_OF_Y_REPORTS",
      kelmora::fillTemplate(localized("X_OUT_OF_Y_REPORTS", "${x} of ${y} battle reports"),
                            Value::record({{"x", 1}, {"y", double(_total)}})));
  tag(backgroundTags, "YOU_WERE_ATTACKED", localized("YOU_WERE_ATTACKED", "You were attacked!"));
  tag(backgroundTags, "CLOSE_ALL", localized("CLOSE_ALL", "Close all"));

  Value reportTags = emptyTags({"DATE_VALUE", "DESCRIPTION", "ENEMY_NAME", "LEVEL_VALUE", "RANKING_VALUE",
                                "SCRAP_LOST_SHIP_XP_VALUE", "SPACESTATION_XP_TEXT", "SPACESTATION_XP_VALUE", "TITLE"});
  tag(reportTags, "DATE_TEXT", localized("PVP_DEF_DATE", "Date"));
  tag(reportTags, "LEVEL_TEXT", localized("PVP_DEF_LEVEL", "Level"));
  tag(reportTags, "NEXT", localized("PVP_DEF_BTN_NEXT", "Next"));
  tag(reportTags, "REVIEW", localized("PVP_DEF_BTN_REPLAY", "Replay"));
  tag(reportTags, "RANKING_TEXT", localized("PVP_DEF_RANKINGS", "Rankings"));
  tag(reportTags, "SCRAP_LOST_OR_SHIP_XP", localized("PVP_DEF_RATING", "Rating"));

  const Value background = Value::record(
      {{"id", "background"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", BACKGROUND_SKELETON},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", backgroundTags},
                                {"touch", Value::record({{CLOSE_ALL, region("close_all_additive", {"close_all_button", "close_all_additive"})}})}})}});
  // Starts invisible, as there is no report yet. prepareReport shows it when the window already
  // has a layer, and otherwise show does.
  const Value stats = Value::record(
      {{"id", "stats"},
       {"priority", 2},
       {"visible", false},
       {"size", Value::list({1600, 1000})},
       {"spine", Value::record({{"file", REPORT_SKELETON},
                                {"animations", Value::record({{"hide", "hide"}})},
                                {"tags", reportTags},
                                {"touch", Value::record({{REPLAY, region("return_additive", {"return_button", "return_additive"})},
                                                         {NEXT, region("next_additive", {"next_button", "next_additive"})}})}})}});
  _panel = NUI::create(Value::record({{"id", "pvp_defense"},
                                      {"scaler", NUI::Scaler::UI},
                                      {"size", NUI::ScreenSize()},
                                      {"priority", 3000},
                                      {"children", Value::list({background, stats})}}));
  _view = _panel;
  _background = _panel->find(Value("background")).first;
  _stats = _panel->find(Value("stats")).first;
}

void PvpDefensePopup::wire() {
  // The panels belong to this popup and keep the touch handlers, so a shared reference in a
  // handler would form a cycle and the popup would never be freed.
  std::weak_ptr<PvpDefensePopup> weak = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  auto bind = [&](const kelmora::nui::PanelPtr& panel, const char* touch, void (PvpDefensePopup::*action)()) {
    if (!panel || !panel->getSpine()) return;
    panel->getSpine()->onTouch(touch, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      // A touch that arrives after destroy runs no action, but the handler answers true all the
      // same.
      if (auto self = weak.lock(); self && !self->_destroyed) ((*self).*action)();
      return Value(true);
    });
  };
  bind(_background, CLOSE_ALL, &PvpDefensePopup::closeAll);
  bind(_stats, NEXT, &PvpDefensePopup::next);
  bind(_stats, REPLAY, &PvpDefensePopup::replay);
}

std::shared_ptr<kelmora::spine::SpineObject> PvpDefensePopup::getBackgroundSkeleton() const { return UIHelper::skeletonOf(_background); }
std::shared_ptr<kelmora::spine::SpineObject> PvpDefensePopup::getReportSkeleton() const { return UIHelper::skeletonOf(_stats); }

void PvpDefensePopup::lockSkeletons(bool locked) {
  for (const auto& s : {getBackgroundSkeleton(), getReportSkeleton()}) {
    if (s) s->lock(locked);
  }
}

void PvpDefensePopup::setText(const std::string& tag, const std::string& text) {
  if (auto s = getReportSkeleton()) s->setString(tag, Value(text));
}
void PvpDefensePopup::setText(const std::string& tag, const Value& text) { setText(tag, text.toString()); }

// --- the window ---------------------------------------------------------------------------------

void PvpDefensePopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_destroyed || !_panel) return;
  // Kept because prepareReport and buildShipDisplay need the layer later, for instance when the
  // entry animation has ended or a server answer comes in.
  _showLayer = layer;
  _layer = layer;
  _panel->show(layer);
  // Catches up on a report that was prepared before the window had a layer. Without a current
  // report the panel stays away.
  if (_stats && !_current.isNil() && !_stats->isShowing() && layer) _stats->show(layer);
  kelmora::AudioService::instance().playSound("popup_open");
}

void PvpDefensePopup::hide() {
  if (_panel) _panel->hide();
}

bool PvpDefensePopup::handleTouch(const kelmora::TouchPtr& touch) { return _panel && _panel->handleTouch(touch); }

std::optional<bool> PvpDefensePopup::isShowing() const { return _panel && _panel->isShowing(); }

void PvpDefensePopup::destroy() {
  if (_destroyed) return;
  // Set before anything is taken down, so a callback that runs during the teardown already sees
  // it, and a second destroy returns at once.
  _destroyed = true;
  removeShipDisplay();
  removeSpinner(true);
  if (_panel) _panel->destroy();
}

// --- the reports --------------------------------------------------------------------------------

void PvpDefensePopup::prepareReport() {
  if (_destroyed) return;
  // With no reports _current stays nil, which makes show leave the report panel alone and next do
  // nothing.
  if (_reports.len() == 0) {
    _current = Value();
    return;
  }
  _current = _reports[1];
  // The result is told from the attacker's side: PvpBattles saves 1 for a won attack and 0 for a
  // lost one, so 1 is a loss for the player reading this.
  _defended = _current["result"] != Value(1);
  const std::size_t remaining = _reports.len();
  // The open report is still in the list, hence the 1 added: with 3 reports in all and 2
  // remaining, 3 + 1 - 2 gives "2 of 3".
  if (auto bg = getBackgroundSkeleton()) {
    bg->setString("X_OUT_OF_Y_REPORTS",
                  Value(kelmora::fillTemplate(localized("X_OUT_OF_Y_REPORTS", "${x} of ${y} battle reports"),
                                              Value::record({{"x", double(_total + 1 - remaining)}, {"y", double(_total)}}))));
  }
  // Shown at once on screen; off screen, the window's next show brings it.
  if (_stats && !_stats->isShowing() && _showLayer) _stats->show(_showLayer);
  // On the last report the button ends the window, because next then finds the list empty and
  // calls closeAll. No later report needs the old label back.
  if (remaining == 1) setText("NEXT", localized("PVP_DEF_BTN_CLOSE", "Close"));
  setText("TITLE", _defended ? localized("PVP_REPORT_WIN", "You defended!") : localized("PVP_REPORT_LOST", "You lost!"));
  setText("DESCRIPTION", _defended ? localized("PVP_REPORT_WON_DESCRIPTION", "You successfully defended against:")
                                   : localized("PVP_REPORT_LOST_DESCRIPTION", "You lost against:"));
  std::weak_ptr<PvpDefensePopup> weak = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  // The skeletons were locked by create or by next and are unlocked from the appear animation's
  // callback. Without a skeleton there is no callback, so the else branch has to unlock.
  if (auto s = getReportSkeleton()) {
    s->setAnimation(
        _defended ? "appear_victory" : "appear_defeat",
        [weak](kelmora::spine::SpineObject&, int, int) {
          if (auto self = weak.lock(); self && !self->_destroyed) self->lockSkeletons(false);
          return false;
        },
        APPEAR_TRACK);
  } else {
    lockSkeletons(false);
  }

  // Records are capped and sanitised by the decoder; anything it refuses takes the fetch path.
  const Value replay = _current["replay"];
  _decoded = replay.isString() ? PvpBattles::decodeConfig(replay.asString()) : Value();
  // A record that decodes but lacks its attacker side also takes the other path, since it has no
  // name, level or rank to show.
  if (_decoded.isTable() && _decoded["attacker"].isTable()) fillFromRecord(_decoded);
  else waitForAttacker();
}

void PvpDefensePopup::fillFromRecord(const Value& record) {
  _waiting = false;
  // Together with the decoded record this is what lets replay run. A spinner from the report
  // before needs no care here, as next has detached it.
  _replayOffered = true;
  setText("DATE_VALUE", formatDate(kelmora::toNumber(_current["start_ts"]).asNumber(0), GameWorld::getTimezone()));
  const Value attacker = record["attacker"];
  const std::string name = plainName(attacker["name"]);
  setText("ENEMY_NAME", attacker["name"].isString() ? name : localized(UNKNOWN_KEY, UNKNOWN_DEFAULT));
  setText("LEVEL_VALUE", numberText(attacker["level"]));
  setText("RANKING_VALUE", numberText(attacker["leaderboard"]));
  setText("SCRAP_LOST_SHIP_XP_VALUE", numberText(record["outcome"]["defender_reward"]["scraps"]));
  if (auto s = getReportSkeleton()) s->setAnimation("review_show", false, REVIEW_TRACK);
  Value attackerShip;
  const Value ships = record["ships"];
  for (std::size_t i = 1; ships.isTable() && i <= ships.len(); ++i) {
    const Value ship = ships[static_cast<int>(i)];
    // buildRecord marks the defender's ship and the station, so the first ship without the mark is
    // the attacker's. If none is found, nil goes to buildShipDisplay, which then only removes the
    // old ship.
    if (ship.isTable() && !ship["defender"].truthy()) {
      attackerShip = ship;
      break;
    }
  }
  buildShipDisplay(attackerShip);
}

void PvpDefensePopup::fillFromState(const Value& state) {
  _waiting = false;
  // A player's state holds no recorded battle, so replay must refuse, and the review_hide
  // animation below goes with that.
  _replayOffered = false;
  setText("DATE_VALUE", formatDate(kelmora::toNumber(_current["start_ts"]).asNumber(0), GameWorld::getTimezone()));
  // The checked copy serves the ship display only. Name and level come from the record as
  // received, so they still appear when the ship is refused, for example for an unknown ship id;
  // the name is cut by plainName.
  const Value ship = PvpBattles::sanitizeShip(state["data"]["ship"]);
  const Value rawName = state["data"]["ship"]["name"];
  setText("ENEMY_NAME", rawName.isString() ? plainName(rawName) : localized(UNKNOWN_KEY, UNKNOWN_DEFAULT));
  setText("LEVEL_VALUE", numberText(state["data"]["ship"]["level"]));
  const std::string rank = numberText(state["rank"]);
  setText("RANKING_VALUE", rank.empty() ? localized(UNKNOWN_KEY, UNKNOWN_DEFAULT) : rank);
  setText("SCRAP_LOST_SHIP_XP_VALUE", localized(UNKNOWN_KEY, UNKNOWN_DEFAULT));
  if (auto s = getReportSkeleton()) s->setAnimation("review_hide", false, REVIEW_TRACK);
  buildShipDisplay(ship);
}

void PvpDefensePopup::waitForAttacker() {
  // The placeholders go in first, and then the attacker's state is looked for, in the cache before
  // the server. Each return that comes before fillFromState leaves the placeholders and the
  // spinner in place.
  _waiting = true;
  _replayOffered = false;
  setText("ENEMY_NAME", std::string());
  const std::string fetching = localized("PVP_DEFENSE_FETCH", "fetching...");
  for (const char* tag : {"DATE_VALUE", "LEVEL_VALUE", "RANKING_VALUE", "SCRAP_LOST_SHIP_XP_VALUE"}) setText(tag, fetching);
  if (auto s = getReportSkeleton()) s->setAnimation("review_hide", false, REVIEW_TRACK);
  removeShipDisplay();
  // One spinner serves several reports: next only detaches it, and it is added again here. The
  // parent test keeps it from being added twice.
  if (!_spinner) {
    _spinner = NUI::create(Value::record({{"id", "spinner"},
                                          {"size", Value::list({200, 200})},
                                          {"pos", Value::list({-400, -200})},
                                          {"priority", 10},
                                          {"scaler", NUI::Scaler::UI},
                                          {"spine", Value::record({{"file", SPINNER_SKELETON}})}}));
  }
  if (_stats && _spinner && !_spinner->getParent()) _stats->add(_spinner);
  const Value attacker = _current["userid1"];
  const std::string user = userKey(attacker);
  if (user.empty()) {
    log->warn("A battle report names no attacker: it keeps waiting");
    return;
  }
  // The same player may appear in several reports; a state fetched for one of them answers the
  // later ones without a new request.
  const Value known = _playerStates[user];
  if (known.isTable()) {
    removeSpinner(true);
    fillFromState(known);
    return;
  }
  if (!_fetch) {
    log->info("No server to ask for the attacker's state");
    return;
  }
  std::weak_ptr<PvpDefensePopup> weak = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  // Goes along with the request so that onPlayerShips can tell whether the answer still belongs to
  // the open report.
  const Value report = _current;
  _fetch(Value::list({attacker}), [weak, report](const Value& answer) {
    if (auto self = weak.lock()) self->onPlayerShips(answer, report);
  });
}

void PvpDefensePopup::onPlayerShips(const Value& answer, const Value& report) {
  const Value list = answer["list"];
  if (!list.isTable()) {
    log->warn("The attacker's state answer holds no list");
    return;
  }
  // Every usable entry is stored before the test below, so an answer that comes too late for its
  // report can still serve another one by the same player.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    const std::string user = userKey(entry["userid"]);
    if (entry.isTable() && !user.empty()) _playerStates.set(user, entry);
  }
  // The player may have moved on, or closed the reports, while the answer travelled.
  if (_destroyed || _current.isNil() || _current != report) return;
  const Value state = _playerStates[userKey(_current["userid1"])];
  // The answer may leave out the player asked for; the report then goes on waiting.
  if (!state.isTable()) return;
  removeSpinner(true);
  fillFromState(state);
}

void PvpDefensePopup::removeSpinner(bool destroySpinner) {
  if (!_spinner) return;
  // Detached in either case. With false the object is kept for the next report that has to wait;
  // with true it is gone and waitForAttacker makes a new one.
  if (auto parent = _spinner->getParent()) parent->remove(_spinner);
  if (destroySpinner) {
    _spinner->destroy();
    _spinner.reset();
  }
}

// --- the attacker's ship ------------------------------------------------------------------------

void PvpDefensePopup::buildShipDisplay(const Value& shipRecord) {
  removeShipDisplay();
  // Remembered even when no ship can be shown below, because replay takes the ship down and open
  // rebuilds it from this record.
  _shipRecord = shipRecord;
  if (!shipRecord.isTable()) return;
  const Value hull = shipcatalogue::entry(shipRecord["shipId"]);
  auto report = getReportSkeleton();
  const auto layer = _showLayer;
  if (!hull.isTable()) {
    log->warn("A report's ship of unknown type", shipRecord["shipId"], ": no ship shown");
    return;
  }
  if (!report || !layer) return;
  Value parts = Value::table();
  if (auto* items = shipRecord["items"].tablePtr()) {
    for (const auto& [slot, part] : items->entries()) {
      // Empty slots may be marked with false, so only tables are passed on as parts.
      if (part.isTable()) parts.set(slot, part);
    }
  }
  _ship = Ship::create(layer, hull, 2, true);
  _ship->loadItems(parts);
  if (const auto& bars = _ship->getStatusDisplay()) bars->hide();
  if (_ship->prop) {
    const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
    // A multiplier that is zero, negative or not finite is ignored, and the ship keeps the scale
    // it was created with.
    if (std::isfinite(ui) && ui > 0) _ship->prop->setScl(ui, ui);
    // It hangs in the report's ship slot and moves with it.
    if (auto anchor = report->getInternalAttachment("ship_icon")) _ship->prop->setParent(anchor);
  }
  if (const auto& s = _ship->getSpine()) {
    if (s->hasAnimation("appear_space_map")) s->setAnimation("appear_space_map", false, Ship::TRACKS::APPEAR);
  }
  // The battle record has the attacker in team 1. Here the reader is the defender, and the ship
  // gets the colour of team 2.
  _ship->setColor(CombatController::teamTint(2));
  // Five above the report's own prop keeps the ship in front of it; without such a prop the
  // priority is 5.
  _ship->setPriority(report->getMainProp() ? report->getMainProp()->getPriority() + 5 : 5, true);
}

void PvpDefensePopup::removeShipDisplay() {
  if (!_ship) return;
  // The member is emptied first, so a call made during the teardown returns at once. The prop
  // leaves the report's slot before the ship is destroyed. _shipRecord is kept for open.
  auto ship = std::move(_ship);
  _ship.reset();
  if (ship->prop) ship->prop->setParent(nullptr);
  ship->destroy();
}

// --- the buttons --------------------------------------------------------------------------------

void PvpDefensePopup::next() {
  // _current is nil while the old report disappears, so pressing the button twice does not skip a
  // report.
  if (_destroyed || _current.isNil()) return;
  lockSkeletons(true);
  Value rest = Value::table();
  // The open report is always the first entry: from A, B, C this leaves B, C, and prepareReport
  // then reads B.
  for (std::size_t i = 2; i <= _reports.len(); ++i) rest.append(_reports[static_cast<int>(i)]);
  _reports = rest;
  _current = Value();
  _decoded = Value();
  removeSpinner(false);
  if (_reports.len() == 0) {
    closeAll();
    return;
  }
  std::weak_ptr<PvpDefensePopup> weak = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  auto s = getReportSkeleton();
  if (!s) {
    prepareReport();
    return;
  }
  // The next report is filled in only from this animation's callback, so the texts do not change
  // while the old one is leaving. The old ship stays in its slot until prepareReport replaces or
  // removes it.
  s->setAnimation(
      "disappear",
      [weak](kelmora::spine::SpineObject& skeleton, int, int) {
        auto self = weak.lock();
        if (!self || self->_destroyed) return false;
        skeleton.setAnimation("idle", true, APPEAR_TRACK);
        self->prepareReport();
        return false;
      },
      APPEAR_TRACK);
}

void PvpDefensePopup::closeAll() {
  if (_destroyed) return;
  removeShipDisplay();
  removeSpinner(true);
  lockSkeletons(true);
  for (const auto& s : {getBackgroundSkeleton(), getReportSkeleton()}) {
    if (s) s->setAnimation("hide", false, 1);
  }
  _reports = Value::table();
  // With no current report, a server answer still on its way only fills the cache.
  _current = Value();
  // Keeps the popup alive to the end of this method, since the close action may drop the last
  // other reference to it. When there is an action, destroying the popup is left to it.
  auto self = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  if (_closeAction) _closeAction();
  else destroy();
}

void PvpDefensePopup::replay() {
  // The offer is true only after fillFromRecord. The record is tested as well, because next clears
  // it while the offer still stands from the report before.
  if (_destroyed || !_replayOffered || !_decoded.isTable()) return;
  removeShipDisplay();
  // Taking the window off the stack may drop the last other reference, and _startReplay and
  // _decoded are still needed after that.
  auto self = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  if (GameWorld::exists()) {
    if (const auto& windows = GameWorld::instance().getWindowController()) windows->remove(self);
  }
  if (_startReplay) _startReplay(_decoded);
  else log->warn("No replay to start");
}

void PvpDefensePopup::open() {
  if (_destroyed || (_panel && _panel->isShowing())) return;
  auto self = std::static_pointer_cast<PvpDefensePopup>(shared_from_this());
  if (GameWorld::exists()) {
    if (const auto& windows = GameWorld::instance().getWindowController()) {
      const auto& stacked = windows->getWindows();
      // Still on the stack under another window (the ship designer's visit): it shows again
      // when that one leaves.
      if (std::find(stacked.begin(), stacked.end(), std::static_pointer_cast<kelmora::Object>(self)) != stacked.end()) return;
      windows->push(self);
    }
  }
  // The texts still stand from before the replay, so the report is not prepared again. The simple
  // animations bring both skeletons back on their usual tracks, the report's by the same outcome,
  // and the ship that replay took down is built anew.
  if (auto bg = getBackgroundSkeleton()) bg->setAnimation("appear_simple", false, 1);
  if (auto s = getReportSkeleton()) s->setAnimation(_defended ? "appear_victory_simple" : "appear_defeat_simple", false, APPEAR_TRACK);
  if (_shipRecord.isTable()) buildShipDisplay(_shipRecord);
}

}  // namespace korvane
