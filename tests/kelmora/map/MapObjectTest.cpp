// Map objects: variations and rotations, footprint, grid transform, reach test, placement hooks;
// particle objects' scale and delayed start.
#include <gtest/gtest.h>

#include <functional>

#include "kelmora/map/MapObject.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"

using namespace kelmora;

namespace {

// Builds one rotation entry with a w x h footprint and a single 8 x 8 image layer. The name is
// what lets a test tell which entry an object chose, since getConfigNode() returns it.
Value rotation(double w, double h, const char* name) {
  return Value::record({{"size", Value::list({w, h})},
                        {"name", name},
                        {"layers", Value::list({Value::record({{"texture", "a.png"}, {"size", Value::list({8, 8})}})})}});
}

// Has neither "variations" nor "vertical_size", so objects loaded from it show the fallbacks for
// both.
Value fourRotations() {
  return Value::record({{"rotations", Value::list({rotation(1, 2, "r1"), rotation(2, 1, "r2"), rotation(1, 1, "r3"),
                                                   rotation(3, 3, "r4")})}});
}

}  // namespace

TEST(MapObject, PicksVariationAndRotation) {
  auto layer = test::layer();
  // The two variations differ in their number of rotations, so a count of 2 or 1 shows that only
  // the chosen variation's list is counted.
  Value variations = Value::record(
      {{"variations", Value::list({Value::record({{"rotations", Value::list({rotation(1, 1, "v1")})}}),
                                   Value::record({{"rotations", Value::list({rotation(2, 2, "v2r1"), rotation(2, 3, "v2r2")})}})})},
       {"vertical_size", 3}});
  // Both indices count from 1, and 0 stands for not given.
  struct Case {
    Value cfg;
    int variation;
    int rotation;
    const char* node;
    int expectedRotation;
    int count;
  };
  const Case cases[] = {
      {fourRotations(), 0, 0, "r1", 1, 4},   // nothing given: rotation 1 of variation 1
      {fourRotations(), 1, 2, "r2", 2, 4},
      {fourRotations(), 1, 5, "r1", 1, 4},   // past the end
      {variations, 2, 2, "v2r2", 2, 2},
      {variations, 1, 1, "v1", 1, 1},
  };
  for (const Case& c : cases) {
    MapObject o(layer);
    EXPECT_EQ(o.getRotationCount(), 0);
    EXPECT_FALSE(o.hasRotations());
    auto shared = std::make_shared<MapObject>(layer);
    shared->loadConfig("m", c.cfg, c.variation, c.rotation);
    EXPECT_EQ(shared->getConfigNode()["name"], Value(c.node));
    // The object reports the rotation in use, not the one asked for: a request for 5 out of 4
    // reads back as 1.
    EXPECT_EQ(shared->getRotation(), c.expectedRotation);
    EXPECT_EQ(shared->getRotationCount(), c.count);
    EXPECT_EQ(shared->hasRotations(), c.count > 1);
    EXPECT_EQ(shared->getConfig(), c.cfg);
  }
  auto v = std::make_shared<MapObject>(layer);
  v->loadConfig("m", variations, 2, 2);
  EXPECT_EQ(v->getVerticalSize(), 3);
  EXPECT_EQ(v->getCellSize(), (MapPair{2, 3}));
  auto d = std::make_shared<MapObject>(layer);
  d->loadConfig("m", fourRotations());
  // The description gives no vertical size, so 5 is the default. The in-place writes in the next
  // test rely on the same default.
  EXPECT_EQ(d->getVerticalSize(), 5);
}

