/*
 * Files the colony map's saved classes in the registry. Those that need a layer or a special way
 * of being built come with a maker function.
 */
#include "game/map/ColonyClasses.h"

#include "game/map/buildings/colony/BuildingFactory.h"
#include "game/map/objects/AlienHive.h"
#include "game/map/objects/StoryShips.h"
#include "game/map/special/CollectablesPackController.h"

namespace korvane {

void registerColonyClasses(kelmora::ClassRegistry& registry) {
  registry.add<CollectablesPackController>();
  // The layer is looked up inside the maker, when an object is made: at registration the game
  // controller does not exist yet.
  registry.add<CollectablesPack>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<CollectablesPack>(StoryShip::mapLayer());
  });
  registry.add<ShipPartsPack>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<ShipPartsPack>(StoryShip::mapLayer());
  });
  colony::registerBuildingClasses(registry);
  registry.add<AlienHive>([](const kelmora::Value&) -> kelmora::ObjectPtr { return AlienHive::create(); });
  registry.add<CrashedShip>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<CrashedShip>(StoryShip::mapLayer());
  });
  // Goes through create rather than make_shared, so the new ship is also set as the game
  // controller's hovering ship.
  registry.add<HoveringShip>([](const kelmora::Value&) -> kelmora::ObjectPtr { return HoveringShip::create(StoryShip::mapLayer()); });
  registry.add<MerchantShip>([](const kelmora::Value&) -> kelmora::ObjectPtr {
    return std::make_shared<MerchantShip>(StoryShip::mapLayer());
  });
}

}  // namespace korvane
