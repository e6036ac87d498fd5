#pragma once
// A test fake of an alien hive on the colony map: the entrance cells and the blocked area the test
// lists, picked at random from the one seeded random source, with a record of the calls.
//
//   auto hive = std::make_shared<fakes::FakeHive>(MapPair{20, 40});
//   hive->entrances = {{18, 40}};
//   hive->blockedArea = {{19, 41}, {21, 41}};

#include <cmath>
#include <optional>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/map/objects/AlienHive.h"
#include "platform/core/Random.h"

namespace korvane::fakes {

class FakeHive : public AlienHive {
  KEL_CLASS(FakeHive, "tests.fakes.Hive", AlienHive)
 public:
  explicit FakeHive(MapPair cell = {}) : AlienHive(fakeLayer()) {
    _id = Value("alien_hive");
    setCellPos(cell);
    setCellSize({1, 1});
    prop = std::make_shared<kelmora::gfx::Prop>();
  }
  std::optional<MapPair> getRandomEntrance() override {
    calls.record("getRandomEntrance");
    return pick(entrances.empty() ? blockedArea : entrances);
  }
  std::optional<MapPair> getRandomCellInBlockedArea() override {
    calls.record("getRandomCellInBlockedArea");
    return pick(blockedArea);
  }

  std::vector<MapPair> entrances;
  std::vector<MapPair> blockedArea;
  CallLog calls;

 private:
  static std::optional<MapPair> pick(const std::vector<MapPair>& cells) {
    if (cells.empty()) return std::nullopt;
    const auto i = static_cast<std::size_t>(std::floor(kelmora::Random::next() * static_cast<double>(cells.size())));
    return cells[std::min(i, cells.size() - 1)];
  }
};

}  // namespace korvane::fakes
