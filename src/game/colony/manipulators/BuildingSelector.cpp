/*
 * Turns touches into one selected map object and runs the blink and the long-press bar that go
 * with it. A touch down looks for an object to press and starts the press task; a touch up drops
 * that object and searches afresh for a tapped one. Both ways end in select, the one place that
 * gives _selected an object. The blink task ends when _selected changes and the press task when
 * _pressedObject is cleared, so the other methods steer them through these fields.
 */
#include "game/colony/manipulators/BuildingSelector.h"

#include "game/core/SpaceScreens.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/buildings/Building.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/colony/objects/AlienHive.h"
#include "game/colony/objects/StoryShips.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace korvane {

namespace {

kelmora::LoggerHandle log("korvane.game.map.manipulators.BuildingSelector");

bool inBattle() {
  const auto& controller = GameWorld::instance().getMapController();
  return controller && controller->getBattleScreen() && controller->getBattleScreen()->isInBattle();
}

// Fades the object's colour and waits for the fade; false when the object went meanwhile.
bool fade(const std::weak_ptr<kelmora::MapObject>& object, double r, double g, double b, double a) {
  std::weak_ptr<kelmora::platform::gfx::Action> action;
  {
    // The strong reference ends with this block, so the wait below does not keep the object alive.
    auto o = object.lock();
    if (!o || !o->prop) return false;
    action = o->prop->seekColor(r, g, b, a, BuildingSelector::BLINK_SECONDS);
  }
  return kelmora::Scheduler::waitUntil([action] {
    auto a = action.lock();
    return !a || a->isDone();
  });
}

}  // namespace

BuildingSelector::BuildingSelector(std::weak_ptr<BuildingMap> map) : _map(std::move(map)) {}

void BuildingSelector::makePressIndicator() {
  auto m = _map.lock();
  // Without a map there is no layer to put it on, so _pressIndicator can stay null and its users
  // test for it.
  if (_pressIndicator || !m) return;
  _pressIndicator = std::make_shared<kelmora::GameObject>(m->getObjectLayer());
  kelmora::Value layer = kelmora::Value::record({{"texture", "general/3d_touch_selection.png"},
                                                 {"offset", kelmora::Value::list({0, 64})},
                                                 {"size", kelmora::Value::list({336, 128})},
                                                 {"blend", "add"}});
  _pressIndicator->loadConfig(INDICATOR_ID, kelmora::Value::record({{"layers", kelmora::Value::list({layer})}}));
  _pressIndicator->setPriority(INDICATOR_PRIORITY);
  collapseIndicator();
}

BuildingSelector::~BuildingSelector() {
  if (_blinkTask) _blinkTask->stop();
  if (_pressTask) _pressTask->stop();
}

void BuildingSelector::onDestroy() {
  if (_blinkTask) _blinkTask->stop();
  if (_pressTask) _pressTask->stop();
  _blinkTask.reset();
  _pressTask.reset();
  _pressedObject.reset();
  _selected.reset();
  _secondarySelection.reset();
  _fakeObjects.clear();
  if (_pressIndicator) _pressIndicator->destroy();
}

BuildingSelector::ObjectRef BuildingSelector::getSelectedBuilding() const {
  return _secondarySelection ? _secondarySelection : _selected;
}

// The object already selected is refused too, so callers that want to accept it as a hit test for
// _selected beside this.
bool BuildingSelector::_canSelect(const ObjectRef& object) const {
  if (!object || object->isDestroyed() || object == _selected) return false;
  if (_desiredObject && _desiredObject != object) return false;
  if (dynamic_cast<const HoveringShip*>(object.get())) return false;
  return dynamic_cast<const Building*>(object.get()) || dynamic_cast<const UnbuiltMine*>(object.get()) ||
         dynamic_cast<const AlienHive*>(object.get());
}

void BuildingSelector::select(const ObjectRef& object) {
  if (!_enabled || !_canSelect(object)) return;
  kelmora::AudioService::instance().playSound("building_selected");
  // The old selection must go first: deselect hides the HUD's selection and clears _selected,
  // which would undo the steps below.
  if (_selected) deselect();
  _selected = object;
  if (auto* selectable = dynamic_cast<Selectable*>(object.get())) selectable->onSelected();
  // Needs _selected to be set already, since the blink runs just as long as _selected is this
  // object.
  startBlink(object);
  if (_selectionController) _selectionController->show();
  kelmora::Events::instance().fire(EVENT_SELECTED_BUILDING, object->getId(), object);
}

