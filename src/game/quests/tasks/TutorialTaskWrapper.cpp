/*
 * Wraps an ordinary quest task in a tutorial step: the quest engine's calls pass on to the wrapped
 * task, while the step's record drives the screen, camera, touches, shop and map around it. The
 * task and record come in through initialize, and onStart then applies the record group by group
 * in a fixed order before it starts the task. A group that changes something shared, such as the
 * touch filter or saving, sets a member flag. On finish or abort _resetTutorial reads those flags
 * and puts things back, so a new group with a lasting effect needs its own flag and undo there.
 */
#include "game/quests/tasks/TutorialTaskWrapper.h"

#include <algorithm>
#include <cmath>

#include "game/core/config/BuildingCatalogue.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/root/SyncController.h"
#include "game/colony/MapController.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/bubbles/FingerPointer.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/space/SpaceMap.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/TutorialPopup.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;
using kelmora::nui::NUI;

namespace {
kelmora::LoggerHandle log_("korvane.achievements.tasks.TutorialTaskWrapper");

// Built on first use, so an adjuster can be registered from another file's static initialization,
// whatever order the files are set up in.
std::map<std::string, TutorialTaskWrapper::ConfigAdjuster>& adjusters() {
  static std::map<std::string, TutorialTaskWrapper::ConfigAdjuster> table;
  return table;
}

// Tutorial popups outlive their step; each is kept until its close area closes it.
std::vector<std::shared_ptr<TutorialPopup>>& openTutorialPopups() {
  static std::vector<std::shared_ptr<TutorialPopup>> popups;
  return popups;
}

// A pair given as a list {x, y} or a record with `x` and `y`; none for anything else.
std::optional<MapPair> pairOf(const Value& v) {
  if (!v.isTable()) return std::nullopt;
  // The list form is tried first. {3, 4} and {x = 3, y = 4} both give (3, 4), while a lone {3}
  // gives none.
  if (v[1].isNumber() && v[2].isNumber()) return MapPair{v[1].asNumber(), v[2].asNumber()};
  if (v["x"].isNumber() && v["y"].isNumber()) return MapPair{v["x"].asNumber(), v["y"].asNumber()};
  return std::nullopt;
}

// This lookup and the ones below return null when there is no game or no such controller, so each
// caller tests the result and skips its setting.
GameController* gameController() { return GameController::exists() ? &GameController::instance() : nullptr; }

std::shared_ptr<MapController> mapController() {
  auto* game = gameController();
  return game ? game->getMapController() : nullptr;
}

std::shared_ptr<BuildingMap> colonyMap() {
  auto controller = mapController();
  return controller ? controller->getMap() : nullptr;
}

std::shared_ptr<SyncController> syncController() {
  auto* game = gameController();
  return game ? game->getSyncController() : nullptr;
}

std::shared_ptr<ShopController> shopController() {
  auto* game = gameController();
  return game ? game->getShopController() : nullptr;
}

// Gives a bubble exactly this draw priority, whatever offset its kind adds.
void setDrawPriority(kelmora::GameObject& object, double priority) {
  // The offset is taken off first because setPriority adds it again. For a wanted priority of 1120
  // and an offset of 20 it passes 1100, which ends up as 1120.
  object.setPriority(priority - object.getPriorityOffset(), true);
}

// The least priority of a UI arrow; _finishAttachingArrow raises it when the linked panel is drawn
// higher.
constexpr double ARROW_PRIORITY = 100;

// One skeleton serves all four directions: the rotation names the animation listed beside "appear"
// and "idle".
Value arrowDescription(const char* id, const char* rotation) {
  const Value spine = Value::record(
      {{"file", TutorialTaskWrapper::ARROW_SKELETON},
       {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
       {"animations", Value::record({{"show", Value::list({"appear", rotation})},
                                     {"idle", Value::list({"idle", rotation})}})}});
  return Value::record({{"id", id}, {"scaler", NUI::Scaler::UI}, {"priority", ARROW_PRIORITY}, {"spine", spine}});
}
}  // namespace

// While the switch is set, onStart and resetTutorial return at once and isDone is true, so a step
// counts as done without its settings applied or its task started.
bool TutorialTaskWrapper::DISABLE_FTUE() { return kelmora::Switches::isSet("_UNLOCKED"); }

// These labels are added to every touch_filter, so dialogs such as reconnecting, settings and
// reward claims still take taps during a filtered step. A new dialog that can come up over a
// tutorial needs its label here, or the filter leaves it out.
const std::vector<std::string>& TutorialTaskWrapper::MANDATORY_WHITELIST() {
  static const std::vector<std::string> labels = {
      "daily", "daily_rewards_popup", "quest_background", "yes_button", "no_button", "buy_click",
      "confirm_click", "input_click", "close_click", "refresh_click", "claim_click", "ftue_parent",
      "cancel_area", "reconnect_popup", "reconnect", "simulation_popup", "shopScroll", "no_internet_ok",
      "status", "location_ok", "checkbox", "facebook", "force_reload", "settings_cancel",
      "google_clickable", "leaderboards_clickable", "facebook_clickable", "music", "sound", "stockInfo",
      "settings_music", "settings_sound", "pause", "settings", "claim", "levelup_popup",
      "claim_clickable", "claim_icon", "ftue_main_window", "3p_center", "3p_left", "3p_right",
      "magazine_button", "chest_claim_resource_item", "claim_chest_button", "local_click",
      "server_click", "button_1", "button_2", "button_3", "button_4", "button_5",
  };
  return labels;
}

// The keys are the names a record's arrow may give as its spine. The table is shared by all steps,
// so an entry has to be copied before it is changed.
const Value& TutorialTaskWrapper::SPINES() {
  static const Value spines = Value::record({
      {"ftue_arrow_n", arrowDescription("ftue_arrow_n", "000")},
      {"ftue_arrow_s", arrowDescription("ftue_arrow_s", "180")},
      {"ftue_arrow_w", arrowDescription("ftue_arrow_w", "090")},
      {"ftue_arrow_e", arrowDescription("ftue_arrow_e", "270")},
  });
  return spines;
}

void TutorialTaskWrapper::registerConfigAdjuster(const std::string& name, ConfigAdjuster adjuster) {
  // A second registration under the same name replaces the first.
  adjusters()[name] = std::move(adjuster);
}

void TutorialTaskWrapper::unregisterConfigAdjuster(const std::string& name) { adjusters().erase(name); }

// The pointer leads into the table itself. It stays valid while other names come and go, but not
// after this name is unregistered.
const TutorialTaskWrapper::ConfigAdjuster* TutorialTaskWrapper::findConfigAdjuster(const std::string& name) {
  auto it = adjusters().find(name);
  return it == adjusters().end() ? nullptr : &it->second;
}

TutorialTaskWrapper::~TutorialTaskWrapper() {
  // The timers and frame tasks hold the wrapper weakly; a dropped step leaves none running.
  for (auto* timer : {&_reminderTimer, &_arrowTimer}) {
    if (*timer) (*timer)->cancel();
  }
  for (auto* task : {&_arrowTask, &_deselectTask}) {
    if (*task) (*task)->stop();
  }
}

// --- the quest engine's operations -------------------------------------------------------------

void TutorialTaskWrapper::initialize(kelmora::AchievementTaskPtr task, const Value& record) {
  _task = std::move(task);
  _record = record;
  _extraUIElements.clear();
}

void TutorialTaskWrapper::initConfig(const Value& cfg) {
  if (_task) _task->initConfig(cfg);
}

Value TutorialTaskWrapper::getStep() const { return _record.isTable() ? _record["tutorial"] : Value(); }

bool TutorialTaskWrapper::isSkippable() const { return getStep()["skippable"].truthy(); }

void TutorialTaskWrapper::skip() {
  if (_task) _task->skip();
}

bool TutorialTaskWrapper::isSkipped() const { return _task && _task->isSkipped(); }

// The order of the groups is part of the behaviour: later ones see what earlier ones changed in
// the step's record, and a later map arrow replaces an earlier one.
void TutorialTaskWrapper::onStart() {
  if (DISABLE_FTUE()) return;
  Value step = getStep();
  if (isSkipped()) {
    // A skipped step keeps only what outlasts it anyway: its triggers and HUD flags.
    if (step.isTable()) {
      _setPermanentTrigger(step);
      if (step["ui_state"].isTable()) {
        if (auto* game = gameController()) game->setUIState(step["ui_state"]);
      }
    }
    return;
  }
  if (step.isTable()) {
    // Set before the groups run, because the arrow's frame task ends itself as soon as it finds
    // the step inactive.
    _active = true;
    _attemptSpaceMapInteraction(step);
    // The adjuster may change the step's record. The groups below get the adjusted record, while
    // the space settings above have already been applied from the record as configured.
    _attemptAdjustConfig(step);
    _attemptForceBuildPosition(step);
    _filterTouches(step);
    _lockCamera(step);
    _playSound(step);
    _startReminder(step);
    _attachArrow(step);
    _toggleSaving(step);
    _attemptBuildingDeselect(step);
    _attemptSave(step);
    _createArrowPointer(step);
    _restrictShop(step);
    _setPermanentTrigger(step);
    _attemptUpdateSpaceport(step);
    _attemptInteractUI(step);
  }
  // The wrapped task starts last, with the tutorial already set up. This also runs for a quest
  // without a tutorial record, but not for a skipped step.
  if (_task) _task->onStart();
}

void TutorialTaskWrapper::onGameLoaded() {
  if (_task) _task->onGameLoaded();
}

void TutorialTaskWrapper::handleEvent(const std::string& event, const kelmora::Args& args) {
  // The finger has done its work once the player moves the building being bought. The event still
  // goes on to the wrapped task.
  if (event == MOVE_BUYING_BUILDING && getStep()["finger"].truthy() && _finger) {
    _finger->hide();
    _finger->destroy();
    _finger.reset();
  }
  if (_task) _task->handleEvent(event, args);
}

bool TutorialTaskWrapper::shouldIndicateProgress() const { return _task && _task->shouldIndicateProgress(); }

bool TutorialTaskWrapper::shouldShowNotification() const { return _task && _task->shouldShowNotification(); }

TutorialTaskWrapper::Progress TutorialTaskWrapper::getProgress() const {
  return _task ? _task->getProgress() : DEFAULT_PROGRESS;
}

// Without a wrapped task the step is not done, unless the tutorial is switched off as a whole.
bool TutorialTaskWrapper::isDone() const {
  if (DISABLE_FTUE()) return true;
  return _task && _task->isDone();
}

// The tutorial is undone before the task's own finish runs, so that code already meets the normal
// game. The claimed argument is not passed on.
void TutorialTaskWrapper::onFinish(std::optional<bool> /*claimed*/) {
  resetTutorial();
  if (_task) _task->onFinish(std::nullopt);
  // The reset has dropped _uiArrow, and an absent arrow is what the reminder waits for, so a timer
  // left running could put the arrow up again.
  if (_reminderTimer) _reminderTimer->cancel();
  _reminderTimer.reset();
}

void TutorialTaskWrapper::abort() { resetTutorial(); }

const std::vector<kelmora::AchievementTaskPtr>* TutorialTaskWrapper::getTasks() const {
  return _task ? _task->getTasks() : nullptr;
}

void TutorialTaskWrapper::resetTutorial() {
  if (DISABLE_FTUE()) return;
  if (auto sync = syncController()) sync->getNotifications();
  _resetTutorial();
  // A delayed arrow must not come up after the reset: _finishAttachingArrow does not itself test
  // whether the step is still active.
  if (_arrowTimer) _arrowTimer->cancel();
  _arrowTimer.reset();
}

// Only the wrapped task's state is saved. The tutorial flags are not part of it; they describe
// what this running session has changed.
Value TutorialTaskWrapper::serialize() { return _task ? _task->serialize() : Value(); }

void TutorialTaskWrapper::deserialize(const Value& data, const Value& parent) {
  if (_task) _task->deserialize(data, parent);
}

// --- group 2: record adjuster ------------------------------------------------------------------

void TutorialTaskWrapper::_attemptAdjustConfig(Value& record) {
  const Value name = record["config_adjuster"];
  if (name.isNil()) return;
  const auto* adjuster = name.isString() ? findConfigAdjuster(name.asString()) : nullptr;
  if (!adjuster) {
    log_->error("No tutorial config adjuster named", name);
    return;
  }
  (*adjuster)(record, *this);
}

// --- group 3: forced build position ------------------------------------------------------------

void TutorialTaskWrapper::_attemptForceBuildPosition(const Value& record) {
  const auto cell = pairOf(record["force_build_position"]);
  if (!cell) return;
  auto controller = mapController();
  auto map = colonyMap();
  if (!controller || !map) return;
  const Value id = record["mimic_building_id"];
  const Value building = id.isString() ? buildingcatalogue::record(id.asString()) : Value();
  int variation = 1;
  Value rotations = building["rotations"];
  if (building["variations"].isTable() && building["variations"].len() > 0) {
    // Picks one variation at random, counting from 1. The rotations are then taken from that
    // variation, so the size used below belongs to the ghost that is shown.
    variation = static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(building["variations"].len())));
    rotations = building["variations"][variation]["rotations"];
  }
  // Without a building or a usable size it counts as one cell. A 3 by 2 building at cell (10, 20)
  // gives (11, 19), because half of each side is rounded down; a 1 by 1 building stays at (10,
  // 20).
  const auto size = pairOf(rotations[1]["size"]).value_or(MapPair{1, 1});
  const double x = cell->x + std::floor(size.x / 2);
  const double y = cell->y - std::floor(size.y / 2);
  if (const auto& buyer = controller->getBuildingBuyer()) buyer->setForceBuildCoordinates(x, y);
  _buildPositionForced = true;

  // Without a building record the place is still forced, but there is no ghost, and no finger
  // either, since the finger hangs from the ghost.
  if (!building.isTable()) return;
  _ghost = std::make_shared<kelmora::MapObject>(map->getObjectLayer());
  _ghost->loadConfig(id, building, variation, 1);
  // The ghost stands on the cell the step named, not on the shifted coordinates given to the
  // buyer.
  const MapPair at = map->getWorldPosFromCell(*cell);
  _ghost->setRootLocation(at.x, at.y);
  // Dimmed and partly see-through, which sets the ghost apart from a real building.
  if (_ghost->prop) _ghost->prop->setColor(0.6, 0.6, 0.6, 0.6);
  _ghost->setPriority(1000, true);
  for (const auto& child : _ghost->getChildren()) {
    // Animated skeleton parts carry their own priority and are raised to 1100, above the 1000 of
    // the ghost's body, so the body does not cover them.
    if (!child.animated || !child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    child.animated->setPriority(1100);
    if (child.prop) child.prop->setPriority(1100);
  }

  if (record["finger"].truthy()) {
    _finger = FingerPointer::create(map->getObjectLayer(), _ghost, {}, *cell);
    // Hung from the ghost's prop, so it takes its place from the ghost. The reset removes both.
    _finger->setParent(_ghost->prop);
    setDrawPriority(*_finger, 100000010);
    _finger->show();
  }
}

