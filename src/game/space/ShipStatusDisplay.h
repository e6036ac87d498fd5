#pragma once
// A ship's health and shield bars, with an emblem for the player's ship or a mission's target,
// drawn on the combat HUD's layer (so they keep their size on screen at any zoom) and kept beside
// their ship every frame: on screen they sit OFFSET_ZOOM_FACTOR x offset from the ship whatever
// the zoom, plus the rest of the offset, which grows and shrinks with the ship's picture. Each
// fill shrinks from the right, its left end staying where the full bar's is. The fills change only
// when the ship reports a change (update); the shield's background shows only while the ship has
// shield capacity (recalculatedStats).
//
// The layer is the combat HUD's first; a battle drawn without a HUD (tests, previews) gives its
// own. The whole display is scaled by the "ui" size multiplier.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "platform/core/Value.h"
#include "platform/gfx/Action.h"

namespace korvane {

class Ship;

class ShipStatusDisplay : public kelmora::GameObject {
  KEL_CLASS(ShipStatusDisplay, "korvane.game.space.ShipStatusDisplay", kelmora::GameObject)
 public:
  static constexpr double WIDTH = 150;
  static constexpr double SHIELD_OFFSET = -20;
  static constexpr double OFFSET_ZOOM_FACTOR = 0.3;
  static constexpr double FADE_TIME = 1;
  // The four images of the bars, backgrounds first; and the two emblems.
  static kelmora::Value CONFIG();
  static kelmora::Value PLAYER_EMBLEM();
  static kelmora::Value ENEMY_EMBLEM();

  // The HUD layer of the world's combat HUD, else `fallback`.
  static kelmora::platform::gfx::LayerPtr hudLayer(const kelmora::platform::gfx::LayerPtr& fallback);
  // Built for the ship with the hull's offset; follows it every frame until destroyed.
  static std::shared_ptr<ShipStatusDisplay> create(const kelmora::platform::gfx::LayerPtr& layer,
                                                   const std::shared_ptr<Ship>& ship, double offset);
  ShipStatusDisplay(kelmora::platform::gfx::LayerPtr layer, std::weak_ptr<Ship> ship, double offset);
  ~ShipStatusDisplay() override;

  // Fades to full colour over 1 s.
  void show();
  // Fully transparent at once.
  void hide();
  // Fades to transparent over 1 s.
  void fadeOut();
  // Whether it shows or is coming in (not hidden, not fading out).
  bool isShowing() const { return _showing; }
  using GameObject::update;
  // Resizes both fills to the ship's current values.
  void update();
  // Places the display beside the ship for the camera.
  void updatePos();
  void recalculatedStats();
  void createPlayerEmblem();
  void createEnemyEmblem();
  void destroy() override;

  const kelmora::platform::gfx::PropPtr& getHealthFill() const { return _healthProp; }
  const kelmora::platform::gfx::PropPtr& getShieldFill() const { return _shieldProp; }
  kelmora::platform::gfx::PropPtr getShieldBackground() const { return getPropByName("shield_bg"); }
  kelmora::platform::gfx::PropPtr getEmblem() const { return getPropByName("emblem"); }
  double getYOffset() const { return _yOffset; }

 private:
  void build();
  void addEmblem(const kelmora::Value& description);
  void fadeTo(double alpha, double seconds);

  std::weak_ptr<Ship> _ship;
  double _yOffset = 0;
  kelmora::platform::gfx::PropPtr _healthProp;
  kelmora::platform::gfx::PropPtr _shieldProp;
  kelmora::platform::gfx::ActionPtr _fade;
  int _frameCallback = -1;
  bool _showing = true;
  bool _removed = false;
};

}  // namespace korvane
