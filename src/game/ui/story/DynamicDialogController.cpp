/*
 * Shows configured dialogues once each when a matching event arrives. _filterValidDialogs()
 * reduces the configuration to the records not yet shown and collects the event names they wait
 * for. handleEvent() drops other events by that list, picks the first record whose condition
 * holds, marks it shown and hands its dialogue to the tutorial wrapper. The shown ids are the only
 * state saved, so everything else is rebuilt from them and the configuration.
 */
#include "game/ui/story/DynamicDialogController.h"

#include <algorithm>
#include <map>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log_{"game.DynamicDialogController"};

// Chapter 3, mission 4 gives (3 - 1) * 10 + 4 = 24. A firer that is not a finished-mission popup
// gives -1.
int missionLevelOf(const Value& firer) {
  auto* popup = dynamic_cast<const CampaignMissionFinished*>(firer.asObject().get());
  if (!popup) return -1;
  auto [chapter, mission] = popup->getMissionData();
  // The campaign-wide level: ten per chapter before it.
  return (chapter - 1) * 10 + mission;
}

bool isVictory(const Value& firer) {
  auto* popup = dynamic_cast<const CampaignMissionFinished*>(firer.asObject().get());
  return popup && popup->isVictory();
}

// A missing or non-numeric entry reads as -1, so as a minimum it holds for any campaign level from
// 0 up.
double required(const Value& record, const char* key) { return record[key].asNumber(-1); }

bool isShipLevelReached(const Value& record) {
  auto& game = GameWorld::instance();
  const auto& player = game.getPlayer();
  if (!player || !player->getShip()) return false;
  auto* space = game.getSpaceScreens();
  // The ship level must match exactly, while the campaign level is a minimum. With 3 and 12
  // required, a level 3 ship at campaign level 15 passes and a level 4 ship does not.
  return player->getShip()->getLevel() == required(record, "required_ship_level") && space &&
         space->getCampaignLevel() >= required(record, "required_mission_level");
}

// The built-in conditions are in place from the first use. Each receives the record, the event
// name and the event's first argument, and the record supplies its own thresholds.
std::map<std::string, DynamicDialogController::Condition>& conditions() {
  static std::map<std::string, DynamicDialogController::Condition> table = {
      {"isDailygoalsOpen", [](const Value&, const std::string& event, const Value&) { return event == "opened_dailygoals"; }},
      {"isMarketplaceOpen",
       [](const Value&, const std::string& event, const Value&) { return event == "opened_marketplace"; }},
      {"isLevelCompletedCheck",
       [](const Value& record, const std::string&, const Value& firer) {
         // The victory test comes first and also rejects other firers, so their -1 is not compared
         // with a missing requirement's -1.
         return isVictory(firer) && missionLevelOf(firer) == required(record, "required_mission_level");
       }},
      {"isShipLevelReached", [](const Value& record, const std::string&, const Value&) { return isShipLevelReached(record); }},
      // Won or lost: the remains are found either way.
      {"isLevelCompletedAndShipLevelReached",
       [](const Value& record, const std::string&, const Value& firer) {
         if (missionLevelOf(firer) != required(record, "required_mission_level") || !isShipLevelReached(record)) return false;
         const auto& player = GameWorld::instance().getPlayer();
         // Strictly greater: with a required ship level of 3, the ship must be at 3 while the
         // maximum upgrade level is 4 or more.
         return player && player->getMaximumUpgradeLevel() > required(record, "required_ship_level");
       }},
  };
  return table;
}

