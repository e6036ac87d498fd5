#pragma once
// A tutorial step: the decorator the game's task factory puts around every task whose record
// carries a `tutorial` member. It hands the quest engine's calls on to the wrapped task and,
// around them, applies the step's settings when the task starts (group by group, in a fixed
// order) and undoes the temporary ones when it ends. Each undoable setting leaves a mark, and the
// undo clears the marks it acts on, so a second reset of the same step undoes nothing more.
//
// The wrapper fills a task's slot (a sequence's child, the factory's answer), but in the class
// model it is not a task: its class string names no task base, so an instance test for
// kelmora::AchievementTask fails on it. It saves nothing of its own: its record is the wrapped
// task's, so a wrapped task is saved exactly as the same task unwrapped.
//
// The step record is the quest data's own table, shared, not copied.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/achievements/AchievementTask.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameObject;
class MapObject;
namespace nui {
class Panel;
}
}  // namespace kelmora

namespace korvane {

class ArrowPointer;
class FingerPointer;

class TutorialTaskWrapper : public kelmora::AchievementTask {
  // Deliberately filed under Object: the wrapper is no task kind of the class model.
  KEL_CLASS(TutorialTaskWrapper, "korvane.achievements.tasks.TutorialTaskWrapper", kelmora::Object)
 public:
  using Value = kelmora::Value;
  using PanelPtr = std::shared_ptr<kelmora::nui::Panel>;
  // A record adjuster: may change the step record before the later groups read it.
  using ConfigAdjuster = std::function<void(Value& step, TutorialTaskWrapper& wrapper)>;

  // The debug switch _UNLOCKED: while it is set the tutorial is off and every step is done.
  static bool DISABLE_FTUE();
  // The default `target_offset`.
  static constexpr kelmora::MapPair CAMERA_OFFSET{450, 450};
  // The labels every filtered step leaves touchable (popups, dialogues, settings), in order.
  static const std::vector<std::string>& MANDATORY_WHITELIST();
  // The four UI arrow panel descriptions by id: "ftue_arrow_n", "_s", "_w", "_e".
  static const Value& SPINES();
  // The arrow skeleton every description shows.
  static constexpr const char* ARROW_SKELETON = "ui/ftue/ftue_arrow.json";
  static constexpr const char* MOVE_BUYING_BUILDING = "move_buying_building";

  // `config_adjuster` names one of these; registering a name again replaces it.
  static void registerConfigAdjuster(const std::string& name, ConfigAdjuster adjuster);
  static void unregisterConfigAdjuster(const std::string& name);
  static const ConfigAdjuster* findConfigAdjuster(const std::string& name);

  TutorialTaskWrapper() = default;
  ~TutorialTaskWrapper() override;

  // Stores the wrapped task and its record (the quest data's table).
  void initialize(kelmora::AchievementTaskPtr task, const Value& record);
  using kelmora::AchievementTask::initialize;
  void initConfig(const Value& cfg) override;
  // Kept on the wrapper; the wrapped task is not told.
  void setLevel(kelmora::AchievementLevel* level) override { _level = level; }
  const kelmora::AchievementTaskPtr& getTask() const { return _task; }
  const Value& getRecord() const { return _record; }
  // The record's `tutorial` member (nil when none).
  Value getStep() const;

  bool isSkippable() const override;
  // A skip marks the wrapped task.
  void skip() override;
  bool isSkipped() const override;
  void onStart() override;
  void onGameLoaded() override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  bool shouldIndicateProgress() const override;
  bool shouldShowNotification() const override;
  Progress getProgress() const override;
  bool isDone() const override;
  void onFinish(std::optional<bool> claimed) override;
  void abort() override;
  const std::vector<kelmora::AchievementTaskPtr>* getTasks() const override;
  // The end of a step: fetch the server's notifications, undo the settings, drop a pending arrow.
  void resetTutorial();

  Value serialize() override;
  void deserialize(const Value& data, const Value& parent) override;

  // --- state tests read -------------------------------------------------------------------------
  bool isActive() const { return _active; }
  const std::shared_ptr<ArrowPointer>& getMapArrow() const { return _mapArrow; }
  const PanelPtr& getUIArrow() const { return _uiArrow; }
  const std::shared_ptr<kelmora::MapObject>& getGhost() const { return _ghost; }
  const std::shared_ptr<FingerPointer>& getFinger() const { return _finger; }
  const std::vector<PanelPtr>& getExtraUIElements() const { return _extraUIElements; }
  bool hasReminder() const { return _reminderTimer && _reminderTimer->isActive(); }
  bool hasPendingArrow() const { return _arrowTimer && _arrowTimer->isActive(); }

