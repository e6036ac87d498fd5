#pragma once
// The "Tap here" marker of a tutorial battle, on the battle layer. Until the scene arrives it
// keeps its layer, place and draw priority and draws nothing.

#include "game/core/CallLog.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class TapHereIcon : public kelmora::Object, public CallLog {
  KEL_CLASS(TapHereIcon, "korvane.game.spacemap.TapHereIcon", kelmora::Object)
 public:
  explicit TapHereIcon(kelmora::platform::gfx::LayerPtr layer) : _layer(std::move(layer)) {}
  void setPriority(double priority) {
    record("setPriority", {priority});
    _priority = priority;
  }
  void setPosition(double x, double y) {
    record("setPosition", {x, y});
    _position = {x, y};
  }
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }
  double getPriority() const { return _priority; }
  const kelmora::MapPair& getPosition() const { return _position; }

 private:
  kelmora::platform::gfx::LayerPtr _layer;
  double _priority = 0;
  kelmora::MapPair _position{0, 0};
};

}  // namespace korvane
