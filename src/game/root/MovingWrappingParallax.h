#pragma once
// A background layer whose texture is tiled over a large quad and scrolls by itself (a drifting
// star band). The tiling follows the distance and the scale; the scroll offset wraps by one
// texture period on screen, so the jump is never seen.

#include <optional>
#include <utility>

#include "game/root/ParallaxBase.h"

namespace korvane {

class MovingWrappingParallax : public ParallaxBase {
  KEL_CLASS(MovingWrappingParallax, "korvane.game.MovingWrappingParallax", ParallaxBase)
 public:
  static constexpr double DEFAULT_SCROLL_X = 1.28;
  static constexpr double DEFAULT_TEXTURE_SCALE = 0.81;

  using ParallaxBase::ParallaxBase;
  using ParallaxBase::update;

  // World units per second; an absent speed keeps the current one.
  void setScrollSpeed(std::optional<double> x, std::optional<double> y);
  // Also tiles the texture for the new scale.
  void setBaseScale(double scale) override;
  // Repeats the first image's texture over a quad of 20 x distance x scale periods each way.
  void updateTextureSize(double scale = DEFAULT_TEXTURE_SCALE);
  bool isRealtime() const override { return true; }
  // Follows the camera, adds the scroll offset, then scrolls by one frame.
  void update(double deltaTime) override;

  std::pair<double, double> getScrollSpeed() const { return _scrollSpeed; }
  std::pair<double, double> getScrollOffset() const { return _scrollOffset; }
  std::pair<double, double> getTextureSize() const { return _textureSize; }

 private:
  std::pair<double, double> _scrollSpeed{DEFAULT_SCROLL_X, 0};
  std::pair<double, double> _scrollOffset{0, 0};
  std::pair<double, double> _textureSize{0, 0};
};

}  // namespace korvane
