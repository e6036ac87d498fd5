/*
 * Picks, shows and counts the short advice tips of the colony screen. Each check in update first
 * tries the newest queued instant tip, then draws at random among the configured tips that are off
 * cooldown and pass passesRequirements. Both routes, and quick tips, end in show, which builds the
 * panel, joins the touch chain and starts the close timer; a tap or that timer leads to
 * hideTipElement. _panel outlives _shownTip while the disappear animation plays, and nothing new
 * can show until it is gone. Shown counts decide which one-time tips rebuildDisplayable keeps, so
 * a change to them must be followed by a rebuild.
 */
#include "game/ui/story/DynamicTipController.h"

#include "game/ui/story/CutsceneController.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/colony/buildings/BuildingStatus.h"
#include "game/workers/peeps/Peep.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/SpaceScreens.h"
#include "game/workers/tasks/Task.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "game/ui/WindowController.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

// The logger name differs from the class name, so filter on this string when looking for tip
// messages.
kelmora::LoggerHandle log_{"solvenark.game.FTUEController"};

// Cooldowns are stored as absolute times of this clock, so whatever writes or compares
// _nextTipTime and _earliestNextTimes has to read the same one.
double now() { return kelmora::Clocks::device().now(); }

// Without a player the trigger counts as not set, which keeps the periodic tips off.
bool triggerSet(const char* name) {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getPermanentTrigger(name).truthy();
}

// The table is built on first use, so a rule can be registered from another file's static
// initialisation without depending on the order. The built-in rules return 1 or 0 as a yes or no,
// so a requirement using one needs a target_weight above 0 and at most 1; with the default target
// of 0 even a "no" passes.
std::map<std::string, DynamicTipController::WeightRule>& rules() {
  static std::map<std::string, DynamicTipController::WeightRule> table = {
      {"ship_level_higher_than_spacestation",
       [](const Value& requirement, double) {
         // A missing player, ship or station yields 0. With ship_level_difference 2, a level 5
         // ship and a level 3 station give 1, provided the station's trigger is set.
         const auto& player = GameWorld::instance().getPlayer();
         if (!player || !player->getShip() || !player->getSpaceStation()) return 0.0;
         double difference = player->getShip()->getLevel() - player->getSpaceStation()->getLevel();
         return difference >= requirement["ship_level_difference"].asNumber(0) && triggerSet("spacestation_built") ? 1.0 : 0.0;
       }},
      {"few_people_carrying_tip",
       [](const Value& requirement, double) {
         // Each peep is counted once: by its task if it is a work, output or input task, and as
         // idle only when it has none of these.
         double working = 0, carrying = 0, idle = 0;
         for (const auto& unit : GameWorld::instance().getUnits()) {
           auto* peep = dynamic_cast<const Peep*>(unit.get());
           if (!peep) continue;
           const auto& task = peep->getCurrentTask();
           if (dynamic_cast<const WorkTask*>(task.get())) ++working;
           else if (dynamic_cast<const OutputTask*>(task.get()) || dynamic_cast<const InputTask*>(task.get())) ++carrying;
           else if (peep->isIdle()) ++idle;
         }
         // Returning early with no workers avoids a division by zero, and with no carriers there
         // is nothing to compare. For 10 working, 1 carrying and 1 idle the ratio is 0.2, so a
         // carrying_peeps_percentage of 0.3 gives 1. The figure is a fraction, not a number out of
         // 100.
         if (working == 0 || carrying == 0) return 0.0;
         return (carrying + idle) / working < requirement["carrying_peeps_percentage"].asNumber(0) ? 1.0 : 0.0;
       }},
      {"many_full_buildings",
       [](const Value& requirement, double) {
         // Only production buildings enter the ratio. With 3 of 4 full it is 0.75, which passes a
         // full_buildings_percentage of 0.5 but not one of 0.75, as the comparison is strict.
         double all = 0, full = 0;
         for (const auto& object : GameWorld::instance().getMapObjects()) {
           if (!dynamic_cast<const ProductionBuilding*>(object.get())) continue;
           ++all;
           auto* status = dynamic_cast<const colony::BuildingStatus*>(object.get());
           if (status && status->isIndicatorFullStorage()) ++full;
         }
         if (all == 0) return 0.0;
         return full / all > requirement["full_buildings_percentage"].asNumber(0) ? 1.0 : 0.0;
       }},
      {"exoskeleton_out_of_energy",
       [](const Value&, double) { return triggerSet("exoskeleton_ran_out_of_power") ? 1.0 : 0.0; }},
      {"building_placing_tip", [](const Value&, double) { return 1.0; }},
  };
  return table;
}

}  // namespace