// --- group 4: touches and selection ------------------------------------------------------------

void TutorialTaskWrapper::_filterTouches(const Value& record) {
  // This leaves out more than the filters: the selector lock and the building to select below are
  // skipped as well.
  if (record["disable_touch_filter"].truthy()) return;
  auto& touches = kelmora::TouchInputService::instance();
  const Value filter = record["touch_filter"];
  if (filter.isTable()) {
    // The labels go into a new table, so the mandatory ones are not appended to the quest's own
    // record. An empty touch_filter still filters, and then lets through just the mandatory
    // labels.
    Value labels = Value::table();
    for (std::size_t i = 1; i <= filter.len(); ++i) labels.append(filter[static_cast<int>(i)]);
    for (const auto& label : MANDATORY_WHITELIST()) labels.append(Value(label));
    touches.setFilterLabels(labels);
    _touchFilterSet = true;
  }
  const Value blacklist = record["touch_blacklist"];
  if (blacklist.isTable()) {
    touches.setLabelBlacklist(blacklist);
    // One flag covers both the filter and the blacklist, as the reset clears the two together.
    _touchFilterSet = true;
  }
  if (record["lock_building_selector"].truthy()) {
    if (auto controller = mapController(); controller && controller->getBuildingSelector()) {
      controller->getBuildingSelector()->setEnabled(false);
      _buildingSelectorLocked = true;
    }
  }
  _setDesiredSelectBuilding(record);
}

