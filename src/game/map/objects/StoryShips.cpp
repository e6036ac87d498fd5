/*
 * Gives the story and merchant ships their start: the constructor loads the catalogue record of
 * the id and places the ship on its configured cell, and deserialize keeps the saved record for
 * serialize to give back.
 */
#include "game/map/objects/StoryShips.h"

#include "game/GameController.h"
#include "game/map/MapController.h"
#include "kelmora/config/Config.h"
#include "game/map/BuildingMap.h"
#include "kelmora/system/RenderService.h"

namespace korvane {

using kelmora::Value;

StoryShip::StoryShip(kelmora::gfx::LayerPtr layer, const char* id) : Building(std::move(layer)) {
  Value record = kelmora::config()["buildings"][id];
  if (record.isTable()) {
    loadConfig(id, record);
  } else {
    // Without a record the ship still gets an id, a one-cell size and a bare prop.
    _id = id;
    setCellSize({1, 1});
    prop = std::make_shared<kelmora::gfx::Prop>();
  }
  Value position = record["position"];
  if (position.isTable()) setCellPos({position[1].asNumber(0), position[2].asNumber(0)});
}

kelmora::gfx::LayerPtr StoryShip::mapLayer() {
  const auto& controller = GameController::instance().getMapController();
  if (controller && controller->getMap()) return controller->getMap()->getObjectLayer();
  return kelmora::RenderService::instance().createLayer();
}

void StoryShip::deserialize(const Value& data, const Value&) {
  // Anything but a table leaves the kept record as it was.
  if (data.isTable()) _record = data;
}

std::shared_ptr<HoveringShip> HoveringShip::create(kelmora::gfx::LayerPtr layer) {
  auto ship = std::make_shared<HoveringShip>(std::move(layer));
  GameController::instance().setHoveringShip(ship);
  return ship;
}

}  // namespace korvane
