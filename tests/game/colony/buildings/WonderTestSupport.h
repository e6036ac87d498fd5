#pragma once
// The wonder of the shipped catalogue built on the colony map, its stages filled as arriving
// workers fill them, and the construction site it shows as its hologram. Built on a fixture whose
// colony map and player it uses: the colony tests' own world (WonderTest) or, for the layers
// above, the game tests' (WonderTestOn<GameTest>).

#include <optional>
#include <string>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/config/ConfigFiles.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Wonder.h"
#include "game/workers/items/SlotUtil.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"

namespace korvane::test {

using colony::BuildingFactory;
using colony::Wonder;

// The construction site a wonder shows as its hologram: what look and opacity it was given.
class Hologram : public fakes::FakeSite {
 public:
  Hologram() : FakeSite("", MapPair{}) {}
  void setStage(int s) override { stage = s; }
  void setTotalAlpha(double a) override { alpha = a; }
  int stage = 0;
  double alpha = -1;
};

inline Value configFile(const std::string& name) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return configfiles::read(std::string(src ? src : ".") + "/bundle/config/", name);
}

inline constexpr const char* ID = "intergalactic_transmitter";

template <typename Base>
class WonderTestOn : public Base {
 protected:
  WonderTestOn() {
    kelmora::Engine::resetForTest();
    this->colony();
    this->player();
    kelmora::config().set("buildings", configFile("buildings.json"));
    kelmora::config().set("items", configFile("items.json"));
    previous = BuildingFactory::findMaker(BuildingFactory::FOUNDATION_CLASS)
                   ? std::optional<BuildingFactory::Maker>(*BuildingFactory::findMaker(BuildingFactory::FOUNDATION_CLASS))
                   : std::nullopt;
    BuildingFactory::registerMaker(BuildingFactory::FOUNDATION_CLASS,
                                   [](kelmora::platform::gfx::LayerPtr, std::shared_ptr<TaskQueue>) -> std::shared_ptr<korvane::Building> {
                                     return std::make_shared<Hologram>();
                                   });
    this->recordEvents();
  }
  ~WonderTestOn() override {
    if (wonder) wonder->destroy();
    if (previous) BuildingFactory::registerMaker(BuildingFactory::FOUNDATION_CLASS, *previous);
  }

  std::shared_ptr<Wonder> build() {
    auto w = std::dynamic_pointer_cast<Wonder>(BuildingFactory().create(ID));
    if (!w) return nullptr;
    w->initializeAfterConstruction({}, Value::table());
    return w;
  }
  // Straight into the wonder, as arriving workers do.
  void deliver(const std::string& type, int n) { fakes::deliverItems(*wonder, type, n); }
  void fillStage() {
    for (const auto& [type, count] : SlotUtil::CapacityMap(wonder->getInputTypes())) deliver(type, static_cast<int>(count));
  }
  Hologram* hologram() { return dynamic_cast<Hologram*>(wonder->getHologram().get()); }
  double taskCount(const std::string& type) {
    auto it = wonder->getInputTasks().find(type);
    return it == wonder->getInputTasks().end() ? -1 : it->second->getCount();
  }

  std::optional<BuildingFactory::Maker> previous;
  std::shared_ptr<Wonder> wonder;
};

using WonderTest = WonderTestOn<ColonyTest>;

}  // namespace korvane::test
