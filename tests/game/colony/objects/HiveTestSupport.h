#pragma once
// Alien hives for tests on the shared fake colony's map: restored from a save record at a grid
// cell, added to the map and given their blocked area as a colony load does.

#include <memory>

#include "game/core/GameWorld.h"
#include "game/colony/objects/AlienHive.h"
#include "kelmora/map/Map.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Value.h"

namespace korvane::test {

// The hives' skeleton frames live in the buildings' atlas.
inline void loadHiveAtlas() { kelmora::DeckService::instance().loadAtlasMetadata("buildings_1.atlas", false); }

inline kelmora::Value hiveRecord(const char* id, kelmora::Value aliens = kelmora::Value()) {
  kelmora::Value r = kelmora::Value::record({{"id", id}});
  if (!aliens.isNil()) r.set("aliens", aliens);
  return r;
}

inline kelmora::Value alienCounts(int grunts, int marauders) {
  return kelmora::Value::record({{"grunt", grunts}, {"marauder", marauders}});
}

// Restored from the record, anchored at the grid cell unless the record has a `pos`; with
// `place`, on the map with its blocked area built.
inline std::shared_ptr<AlienHive> restoreHive(kelmora::Map& map, kelmora::Value record, kelmora::MapPair gridCell,
                                              bool place = true) {
  auto h = AlienHive::create();
  if (record["pos"].isNil()) {
    const kelmora::MapPair anchor = map.getGridToCellCoords(gridCell.x, gridCell.y);
    record.set("pos", kelmora::Value::list({anchor.x, anchor.y}));
  }
  h->deserialize(record, kelmora::Value());
  if (!place || h->isDestroyed()) return h;
  GameWorld::instance().addMapObject(h);
  h->onDeserialized();
  return h;
}

}  // namespace korvane::test
