// Map objects whose layers wait until first needed: built when shown, in view at an update or
// asked for, they look as if built at once (children, priorities, visibility, skeleton start
// times), and the draws of a load are the same whether they wait or not.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kelmora/map/MapObject.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/spine/NativeSkeleton.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

using namespace kelmora;

namespace {

// A map object with its layers' offset set, as a building's saved record sets it.
struct Offset : MapObject {
  using MapObject::MapObject;
  void set(double x, double y) { _objectOffset = std::pair{x, y}; }
};

Value foundation() {
  return Value::record({{"name", "foundation"}, {"texture", "img.png"}, {"size", Value::list({20, 10})},
                        {"offset", Value::list({0, 48})}, {"priority", 1}});
}
Value skeleton() {
  return Value::record({{"name", "main_prop"}, {"priority", 2},
                        {"spine", Value::record({{"runtime", "extended"}, {"file", "spine/badge.json"}})}});
}
Value kind(std::initializer_list<Value> layers) {
  return Value::record({{"rotations", Value::list({Value::record({{"size", Value::list({1, 1})}, {"layers", Value::list(layers)}})})}});
}

// Made as a colony load makes its buildings: loaded, start times drawn, ordered on the map, then
// hidden by the culling's first pass.
std::shared_ptr<MapObject> loaded(const platform::gfx::LayerPtr& layer, const Value& cfg, bool wait, double& nextDraw) {
  Random::seed(7);
  auto o = std::make_shared<Offset>(layer);
  if (wait) o->deferLayers();
  o->set(3, 4);
  o->loadConfig("kind", cfg);
  o->_randomizeSpineAnimations();
  o->setPriority(50);
  o->setVisible(false);
  nextDraw = Random::next();
  return o;
}

double trackTime(const GameObjectChildPtr& child) {
  const auto* track = child->spineObject()->track(1);
  return track ? track->time : -1;
}

}  // namespace

TEST(WaitingLayers, ShownTheyLookAsIfBuiltAtOnce) {
  spinetest::useTestSkeletons();
  // A building's two layers, and a description of more layers than their start times keep in place.
  const std::vector<Value> kinds = {kind({foundation(), skeleton()}),
                                    kind({skeleton(), foundation(), skeleton(), skeleton(), foundation(), skeleton()})};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(k);
    const Value& cfg = kinds[k];
    auto layer = test::layer();
    double eagerDraw = 0, waitingDraw = 0;
    auto eager = loaded(layer, cfg, false, eagerDraw);
    auto waiting = loaded(layer, cfg, true, waitingDraw);
    ASSERT_FALSE(eager->hasWaitingLayers());
    ASSERT_TRUE(waiting->hasWaitingLayers());
    // The start times were drawn at the load all the same: what follows draws alike.
    EXPECT_EQ(waitingDraw, eagerDraw);

    eager->setVisible(true);
    waiting->setVisible(true);
    EXPECT_FALSE(waiting->hasWaitingLayers());
    const auto& a = eager->getChildren();
    const auto& b = waiting->getChildren();
    ASSERT_EQ(a.size(), cfg["rotations"][1]["layers"].len());
    ASSERT_EQ(b.size(), a.size());
    std::size_t lastImage = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(b[i].isImage(), a[i].isImage());
      EXPECT_EQ(b[i].prop->getParent(), waiting->getGridTransform());
      EXPECT_EQ(b[i].prop->getPriority(), a[i].prop->getPriority());
      EXPECT_EQ(b[i].prop->getVisible(), a[i].prop->getVisible());
      EXPECT_EQ(b[i].prop->getLoc().x, a[i].prop->getLoc().x);
      EXPECT_EQ(b[i].prop->getLoc().y, a[i].prop->getLoc().y);
      EXPECT_TRUE(layer->hasProp(b[i].prop));
      if (a[i].isImage()) {
        lastImage = i;
      } else {
        EXPECT_GT(trackTime(a[i].animated), 0);
        EXPECT_EQ(trackTime(b[i].animated), trackTime(a[i].animated));
      }
    }
    EXPECT_EQ(waiting->getPropByName("foundation"), b[lastImage].prop);
  }
}

