#pragma once
// Crates on the colony map with the shipped crate settings, a player and a main warehouse, the
// popups pushed and the not-enough texts shown noted. Built on a fixture whose world the crates
// drop in: the colony tests' own (CratesTestOn<ColonyTest>) or the root's tests'.

#include <memory>
#include <string>
#include <vector>

#include "game/core/config/GameConfig.h"
#include "game/core/UiHooks.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/special/CollectablesPack.h"
#include "game/colony/special/CollectablesPackController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace korvane::test {

template <typename Base>
struct CratesTestOn : Base {
  void SetUp() override {
    loadGameConfiguration(sourceBundle());
    kelmora::Random::seed(5);
    this->colony();
    this->player();
    this->template place<MainDepot>("main_warehouse", {2, 2});
    UiHooks::get().pushPopup = [this](const std::shared_ptr<kelmora::Object>& popup) { pushed.push_back(popup); };
    UiHooks::get().showNotEnough = [this](kelmora::LocalizedStringPtr text) { notEnough.push_back(text->get()); };
  }
  CollectablesPackController& crates() { return *this->game().getCollectablesPackController(); }
  void counts(int openedShip, int openedResource) {
    crates().deserialize(Value::record({{"openedShipPartPacks", openedShip}, {"openedResourcePacks", openedResource}}), {});
  }
  Value kind(const char* id) { return kelmora::config()["collectables"][id]; }
  // Steps the crates loop a second at a time; the second at which the family's first crate lay
  // on the map, or -1.
  int secondOfDrop(bool shipParts, int limit) {
    for (int s = 1; s <= limit; ++s) {
      crates().update(1);
      if (!(shipParts ? crates().getShipPartsPacks() : crates().getCollectablesPacks()).empty()) return s;
    }
    return -1;
  }
  // The record as the save writes it.
  static Value written(const Value& record) {
    kelmora::Serializer serializer;
    serializer.setSerializationTable(record);
    return kelmora::json::decode(kelmora::json::encode(serializer.serialize()));
  }
  // A written record read back through the colony's classes.
  static Value readBack(const Value& written) {
    kelmora::ClassRegistry classes;
    registerColonyClasses(classes);
    kelmora::Deserializer deserializer;
    deserializer.setCreationTable(classes);
    return deserializer.deserialize(written);
  }

  std::vector<std::shared_ptr<kelmora::Object>> pushed;
  std::vector<std::string> notEnough;
};

}  // namespace korvane::test