// An id wins over coordinates, and the cell is not tried when the id finds nothing. If no object
// is found, the selector keeps its state and no flag is set.
void TutorialTaskWrapper::_setDesiredSelectBuilding(const Value& record) {
  auto controller = mapController();
  auto* game = gameController();
  if (!controller || !game || !controller->getBuildingSelector()) return;
  std::shared_ptr<kelmora::MapObject> object;
  if (!record["desired_building_to_select"].isNil()) {
    object = game->getMapObjectById(record["desired_building_to_select"]);
  } else if (auto cell = pairOf(record["desired_building_select_coords"])) {
    auto map = colonyMap();
    object = map ? std::dynamic_pointer_cast<kelmora::MapObject>(map->getObjectOnCell(*cell)) : nullptr;
  }
  if (!object) return;
  controller->getBuildingSelector()->setDesiredSelectBuilding(object);
  _buildingToSelectSet = true;
  // Passes the whole step record on, so the arrow's kind, offset and animation settings apply here
  // too.
  if (record["point_arrow_on_building"].truthy()) _createArrowPointerObject(object, std::nullopt, record);
}

// --- group 5: camera ---------------------------------------------------------------------------

void TutorialTaskWrapper::_lockCamera(const Value& record) {
  auto& camera = kelmora::Nikon::instance();
  if (record["lock_camera"].truthy()) {
    camera.enableTouches(false);
    _cameraLocked = true;
  }
  if (auto to = pairOf(record["camera_position"])) {
    camera.move(to->x, to->y, record["snap_to_position"].truthy() ? 0.0 : 1.0);
  }
  const Value focus = record["focus_on_building"];
  if (focus.isTable()) {
    auto* game = gameController();
    auto map = colonyMap();
    auto object = game ? game->getMapObjectById(focus["id"]) : nullptr;
    if (object && map) {
      MapPair cell = object->getCellPos();
      // The offset is in cells and is added before the change to world coordinates. A building at
      // (12, 8) with offset (-1, 2) is framed around cell (11, 10).
      if (auto offset = pairOf(focus["offset"])) cell = {cell.x + offset->x, cell.y + offset->y};
      const MapPair at = map->getWorldPosFromCell(cell);
      camera.seekZoomPercentage(focus["zoom"].asNumber(0), focus["time"].asNumber(2), at.x, at.y, {}, true);
    }
  }
  const Value zoom = record["zoom"];
  if (zoom.isTable()) {
    // Without a level the current zoom is kept, and a percentage overrides a level.
    double target = zoom["level"].asNumber(camera.getTrueZoom());
    if (zoom["percentage"].isNumber()) {
      // The percentage is a share from 0 to 1, not from 0 to 100. With zoom limits 1 and 3, 0.25
      // gives 1.5, while 1 and anything above it give 3.
      const double p = std::min(1.0, zoom["percentage"].asNumber());
      target = camera.getZoomMin() + p * (camera.getZoomMax() - camera.getZoomMin());
    }
    const auto& location = camera.getCameraPosition();
    // Without a position the camera zooms where it already is.
    const MapPair to = pairOf(zoom["pos"]).value_or(MapPair{location[0], location[1]});
    camera.seekZoom(target, zoom["time"].asNumber(2), to.x, to.y, {}, true);
  }
}

