#include "game/space/Station.h"

#include <string>

namespace korvane {

std::shared_ptr<Station> Station::create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record, int team,
                                         bool noAppear) {
  auto station = std::make_shared<Station>(layer, record);
  station->build(team, noAppear);
  return station;
}

void Station::setColor(const kelmora::platform::gfx::Color& color) {
  if (!_spine) return;
  auto tint = [&](const std::string& slot) {
    if (auto action = _spine->getSlotAction(slot)) action->setColor(color.r, color.g, color.b, color.a);
  };
  for (int i = 1; i <= STATION_COLOUR_SLOTS; ++i) tint("station_colour_" + std::to_string(i));
  for (int i = 1; i <= MODULE_COLOUR_SLOTS; ++i) tint("module_" + std::to_string(i) + "_colour");
}

}  // namespace korvane