// A name already in the table gets its rule replaced, including the built-in ones.
void DynamicTipController::registerWeightRule(const std::string& name, WeightRule rule) { rules()[name] = std::move(rule); }

// The pointer leads into a map, so adding further rules leaves it valid.
const DynamicTipController::WeightRule* DynamicTipController::findWeightRule(const std::string& name) {
  auto it = rules().find(name);
  return it == rules().end() ? nullptr : &it->second;
}

// The timer's callback holds only a weak pointer, so cancelling spares a pointless call rather
// than guarding a dangling one.
DynamicTipController::~DynamicTipController() {
  if (_closeTimer) _closeTimer->cancel();
}

// Runs from the constructor, when no shared pointer to this object exists yet, so nothing here may
// use sharedFrom. It leaves a tip on screen, its timer and its touch registration alone.
void DynamicTipController::initialize() {
  _shownHints = Value::table();
  _queuedInstantTips.clear();
  _earliestNextTimes.clear();
  _nextTipTime = 0;
  _canShow = true;
  rebuildDisplayable();
}

// Configuration lists count from 1. The vector is cleared first, so this must not run while
// something iterates over _displayableTips.
void DynamicTipController::rebuildDisplayable() {
  _displayableTips.clear();
  Value configured = kelmora::config()["dynamic_tips"];
  if (!configured.isTable()) return;
  for (int i = 1; i <= int(configured.len()); ++i) {
    Value tip = configured[i];
    if (!tip.isTable() || !tip["id"].isString()) {
      log_->error("A dynamic tip without an id is left out:", tip);
      continue;
    }
    // A one-time tip drops out once its count is above 0; other tips stay however often they were
    // shown.
    if (tip["one_time_display"].truthy() && shownCount(tip["id"]) > 0) continue;
    _displayableTips.push_back(tip);
  }
}

Value DynamicTipController::findTipData(const std::string& id) const {
  Value configured = kelmora::config()["dynamic_tips"];
  if (!configured.isTable()) return {};
  for (int i = 1; i <= int(configured.len()); ++i) {
    if (configured[i]["id"] == Value(id)) return configured[i];
  }
  return {};
}

// Accepts a record as it is and looks a string up by id. Any other value ends as nil and is
// logged, so callers only need to test for nil.
Value DynamicTipController::resolve(const Value& tip) const {
  if (tip.isTable()) return tip;
  Value found = tip.isString() ? findTipData(tip.asString()) : Value();
  if (found.isNil()) log_->error("No dynamic tip has the id", tip);
  return found;
}