// --- group 6: sound ----------------------------------------------------------------------------

void TutorialTaskWrapper::_playSound(const Value& record) {
  const Value sound = record["sound"];
  if (sound.isString()) {
    kelmora::AudioService::instance().playSound(sound.asString());
    return;
  }
  if (!sound.isTable() || !sound["sound"].isString()) return;
  const std::string name = sound["sound"].asString();
  if (sound["delay"].isNumber()) {
    // The callback copies the name and does not refer to the wrapper, so it stays valid whatever
    // becomes of the step.
    _soundTimer = kelmora::Engine::get().after(sound["delay"].asNumber(),
                                               [name] { kelmora::AudioService::instance().playSound(name); });
  } else {
    kelmora::AudioService::instance().playSound(name);
  }
}

// --- group 7: reminder -------------------------------------------------------------------------

void TutorialTaskWrapper::_startReminder(const Value& record) {
  const Value reminder = record["reminder"];
  if (!reminder.isTable() || !(reminder["timer"].asNumber(0) > 0)) return;
  if (_reminderTimer) _reminderTimer->cancel();
  std::weak_ptr<TutorialTaskWrapper> weak = kelmora::sharedFrom(this);
  _reminderTimer = kelmora::Engine::get().every(reminder["timer"].asNumber(), [weak, reminder] {
    auto self = weak.lock();
    if (!self) return;
    if (self->_task && self->_task->isDone()) {
      if (self->_reminderTimer) self->_reminderTimer->cancel();
      return;
    }
    // The arrow counts as present for as long as the step holds it, even after it was destroyed.
    // An arrow_timer in the reminder has to be shorter than the reminder's own timer: at 8 against
    // 5, each round would cancel the waiting arrow and start the delay over.
    if (!self->_uiArrow) self->_attachArrow(Value(), reminder);
  });
}