// Whatever an object keeps from its description, a later loadConfig with the same id and the same
// Value must see changes made to that Value in between, at any depth.
TEST(MapObject, ADescriptionWrittenInPlaceReachesTheNextObjectOfItsKind) {
  auto layer = test::layer();
  struct Case {
    const char* what;
    std::function<void(const Value& cfg)> write;
    const char* node;
    MapPair size;
    double verticalSize;
  };
  // Value lists are indexed from 1, so set(1, 4) on the footprint {1, 2} of r1 gives {4, 2}. Each
  // row changes a different level of the description, and the expected values are those of a fresh
  // reading after the write.
  const Case cases[] = {
      {"the footprint list", [](const Value& c) { c["rotations"][1]["size"].set(1, 4); }, "r1", {4, 2}, 5},
      {"the rotation's footprint", [](const Value& c) { c["rotations"][1].set("size", Value::list({2, 2})); }, "r1", {2, 2}, 5},
      {"the rotation record", [](const Value& c) { c["rotations"].set(1, rotation(3, 1, "new")); }, "new", {3, 1}, 5},
      {"the rotation list", [](const Value& c) { c.set("rotations", Value::list({rotation(1, 3, "list")})); }, "list", {1, 3}, 5},
      {"the vertical size", [](const Value& c) { c.set("vertical_size", 2); }, "r1", {1, 2}, 2},
      {"variations added", [](const Value& c) {
         // The old "rotations" list is still in the record here, so this row also shows that
         // "variations" takes precedence when both are present.
         c.set("variations", Value::list({Value::record({{"rotations", Value::list({rotation(2, 3, "v1")})}})}));
       }, "v1", {2, 3}, 5},
  };
  // Straight after an object of the kind, after one of another kind, and after another rotation.
  const std::function<void(const Value&)> between[] = {
      [](const Value&) {},
      [&](const Value&) { std::make_shared<MapObject>(layer)->loadConfig("other", fourRotations(), 1, 1); },
      [&](const Value& cfg) { std::make_shared<MapObject>(layer)->loadConfig("m", cfg, 1, 2); },
  };
  for (const auto& before : between)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new description for each run, because the writes change it in place and would otherwise
    // carry over into the following cases.
    const Value cfg = fourRotations();
    auto first = std::make_shared<MapObject>(layer);
    // This load has to come before the write: it gives anything remembered for "m" the chance to
    // hold the old values.
    first->loadConfig("m", cfg, 1, 1);
    before(cfg);
    c.write(cfg);
    auto next = std::make_shared<MapObject>(layer);
    next->loadConfig("m", cfg, 1, 1);
    EXPECT_EQ(next->getConfigNode()["name"], Value(c.node));
    EXPECT_EQ(next->getCellSize(), c.size);
    EXPECT_EQ(next->getVerticalSize(), c.verticalSize);
    // Unwritten since, it answers the same again.
    auto again = std::make_shared<MapObject>(layer);
    again->loadConfig("m", cfg, 1, 1);
    EXPECT_EQ(again->getConfigNode(), next->getConfigNode());
    EXPECT_EQ(again->getCellSize(), c.size);
  }
}

TEST(MapObject, CentreCellOfTheFootprint) {
  struct Case {
    MapPair size, anchor, centre;
  };
  // The anchor is the cell with the highest x and lowest y of the footprint, so the centre is (x -
  // (w - 1) / 2, y + (h - 1) / 2). For 2 x 2 at {10, 10} that gives {9.5, 10.5}.
  for (const Case& c : {Case{{2, 2}, {10, 10}, {9.5, 10.5}}, Case{{1, 1}, {4, 7}, {4, 7}}, Case{{3, 1}, {0, 0}, {-1, 0}}}) {
    auto o = test::mapObject(test::layer(), "c", c.size.x, c.size.y);
    o->setCellPos(c.anchor);
    EXPECT_EQ(o->getCenterCellPos(), c.centre);
  }
}

TEST(MapObject, ChildrenHangFromTheGridTransformPlacedByTheMap) {
  auto layer = test::layer();
  test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
  map.grid(8, 16);
  struct Case {
    MapPair size;
    MapPair offset;
  };
  // Both rows fit x = 32 * (h - w) and y = 24 * (w + h): 2 x 3 gives 32 and 120, while a square
  // footprint has no sideways shift.
  for (const Case& c : {Case{{2, 3}, {32, 120}}, Case{{4, 4}, {0, 192}}}) {
    auto o = test::mapObject(layer, "g", c.size.x, c.size.y);
    ASSERT_TRUE(o->getGridTransform());
    // The chain is prop, then grid transform, then images, so moving the transform shifts the
    // images without touching the object's own location.
    EXPECT_EQ(o->getGridTransform()->getParent(), o->prop);
    EXPECT_EQ((*o->getImages())[0]->getParent(), o->getGridTransform());
    o->setMap(&map);
    EXPECT_EQ(o->getGridTransform()->getLoc().x, c.offset.x);
    EXPECT_EQ(o->getGridTransform()->getLoc().y, c.offset.y);
    // An offset that was added rather than assigned would double here, 120 becoming 240.
    o->setMap(&map);  // again: unchanged
    EXPECT_EQ(o->getGridTransform()->getLoc().y, c.offset.y);
    o->setMap(nullptr);
    EXPECT_EQ(o->getGridTransform()->getLoc().x, 0);
    EXPECT_EQ(o->getGridTransform()->getLoc().y, 0);
    o->destroy();
  }
  EXPECT_EQ(layer->propCount(), 0u);  // the grid transform went too
}

TEST(MapObject, PlacedByTheMapAtItsCells) {
  auto layer = test::layer();
  test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
  map.grid(8, 16);
  auto o = test::mapObject(layer, "p", 2, 2);
  ASSERT_TRUE(map.addMapObject(o, {5, 5}));
  EXPECT_EQ(o->getCellPos(), (MapPair{5, 5}));
  EXPECT_EQ(o->getMap(), &map);
  // A 2 x 2 footprint anchored at {5, 5} covers x 4 to 5 and y 5 to 6, so {4, 6} is the corner
  // diagonally opposite the anchor.
  EXPECT_EQ(map.getObjectOnCell({4, 6}), o);
  const MapPair world = map.getWorldPosFromCell({4.5, 5.5});
  EXPECT_EQ(o->getCenterCellWorldPos(), world);
  // The children sit on the world centre of the footprint.
  const auto at = (*o->getImages())[0]->worldLoc();
  EXPECT_DOUBLE_EQ(at.x, world.x);
  EXPECT_DOUBLE_EQ(at.y, world.y);
  ASSERT_TRUE(map.removeMapObject(o));
  EXPECT_EQ(o->getMap(), nullptr);
  EXPECT_FALSE(layer->hasProp(o->prop));
}