// The grid transform of waiting layers is made with them, or when a prop is hung from it first:
// it takes the place the map gave the object meanwhile, as a built object's does.
TEST(WaitingLayers, TheirGridTransformIsMadeWhenNeededWhereTheMapPlacedTheObject) {
  spinetest::useTestSkeletons();
  const Value cfg = kind({foundation(), skeleton()});
  auto layer = test::layer();
  test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
  map.grid(8, 16);
  double draw = 0;
  auto eager = loaded(layer, cfg, false, draw);
  eager->setMap(&map);
  const auto placed = eager->getGridTransform()->getLoc();
  ASSERT_NE(placed.y, 0);

  const std::size_t before = layer->propCount();
  auto shown = loaded(layer, cfg, true, draw);
  auto hung = loaded(layer, cfg, true, draw);
  EXPECT_EQ(layer->propCount(), before + 2);  // their root props only
  shown->setMap(&map);
  hung->setMap(&map);

  shown->setVisible(true);
  auto extra = std::make_shared<platform::gfx::Prop>();
  hung->pushToGridTransform(extra);
  EXPECT_TRUE(hung->hasWaitingLayers());
  for (const auto& o : {shown, hung}) {
    const auto& grid = o->getGridTransform();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getParent(), o->prop);
    EXPECT_TRUE(layer->hasProp(grid));
    EXPECT_EQ(grid->getLoc().x, placed.x);
    EXPECT_EQ(grid->getLoc().y, placed.y);
  }
  EXPECT_EQ(extra->getParent(), hung->getGridTransform());
  for (const auto& c : shown->getChildren()) EXPECT_EQ(c.prop->getParent(), shown->getGridTransform());
  // Built later, the children hang from the transform made first.
  for (const auto& c : hung->getChildren()) EXPECT_EQ(c.prop->getParent(), hung->getGridTransform());
  shown->setMap(nullptr);
  EXPECT_EQ(shown->getGridTransform()->getLoc().y, 0);

  // Loaded while on a map: its transform stands where a built one's would, until placed again.
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    auto o = std::make_shared<MapObject>(layer);
    o->setMap(&map);
    if (wait) o->deferLayers();
    o->loadConfig("kind", cfg);
    EXPECT_EQ(o->hasWaitingLayers(), wait);
    ASSERT_TRUE(o->getGridTransform());
    EXPECT_EQ(o->getGridTransform()->getLoc().y, 0);
    o->setMap(&map);
    EXPECT_EQ(o->getGridTransform()->getLoc().y, placed.y);
  }
}

TEST(WaitingLayers, BuiltWhenAskedForOrInView) {
  spinetest::useTestSkeletons();
  const Value cfg = kind({foundation(), skeleton()});
  auto layer = test::layer();
  double draw = 0;

  // Hidden and asked for its props: built hidden, its skeleton stopped.
  auto asked = loaded(layer, cfg, true, draw);
  ASSERT_TRUE(asked->getPropByName("foundation"));
  EXPECT_FALSE(asked->hasWaitingLayers());
  EXPECT_FALSE(asked->getPropByName("foundation")->getVisible());
  EXPECT_EQ(asked->getPropByName("foundation")->getPriority(), 51);

  // Never culled: the first update that finds it in view builds it, one out of view waits.
  auto inView = std::make_shared<MapObject>(layer);
  inView->deferLayers();
  inView->loadConfig("kind", cfg);
  inView->update(0.1);
  EXPECT_FALSE(inView->hasWaitingLayers());
  EXPECT_EQ(inView->getChildren().size(), 2u);

  // Destroyed while waiting: nothing is left in the layer, and nothing is built later.
  auto gone = loaded(layer, cfg, true, draw);
  gone->destroy();
  EXPECT_FALSE(gone->hasWaitingLayers());
  EXPECT_FALSE(layer->hasProp(gone->getGridTransform()));
}

