#pragma once
// The alien hive as its aliens and the workers sent against it see it: its blocked area, its
// entrances and whether a battle runs there. The colony's hive implements it; the workers'
// library, below the colony, knows no more of the hive than this.

#include <optional>

#include "kelmora/map/MapTypes.h"

namespace korvane {

class Alien;

class HiveArea {
 public:
  virtual ~HiveArea() = default;
  virtual bool isInBattle() const = 0;
  // The half-axes, in world units, of the ellipse the hive's aliens wander in.
  virtual const kelmora::MapPair& getBlockRadiusWorld() const = 0;
  // The world point of the hive's centre cell.
  virtual kelmora::MapPair getCentreWorld() const = 0;
  // One of the hive's aliens died.
  virtual void alienKilled(const Alien& alien) = 0;
  virtual std::optional<kelmora::MapPair> getRandomCellInBlockedArea() = 0;
  virtual std::optional<kelmora::MapPair> getRandomEntrance() = 0;
  virtual bool isWalkableCell(const kelmora::MapPair& cell) const = 0;
  virtual kelmora::MapPair cellAtWorld(const kelmora::MapPair& world) const = 0;
  virtual kelmora::MapPair worldOfCell(const kelmora::MapPair& cell) const = 0;
};

}  // namespace korvane
