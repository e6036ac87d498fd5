/*
 * Derives a background prop's place and size from the camera. The setters store the configuration,
 * and the three-argument update combines it with the camera's position and scale, so a new offset,
 * base position, movement scaler or scale dependency shows only at the next such update. Code that
 * touches the prop first checks that there is one; what was stored without it is applied by the
 * first camera update that finds a prop.
 */
#pragma once
// A camera-driven background layer object of the space map. Until the space map's layers arrive
// it keeps what it was configured with, places its prop from the camera in the plainest way and
// records its calls.

#include <utility>

#include "game/core/CallLog.h"
#include "kelmora/map/GameObject.h"

namespace korvane {

class ParallaxBase : public kelmora::GameObject, public CallLog {
  KEL_CLASS(ParallaxBase, "korvane.game.spacemap.ParallaxBase", kelmora::GameObject)
 public:
  explicit ParallaxBase(kelmora::platform::gfx::LayerPtr layer) : kelmora::GameObject(std::move(layer)) {}

  void loadConfig(const kelmora::Value& type, const kelmora::Value& texture) override {
    record("loadConfig", {type, texture});
    kelmora::GameObject::loadConfig(type, texture);
  }
  void setOffset(double x, double y) {
    record("setOffset", {x, y});
    _offset = {x, y};
  }
  // Draw priority 100 + distance; the camera dependencies follow from the distance.
  void setDistance(double distance) {
    record("setDistance", {distance});
    _distance = distance;
    // Distance 10 gives a position dependency of 0.2 and a scale dependency of 0.1. This
    // overwrites an earlier setScaleDependency, so a value of one's own has to be set after the
    // distance.
    _positionDependency = distance * 0.02;
    _scaleDependency = _positionDependency / 2;
    setPriority(100 + distance);
  }
  void setBaseScale(double scale) {
    record("setBaseScale", {scale});
    _baseScale = scale;
    if (prop) prop->setScl(scale);
  }
  void setRotation(double degrees) {
    record("setRotation", {degrees});
    // The angle is not stored, so without a prop the call is recorded and has no other effect.
    if (prop) prop->setRot(degrees);
  }
  void setCameraMovementScaler(double factor) {
    record("setCameraMovementScaler", {factor});
    _movementScaler = factor;
  }
  void setBasePosition(std::pair<double, double> position) {
    record("setBasePosition", {position.first, position.second});
    _basePosition = position;
  }
  void setScaleDependency(double value) {
    record("setScaleDependency", {value});
    _scaleDependency = value;
  }
  // Follows the camera: the layer lags behind its movement by its position dependency.
  virtual void update(double x, double y, double scale) {
    record("update", {x, y, scale});
    if (!prop) return;
    // With dependency 0.2 and scaler 1, follow is 0.8: a camera 100 units from the base position
    // moves the layer 80. When the product reaches 1, the layer stays at its base position.
    double follow = 1 - _positionDependency * _movementScaler;
    prop->setLoc(_basePosition.first + (x - _basePosition.first) * follow + _offset.first * scale,
                 _basePosition.second + (y - _basePosition.second) * follow + _offset.second * scale);
    // Camera scale 1 yields exactly the base scale; camera scale 2 with scale dependency 0.1
    // yields 1.9 times it.
    double s = _baseScale * (1 + (scale - 1) * (1 - _scaleDependency));
    prop->setScl(s);
  }
  void update(double deltaTime) override { kelmora::GameObject::update(deltaTime); }
  void setVisible(bool value) override {
    record("setVisible", {value});
    _visible = value;
    kelmora::GameObject::setVisible(value);
  }
  void destroy() override {
    // Repeated calls end here, so the log and the base class see a single destroy.
    if (_destroyed) return;
    _destroyed = true;
    record("destroy");
    kelmora::GameObject::destroy();
  }
  virtual bool isRealtime() const { return false; }

  bool isVisible() const { return _visible; }
  bool isDestroyed() const { return _destroyed; }
  std::pair<double, double> getOffset() const { return _offset; }
  double getDistance() const { return _distance; }
  double getBaseScale() const { return _baseScale; }
  double getScaleDependency() const { return _scaleDependency; }

 private:
  std::pair<double, double> _offset{0, 0};
  std::pair<double, double> _basePosition{0, 0};
  double _distance = 0;
  double _positionDependency = 0;
  double _scaleDependency = 0;
  double _movementScaler = 1;
  double _baseScale = 1;
  bool _visible = true;
  bool _destroyed = false;
};

}  // namespace korvane