// Shorter names first: most names are told apart by their length alone.
bool nameOrder(const std::string& a, const std::string& b) {
  // Sorting and searching must both use this order. By it "zoo" comes before "opened", as three
  // letters are fewer than six, and only equal lengths are compared letter by letter.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

// A name already in the table, built-in ones included, gets the new function.
void DynamicDialogController::registerCondition(const std::string& name, Condition condition) {
  conditions()[name] = std::move(condition);
}

const DynamicDialogController::Condition* DynamicDialogController::findCondition(const std::string& name) {
  auto it = conditions().find(name);
  return it == conditions().end() ? nullptr : &it->second;
}

DynamicDialogController::~DynamicDialogController() { kelmora::Events::instance().removeEventHandler(this); }

void DynamicDialogController::initialize() {
  // Starts with nothing shown, so a saved record has to be restored after this call, not before
  // it. The filter below looks ids up in this table.
  _shownDialogs = Value::table();
  _filterValidDialogs();
  // Needs the controller to be owned by a shared_ptr.
  kelmora::Events::instance().addEventHandler(kelmora::sharedFrom(this));
}

void DynamicDialogController::onDestroy() { kelmora::Events::instance().removeEventHandler(this); }

void DynamicDialogController::handleEvent(const std::string& event, const kelmora::Args& args) {
  // Events no candidate waits for end here, before any record or condition is looked at.
  if (!_isEventWaited(event)) return;
  // Conditions see only the first argument; an event without arguments gives them nil.
  Value firer = args.empty() ? Value() : args[0];
  auto [record, position] = _pickValidDialog(event, firer);
  if (position < 0) return;
  // Marked before the dialogue starts, so an event fired while it starts cannot show it again.
  _shownDialogs.set(record["id"], true);
  // The record was returned by value, so it stays usable for the next line although this call
  // empties the candidate list.
  _filterValidDialogs();
  if (const auto& queue = GameWorld::instance().getTutorialWrapper()) queue->startDialog(record["dialog"]);
}

Value DynamicDialogController::serialize() const { return Value::record({{"shownDialogs", _shownDialogs}}); }

// A save without the table keeps the current ids. The filter runs in either case, because the
// candidates depend on the ids.
void DynamicDialogController::deserialize(const Value& record) {
  if (record["shownDialogs"].isTable()) _shownDialogs = record["shownDialogs"];
  _filterValidDialogs();
}

// Rebuilds all four derived members together and must run after each change to _shownDialogs.
// _candidates and _requiredEvents are parallel: entry i of one belongs to entry i of the other.
void DynamicDialogController::_filterValidDialogs() {
  _candidates.clear();
  _requiredEvents.clear();
  _anyEventWaited = false;
  _waitedEvents.clear();
  Value configured = kelmora::config()["dynamic_dialogs"];
  if (!configured.isTable()) return;
  // Configuration lists count from 1, and their order is kept because it decides which record
  // wins.
  for (int i = 1; i <= int(configured.len()); ++i) {
    Value record = configured[i];
    if (!record.isTable() || !record["id"].isString()) {
      log_->error("A dynamic dialogue without an id is left out:", record);
      continue;
    }
    if (_shownDialogs[record["id"]].truthy()) continue;
    const Value requiredEvent = record["required_event"];
    RequiredEvent required;
    // A string names the one event to wait for, and nil keeps RequiredEvent's default kind. Any
    // other type becomes None, which _pickValidDialog() passes over, so such a record stays a
    // candidate but is not shown.
    if (requiredEvent.isString()) {
      required = {RequiredEvent::Named, requiredEvent.asString()};
    } else if (!requiredEvent.isNil()) {
      required.kind = RequiredEvent::None;
    }
    if (required.kind == RequiredEvent::Any) _anyEventWaited = true;
    if (required.kind == RequiredEvent::Named) _waitedEvents.push_back(required.name);
    _candidates.push_back(record);
    _requiredEvents.push_back(std::move(required));
  }
  std::sort(_waitedEvents.begin(), _waitedEvents.end(), nameOrder);
  // unique() removes only neighbouring duplicates, so the sort has to come first. Two records
  // waiting for one event leave a single name.
  _waitedEvents.erase(std::unique(_waitedEvents.begin(), _waitedEvents.end()), _waitedEvents.end());
}

bool DynamicDialogController::_isEventWaited(const std::string& event) const {
  // One record that accepts any event lets every event through to the picking step.
  if (_anyEventWaited) return true;
  // lower_bound gives the first name not ordered before the event, which may be a different one,
  // hence the equality test.
  auto it = std::lower_bound(_waitedEvents.begin(), _waitedEvents.end(), event, nameOrder);
  return it != _waitedEvents.end() && *it == event;
}

// If two records wait for "opened_marketplace" and both hold, the earlier one is returned. It is
// then filtered out as shown, and the later one gets its turn at the next such event.
std::pair<Value, int> DynamicDialogController::_pickValidDialog(const std::string& event, const Value& firer) const {
  for (std::size_t i = 0; i < _candidates.size(); ++i) {
    // The event's name is matched before anything of the record is read.
    const RequiredEvent& required = _requiredEvents[i];
    if (required.kind == RequiredEvent::None || (required.kind == RequiredEvent::Named && required.name != event)) continue;
    if (_isDialogValid(_candidates[i], event, firer)) return {_candidates[i], int(i)};
  }
  return {Value(), -1};
}

bool DynamicDialogController::_isDialogValid(const Value& record, const std::string& event, const Value& firer) const {
  // Asked only of the candidates the event's name matches (see _pickValidDialog).
  static const Value kId("id"), kCheckFunction("check_function");
  if (_shownDialogs[record[kId]].truthy()) return false;
  Value check = record[kCheckFunction];
  // Without a check function, the matching event alone is enough.
  if (check.isNil()) return true;
  const Condition* condition = check.isString() ? findCondition(check.asString()) : nullptr;
  // A check that is not a string is treated like an unknown name: it is logged and the dialogue is
  // held back, not shown unconditionally.
  if (!condition) {
    log_->error("A dynamic dialogue names an unknown condition:", record["id"], check);
    return false;
  }
  return (*condition)(record, event, firer);
}

}  // namespace korvane
