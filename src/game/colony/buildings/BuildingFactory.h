#pragma once
// Turns a catalogue id into a building of the class its kind names, and makes construction sites
// and wreckage for an id. The placement owns the one factory; construction sites, house upgrades
// and demolition reach it through the placement.
//
// The kind table maps a catalogue `type` to its class and whether the class takes the colony's
// main task queue; a kind whose class is not among the registered ones, or no kind, gives a plain
// Building. The saved classes register the same makers with the game's creation table
// (registerBuildingClasses), so a load builds what the factory would.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/buildings/Building.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {
class TaskQueue;
}

namespace korvane::colony {

class BuildingFactory : public kelmora::Object {
  KEL_CLASS(BuildingFactory, "korvane.game.map.buildings.BuildingFactory", kelmora::Object)
 public:
  // Makes a building of one class on the layer, with the task queue when its kind takes one.
  using Maker = std::function<std::shared_ptr<korvane::Building>(kelmora::platform::gfx::LayerPtr layer,
                                                                 std::shared_ptr<TaskQueue> taskQueue)>;
  struct Kind {
    std::string className;
    bool takesQueue = false;
  };

  // Catalogue kind -> class and queue mark, as the catalogue's kinds are given.
  static const std::map<std::string, Kind, std::less<>>& kinds();
  // The class's maker, filed under its class string; a class that lands adds itself here.
  static void registerMaker(const std::string& className, Maker maker);
  static const Maker* findMaker(std::string_view className);
  // Class string and queue mark for a catalogue kind: plain Building for an unknown kind.
  static Kind kindOf(const kelmora::Value& kind);

  // The colony map's object layer.
  void initialize(kelmora::platform::gfx::LayerPtr layer) { _layer = std::move(layer); }
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }

  // The building of the id's kind, the object offset set before the catalogue record is loaded,
  // then loaded with the record, variation and rotation (1 when absent). Nothing for an id that
  // names no record. Not placed on the map.
  std::shared_ptr<korvane::Building> create(const std::string& id, std::optional<int> variation = std::nullopt,
                                            std::optional<int> rotation = std::nullopt,
                                            std::optional<std::pair<double, double>> objectOffset = std::nullopt);
  std::shared_ptr<korvane::Building> createRandomVariation(const std::string& id);
  // A construction site and a wreckage for the id, once their classes are registered (nothing
  // before, logged).
  std::shared_ptr<korvane::Building> createFoundation(const std::string& id, std::optional<int> variation = std::nullopt,
                                                      std::optional<int> rotation = std::nullopt);
  std::shared_ptr<korvane::Building> createRandomVariationFoundation(const std::string& id);
  std::shared_ptr<korvane::Building> createWreckage(const std::string& id, std::optional<int> variation = std::nullopt,
                                                    std::optional<int> rotation = std::nullopt);

  // 1 to the number of the record's variations, drawn uniformly; nothing without variations.
  static std::optional<int> randomVariation(const kelmora::Value& record);

  static constexpr const char* FOUNDATION_CLASS = "korvane.game.map.buildings.Foundation";
  static constexpr const char* WRECKAGE_CLASS = "korvane.game.map.buildings.Wreckage";

 private:
  std::shared_ptr<korvane::Building> make(const std::string& className, bool takesQueue, const std::string& id,
                                          std::optional<int> variation, std::optional<int> rotation,
                                          std::optional<std::pair<double, double>> objectOffset);

  kelmora::platform::gfx::LayerPtr _layer;
};

// Files every building class of the colony under its class string in the registry, made on the
// colony map's object layer and, where its kind says, with the main task queue.
void registerBuildingClasses(kelmora::ClassRegistry& registry);

}  // namespace korvane::colony
