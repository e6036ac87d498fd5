#pragma once
// An alien of a hive: a map unit with frame animations that wanders inside its hive's ellipse
// while the camera sees it (off screen it stands still), turns back once at the ellipse's edge or
// unwalkable ground and jumps back into the hive's area when the next step is no better. A grunt
// shows its attack; a marauder hovers, its body bobbing over a breathing shadow. Aliens are made
// by their hive, registered as units, and never saved one by one.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/workers/units/MapUnit.h"
#include "platform/core/Task.h"

namespace korvane {

class HiveArea;
class BattleModule;

class Alien : public MapUnit {
  KEL_CLASS(Alien, "korvane.game.map.units.Alien", MapUnit)
 public:
  static constexpr const char* ANIM_CONTROLLER = "body";
  static constexpr double TIME_BETWEEN_DIR_CHANGE = 10;
  // World units per second of a speed factor of 1.
  static constexpr double VELOCITY_PER_SPEED = 50;

  // On the ground's object layer, walking.
  explicit Alien(const WalkingGroundPtr& ground);

  // The unit record of the kind: layers and speed; a marauder starts hovering. After
  // deferLayers, a figure of images and frame animations only is built when first needed (see
  // GameObject); a marauder's is built at once, as its hovering starts with a draw.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record) override;
  const std::string& getType() const { return _unitId; }
  bool isInBattle() const;
  void setHive(const std::shared_ptr<HiveArea>& hive);
  std::shared_ptr<HiveArea> getHive() const { return _hive.lock(); }

  void update(double deltaTime) override;
  // The battle module fired at the target: a grunt turns to it and plays its attack.
  void doAttackVisual(const kelmora::platform::gfx::PropPtr& targetProp);
  // Health gone: the hive is told, "death" plays, and at its end the alien leaves the units.
  void onDied();
  void destroy() override;

  // Heads the given way (degrees) and walks that way.
  void setDirection(double angle);
  const kelmora::MapPair& getVelocity() const { return _velocity; }
  double getTimeToDirectionChange() const { return _timeToDirChange; }
  bool wasLastSpotValid() const { return _lastSpotValid; }
  std::string _getCurrentAnimation() const override { return _currentAnimation; }
  const kelmora::TaskPtr& getHoverTask() const { return _hoverTask; }
  // Whether an alien may stand at the world point: inside the hive's ellipse, on walkable ground.
  bool isValidSpot(double x, double y) const;

  std::shared_ptr<BattleModule> battleModule;

 private:
  void startHovering();
  void jumpIntoBlockedArea();
  void onWaitingLayersBuilt() override;

  // The animation and heading loadConfig set while the figure waits, set on it when it is built.
  std::optional<std::pair<std::string, double>> _waitingPick;

  std::weak_ptr<HiveArea> _hive;
  std::string _unitId;
  double _timeToDirChange = 0;
  bool _lastSpotValid = true;
  kelmora::MapPair _hiveCentre;
  kelmora::MapPair _blockRadiusWorld;
  kelmora::MapPair _velocity;
  double _speedFactor = 1;
  double _lastDirAngle = 0;
  bool _dying = false;
  kelmora::TaskPtr _hoverTask;
};

}  // namespace korvane
