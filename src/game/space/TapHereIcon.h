#pragma once
// The "Tap here" marker of a tutorial battle: the move marker's look with its "TAP_HERE" text,
// looping "idle_tap_here", standing on the battle layer at the place the player must tap. Every
// frame its scale follows the camera's zoom so it keeps one size on screen, until it is destroyed.
// It does nothing else: the tutorial step that made it destroys it.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class TapHereIcon : public kelmora::GameObject {
  KEL_CLASS(TapHereIcon, "korvane.game.spacemap.TapHereIcon", kelmora::GameObject)
 public:
  static constexpr const char* ID = "campaign_button";
  static constexpr const char* ANIMATION = "idle_tap_here";
  static constexpr const char* TEXT_SLOT = "TAP_HERE";

  // Built with the configured look (none configured: a bare marker at its place).
  explicit TapHereIcon(kelmora::platform::gfx::LayerPtr layer);
  ~TapHereIcon() override;
  void setPriority(double priority, bool force = false) override;
  double getPriority() const { return _priority; }
  void setPosition(double x, double y);
  const kelmora::MapPair& getPosition() const { return _position; }
  void destroy() override;

 private:
  void stopFollowingZoom();

  double _priority = 0;
  kelmora::MapPair _position{0, 0};
  int _frameCallback = -1;
};

}  // namespace korvane