// --- group 8: UI arrow -------------------------------------------------------------------------

// The highest draw priority of the panel and the panels in it.
static double topPriority(kelmora::nui::Panel& panel) {
  // The arrow goes one above this result: 250 puts it at 251, while 40 leaves it at
  // ARROW_PRIORITY, 100.
  double top = panel.getPriority();
  for (const auto& child : panel.getChildren()) {
    if (child) top = std::max(top, topPriority(*child));
  }
  return top;
}

// A reminder table takes the place of the step's record as the source of all arrow settings. An
// arrow whose spine is not in SPINES is passed over without a log entry.
void TutorialTaskWrapper::_attachArrow(const Value& record, const Value& reminder) {
  const Value source = reminder.isTable() ? reminder : record;
  const Value arrow = source["arrow"];
  if (!arrow.isTable() || !arrow["spine"].isString() || SPINES()[arrow["spine"]].isNil()) return;
  if (source["arrow_timer"].isNumber()) {
    // At most one delayed arrow is waiting; a new one replaces it.
    if (_arrowTimer) _arrowTimer->cancel();
    std::weak_ptr<TutorialTaskWrapper> weak = kelmora::sharedFrom(this);
    _arrowTimer = kelmora::Engine::get().after(source["arrow_timer"].asNumber(), [weak, arrow] {
      if (auto self = weak.lock()) self->_finishAttachingArrow(arrow);
    });
    return;
  }
  _finishAttachingArrow(arrow);
}

