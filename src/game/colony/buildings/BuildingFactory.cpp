/*
 * Two static tables drive the creation of colony buildings: one takes a catalogue type to a class
 * string and a queue mark, the other takes a class string to the function that constructs it. The
 * create methods settle on a class string and a queue mark, then meet in make, which reads the
 * record, constructs the building and loads it. The maker table is shared by the whole program,
 * while the layer belongs to one factory object. registerBuildingClasses copies the makers into
 * the registry as they stand at that moment, so registerMaker calls have to come before it.
 */
#include "game/colony/buildings/BuildingFactory.h"

#include "game/core/GameWorld.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/CarFactory.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/Garage.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/buildings/Wonder.h"
#include "game/colony/buildings/Wreckage.h"
#include "game/colony/objects/StoryShips.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.BuildingFactory");

// The class kindOf falls back to. It has an entry in makers(), so the fallback can be constructed.
constexpr const char* PLAIN = "korvane.game.map.buildings.Building";

using DirectMaker = std::shared_ptr<korvane::Building> (*)(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> queue);

template <typename Kind>
std::shared_ptr<korvane::Building> makeBuilding(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> queue) {
  return std::make_shared<Kind>(std::move(layer), std::move(queue));
}

// A class's maker, and for the classes built in, the plain function behind it: a colony load
// makes thousands of buildings through the creation table, which then calls it straight.
struct MakerEntry {
  BuildingFactory::Maker maker;
  // Null for a class added through registerMaker, which may be a callable with state and so has no
  // plain function to point to.
  DirectMaker direct = nullptr;
};

template <typename Kind>
MakerEntry makerOf() {
  // Both fields hold the same function, so the factory and the creation table construct the same
  // class.
  return {&makeBuilding<Kind>, &makeBuilding<Kind>};
}

// Built on the first call, so a registerMaker that runs early still finds the built-in entries in
// place. The transparent comparison lets findMaker look up a string_view without making a string.
std::map<std::string, MakerEntry, std::less<>>& makers() {
  static std::map<std::string, MakerEntry, std::less<>> table = {
      {PLAIN, makerOf<Building>()},
      {ExtensionBuilding::staticClass().name, makerOf<ExtensionBuilding>()},
      {korvane::ProductionBuilding::staticClass().name, makerOf<ProductionBuilding>()},
      {Powerplant::staticClass().name, makerOf<Powerplant>()},
      {Oxygenplant::staticClass().name, makerOf<Oxygenplant>()},
      {korvane::Warehouse::staticClass().name, makerOf<Warehouse>()},
      {korvane::LogisticsCenter::staticClass().name, makerOf<LogisticsCenter>()},
      {korvane::MainWarehouse::staticClass().name, makerOf<MainWarehouse>()},
      {BuildingFactory::FOUNDATION_CLASS, makerOf<Foundation>()},
      {Residence::staticClass().name, makerOf<Residence>()},
      {korvane::Garage::staticClass().name, makerOf<Garage>()},
      {CarFactory::staticClass().name, makerOf<CarFactory>()},
      {"korvane.game.map.buildings.ExpeditionCenter", makerOf<ExpeditionCenter>()},
      {Hangar::staticClass().name, makerOf<Hangar>()},
      {JumpDrive::staticClass().name, makerOf<JumpDrive>()},
      {Shipyard::staticClass().name, makerOf<Shipyard>()},
      {FusionCellFactory::staticClass().name, makerOf<FusionCellFactory>()},
      {SpaceFoodFactory::staticClass().name, makerOf<SpaceFoodFactory>()},
      {Wonder::staticClass().name, makerOf<Wonder>()},
      {korvane::Wreckage::staticClass().name, makerOf<Wreckage>()},
  };
  return table;
}
}  // namespace

// Foundation and Wreckage have no kind here: a catalogue type can't ask for them, only
// createFoundation and createWreckage do.
const std::map<std::string, BuildingFactory::Kind, std::less<>>& BuildingFactory::kinds() {
  static const std::map<std::string, Kind, std::less<>> table = {
      {"production", {"korvane.game.map.buildings.ProductionBuilding", true}},
      {"warehouse", {"korvane.game.map.buildings.Warehouse", false}},
      {"residence", {"korvane.game.map.buildings.Residence", true}},
      {"powerplant", {"korvane.game.map.buildings.Powerplant", false}},
      {"oxygenplant", {"korvane.game.map.buildings.Oxygenplant", false}},
      {"logistics", {"korvane.game.map.buildings.LogisticsCenter", false}},
      {"extension", {"game.map.buildings.ExtensionBuilding", false}},
      {"main_warehouse", {"korvane.game.map.buildings.MainWarehouse", false}},
      {"expedition", {"korvane.game.map.buildings.ExpeditionCenter", false}},
      {"garage", {"korvane.game.map.buildings.Garage", true}},
      {"wonder", {"korvane.game.map.buildings.Wonder", true}},
      {"car_factory", {"korvane.game.map.buildings.CarFactory", true}},
      {"jump_drive", {"korvane.game.map.buildings.JumpDrive", false}},
      {"fusion_cells_factory", {"korvane.game.map.buildings.FusionCellFactory", true}},
      {"space_food_factory", {"korvane.game.map.buildings.SpaceFoodFactory", true}},
      {"shipyard", {"korvane.game.map.buildings.Shipyard", true}},
      {"hangar", {"korvane.game.map.buildings.Hangar", true}},
  };
  return table;
}

void BuildingFactory::registerMaker(const std::string& className, Maker maker) {
  // An entry already under this name is replaced whole. Clearing the direct pointer matters then:
  // left set, it would keep the creation table on the old function while make used the new one.
  makers()[className] = {std::move(maker), nullptr};
}