void BuildingSelector::reselect() {
  // Kept because deselect clears _selected; with _selected still set, _canSelect would refuse the
  // object.
  ObjectRef object = _selected;
  deselect();
  // The old blink has to be stopped by hand: the object is selected again before that task looks
  // at _selected, so it would carry on beside the new one.
  if (_blinkTask) _blinkTask->stop();
  _blinkTask.reset();
  if (object) {
    if (auto* selectable = dynamic_cast<Selectable*>(object.get()); selectable && object->prop) {
      const auto c = selectable->getDefaultColor();
      // A stopped blink may leave the object half faded, so its default colour is put back here.
      object->prop->setColor(c[0], c[1], c[2], c[3]);
    }
    select(object);
  }
}

void BuildingSelector::deselect() {
  _secondarySelection.reset();
  if (!_selected) {
    log->debug("Trying to deselect an unselected building");
    return;
  }
  if (_selectionController) _selectionController->hide();
  if (auto* selectable = dynamic_cast<Selectable*>(_selected.get())) selectable->onDeselected();
  // Cleared last, so the controller and the object's own hook still see the object as selected.
  // The blink is not stopped here; it finds the change after its current cycle of two fades, at
  // most 0.7 s, and restores the colour.
  _selected.reset();
}

void BuildingSelector::startBlink(const ObjectRef& object) {
  std::weak_ptr<BuildingSelector> self = std::static_pointer_cast<BuildingSelector>(shared_from_this());
  std::weak_ptr<kelmora::MapObject> weakObject = object;
  std::array<double, 4> color{1, 1, 1, 1};
  // Taken now, as a copy, because the fades change the prop's colour.
  if (auto* selectable = dynamic_cast<Selectable*>(object.get())) color = selectable->getDefaultColor();
  // A running blink of an earlier selection runs out by itself.
  _blinkTask = kelmora::Engine::startTask(
      [self, weakObject, color] {
        // A battle ends the loop too, and the object does not blink again until the next
        // startBlink.
        auto stillSelected = [&] {
          auto me = self.lock();
          auto o = weakObject.lock();
          return me && o && me->_selected == o && !inBattle();
        };
        while (stillSelected()) {
          if (!fade(weakObject, 1, 1, 1, 0.75) || !fade(weakObject, 1, 1, 1, 1)) break;
        }
        if (auto o = weakObject.lock(); o && o->prop) o->prop->setColor(color[0], color[1], color[2], color[3]);
      },
      "korvane.game.map.manipulators.BuildingSelector.blink");
}

void BuildingSelector::addFakeObject(const ObjectRef& object) {
  if (!object) return;
  for (const auto& known : _fakeObjects) {
    if (known->getId() == object->getId()) {
      log->error("a fake object with this id is registered already:", object->getId());
      return;
    }
  }
  _fakeObjects.push_back(object);
}

void BuildingSelector::removeFakeObject(const ObjectRef& object) {
  std::erase(_fakeObjects, object);
}

bool BuildingSelector::isInBounds(const kelmora::MapPair& cell, const kelmora::MapObject& object) {
  const auto* fake = dynamic_cast<const FakeSelectable*>(&object);
  if (!fake) return false;
  // The first pair is the range of x, the second that of y, with both ends included. With {{3, 5},
  // {7, 8}} the cell (5, 7) is inside and (6, 7) is not.
  const auto box = fake->getFakeObjPos();
  return cell.x >= box[0][0] && cell.x <= box[0][1] && cell.y >= box[1][0] && cell.y <= box[1][1];
}

BuildingSelector::ObjectRef BuildingSelector::fakeObjectAt(const kelmora::MapPair& cell, bool withCrashedShip) const {
  for (const auto& object : _fakeObjects) {
    if (!withCrashedShip && dynamic_cast<const CrashedShip*>(object.get())) continue;
    if (isInBounds(cell, *object)) return object;
  }
  return nullptr;
}

