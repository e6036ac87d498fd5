/*
 * Walks a unit along a path as a chain of timed moves. Each _walkNextStep call waits for the move
 * in progress, then takes the next cell, turns the figure towards it and starts another move,
 * until the path runs out and the subclass's hook is called. The path, its step counter and the
 * current action together hold the state of the walk.
 */
#include "game/workers/units/MapUnit.h"

#include <cmath>

namespace korvane {

using kelmora::MapPair;

namespace {
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
}

MapUnit::MapUnit(const WalkingGroundPtr& ground)
    : GameObject(ground && ground->getMap() ? ground->getMap()->getObjectLayer() : nullptr),
      _ground(ground),
      _map(ground ? ground->getMap() : nullptr),
      _pathfinder(ground ? ground->getPathfinder() : nullptr) {}

void MapUnit::update(double deltaTime) {
  GameObject::update(deltaTime);
  if (!prop || !_map) return;
  if (!isSeenByCamera()) return;
  setPriority(_map->getYLocPriorityForWorldPos(prop->getLoc().y));
}

kelmora::AnimationControllerPtr MapUnit::getAnimationController(const std::string& controllerName) const {
  // Asked several times a frame per walker: the key is made once (it is too long to make cheaply).
  static const kelmora::Value kController("animationController");
  auto child = getFrameAnimation(kelmora::Value(controllerName));
  if (!child) return nullptr;
  auto main = child->mainProp();
  return main ? main->fields()[kController].as<kelmora::AnimationController>() : nullptr;
}

void MapUnit::_onSetAnimation(const std::string&, double) {}

bool MapUnit::_walkNextStep() {
  if (_walkAction) {
    if (!_walkAction->isDone()) return false;
    _walkAction.reset();
  }
  if (!_path) return false;
  ++_currentPath;
  // The counter is the 1-based number of the cell being walked to, so a path of 3 cells ends when
  // it reaches 4. The path is dropped before the hook runs, which lets the hook set a new one.
  if (_currentPath > _path->size()) {
    _path.reset();
    _currentPath = 0;
    _onFinishedPath();
    return true;
  }
  if (!prop || !_map) return false;
  _map->getCellFromObjectMapIndex((*_path)[_currentPath - 1], _stepCell);
  const MapPair& centre = _map->getWorldPosFromCell(_stepCell);
  const double goalX = centre.x, goalY = centre.y;
  const auto loc = prop->getLoc();
  _recalculateDirectionAngle(loc.x, loc.y, goalX, goalY);
  _refreshAnimation(_animController);
  const StepSpeed step = _getFinalSpeed(_stepCell);
  const double distance = std::hypot(goalX - loc.x, goalY - loc.y);
  const double duration = distance > 0 ? distance / (step.speed * 100) : 0;
  _walkAction = prop->seekLoc(goalX, goalY, duration, step.curve);
  return false;
}

MapUnit::StepSpeed MapUnit::_getFinalSpeed(const MapPair&) { return {_speed, kelmora::platform::gfx::Ease::Linear}; }

void MapUnit::_recalculateDirectionAngle(double fromX, double fromY, double toX, double toY) {
  // The vector points backwards, and the 90 added later makes up for it: a move straight up gives
  // atan2(-1, 0) = -90 and so heading 0. Equal points give 90.
  double vx = fromX - toX, vy = fromY - toY;
  const double length = std::hypot(vx, vy);
  if (length > 0) {
    vx /= length;
    vy /= length;
  }
  _directionAngle = std::atan2(vy, vx) * kDegreesPerRadian + 90;
}

void MapUnit::_refreshAnimation(const std::string& controllerName) {
  if (auto controller = getAnimationController(controllerName)) {
    controller->setToClosestDirection(_getCurrentAnimation(), _directionAngle);
  }
}

void MapUnit::setPath(kelmora::MapPath path) {
  _path = std::move(path);
  _currentPath = 0;
}

void MapUnit::clearPath(bool stopMove) {
  _path.reset();
  _currentPath = 0;
  // Without stopMove the action is kept, so a path set next still waits for the move in progress
  // to end.
  if (stopMove && _walkAction) {
    _walkAction->stop();
    _walkAction.reset();
  }
}

}  // namespace korvane
