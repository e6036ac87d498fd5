#pragma once
// A background layer of a space backdrop (the colony's, the space map's, a battle's): an image on
// the map controller's background layer, which the camera neither moves nor zooms. Its location
// is a place on the screen; update(x, y, zoom) shifts it against the camera's movement by the
// position dependency and scales it against the zoom by the scale dependency, so far layers
// drift less than near ones.
//
// The parallax controller builds layers from a layer list and calls update after every camera
// update; the two self-moving kinds (MovingWrappingParallax, RealtimeParallax) go to the game's
// per-frame list instead and follow the camera from their own update(delta).

#include <optional>
#include <utility>

#include "kelmora/map/GameObject.h"

namespace korvane {

class ParallaxBase : public kelmora::GameObject {
  KEL_CLASS(ParallaxBase, "korvane.game.ParallaxBase", kelmora::GameObject)
 public:
  static constexpr double DEFAULT_PRIORITY = 10;
  static constexpr double DEFAULT_POSITION_DEPENDENCY = 0.3;

  explicit ParallaxBase(kelmora::platform::gfx::LayerPtr layer) : kelmora::GameObject(std::move(layer)) {}

  // Builds the image layers of `texture` and sets the default priority.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& texture) override;
  void setOffset(double x, double y) { _offset = {x, y}; }
  void setBasePosition(std::pair<double, double> position) { _basePosition = position; }
  virtual void setBaseScale(double scale) { _defaultScale = scale; }
  void setCameraMovementScaler(double scale) { _movementScaler = scale; }
  void setScaleDependency(double value) { _scaleDependency = value; }
  void setRotation(double degrees);
  // Draw priority 100 + distance; position dependency 0.02 x distance, scale dependency half that.
  void setDistance(double distance);
  virtual bool isRealtime() const { return false; }

  // Follows the camera at (x, y) with scale `zoom`; no position means the camera's own.
  void update(std::optional<double> x, std::optional<double> y, double zoom);
  void update(double x, double y, double zoom) { update(std::optional(x), std::optional(y), zoom); }
  // A plain layer moves only with the camera.
  void update(double deltaTime) override { kelmora::GameObject::update(deltaTime); }
  void destroy() override;

  std::pair<double, double> getOffset() const { return _offset; }
  std::pair<double, double> getBasePosition() const { return _basePosition; }
  std::optional<double> getDistance() const { return _distance; }
  double getBaseScale() const { return _defaultScale; }
  double getPositionDependency() const { return _positionDependency; }
  std::optional<double> getScaleDependency() const { return _scaleDependency; }
  double getCameraMovementScaler() const { return _movementScaler; }
  double getRotation() const { return _rotation; }

 protected:
  // The camera shift of (x, y): the world point minus the base position.
  std::pair<double, double> cameraShift(double x, double y) const { return {x - _basePosition.first, y - _basePosition.second}; }
  // Applies the zoom's scale and gives it.
  double applyScale(double zoom);
  // The follow location for a camera shift, with the given pivot.
  std::pair<double, double> followLocation(std::pair<double, double> shift, double pivotX, double pivotY) const;
  // The camera's position and scale now.
  static std::pair<std::pair<double, double>, double> cameraNow();

  std::pair<double, double> _offset{0, 0};
  std::pair<double, double> _basePosition{0, 0};
  double _positionDependency = DEFAULT_POSITION_DEPENDENCY;
  std::optional<double> _scaleDependency;
  double _movementScaler = 1;
  double _defaultScale = 1;
  double _rotation = 0;
  std::optional<double> _distance;
};

}  // namespace korvane