// The pointer goes into the table and is null for an unknown class. Adding other classes leaves it
// valid, since a map doesn't move its nodes; registering the same class again changes the maker it
// points to.
const BuildingFactory::Maker* BuildingFactory::findMaker(std::string_view className) {
  auto found = makers().find(className);
  return found == makers().end() ? nullptr : &found->second.maker;
}

BuildingFactory::Kind BuildingFactory::kindOf(const Value& kind) {
  if (kind.isString()) {
    auto found = kinds().find(kind.asString());
    // A kind without a maker drops to the plain class here, since make would log an error and
    // return nothing for it. For example, "garage" gives the Garage class with the queue, and a
    // type that isn't a string gives plain Building without it.
    if (found != kinds().end() && findMaker(found->second.className)) return found->second;
  }
  return {PLAIN, false};
}

std::optional<int> BuildingFactory::randomVariation(const Value& record) {
  const auto count = static_cast<std::int64_t>(record["variations"].len());
  // Leaves before the draw, because 1 to 0 is no range. The empty result becomes variation 1 in
  // make.
  if (count == 0) return std::nullopt;
  return static_cast<int>(kelmora::Random::nextInt(1, count));
}

std::shared_ptr<korvane::Building> BuildingFactory::make(const std::string& className, bool takesQueue,
                                                         const std::string& id, std::optional<int> variation,
                                                         std::optional<int> rotation,
                                                         std::optional<std::pair<double, double>> objectOffset) {
  const Value record = kelmora::config()["buildings"][id];
  // Tested before anything is constructed, so an unknown id costs only a log line. create relies
  // on this test, as it doesn't check the id itself.
  if (!record.isTable()) {
    log->error("No catalogue record for the building id", id);
    return nullptr;
  }
  const Maker* maker = findMaker(className);
  if (!maker) {
    log->error("The class", className, "for the building id", id, "is not built");
    return nullptr;
  }
  auto queue = takesQueue ? GameWorld::instance().getMainTaskQueue() : nullptr;
  // The layer given to initialize wins; until there is one, the story ships' map layer serves.
  auto building = (*maker)(_layer ? _layer : StoryShip::mapLayer(), queue);
  // The class decides how it is loaded. One without CatalogueLoad gets just the id and the record,
  // so variation, rotation and offset are dropped for it.
  auto* load = dynamic_cast<CatalogueLoad*>(building.get());
  if (!load) {
    building->loadConfig(Value(id), record);
    return building;
  }
  load->setObjectOffset(objectOffset);
  // An absent variation with rotation 3 loads as 1 and 3.
  load->loadConfig(Value(id), record, variation.value_or(1), rotation.value_or(1));
  return building;
}

std::shared_ptr<korvane::Building> BuildingFactory::create(const std::string& id, std::optional<int> variation,
                                                           std::optional<int> rotation,
                                                           std::optional<std::pair<double, double>> objectOffset) {
  const Kind kind = kindOf(kelmora::config()["buildings"][id]["type"]);
  return make(kind.className, kind.takesQueue, id, variation, rotation, objectOffset);
}

std::shared_ptr<korvane::Building> BuildingFactory::createRandomVariation(const std::string& id) {
  return create(id, randomVariation(kelmora::config()["buildings"][id]));
}

std::shared_ptr<korvane::Building> BuildingFactory::createFoundation(const std::string& id, std::optional<int> variation,
                                                                     std::optional<int> rotation) {
  // Skips kindOf: whatever the id's type, the site is a Foundation with the queue, loaded from the
  // id's own record.
  return make(FOUNDATION_CLASS, true, id, variation, rotation, std::nullopt);
}

std::shared_ptr<korvane::Building> BuildingFactory::createRandomVariationFoundation(const std::string& id) {
  // This draw is separate from the one in createRandomVariation, so a site and a building made for
  // the same id may differ in variation.
  return createFoundation(id, randomVariation(kelmora::config()["buildings"][id]));
}

std::shared_ptr<korvane::Building> BuildingFactory::createWreckage(const std::string& id, std::optional<int> variation,
                                                                   std::optional<int> rotation) {
  return make(WRECKAGE_CLASS, false, id, variation, rotation, std::nullopt);
}

void registerBuildingClasses(kelmora::ClassRegistry& registry) {
  // The queue mark of a saved class is its kind's; the site takes the queue, the wreckage not.
  std::map<std::string, bool, std::less<>> takesQueue = {{PLAIN, false},
                                                        {BuildingFactory::FOUNDATION_CLASS, true},
                                                        {BuildingFactory::WRECKAGE_CLASS, false}};
  // Adds the marks of the catalogue kinds to the three classes set above.
  for (const auto& [kind, entry] : BuildingFactory::kinds()) takesQueue[entry.className] = entry.takesQueue;
  for (const auto& [className, entry] : makers()) {
    // A class found in neither source gets false from the map's default, and so is made without
    // the queue.
    const bool queue = takesQueue[className];
    if (const DirectMaker direct = entry.direct) {
      // Layer and queue are fetched when a building is made, not at registration. Unlike make,
      // this loads no catalogue record.
      registry.add("class " + className, [direct, queue](const Value&) -> kelmora::ObjectPtr {
        return direct(StoryShip::mapLayer(), queue ? GameWorld::instance().getMainTaskQueue() : nullptr);
      });
    } else {
      // The closure owns a copy of the maker, so replacing the table entry later doesn't reach it.
      registry.add("class " + className, [maker = entry.maker, queue](const Value&) -> kelmora::ObjectPtr {
        return maker(StoryShip::mapLayer(), queue ? GameWorld::instance().getMainTaskQueue() : nullptr);
      });
    }
  }
}

}  // namespace korvane::colony