bool BuildingSelector::standsUnder(const kelmora::MapObject& object, const kelmora::MapPair& cellSize,
                                   const kelmora::MapPair& world) {
  const auto& size = object.getCellSize();
  const auto& centre = object.getCenterCellWorldPos();
  // World y grows up the screen. A 3 by 3 object with cells of 100 by 50 gives halves of 150 and
  // 75; with vertical size 1 its top lies 75 + 2 * 90 = 255 above the centre, so the box is 300
  // wide and runs from -75 to 255.
  const double halfWidth = (size.x + size.y) * cellSize.x / 4;
  const double halfHeight = (size.x + size.y) * cellSize.y / 4;
  const double top = centre.y + halfHeight + STANDING_LIFT * (object.getVerticalSize() + 1);
  return std::abs(world.x - centre.x) <= halfWidth && world.y >= centre.y - halfHeight && world.y <= top;
}

BuildingSelector::ObjectRef BuildingSelector::standingAt(BuildingMap& m, const kelmora::MapPair& cell,
                                                        const kelmora::MapPair& world) const {
  ObjectRef best;
  for (const auto& found : m.getObjectsBelowCell(cell, STANDING_REACH_CELLS)) {
    auto object = std::dynamic_pointer_cast<kelmora::MapObject>(found);
    if (!object || !dynamic_cast<const Building*>(object.get())) continue;
    if (dynamic_cast<const MerchantShip*>(object.get()) || dynamic_cast<const CrashedShip*>(object.get())) continue;
    // The selected object counts as a hit although _canSelect refuses it; otherwise a tap on it
    // would pass through to a building behind.
    if (!(_canSelect(object) || object == _selected)) continue;
    if (!standsUnder(*object, m.getCellSize(), world)) continue;
    // Overlapping buildings: the one drawn in front is the one the player sees under the finger.
    if (!best || object->getPriority() > best->getPriority()) best = object;
  }
  return best;
}

bool BuildingSelector::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!touch || touch->isHandled()) return false;
  const int type = touch->getTouchType();
  if (type == kelmora::Touch::TYPE::Down) {
    if (!_enabled) return false;
    _pressedObject.reset();
    auto m = map();
    if (!m) return false;
    if (touch->getPressure()) _forceTouchSupported = true;
    const auto point = touch->getWorldPosition(m->getObjectLayer(), true);
    const kelmora::MapPair cell = m->getCellPosFromWorld({point.x, point.y});
    ObjectRef pressed = fakeObjectAt(cell, false);
    if (!pressed && m->getFog() && m->getFog()->isCut(cell)) {
      auto object = std::dynamic_pointer_cast<kelmora::MapObject>(m->getObjectOnCell(cell));
      if (object && (_canSelect(object) || object == _selected) && !dynamic_cast<MerchantShip*>(object.get()) &&
          !dynamic_cast<CrashedShip*>(object.get()) && !dynamic_cast<UnbuiltMine*>(object.get())) {
        pressed = object;
      }
    }
    // Tried just for an empty cell: an object on the cell that cannot be pressed does not give way
    // to a building standing over it.
    if (!pressed && !m->getObjectOnCell(cell)) pressed = standingAt(*m, cell, {point.x, point.y});
    if (pressed) {
      _pressedObject = pressed;
      _pressTouch = touch;
      // One unit of scale serves three cells: an object 6 wide gives 2, one 2 wide stays at 1.
      _indicatorWidthScale = std::max(pressed->getCellSize().x / 3, 1.0);
      startPress();
    }
    return false;
  }
  if (type == kelmora::Touch::TYPE::Up) {
    _pressedObject.reset();
    return onTouchUp(touch);
  }
  return false;
}