// Adds up the weighted colony figures, lets an optional rule replace the sum, and compares the
// result with the target. A requirement that is no table fails, so a tip without one never passes.
bool DynamicTipController::passesRequirements(const Value& requirement) const {
  if (!requirement.isTable()) return false;
  auto& game = GameWorld::instance();
  const EconomyData* economy = game.getEconomy();
  double weight = 0;
  // The figure is passed as a function so that it is computed only when the requirement has a
  // numeric weight for it.
  auto term = [&](const char* key, auto figure) {
    if (requirement[key].isNumber()) weight += requirement[key].asNumber() * figure();
  };
  // Counts of all listed buildings are summed before weighting: 2 of one and 3 of another at
  // weight 0.5 add 2.5.
  if (requirement["buildings"].isTable() && requirement["weight_per_building"].isNumber()) {
    double buildings = 0;
    Value ids = requirement["buildings"];
    for (int i = 1; i <= int(ids.len()); ++i) buildings += economy ? economy->getNumCurrentBuildings(ids[i].asString("")) : 0;
    weight += buildings * requirement["weight_per_building"].asNumber();
  }
  term("weight_per_peep", [&] { return economy ? economy->getPopulation() : 0.0; });
  term("weight_per_oxygen", [&] { return economy ? economy->getOxygen() : 0.0; });
  term("weight_per_energy", [&] { return economy ? economy->getEnergy() : 0.0; });
  term("weight_per_energy_users_delta",
       [&] { return economy ? economy->getEnergyUsers() - economy->getActiveEnergyUsers() : 0.0; });
  term("weight_per_ship_part_packs", [&] {
    const auto& crates = game.getCollectablesPackController();
    return crates ? double(crates->getOpenedShipPartPacks()) : 0.0;
  });
  Value adjust = requirement["weight_adjust"];
  if (!adjust.isNil()) {
    // An unknown rule fails the requirement outright, before inverse_target_weight could turn the
    // result round.
    const WeightRule* rule = adjust.isString() ? findWeightRule(adjust.asString()) : nullptr;
    if (!rule) {
      log_->error("A dynamic tip names an unknown weight rule:", adjust);
      return false;
    }
    // The rule's result replaces the sum; a rule that wants to keep the sum has to build on the
    // weight it is given.
    weight = (*rule)(requirement, weight);
  }
  // With weight_per_peep 1, a population of 12 and target 10 the tip passes, and with the inverse
  // flag it fails. A weight equal to the target passes both ways.
  double target = requirement["target_weight"].asNumber(0);
  return requirement["inverse_target_weight"].truthy() ? weight <= target : weight >= target;
}

// The controllers are tested for null one by one, and a missing one does not block the tip. A
// waiting dialogue blocks as much as one on screen, so a tip does not get in just before it.
bool DynamicTipController::isScreenValidForTip() const {
  if (_panel) return false;
  auto& game = GameWorld::instance();
  if ((game.getSpaceScreens() && game.getSpaceScreens()->isSpaceMapShowing()) || game.isSpaceMapOpen()) return false;
  if (const auto& queue = game.getTutorialWrapper(); queue && (queue->isShowingDialog() || !queue->getDialogQueue().empty()))
    return false;
  if (const auto& windows = game.getWindowController(); windows && !windows->getWindows().empty()) return false;
  if (const auto& popups = game.getPopupController(); popups && !popups->getWindows().empty()) return false;
  if (const auto& cutscenes = game.getCutsceneController(); cutscenes && cutscenes->isShowing()) return false;
  return true;
}

void DynamicTipController::update(double /*delta*/) {
  ++_updates;
  // Instant tips skip _canShow, the story trigger and both cooldowns, but still need a free screen
  // and a met requirement. The newest goes first, and it leaves the queue even if its requirement
  // fails; the check then goes on to the periodic tips.
  if (!_queuedInstantTips.empty() && !_panel && isScreenValidForTip()) {
    Value id = _queuedInstantTips.back();
    _queuedInstantTips.pop_back();
    if (attemptShowTipElement(id)) return;
  }
  if (!_canShow || now() < _nextTipTime || !isScreenValidForTip() || !triggerSet(PERMANENT_TRIGGER_CAN_SHOW_DYNAMIC_HINTS))
    return;
  std::vector<Value> candidates;
  bool discarded = false;
  const double t = now();
  for (const auto& tip : _displayableTips) {
    const std::string id = tip["id"].asString();
    // A tip still on its own cooldown is passed over before weighing, so it cannot be discarded
    // during that time either.
    if (auto it = _earliestNextTimes.find(id); it != _earliestNextTimes.end() && it->second > t) continue;
    if (passesRequirements(tip["requirement"])) {
      candidates.push_back(tip);
    } else if (tip["discard_if_weight_is_not_met"].truthy()) {
      // Discarding counts the tip as shown. The rebuild then removes it only if it is also marked
      // one_time_display.
      _shownHints.set(tip["id"], shownCount(tip["id"]) + 1);
      discarded = true;
    }
  }
  // Rebuilding waits until the loop is over, because it clears the vector being iterated. The
  // candidates are held separately and survive it.
  if (discarded) rebuildDisplayable();
  if (candidates.empty()) return;
  // Both bounds of the draw are inclusive, hence the size minus 1; the empty case has returned
  // above.
  showTipElement(candidates[std::size_t(kelmora::Random::nextInt(0, std::int64_t(candidates.size()) - 1))]);
}

