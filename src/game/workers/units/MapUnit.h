#pragma once
// The base of everything that walks over the colony map cell by cell (workers, aliens). It turns a
// path of cells into a chain of timed moves of its root prop, keeps a heading in degrees, shows the
// frame animation of the direction nearest to it, and keeps its draw order in step with its height
// on the screen while the camera sees it. It decides nothing about where to go: a subclass sets the
// path and answers the speed and end-of-path hooks.
//
// Headings: 0 is up the screen, 90 left, 180 down, 270 right (world y grows upwards); the value
// lies in (-90, 270], and the frame animation wraps it into 0..360 when it picks a direction.
//
// A step towards a cell lasts distance / (speed * 100) seconds. A move is started only when the
// previous one is done and the owner steps the unit once per frame, so every step ends on a frame
// boundary. The unit never registers itself with the game's unit list: its creator does.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kelmora/render/animation/AnimationController.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"
#include "game/workers/units/WalkingGround.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Easing.h"

namespace korvane {

class MapUnit : public kelmora::GameObject, public kelmora::AnimationOwner {
  KEL_CLASS(MapUnit, "korvane.game.map.units.MapUnit", kelmora::GameObject)
 public:
  // The usual id of the figure's frame-animation layer.
  static constexpr const char* ANIM_CONTROLLER = "body";
  static constexpr double DEFAULT_SPEED = 10;

  // A unit on the ground's map, in its object layer, that searches its paths with the ground's
  // shared path finder.
  explicit MapUnit(const WalkingGroundPtr& ground);

  const std::shared_ptr<kelmora::Map>& getMap() const { return _map; }
  const WalkingGroundPtr& getGround() const { return _ground; }
  const std::shared_ptr<kelmora::Pathfinder>& getPathfinder() const { return _pathfinder; }

  // Advances the figure's animations by deltaTime (only while the camera sees the prop) and, while
  // it is seen, re-sorts the draw order by the prop's height on the screen.
  void update(double deltaTime) override;

  double getDirectionAngle() const { return _directionAngle; }
  const std::optional<kelmora::MapPath>& getPath() const { return _path; }
  std::size_t getCurrentPathStep() const { return _currentPath; }
  const kelmora::platform::gfx::ActionPtr& getWalkAction() const { return _walkAction; }
  bool isWalking() const { return _path.has_value(); }

  // The animation controller of a frame-animation layer, or none.
  kelmora::AnimationControllerPtr getAnimationController(const std::string& controllerName) const;

  // Told by the frame animation which animation and direction key it picked.
  void _onSetAnimation(const std::string& animation, double direction) override;

  // Advances along the path by at most one step; true only in the call that completes the path.
  bool _walkNextStep();
  // Sets the heading for a move from one world point towards another.
  void _recalculateDirectionAngle(double fromX, double fromY, double toX, double toY);
  // Shows the current animation in the direction nearest to the heading, when the object has a
  // frame animation of that id.
  virtual void _refreshAnimation(const std::string& controllerName);
  virtual std::string _getCurrentAnimation() const { return _currentAnimation; }

 protected:
  struct StepSpeed {
    double speed;
    kelmora::platform::gfx::Curve curve;
  };
  // Speed and easing of the step towards goalCell; the base walks at _speed, linearly.
  virtual StepSpeed _getFinalSpeed(const kelmora::MapPair& goalCell);
  // Called once when the last step has completed.
  virtual void _onFinishedPath() {}

  // Starts a walk along the path (its first cell is the one the unit stands on).
  void setPath(kelmora::MapPath path);
  // Ends the walk; a move in progress runs out unless stopMove is set.
  void clearPath(bool stopMove = false);

  WalkingGroundPtr _ground;
  std::shared_ptr<kelmora::Map> _map;
  std::shared_ptr<kelmora::Pathfinder> _pathfinder;
  kelmora::platform::gfx::ActionPtr _walkAction;
  std::optional<kelmora::MapPath> _path;
  std::size_t _currentPath = 0;
  double _directionAngle = 0;
  std::string _currentAnimation;
  std::string _animController;
  double _speed = DEFAULT_SPEED;

 private:
  // Scratch cell of the step in progress: stepping allocates nothing.
  kelmora::MapPair _stepCell;
};

using MapUnitPtr = std::shared_ptr<MapUnit>;

}  // namespace korvane
