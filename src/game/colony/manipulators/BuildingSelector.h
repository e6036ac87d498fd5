#pragma once
// Selects a map object under the player's finger: a tap selects the building (or unbuilt mine,
// or a large story object registered by its box of cells) on an explored cell, or else the
// front-most building standing under the finger (a building rises above its own cells, so most
// of a tall one is drawn over the ground behind it), makes it blink
// and shows the HUD's selection; a tap on empty or fogged ground deselects. A long press grows a
// glowing bar under the object, selects it at half pressure and opens its details at full
// pressure, with a haptic tick. Without pressure sensing the press is simulated: it grows with
// the device time the finger stays down (0.15 after 0.65 s, 0.5 after 1 s, 0.92 after 1.42 s).
//
// Touches come from the map controller, after the misc selector. A touch down is never consumed,
// so the camera still pans; a finger that travels beyond the tap distance ends the press unless
// the screen measures pressure.

#include <memory>
#include <string>
#include <vector>

#include "game/buildings/MapObjectHooks.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace korvane {

class BuildingMap;

class BuildingSelector : public kelmora::Object {
  KEL_CLASS(BuildingSelector, "korvane.game.map.manipulators.BuildingSelector", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;

  static constexpr const char* EVENT_SELECTED_BUILDING = "selected_building";
  static constexpr double CLOSE_OBJECTS_AREA[2] = {5, 5};
  static constexpr double MIN_PRESSURE_ACTIVATION = 0.15;
  static constexpr double MAX_PRESSURE_ACTIVATION = 0.92;
  // The press value at which the pressed object is selected.
  static constexpr double SELECT_PRESSURE = 0.5;
  // Each half of a blink.
  static constexpr double BLINK_SECONDS = 0.35;
  static constexpr double INDICATOR_PRIORITY = 100000000;
  static constexpr const char* INDICATOR_ID = "3d_touch_indicator";
  // How many cells down the screen from the finger a building's own cells may lie when it stands
  // under the finger: enough for the tallest and widest buildings.
  static constexpr int STANDING_REACH_CELLS = 48;
  // World units a building rises per unit of its vertical size (where its bubbles float).
  static constexpr double STANDING_LIFT = 90;

  // What the HUD's selection controller offers the selector.
  class SelectionController {
   public:
    virtual ~SelectionController() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    // The information popup of the selected object.
    virtual void _onInfoButton() = 0;
    // The ship designer.
    virtual void _onCustomizeShip() = 0;
  };

  // Without a map the selector selects only what it is handed.
  explicit BuildingSelector(std::weak_ptr<BuildingMap> map = {});
  ~BuildingSelector() override;

  void initSelectionController(std::shared_ptr<SelectionController> controller) { _selectionController = std::move(controller); }
  const std::shared_ptr<SelectionController>& getSelectionController() const { return _selectionController; }
  // The secondary selection when set, else the selected object.
  ObjectRef getSelectedBuilding() const;
  ObjectRef getSelected() const { return _selected; }
  void setEnabled(bool value) { _enabled = value; }
  bool isEnabled() const { return _enabled; }
  // Only this object may be selected; none lifts the restriction.
  void setDesiredSelectBuilding(ObjectRef object) { _desiredObject = std::move(object); }

  void select(const ObjectRef& object);
  // Deselects and selects the same object again.
  void reselect();
  // What getSelectedBuilding reports instead of the selected object.
  void changeBuilding(ObjectRef object) { _secondarySelection = std::move(object); }
  void deselect();

  // Objects selected by their box of cells; a second one with the id of a registered one is
  // refused.
  void addFakeObject(const ObjectRef& object);
  void removeFakeObject(const ObjectRef& object);
  const std::vector<ObjectRef>& getFakeObjects() const { return _fakeObjects; }
  static bool isInBounds(const kelmora::MapPair& cell, const kelmora::MapObject& object);
  // Whether the world point lies in the object's standing box: as wide as its cells on the
  // screen, from their bottom corner up to their top corner raised by STANDING_LIFT per unit of
  // its vertical size and one more.
  static bool standsUnder(const kelmora::MapObject& object, const kelmora::MapPair& cellSize, const kelmora::MapPair& world);

  // Taps and presses; true consumes the touch.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch);
  // The touch went beyond the tap distance.
  void cantHandleTouch();

  // Set when the device reports pressure-sensitive touch; a touch that carries a pressure sets it
  // too.
  void setForceTouchSupported(bool value) { _forceTouchSupported = value; }
  bool isForceTouchSupported() const { return _forceTouchSupported; }

  // --- what tests look at -----------------------------------------------------------------
  const std::shared_ptr<kelmora::GameObject>& getPressIndicator() const { return _pressIndicator; }
  ObjectRef getPressedObject() const { return _pressedObject; }
  double getPressValue() const { return _pressValue; }
  bool isPressing() const { return _pressTask != nullptr; }

  bool _canSelect(const ObjectRef& object) const;

 protected:
  void onDestroy() override;

 private:
  std::shared_ptr<BuildingMap> map() const { return _map.lock(); }
  void makePressIndicator();
  void startBlink(const ObjectRef& object);
  void startPress();
  // One frame of the press; false when the press has ended.
  bool pressFrame(double& simulated);
  void collapseIndicator();
  ObjectRef fakeObjectAt(const kelmora::MapPair& cell, bool withCrashedShip) const;
  // The front-most selectable building whose cells lie below the cell on the screen and that
  // stands under the world point; none when there is none.
  ObjectRef standingAt(BuildingMap& map, const kelmora::MapPair& cell, const kelmora::MapPair& world) const;
  bool onTouchUp(const std::shared_ptr<kelmora::Touch>& touch);

  std::weak_ptr<BuildingMap> _map;
  std::shared_ptr<SelectionController> _selectionController;
  ObjectRef _selected;
  ObjectRef _secondarySelection;
  ObjectRef _desiredObject;
  std::vector<ObjectRef> _fakeObjects;
  bool _enabled = true;
  bool _forceTouchSupported = false;
  std::shared_ptr<kelmora::GameObject> _pressIndicator;
  ObjectRef _pressedObject;
  std::shared_ptr<kelmora::Touch> _pressTouch;
  kelmora::TaskPtr _blinkTask;
  kelmora::TaskPtr _pressTask;
  double _pressValue = 0;
  double _lastFrameTime = 0;
  double _indicatorWidthScale = 1;
};

}  // namespace korvane
