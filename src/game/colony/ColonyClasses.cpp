#include "game/colony/ColonyClasses.h"

#include "game/core/GameWorld.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/objects/AlienHive.h"
#include "game/workers/peeps/Peep.h"
#include "game/colony/objects/StoryShips.h"
#include "game/colony/special/CollectablesPackController.h"

namespace korvane {

std::shared_ptr<Peep> makeColonyPeep() {
  GameWorld& game = GameWorld::instance();
  const auto& controller = game.getMapController();
  // A ground holds nothing but its map: the workers of one map walk one ground, made when the
  // first of them is (a load makes hundreds). Held weakly, it goes with the last worker on it,
  // and a worker of another map gets a ground of its own.
  static std::weak_ptr<ColonyGround> shared;
  std::shared_ptr<ColonyGround> ground;
  if (controller && controller->getMap()) {
    ground = shared.lock();
    if (!ground || ground->getMap() != controller->getMap()) {
      ground = std::make_shared<ColonyGround>(controller->getMap());
      shared = ground;
    }
  }
  return std::make_shared<Peep>(std::move(ground), game.getMainTaskQueue());
}

void registerColonyClasses(kelmora::ClassRegistry& registry) {
  registry.add<CollectablesPackController>();
  registry.add<CollectablesPack>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<CollectablesPack>(StoryShip::mapLayer());
  });
  registry.add<ShipPartsPack>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<ShipPartsPack>(StoryShip::mapLayer());
  });
  registry.add<Peep>([](const kelmora::Value&) -> kelmora::ObjectPtr { return makeColonyPeep(); });
  colony::registerBuildingClasses(registry);
  registry.add<AlienHive>([](const kelmora::Value&) -> kelmora::ObjectPtr { return AlienHive::create(); });
  registry.add<CrashedShip>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<CrashedShip>(StoryShip::mapLayer());
  });
  registry.add<HoveringShip>([](const kelmora::Value&) -> kelmora::ObjectPtr { return HoveringShip::create(StoryShip::mapLayer()); });
  registry.add<colony::UnbuiltMine>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<colony::UnbuiltMine>(StoryShip::mapLayer());
  });
  registry.add<MerchantShip>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<MerchantShip>(StoryShip::mapLayer());
  });
}

}  // namespace korvane
