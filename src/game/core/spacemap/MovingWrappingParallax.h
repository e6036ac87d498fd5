#pragma once
// A background layer object of the space map whose wrapped texture scrolls. Until the space
// map's layers arrive it keeps its scroll speeds and records its calls.

#include <optional>

#include "game/core/spacemap/ParallaxBase.h"

namespace korvane {

class MovingWrappingParallax : public ParallaxBase {
  KEL_CLASS(MovingWrappingParallax, "korvane.game.spacemap.MovingWrappingParallax", ParallaxBase)
 public:
  using ParallaxBase::ParallaxBase;
  using ParallaxBase::update;

  // An absent speed keeps the current one.
  void setScrollSpeed(std::optional<double> x, std::optional<double> y) {
    record("setScrollSpeed", {x ? kelmora::Value(*x) : kelmora::Value(), y ? kelmora::Value(*y) : kelmora::Value()});
    if (x) _scroll.first = *x;
    if (y) _scroll.second = *y;
  }
  std::pair<double, double> getScrollSpeed() const { return _scroll; }
  bool isRealtime() const override { return true; }
  void update(double deltaTime) override { kelmora::GameObject::update(deltaTime); }

 private:
  std::pair<double, double> _scroll{0, 0};
};

}  // namespace korvane