void DynamicTipController::queueInstantTip(const Value& id) {
  if (!id.isString()) {
    log_->error("An instant tip needs a tip id:", id);
    return;
  }
  _queuedInstantTips.push_back(id);
}

// Returns true once the tip is known and its requirement holds. It does not look at the screen, so
// the caller checks that first.
bool DynamicTipController::attemptShowTipElement(const Value& tip) {
  Value record = resolve(tip);
  if (record.isNil() || !passesRequirements(record["requirement"])) return false;
  showTipElement(record);
  return true;
}

void DynamicTipController::showTipElement(const Value& tip) {
  Value record = resolve(tip);
  if (record.isNil()) return;
  show(record, false);
}

// Skips requirements and the screen check; only a tip panel that still exists stops it.
void DynamicTipController::showQuickTip(const Value& tip) {
  if (_panel) return;
  Value record = resolve(tip);
  if (record.isNil()) return;
  show(record, true);
}

// Common end of both kinds of tip. A quick tip closes sooner and leaves the cooldowns untouched.
void DynamicTipController::show(const Value& tip, bool quick) {
  if (_panel) return;
  Value texts = tip["text"];
  Value text;
  if (texts.isTable() && texts.len() > 0) {
    // A list of texts has one drawn, counting from 1 to its length; an empty list leaves the text
    // nil.
    text = texts[int(kelmora::Random::nextInt(1, std::int64_t(texts.len())))];
  } else if (!texts.isNil() && !texts.isTable()) {
    text = texts;
  }
  Value skeleton = Value::record(
      {{"id", "tip_skeleton"},
       {"align", NUI::Align::TopRight},
       {"size", Value::list({520, 400})},
       {"spine", Value::record({{"file", SKELETON},
                                {"scale", 1},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShow | kelmora::spine::SpineObject::ShowOnce)},
                                {"animations", Value::record({{"show", "appear"}, {"idle", "inactive"}})},
                                {"tags", Value::record({{"TIP_TEXT", Value::record({{"string", text}})}})},
                                {"touch", Value::record({{"tip_click", Value::record({})}})}})}});
  _panel = NUI::create(Value::record({{"id", "tip"},
                                      {"priority", 1000},
                                      {"scaler", NUI::Scaler::UI},
                                      {"size", NUI::ScreenSize()},
                                      {"children", Value::list({skeleton})}}));
  _shownTip = tip;
  _shownText = text;
  _quick = quick;
  // The tap and timer callbacks hold a weak pointer, so neither keeps the controller alive.
  std::weak_ptr<DynamicTipController> weak = sharedFrom(this);
  if (auto spinePanel = _panel ? _panel->find(Value("tip_skeleton")).first : nullptr; spinePanel && spinePanel->getSpine()) {
    spinePanel->getSpine()->onTouch("tip_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->onTipTapped();
      return Value(true);
    });
  }
  // The render layer "WINDOW" is the window stack's.
  if (_panel) {
    const auto& windows = GameWorld::instance().getWindowController();
    _panel->show(windows ? windows->getLayer() : kelmora::RenderService::instance().getLayer("WINDOW"));
  }
  // The flag pairs each registration with one removal in hideTipElement.
  if (!_inTouchChain) {
    kelmora::TouchInputService::instance().addTouchReceiver(sharedFrom(this));
    _inTouchChain = true;
  }
  if (_closeTimer) _closeTimer->cancel();
  // A regular tip counts as shown when it closes, by tap or by timer; a quick one does not.
  _closeTimer = kelmora::_::performAfterDelay(quick ? QUICK_TIP_SECONDS : TIP_SECONDS, [weak, quick] {
    if (auto self = weak.lock()) self->hideTipElement(!quick);
  });
  if (!quick) {
    // Shown at 1000 with a time of 600, this tip is off until 1600 and other periodic tips until
    // 1180.
    _earliestNextTimes[tip["id"].asString("")] = now() + tip["time"].asNumber(0);
    _nextTipTime = now() + TIP_TIME;
  }
  GameWorld::instance().performHapticFeedback(3);
}