// Searches from the most certain hit to the vaguest: a fake object's box, the object on the cell,
// a building standing over it, then the shape of a nearby unbuilt mine. A hit consumes the touch
// even when select refuses it, so tapping something that cannot be selected does not deselect.
bool BuildingSelector::onTouchUp(const std::shared_ptr<kelmora::Touch>& touch) {
  bool consumed = false;
  auto m = map();
  const auto* space = GameWorld::exists() ? GameWorld::instance().getSpaceScreens() : nullptr;
  // Without a map, or with the ship designer open, the tap counts as a miss and deselects.
  if (m && !(space && space->isShipDesignerShowing())) {
    const auto point = touch->getWorldPosition(m->getObjectLayer(), true);
    const kelmora::MapPair world{point.x, point.y};
    const kelmora::MapPair cell = m->getCellPosFromWorld(world);
    if (auto fake = fakeObjectAt(cell, true)) {
      select(fake);
      consumed = true;
    } else if (m->getFog() && m->getFog()->isCut(cell)) {
      if (auto object = std::dynamic_pointer_cast<kelmora::MapObject>(m->getObjectOnCell(cell))) {
        // A tap on the selected object keeps it selected.
        select(object);
        consumed = true;
      } else if (auto standing = standingAt(*m, cell, world)) {
        select(standing);
        consumed = true;
      } else {
        for (const auto& near : m->getCloseObjects(cell, {CLOSE_OBJECTS_AREA[0], CLOSE_OBJECTS_AREA[1]})) {
          auto mine = std::dynamic_pointer_cast<UnbuiltMine>(near);
          if (mine && mine->intersects(world.x, world.y)) {
            select(mine);
            consumed = true;
            break;
          }
        }
      }
    }
  }
  if (!consumed) deselect();
  return consumed;
}

void BuildingSelector::cantHandleTouch() {
  if (!_forceTouchSupported) _pressedObject.reset();
}

void BuildingSelector::startPress() {
  makePressIndicator();
  _pressValue = 0;
  _lastFrameTime = kelmora::Clocks::device().now();
  if (_pressTask) return;  // the running press follows the new pressed object
  std::weak_ptr<BuildingSelector> self = std::static_pointer_cast<BuildingSelector>(shared_from_this());
  _pressTask = kelmora::Engine::startTask(
      [self] {
        // Starts below zero so that short touches show no bar: after 0.6 s the value is 0.1, still
        // under MIN_PRESSURE_ACTIVATION.
        double simulated = -0.5;
        for (;;) {
          {
            auto me = self.lock();
            if (!me || !me->pressFrame(simulated)) return;
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.game.map.manipulators.BuildingSelector.press");
}

bool BuildingSelector::pressFrame(double& simulated) {
  const double now = kelmora::Clocks::device().now();
  simulated += now - _lastFrameTime;
  _lastFrameTime = now;
  if (!_pressedObject) {
    _pressValue = 0;
    collapseIndicator();
    _pressTask.reset();
    return false;
  }
  const auto m = map();
  if (_pressIndicator && m && m->isOnMap(*_pressedObject)) {
    _pressIndicator->prop->setLoc(_pressedObject->getCellWorldPos().x, _pressedObject->getCenterCellWorldPos().y);
  }
  // A touch without a reading uses the simulated value even on a device that measures pressure.
  _pressValue = _forceTouchSupported && _pressTouch && _pressTouch->getPressure() ? *_pressTouch->getPressure() : simulated;
  if (_pressValue < MIN_PRESSURE_ACTIVATION) {
    collapseIndicator();
    return true;
  }
  if (_pressIndicator) {
    const double alpha = std::clamp((_pressValue - MIN_PRESSURE_ACTIVATION) / 0.15, 0.0, 1.0);
    // Height runs from 0.3 at the minimum to 1 at full value: 0.5 gives 0.3 + 0.35 / 0.85 * 0.7,
    // about 0.59, and a y scale of 5.9. The bar is opaque from 0.3 on.
    const double height = 0.3 + (std::min(_pressValue, 1.0) - MIN_PRESSURE_ACTIVATION) / (1 - MIN_PRESSURE_ACTIVATION) * 0.7;
    _pressIndicator->prop->setColor(1, 1, 1, alpha);
    _pressIndicator->prop->setScl(_indicatorWidthScale, 10 * height);
  }
  // Selecting and opening the details take separate frames: a reading that jumps straight to 1
  // selects now and opens the details on the next frame. While select refuses the object, the
  // second branch is not reached.
  if (_pressValue >= SELECT_PRESSURE && _pressedObject != _selected) {
    select(_pressedObject);
  } else if (_pressValue >= MAX_PRESSURE_ACTIVATION) {
    if (_selectionController) _selectionController->_onInfoButton();
    GameWorld::instance().performHapticFeedback(1);
    collapseIndicator();
    // Ends the press, so one hold opens the details once.
    _pressedObject.reset();
  }
  return true;
}

void BuildingSelector::collapseIndicator() {
  if (!_pressIndicator || !_pressIndicator->prop) return;
  _pressIndicator->prop->setScl(_indicatorWidthScale, 0);
}

}  // namespace korvane