void TutorialTaskWrapper::_finishAttachingArrow(const Value& arrow) {
  // A deep copy, because the position and scaler are written into it and SPINES is shared by every
  // step.
  Value description = kelmora::_::deepcopy(SPINES()[arrow["spine"]]);
  const auto offset = pairOf(arrow["offset"]).value_or(MapPair{0, 0});
  description.set("pos", Value::list({offset.x, offset.y}));
  if (arrow["scaler"].isString()) description.set("scaler", arrow["scaler"]);
  // The old arrow and its task end before the new arrow is stored. The task reads _uiArrow afresh
  // each frame, so an old one would go on to tie the new arrow to the old panel.
  if (_uiArrow && !_uiArrow->isDestroyedPanel()) _uiArrow->destroy();
  if (_arrowTask) _arrowTask->stop();
  _arrowTask.reset();
  _uiArrow = NUI::create(description);
  const Value link = arrow["ui_link"];
  if (!_uiArrow || !link.isTable() || link[1].isNil()) return;

  std::weak_ptr<TutorialTaskWrapper> weak = kelmora::sharedFrom(this);
  const Value linkId = link[1];
  _arrowTask = kelmora::Engine::startTask(
      [weak, linkId] {
        // The linked panel is looked up once: a panel that appears later is not followed.
        std::weak_ptr<kelmora::nui::Panel> linked;
        if (auto panel = NUI::Globals()[linkId].as<kelmora::nui::Panel>()) linked = panel;
        bool attached = false;
        for (;;) {
          {
            // The strong references live only inside this block and are released before the yield.
            // Held across it, they would keep the wrapper alive between frames, and its destructor
            // could not run to stop the task.
            auto self = weak.lock();
            if (!self || !self->_active || !self->_uiArrow) return;
            auto panel = linked.lock();
            // With the panel gone, or never found, there is nothing left to follow.
            if (!panel) return;
            const auto& arrow = self->_uiArrow;
            const bool panelShows = panel->isShowing();
            // Attaching happens once, the first time the panel shows; until then the loop waits
            // frame by frame.
            if (!attached && panelShows) {
              // Listed so that the reset also hides it.
              self->_extraUIElements.push_back(arrow);
              // Over the panel and everything in it: a window drawn high (a mission briefing)
              // would otherwise cover the arrow that points into it.
              arrow->setLocalPriority(std::max(ARROW_PRIORITY, topPriority(*panel) + 1));
              arrow->show(panel->getLayer());
              arrow->setPropParent(panel->getProp());
              attached = true;
            } else if (attached && panelShows && !arrow->isShowing()) {
              // The panel still shows but the arrow was hidden by something else, so it is shown
              // again without being attached anew.
              arrow->show(panel->getLayer());
            } else if (attached && !panelShows && arrow->isShowing()) {
              // Gone for the rest of the step; the step still holds it, so no reminder replaces it.
              arrow->destroy();
              return;
            }
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.achievements.tasks.TutorialTaskWrapper.arrow");
}

// --- group 9: saving ---------------------------------------------------------------------------

void TutorialTaskWrapper::_toggleSaving(const Value& record) {
  if (!record["disable_saving"].truthy()) return;
  if (auto sync = syncController()) {
    sync->setCanSave(false);
    _savingDisabled = true;
  }
}

// --- group 10: deselect ------------------------------------------------------------------------

void TutorialTaskWrapper::_attemptBuildingDeselect(const Value& record) {
  if (!record["deselect_building"].truthy()) return;
  if (_deselectTask) _deselectTask->stop();
  // The deselection waits one frame, so it comes after the remaining groups of onStart. The
  // controller is looked up only then, because it may have gone in the meantime.
  _deselectTask = kelmora::Engine::startTask(
      [] {
        if (!kelmora::Scheduler::yield()) return;
        auto controller = mapController();
        if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->deselect();
      },
      "korvane.achievements.tasks.TutorialTaskWrapper.deselect");
}

// --- group 11: save ----------------------------------------------------------------------------

void TutorialTaskWrapper::_attemptSave(const Value& record) {
  if (!record["save_on_start"].truthy()) return;
  // At this point in onStart the currencies and ship settings have been applied, but the step's
  // permanent triggers are not set yet.
  if (auto sync = syncController()) sync->save();
}

// --- group 12: map arrow -----------------------------------------------------------------------

void TutorialTaskWrapper::_createArrowPointer(const Value& record) {
  if (auto cell = pairOf(record["map_object_arrow_position"])) {
    auto map = colonyMap();
    // The object may be null, and the arrow then points at the bare cell.
    auto object = map ? std::dynamic_pointer_cast<kelmora::MapObject>(map->getObjectOnCell(*cell)) : nullptr;
    _createArrowPointerObject(object, *cell, record);
    return;
  }
  auto* game = gameController();
  const auto& spaceMap = game ? game->getSpaceMap() : nullptr;
  // Over a campaign button, whose level alone then takes taps; or over a space map object. A
  // target the scene lacks (the path not built yet) gets no arrow.
  const Value level = record["arrow_space_map_campaign_level"];
  if (!level.isNil()) {
    if (spaceMap && spaceMap->getObjectSelector()) {
      spaceMap->getObjectSelector()->setDesiredSpaceMapCampaignButtonLevel(level);
      _campaignButtonLevelSet = true;
    }
    // The selector is given the level as it stands, but a button is looked up only for a number.
    auto button = spaceMap && level.isNumber() ? spaceMap->getCampaignButtonByLevel(level.asInt()) : nullptr;
    if (button) _createArrowPointerObject(button, std::nullopt, record);
    return;
  }
  const Value id = record["arrow_space_map_object_id"];
  if (id.isNil()) return;
  if (auto object = spaceMap ? spaceMap->getObjectByID(id) : nullptr) _createArrowPointerObject(object, std::nullopt, record);
}

// Points an arrow at an object, or at a bare cell when there is no object. Anything that wants a
// map arrow ends up here, so _mapArrow holds one arrow at a time and the latest request wins.
void TutorialTaskWrapper::_createArrowPointerObject(const std::shared_ptr<kelmora::GameObject>& object,
                                                    std::optional<MapPair> cell, const Value& record,
                                                    const Value& specialCase) {
  auto map = colonyMap();
  // A bare cell needs the map for its layer and priority. Past this line the map is used unchecked
  // only where there is no object.
  if (!object && (!cell || !map)) return;
  const auto layer = object ? object->getLayer() : map->getObjectLayer();
  Value kind = record["map_object_arrow_spine"];
  if (kind.isNil()) kind = Value(ArrowPointer::DEFAULT_KIND);
  if (_mapArrow) _mapArrow->destroy();
  // The cell is passed on only without an object, so the object decides the place when both are
  // known.
  _mapArrow = ArrowPointer::create(layer, object, kind, object ? std::nullopt : cell, specialCase);
  if (object) {
    _mapArrow->setParent(object->prop);
    const auto mapObject = std::dynamic_pointer_cast<kelmora::MapObject>(object);
    // A map object is measured by its draw priority, other objects by their plain priority. At 300
    // the arrow is drawn at 420.
    setDrawPriority(*_mapArrow, (mapObject ? mapObject->getDrawPriority() : object->getPriority()) + 120);
  } else {
    // For a bare cell, the record's own priority comes first, then the cell's, then this fallback.
    // A cell at 500 puts the arrow at 1500.
    double base = 1000000;
    if (record["arrow_pointer_priority"].isNumber()) {
      base = record["arrow_pointer_priority"].asNumber();
    } else if (auto p = map->getCellPriority(*cell)) {
      base = *p;
    }
    setDrawPriority(*_mapArrow, base + 1000);
  }
  if (auto offset = pairOf(record["map_object_arrow_offset"])) _mapArrow->setOffset(*offset);
  if (record["arrow_animation"].isString()) _mapArrow->setAnimation(record["arrow_animation"].asString());
  _mapArrow->show();
}

// --- group 13: shop ----------------------------------------------------------------------------

void TutorialTaskWrapper::_restrictShop(const Value& record) {
  const Value toNum = record["restrict_shop_to_num_buildings"];
  const Value list = record["restrict_shop"];
  if (toNum.isNil() && !list.isTable()) return;
  auto shop = shopController();
  if (!shop) return;
  if (!toNum.isNil()) {
    shop->setRestrictedItemToNumBuildings(toNum);
  } else {
    shop->setRestrictedItems(list);
    _shopRestricted = true;
  }
}

// --- group 14: permanent triggers --------------------------------------------------------------

void TutorialTaskWrapper::_setPermanentTrigger(const Value& record) {
  const Value triggers = record["permanent_trigger"];
  if (!triggers.isTable()) return;
  auto* game = gameController();
  const auto& player = game ? game->getPlayer() : nullptr;
  if (!player) return;
  for (std::size_t i = 1; i <= triggers.len(); ++i) {
    const Value entry = triggers[static_cast<int>(i)];
    if (entry.isString()) {
      player->setPermanentTrigger(entry.asString(), true);
    } else if (entry.isTable() && entry["id"].isString()) {
      player->setPermanentTrigger(entry["id"].asString(), entry["value"]);
    }
  }
}

// --- group 15: spaceport -----------------------------------------------------------------------

void TutorialTaskWrapper::_attemptUpdateSpaceport(const Value& record) {
  auto* game = gameController();
  if (!game) return;
  if (record["crashland"].truthy()) game->checkWreckedShipDecoration();
  if (record["update_spaceport"].truthy()) {
    // The object with this id is used only if it really is a shipyard; otherwise nothing is added.
    if (auto shipyard = std::dynamic_pointer_cast<colony::Shipyard>(game->getMapObjectById(Value("shipyard")))) {
      shipyard->addHoveringShip();
    }
  }
}

// --- group 16: screens -------------------------------------------------------------------------

void TutorialTaskWrapper::_attemptInteractUI(const Value& record) {
  auto* game = gameController();
  if (!game) return;
  if (!record["shop_tab"].isNil()) {
    if (auto shop = shopController()) shop->setLastSavedTab(record["shop_tab"]);
  }
  if (!record["queue_tip"].isNil()) {
    if (const auto& tips = game->getDynamicTipController()) tips->queueInstantTip(record["queue_tip"]);
  }
  if (record["cutscene"].isString()) {
    const Value stages = CutsceneController::stagesOf(record["cutscene"].asString());
    // The cutscene data is set only if the name led to a table of stages.
    if (const auto& cutscenes = game->getCutsceneController(); cutscenes && stages.isTable()) {
      cutscenes->setCutsceneData(stages);
    }
  }
  if (!record["tutorial_popup"].isNil()) {
    const Value entry = kelmora::config()["tutorial_popups"][record["tutorial_popup"]];
    if (!entry.isTable() || !entry["file"].isString()) {
      log_->error("No tutorial popup", record["tutorial_popup"]);
      return;
    }
    auto popup = std::make_shared<TutorialPopup>(entry["file"].asString(), entry["text"],
                                                 [](const std::shared_ptr<TutorialPopup>& closed) {
                                                   std::weak_ptr<TutorialPopup> weak = closed;
                                                   // Dropped after the close has run its course.
                                                   kelmora::Engine::get().after(0, [weak] {
                                                     auto& open = openTutorialPopups();
                                                     // A popup already freed gives null, which matches no
                                                     // entry in the list. Otherwise this reference keeps
                                                     // the popup alive until the erase is over, so it is
                                                     // not destroyed in the middle of it.
                                                     auto gone = weak.lock();
                                                     std::erase(open, gone);
                                                   });
                                                 });
    // Stored before it is shown, so the list owns the popup by the time it can be closed.
    openTutorialPopups().push_back(popup);
    popup->show();
  }
}

// --- the undo ----------------------------------------------------------------------------------

void TutorialTaskWrapper::_resetTutorial() {
  _active = false;
  auto controller = mapController();
  if (_touchFilterSet) {
    auto& touches = kelmora::TouchInputService::instance();
    // A nil value lifts the filter, and likewise the blacklist.
    touches.setFilterLabels(Value());
    touches.setLabelBlacklist(Value());
    _touchFilterSet = false;
  }
  if (_cameraLocked) {
    kelmora::Nikon::instance().enableTouches(true);
    _cameraLocked = false;
  }
  // Covers every map arrow, whether it pointed at a building to select, the ship-parts crate or a
  // space map target.
  if (_mapArrow) {
    _mapArrow->destroy();
    _mapArrow.reset();
  }
  if (_shopRestricted) {
    if (auto shop = shopController()) shop->setRestrictedItems(Value());
    _shopRestricted = false;
  }
  if (_savingDisabled) {
    if (auto sync = syncController()) sync->setCanSave(true);
    _savingDisabled = false;
  }
  if (_buildPositionForced) {
    if (controller && controller->getBuildingBuyer()) controller->getBuildingBuyer()->resetForceBuildCoordinates();
    if (_ghost) _ghost->destroy();
    _ghost.reset();
    _buildPositionForced = false;
  }
  // The finger hangs from the ghost; it does not outlive it.
  if (_finger) {
    _finger->destroy();
    _finger.reset();
  }
  if (_campaignButtonLevelSet) {
    auto* game = gameController();
    const auto& spaceMap = game ? game->getSpaceMap() : nullptr;
    if (spaceMap && spaceMap->getObjectSelector()) spaceMap->getObjectSelector()->setDesiredSpaceMapCampaignButtonLevel(Value());
    _campaignButtonLevelSet = false;
  }
  _resetSpaceMapInteraction();
  if (_uiArrow) {
    // The arrow's task may have destroyed the panel already when the linked panel closed, so it is
    // not destroyed a second time.
    if (!_uiArrow->isDestroyedPanel()) _uiArrow->destroy();
    _uiArrow.reset();
  }
  if (_arrowTask) _arrowTask->stop();
  _arrowTask.reset();
  if (_buildingSelectorLocked) {
    if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->setEnabled(true);
    _buildingSelectorLocked = false;
  }
  for (const auto& element : _extraUIElements) {
    // The arrow destroyed above may be in this list too, which is why destroyed panels are
    // skipped.
    if (element && !element->isDestroyedPanel()) element->hide();
  }
  _extraUIElements.clear();
  if (_buildingToSelectSet) {
    // A null object means that no particular building is wanted any more.
    if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->setDesiredSelectBuilding(nullptr);
    _buildingToSelectSet = false;
  }
}

}  // namespace korvane
