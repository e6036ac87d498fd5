#pragma once
// The space station as a battle object: a ship that does not fly at ships out of its way, whose
// shield widens its collision shape less, and whose side's tint goes on its station and module
// colour slots. Its damage, death and targets are the station's own, built on this.

#include <memory>

#include "game/space/Ship.h"

namespace korvane {

class Station : public Ship {
  KEL_CLASS(Station, "korvane.game.space.Station", Ship)
 public:
  static constexpr double SHIELD_RADIUS_FACTOR = 1.3;
  static constexpr int STATION_COLOUR_SLOTS = 4;
  static constexpr int MODULE_COLOUR_SLOTS = 7;

  static std::shared_ptr<Station> create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record, int team,
                                         bool noAppear = false);
  Station(kelmora::platform::gfx::LayerPtr layer, kelmora::Value record) : Ship(std::move(layer), std::move(record)) {}

  // "station_colour_1" to "_4" and "module_1_colour" to "module_7_colour".
  void setColor(const kelmora::platform::gfx::Color& color) override;
  double shieldRadiusFactor() const override { return SHIELD_RADIUS_FACTOR; }
  bool isStation() const override { return true; }
};

}  // namespace korvane