 private:
  // One per group, in the order of the start.
  void _attemptSpaceMapInteraction(const Value& record);  // 1 (TutorialSpaceActions.cpp)
  void _attemptAdjustConfig(Value& record);               // 2
  void _attemptForceBuildPosition(const Value& record);   // 3
  void _filterTouches(const Value& record);               // 4
  void _setDesiredSelectBuilding(const Value& record);
  void _lockCamera(const Value& record);                  // 5
  void _playSound(const Value& record);                   // 6
  void _startReminder(const Value& record);               // 7
  void _attachArrow(const Value& record, const Value& reminder = {});  // 8
  void _finishAttachingArrow(const Value& arrow);
  void _toggleSaving(const Value& record);                // 9
  void _attemptBuildingDeselect(const Value& record);     // 10
  void _attemptSave(const Value& record);                 // 11
  void _createArrowPointer(const Value& record);          // 12
  void _createArrowPointerObject(const std::shared_ptr<kelmora::GameObject>& object,
                                 std::optional<kelmora::MapPair> cell, const Value& record,
                                 const Value& specialCase = {});
  void _restrictShop(const Value& record);                // 13
  void _setPermanentTrigger(const Value& record);         // 14
  void _attemptUpdateSpaceport(const Value& record);      // 15
  void _attemptInteractUI(const Value& record);           // 16
  // The undo, in its fixed order; each item only when its mark is set, clearing it.
  void _resetTutorial();
  // Group 1's undo items (TutorialSpaceActions.cpp), called at one point of _resetTutorial.
  void _resetSpaceMapInteraction();

  kelmora::AchievementTaskPtr _task;
  Value _record;
  bool _active = false;

  // --- marks of the undoable settings -----------------------------------------------------------
  bool _touchFilterSet = false;
  bool _cameraLocked = false;
  bool _shopRestricted = false;
  bool _savingDisabled = false;
  bool _buildPositionForced = false;
  bool _buildingSelectorLocked = false;
  bool _buildingToSelectSet = false;
  // Group 1's marks, set and cleared in TutorialSpaceActions.cpp.
  bool _shipDesignerClosingDisabled = false;
  bool _campaignButtonLevelSet = false;
  bool _spaceMapObjectSet = false;
  bool _combatPauseDisabled = false;
  bool _enemyShipsDisabled = false;
  bool _shipItemsDisabled = false;
  bool _flyTargetSet = false;
  bool _battleClockFrozen = false;
  bool _designerSlotsDisabled = false;
  bool _combatInputDisabled = false;
  bool _designerTabsLocked = false;
  bool _designerDragPartSet = false;
  bool _tapTargetSet = false;

  // --- objects the step created -----------------------------------------------------------------
  std::shared_ptr<ArrowPointer> _mapArrow;
  PanelPtr _uiArrow;
  std::shared_ptr<kelmora::MapObject> _ghost;
  std::shared_ptr<FingerPointer> _finger;
  kelmora::ObjectPtr _tapMarker;
  // The battle ship whose status display the tap-here marker hid.
  std::weak_ptr<kelmora::Object> _hiddenStatusShip;
  std::vector<PanelPtr> _extraUIElements;

  // --- timers and frame tasks -------------------------------------------------------------------
  kelmora::TimerPtr _reminderTimer;
  kelmora::TimerPtr _arrowTimer;
  kelmora::TimerPtr _soundTimer;
  kelmora::TaskPtr _arrowTask;
  kelmora::TaskPtr _deselectTask;

  // --- space, ship and battle (group 1): fields of TutorialSpaceActions.cpp ---------------------
 public:
  // The crate `spawn_ship_parts` places: its `collectables` record, the tries at a random
  // buildable cell before the step gives up, and the uncancellable camera flight to it.
  static constexpr const char* SHIP_PARTS_PACK = "ship_parts_pack_common";
  static constexpr int SPAWN_SHIP_PARTS_ATTEMPTS = 100;
  static constexpr double SPAWN_SHIP_PARTS_FLIGHT_TIME = 2;
  // The tap-here marker's draw priority on the battle layer.
  static constexpr double TAP_HERE_PRIORITY = 100000;
  const kelmora::ObjectPtr& getTapMarker() const { return _tapMarker; }

 private:
  // The battle's holds (enemies, parts, clock, input) and its fly-here and tap-here targets.
  void _holdBattle(const Value& record);
  void _setBattleTargets(const Value& record);
  void _spawnShipParts(const Value& boxOffset);
  // --- end of group 1's fields ------------------------------------------------------------------
};

}  // namespace korvane
