/*
 * Places, scales and turns one background layer by plain arithmetic on the camera's point and
 * zoom. The world point loses the base position, is multiplied by the follow factor and is taken
 * off offset plus pivot, so the layer slides against the camera.
 */
#include "game/root/ParallaxBase.h"

#include "kelmora/map/camera/Nikon.h"

namespace korvane {

void ParallaxBase::loadConfig(const kelmora::Value& id, const kelmora::Value& texture) {
  kelmora::GameObject::loadConfig(id, texture);
  setPriority(DEFAULT_PRIORITY);
}

void ParallaxBase::setRotation(double degrees) {
  _rotation = degrees;
  if (prop) prop->setRot(degrees);
}

// Distance 10 gives priority 110, position dependency 0.2 and scale dependency 0.1. It overwrites
// both dependencies, so an override from setScaleDependency has to come later.
void ParallaxBase::setDistance(double distance) {
  _distance = distance;
  setPriority(100 + distance);
  _positionDependency = 0.02 * distance;
  _scaleDependency = _positionDependency / 2;
}

// With base scale 1 and dependency 0.1, zoom 2 gives 0.9 and zoom 1 gives 1.
double ParallaxBase::applyScale(double zoom) {
  // Without a distance or an override the zoom leaves the scale alone.
  double scale = _defaultScale + (1 - zoom) * _scaleDependency.value_or(0);
  if (prop) prop->setScl(scale);
  return scale;
}

std::pair<double, double> ParallaxBase::followLocation(std::pair<double, double> shift, double pivotX, double pivotY) const {
  const double follow = _positionDependency * _movementScaler;
  return {_offset.first + pivotX - shift.first * follow, _offset.second + pivotY - shift.second * follow};
}

std::pair<std::pair<double, double>, double> ParallaxBase::cameraNow() {
  auto& camera = kelmora::Nikon::instance();
  const auto& position = camera.getCameraPosition();
  return {{position[0], position[1]}, camera.getZoomValue()};
}

void ParallaxBase::update(std::optional<double> x, std::optional<double> y, double zoom) {
  if (!prop) return;
  // Each missing coordinate is filled on its own; the zoom passed in still counts.
  if (!x || !y) {
    auto [position, scale] = cameraNow();
    (void)scale;
    if (!x) x = position.first;
    if (!y) y = position.second;
  }
  applyScale(zoom);
  const auto pivot = prop->getPiv();
  auto [lx, ly] = followLocation(cameraShift(*x, *y), pivot.x, pivot.y);
  prop->setLoc(lx, ly);
}

void ParallaxBase::destroy() {
  if (isDestroyed()) return;
  kelmora::GameObject::destroy();
  kelmora::Object::destroy();
}

}  // namespace korvane