void DynamicTipController::onTipTapped() { hideTipElement(!_quick); }

// Starts the disappear animation, then drops touch, timer and tip state at once; the panel itself
// goes when the animation ends, or immediately if there is no skeleton.
void DynamicTipController::hideTipElement(bool count) {
  if (_panel && !_shownTip.isNil()) {
    auto panel = _panel;
    auto spinePanel = panel->find(Value("tip_skeleton")).first;
    auto skeleton = spinePanel ? kelmora::nui::extendedSkeleton(spinePanel->getSpine()) : nullptr;
    std::weak_ptr<DynamicTipController> weak = sharedFrom(this);
    // The callback owns a reference to the panel, so the panel can be destroyed even if the
    // controller has gone meanwhile. The comparison makes sure only this panel is cleared.
    auto gone = [weak, panel] {
      panel->destroy();
      if (auto self = weak.lock(); self && self->_panel == panel) self->_panel.reset();
    };
    if (skeleton) {
      skeleton->setAnimation("disappear", [gone](kelmora::spine::SpineObject&, int, int) {
        gone();
        return false;
      });
    } else {
      gone();
    }
  }
  if (_inTouchChain) {
    kelmora::TouchInputService::instance().removeTouchReceiver(sharedFrom(this));
    _inTouchChain = false;
  }
  if (_closeTimer) _closeTimer->cancel();
  _closeTimer.reset();
  // Has to run before _shownTip is emptied, since the id and the one-time flag are read from it.
  if (count && !_shownTip.isNil()) {
    _shownHints.set(_shownTip["id"], shownCount(_shownTip["id"]) + 1);
    if (_shownTip["one_time_display"].truthy()) rebuildDisplayable();
  }
  // An empty _shownTip marks the tip as hidden while its panel still fades, so a second call
  // neither restarts the animation nor counts again.
  _shownTip = Value();
  _shownText = Value();
  _quick = false;
}

// Touches pass by once the tip is hidden, even while its panel is still fading.
bool DynamicTipController::handleTouch(const kelmora::TouchPtr& touch) {
  return _panel && !_shownTip.isNil() && _panel->handleTouch(touch);
}

std::string DynamicTipController::getQuickTipText() const {
  if (!_quick) return "";
  return _shownText.isString() ? _shownText.asString() : _shownText.toString();
}

// The queue is written in order from key 1, so the newest stays last and is still taken first
// after a load. Cooldowns are not saved.
Value DynamicTipController::serialize() const {
  Value queued = Value::table();
  for (std::size_t i = 0; i < _queuedInstantTips.size(); ++i) queued.set(int(i) + 1, _queuedInstantTips[i]);
  return Value::record({{"shownHints", _shownHints}, {"queuedInstantTips", queued}});
}

// Fields missing from the record leave the current values in place, and queue entries that are not
// strings are dropped.
void DynamicTipController::deserialize(const Value& record) {
  if (record["shownHints"].isTable()) _shownHints = record["shownHints"];
  if (record["queuedInstantTips"].isTable()) {
    _queuedInstantTips.clear();
    Value queued = record["queuedInstantTips"];
    for (int i = 1; i <= int(queued.len()); ++i) {
      if (queued[i].isString()) _queuedInstantTips.push_back(queued[i]);
    }
  }
  // Must come last, as the choice of one-time tips depends on the counts just loaded.
  rebuildDisplayable();
}

}  // namespace korvane