TEST(WaitingLayers, OnlyImagesAndEngineSkeletonsWait) {
  spinetest::useTestSkeletons();
  struct Case {
    const char* what;
    Value layer;
    bool waits;
  };
  const Case cases[] = {
      {"an image", foundation(), true},
      {"an engine skeleton", skeleton(), true},
      {"an engine skeleton without data",
       Value::record({{"spine", Value::record({{"runtime", "extended"}, {"file", "spine/missing.json"}})}}), false},
      {"another runtime's skeleton", Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}), false},
      {"a particle emitter", Value::record({{"particle", "fx.pex"}}), false},
      {"a frame animation", Value::record({{"frame_animation", "anim.json"}, {"id", 1}}), false},
  };
  auto layer = test::layer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = std::make_shared<MapObject>(layer);
    o->deferLayers();
    o->loadConfig("kind", kind({foundation(), c.layer}));
    EXPECT_EQ(o->hasWaitingLayers(), c.waits);
    o->destroy();
  }
  // Only the next load may wait.
  auto o = std::make_shared<MapObject>(layer);
  o->deferLayers();
  o->loadConfig("kind", kind({foundation()}));
  EXPECT_TRUE(o->hasWaitingLayers());
  o->loadConfig("kind", kind({foundation()}));
  EXPECT_FALSE(o->hasWaitingLayers());
  o->destroy();
}

TEST(WaitingLayers, AKindsDescriptionIsReadAgainOnceWrittenAndItsFilesEachFrame) {
  auto source = spinetest::useTestSkeletons();
  const Value cfg = kind({foundation(), skeleton()});
  const Value node = cfg["rotations"][1];
  auto layer = test::layer();
  auto waits = [&] {
    auto o = std::make_shared<MapObject>(layer);
    o->deferLayers();
    o->loadConfig("kind", cfg);
    const bool waiting = o->hasWaitingLayers();
    o->destroy();
    return waiting;
  };
  ASSERT_TRUE(waits());
  struct Case {
    const char* what;
    std::function<void()> write;
    bool waits;
  };
  const Case cases[] = {
      {"the skeleton's runtime", [&] { node["layers"][2]["spine"].set("runtime", "other"); }, false},
      {"the engine's runtime again", [&] { node["layers"][2]["spine"].set("runtime", "extended"); }, true},
      {"a layer replaced by a particle emitter", [&] { node["layers"].set(2, Value::record({{"particle", "fx.pex"}})); }, false},
      {"the layer list replaced", [&] { node.set("layers", Value::list({foundation(), skeleton()})); }, true},
      {"a layer turned into a frame animation", [&] {
         node["layers"][2].set("spine", Value());
         node["layers"][2].set("frame_animation", "anim.json");
       }, false},
      {"the skeleton layer again", [&] { node["layers"].set(2, skeleton()); }, true},
      {"a skeleton file that is not there", [&] { node["layers"][2]["spine"].set("file", "spine/late.json"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    EXPECT_EQ(waits(), c.waits);
  }
  // The file turns up: the next frame looks again.
  source->paths["spine/late.json"] = "tests/kelmora/render/spine/data/badge.json";
  Engine::get().step(1.0 / 60);
  EXPECT_TRUE(waits());
}

TEST(WaitingLayers, AKindsScaleIsTheOneItsDescriptionHoldsNow) {
  auto source = spinetest::useTestSkeletons();
  const Value cfg = kind({foundation(), skeleton()});
  const Value node = cfg["rotations"][1];
  auto layer = test::layer();
  auto scaleOf = [&](bool wait) {
    auto o = std::make_shared<MapObject>(layer);
    if (wait) o->deferLayers();
    o->loadConfig("kind", cfg);
    EXPECT_EQ(o->hasWaitingLayers(), wait);
    const auto scl = o->prop->getScl();
    o->destroy();
    return std::pair{scl.x, scl.y};
  };
  struct Case {
    const char* what;
    std::function<void()> write;
    std::pair<double, double> scale;
  };
  const Case cases[] = {
      {"no scale", [] {}, {1, 1}},
      {"a scale given", [&] { node.set("scale", Value::list({2, 3})); }, {2, 3}},
      {"the scale's list written in place", [&] { node["scale"].set(1, 5); }, {5, 3}},
      {"one factor left", [&] { node.set("scale", Value::list({4})); }, {4, 1}},
      {"not a list", [&] { node.set("scale", 2); }, {1, 1}},
      {"a list again", [&] { node.set("scale", Value::list({0.5, 0.25})); }, {0.5, 0.25}},
      {"the scale taken away", [&] { node.set("scale", Value()); }, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    // Twice: the second object meets the plan the first one made.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(scaleOf(true), c.scale);
      EXPECT_EQ(scaleOf(false), c.scale);
    }
  }
}
