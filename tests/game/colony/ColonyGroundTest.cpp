// Workers on the colony map walk with its reach controller's one path finder and path cache, are
// reached where its flood reached, and walk faster on its roads by the road's catalogue speed.
#include "game/colony/ColonyGround.h"

#include <gtest/gtest.h>

#include "game/colony/ColonyClasses.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/MapController.h"

#include "game/workers/peeps/Peep.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class RoadWalker : public Peep {
 public:
  using Peep::Peep;
  double stepSpeed(const MapPair& cell) { return _getFinalSpeed(cell).speed; }
};

TEST(ColonyGround, WorkersShareTheColonyMapsPathsReachAndRoads) {
  auto map = std::make_shared<BuildingMap>();
  map->initMapObjectGrid({}, {40, 60}, {128, 64}, kelmora::MapBox{{0, 50}, {100, 100}}, 5, BuildingMap::TILES::Buildable);
  map->initGrid();
  auto ground = std::make_shared<ColonyGround>(map);
  auto& reach = *map->getReachController();
  EXPECT_EQ(ground->getPathfinder(), reach.getPathfinder());
  EXPECT_EQ(ground->getPathCache(), reach.getPathCache());
  reach.markFilled({3, 25});
  EXPECT_TRUE(ground->isFilled({3, 25}));
  EXPECT_FALSE(ground->isFilled({4, 25}));

  kelmora::config().set("buildings", Value::record({{"sand_road", Value::record({{"roadId", 1}, {"speed", 2.5}})}}));
  map->getRoadController()->load(Value::record({{std::to_string(map->getObjectMapIndexFromCell(4, 25)), 1}}));
  EXPECT_EQ(ground->getRoadSpeed({4, 25}), 2.5);
  EXPECT_FALSE(ground->getRoadSpeed({5, 25}));

  kelmora::test::useGeneratedBundle();
  kelmora::config().set("peep_data", test::bundleConfig("peep_data"));
  auto peep = std::make_shared<RoadWalker>(ground, nullptr);
  peep->generateIdentity("worker");
  peep->loadConfig("worker", Value::record({{"speed", 2}}));
  const MapPair start = map->getWorldPosFromCell({3, 25});
  peep->prop->setLoc(start.x, start.y);
  EXPECT_DOUBLE_EQ(peep->stepSpeed({4, 25}), 2 * 2.5);
  EXPECT_EQ(peep->getSpeedMultiplier(), 2.5);
  EXPECT_DOUBLE_EQ(peep->stepSpeed({5, 25}), 2);

  auto path = peep->_createPathTo({8, 28});
  ASSERT_TRUE(path);
  EXPECT_TRUE(reach.getPathCache()->getPath(Value(map->getObjectMapIndexFromCell(3, 25)),
                                            Value(map->getObjectMapIndexFromCell(8, 28))));
}

// The colony's workers share one ground per map; a worker made for another map, or after every
// worker of the old ground is gone, never walks a ground of a map it is not on.
struct ColonyPeepGround : test::ColonyTest {};

TEST_F(ColonyPeepGround, WorkersOfOneMapShareItsGroundAndNoOtherMapsGround) {
  auto first = colony();
  auto a = makeColonyPeep();
  auto b = makeColonyPeep();
  ASSERT_TRUE(a->getGround());
  EXPECT_EQ(a->getGround(), b->getGround());
  EXPECT_EQ(a->getGround()->getMap(), first->getMap());

  // A new colony map while the old workers still stand on theirs.
  auto second = std::make_shared<MapController>();
  second->getMap()->initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
  second->getMap()->initGrid();
  game().setMapController(second);
  auto c = makeColonyPeep();
  ASSERT_TRUE(c->getGround());
  EXPECT_EQ(c->getGround()->getMap(), second->getMap());
  EXPECT_NE(c->getGround(), a->getGround());
  EXPECT_EQ(a->getGround()->getMap(), first->getMap());

  // Every worker gone: the next one still walks the current map.
  const std::weak_ptr<WalkingGround> old = c->getGround();
  for (auto* peep : {&a, &b, &c}) {
    (*peep)->destroy();
    peep->reset();
  }
  EXPECT_TRUE(old.expired());
  auto d = makeColonyPeep();
  ASSERT_TRUE(d->getGround());
  EXPECT_EQ(d->getGround()->getMap(), second->getMap());
  d->destroy();
}

}  // namespace
}  // namespace korvane