// The object is still held here when the map's scope ends, so the map has to clear the object's
// pointer to it. Without a map, the world positions fall back to a default MapPair.
TEST(MapObject, OutlivesItsMapWithoutPointingAtIt) {
  auto layer = test::layer();
  auto o = test::mapObject(layer, "p", 2, 2);
  {
    test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
    map.grid(8, 16);
    ASSERT_TRUE(map.addMapObject(o, {5, 5}));
  }
  EXPECT_EQ(o->getMap(), nullptr);
  EXPECT_EQ(o->getCellWorldPos(), MapPair{});
  EXPECT_EQ(o->getCenterCellWorldPos(), MapPair{});
}

TEST(MapObject, ReachesFootprintsStrictlyInsideTheRadius) {
  auto o = test::mapObject(test::layer(), "r");
  o->setCellPos({0, 0});
  struct Case {
    MapPair pos, size;
    double radius;
    bool reaches;
  };
  const Case cases[] = {
      {{3, 0}, {1, 1}, 2, false},  // the nearest point lies exactly on the circle
      {{3, 0}, {1, 1}, 2.01, true},
      {{0, 0}, {1, 1}, 0.1, true},  // inside the box
      {{5, 5}, {2, 2}, 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(o->reaches(c.pos, c.size, c.radius), c.reaches) << c.pos.x << "," << c.radius;
  auto other = test::mapObject(test::layer(), "o");
  other->setCellPos({3, 0});
  // The same limit as in the table's 2.01 row, with the position now taken from the other object.
  EXPECT_TRUE(o->reachesMapObject(*other, 2.01));
}

TEST(MapObject, RandomStartOfIdleSkeletons) {
  // Must exist before loadConfig, which fills made with one fake per layer, in layer order.
  test::FakeChildren fakes;
  auto o = std::make_shared<MapObject>(test::layer());
  Value r = Value::record({{"size", Value::list({1, 1})},
                           {"layers", Value::list({Value::record({{"spine", Value::table()}}),
                                                   Value::record({{"spine", Value::table()}})})}});
  o->loadConfig("s", Value::record({{"rotations", Value::list({r})}}));
  // Set only on the first of two identical layers, and before the draw, which needs the length.
  // The start time then falls in the half-open range from 0 to 4.
  fakes.made[0]->idleLength = 4;
  o->_randomizeSpineAnimations();
  EXPECT_GE(fakes.made[0]->startTime, 0);
  EXPECT_LT(fakes.made[0]->startTime, 4);
  EXPECT_EQ(fakes.made[1]->startTime, -1);  // no idle animation length to draw from
  EXPECT_EQ(fakes.made[0]->prop_->getParent(), o->getGridTransform());
}

TEST(ParticleObject, DefaultScaleAndDelayedStart) {
  test::FakeChildren fakes;
  auto o = std::make_shared<ParticleObject>(test::layer(), 3);
  // The destroyTime sits in one layer's particle record, yet it ends the whole object.
  Value later = Value::record({{"file", "p"}, {"startAfterTime", 1}, {"scale", 2}, {"destroyTime", 1.5}});
  o->loadConfig("fx", Value::record({{"layers", Value::list({Value::record({{"particle", "now.pex"}}),
                                                             Value::record({{"particle", later}})})}}));
  ASSERT_EQ(fakes.made.size(), 2u);
  EXPECT_EQ(fakes.made[0]->scale, 3);
  EXPECT_TRUE(fakes.made[0]->running);
  // The layer's own scale multiplies the object's default: 2 * 3 = 6. The first layer names no
  // scale and gets the plain 3.
  EXPECT_EQ(fakes.made[1]->scale, 6);
  EXPECT_FALSE(fakes.made[1]->running);
  Engine::get().stepSeconds(1.2, 0.1);
  EXPECT_TRUE(fakes.made[1]->running);
  // The destruction counts from the creation, not from the delayed start.
  Engine::get().stepSeconds(0.4, 0.1);
  // By now 1.2 + 0.4 = 1.6 seconds have passed since loading, beyond the 1.5 limit. Counted from
  // the delayed start at 1 second, the object would last until 2.5.
  EXPECT_FALSE(o->isLoaded());
}

TEST(ParticleObject, DelayedStartAfterADestroyDoesNothing) {
  test::FakeChildren fakes;
  auto o = std::make_shared<ParticleObject>(test::layer());
  o->loadConfig("fx", Value::record({{"layers", Value::list({Value::record(
                                                    {{"particle", Value::record({{"file", "p"}, {"startAfterTime", 1}})}})})}}));
  o->destroy();
  // Runs well past the 1 second delay, so a start still pending after destroy() would fire here
  // and raise the count. The fake can still be read because fakes.made holds it.
  Engine::get().stepSeconds(2, 0.1);
  EXPECT_EQ(fakes.made[0]->starts, 0);
}
