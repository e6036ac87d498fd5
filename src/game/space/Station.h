#pragma once
// The space station as a battle object: a ship that never steers or flies but spins at a constant
// turn rate (its bare hull's, capped by the top turn rate its parts give), never pushes (ships
// that touch it move back twice as far and it stays), whose shield widens its collision shape
// less, whose side's tint goes on its station and module colour slots, and which dies with a ring
// of five small explosions, 0.2 s apart, before the ship's death sequence 1 s later. The delayed
// steps hold the station weakly: one closed meanwhile skips the final step; the ring needs only
// the layer and the place of death.

#include <memory>

#include "game/space/Ship.h"

namespace korvane {

class Station : public Ship {
  KEL_CLASS(Station, "korvane.game.space.Station", Ship)
 public:
  static constexpr double SHIELD_RADIUS_FACTOR = 1.3;
  static constexpr int STATION_COLOUR_SLOTS = 4;
  static constexpr int MODULE_COLOUR_SLOTS = 7;
  // The ring of explosions at death.
  static constexpr double RING_RADIUS = 240;
  static constexpr int RING_EXPLOSIONS = 5;
  static constexpr double RING_INTERVAL = 0.2;
  static constexpr double RING_JITTER = 30;

  static std::shared_ptr<Station> create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record, int team,
                                         bool noAppear = false);
  Station(kelmora::platform::gfx::LayerPtr layer, kelmora::Value record) : Ship(std::move(layer), std::move(record)) {}

  // "station_colour_1" to "_4" and "module_1_colour" to "module_7_colour".
  void setColor(const kelmora::platform::gfx::Color& color) override;
  double shieldRadiusFactor() const override { return SHIELD_RADIUS_FACTOR; }
  bool isStation() const override { return true; }

 protected:
  void build(int team, bool noAppear) override;
  // Nothing steers a station: orders are taken and change nothing.
  void _updateTargetsLogic() override {}
  void _playDeathEffects() override;
};

}  // namespace korvane
