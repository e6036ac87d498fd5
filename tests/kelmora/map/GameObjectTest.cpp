// Drawn world objects built from layer descriptions: children, tags, priorities, visibility,
// culling, hit tests, particles' timed actions and destruction.
#include <gtest/gtest.h>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "platform/core/Engine.h"

using namespace kelmora;
using test::FakeChildren;

namespace {

// Describes one textured layer of 20 by 10, the size the hit test relies on. A null name leaves
// the field out altogether instead of storing an empty one.
Value image(const char* name, double priority = 0, double x = 0, double y = 0) {
  Value l = Value::record({{"texture", "img.png"}, {"size", Value::list({20, 10})}, {"priority", priority},
                           {"offset", Value::list({x, y})}});
  if (name) l.set("name", name);
  return l;
}

Value config(std::initializer_list<Value> layers) { return Value::record({{"layers", Value::list(layers)}}); }

// The object is held by a shared pointer before it loads, because props find their way back to it
// through shared ownership; one made on the stack cannot be reached from its props.
std::shared_ptr<GameObject> make(const platform::gfx::LayerPtr& layer, const Value& cfg, const Value& id = "obj") {
  auto o = std::make_shared<GameObject>(layer);
  o->loadConfig(id, cfg);
  return o;
}

}  // namespace

TEST(GameObject, WithoutLayersOnlyTheRootProp) {
  auto layer = test::layer();
  auto o = make(layer, Value::table());
  ASSERT_TRUE(o->prop);
  EXPECT_TRUE(layer->hasProp(o->prop));
  EXPECT_EQ(layer->propCount(), 1u);
  // Lists of children that were never needed are absent, not empty, so callers must test them
  // before reading.
  EXPECT_FALSE(o->getImages());
  EXPECT_FALSE(o->getSpineSkeletons());
  EXPECT_FALSE(o->getParticles());
  EXPECT_EQ(o->getId(), Value("obj"));
}

// The children lists a caller copies are its own: a copy made, emptied or let go leaves the
// object's list as it was, as a copied optional list would.
TEST(GameObject, ACopyOfAChildrenListIsOfItsOwn) {
  auto layer = test::layer();
  auto o = make(layer, config({image("a"), image("b")}));
  ASSERT_TRUE(o->getImages());
  auto copy = o->getImages();
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, *o->getImages());
  copy->pop_back();
  // A list starts out as not made. Emplacing one makes it present yet empty, which is a different
  // state from absent.
  ListWhenMade<platform::gfx::PropPtr> other;
  EXPECT_FALSE(other);
  other = o->getImages();
  other.reset();
  EXPECT_FALSE(other);
  // The pop and the reset above acted on copies; had they shared storage with the object, this
  // would no longer be 2.
  EXPECT_EQ(o->getImages()->size(), 2u);
  EXPECT_EQ(copy->size(), 1u);
  EXPECT_TRUE(other.emplace().empty());
  EXPECT_TRUE(other);
}

TEST(GameObject, ImageChildrenAreTaggedParentedAndNamed) {
  auto layer = test::layer();
  // Two layers share a name but differ in priority and offset, so the checks can tell which one a
  // lookup returns.
  Value cfg = config({image("body", 2, 5, 6), image("body", 3)});
  cfg.set("scale", Value::list({2, 3}));
  auto o = make(layer, cfg, 42);
  ASSERT_TRUE(o->getImages());
  ASSERT_EQ(o->getImages()->size(), 2u);
  const auto& first = (*o->getImages())[0];
  EXPECT_EQ(first->getParent(), o->prop);
  EXPECT_TRUE(layer->hasProp(first));
  EXPECT_EQ(first->getLoc().x, 5);
  // The object's id, the layer's own priority and its name are stored as fields on the prop, where
  // code that holds just the prop can read them.
  EXPECT_EQ(first->fields()["id"], Value(42));
  EXPECT_EQ(first->fields()["offsetPriority"], Value(2));
  EXPECT_EQ(first->fields()["name"], Value("body"));
  EXPECT_EQ(GameObject::fromProp(first), o);
  // The later of two layers with one name wins.
  EXPECT_EQ(o->getPropByName("body"), (*o->getImages())[1]);
  EXPECT_EQ(o->getPropByName("none"), nullptr);
  EXPECT_EQ(o->prop->getScl().x, 2);
  EXPECT_EQ(o->prop->getScl().y, 3);
  // Every tagged prop leads to the object, and none keeps it alive.
  auto child = first;
  // Both props are copied out, since first is merely a reference into a list that belongs to the
  // object and goes with it.
  auto other = (*o->getImages())[1];
  EXPECT_EQ(GameObject::fromProp(other), o);
  o->destroy();
  o.reset();
  // The props are still alive here, but their link back is weak and now yields null.
  EXPECT_EQ(GameObject::fromProp(child), nullptr);
  EXPECT_EQ(GameObject::fromProp(other), nullptr);
}

TEST(GameObject, ObjectOffsetMovesEveryLoadedChild) {
  class Shifted : public GameObject {
   public:
    using GameObject::GameObject;
    void shift() { _objectOffset = std::make_pair(10.0, -4.0); }
  };
  auto layer = test::layer();
  auto o = std::make_shared<Shifted>(layer);
  // The offset is set before loading, which adds it to the layer's own: 1 + 10 = 11 and 1 - 4 =
  // -3.
  o->shift();
  o->loadConfig("s", config({image(nullptr, 0, 1, 1)}));
  EXPECT_EQ((*o->getImages())[0]->getLoc().x, 11);
  EXPECT_EQ((*o->getImages())[0]->getLoc().y, -3);
}

TEST(GameObject, RemovePropForgetsTheChildButLeavesItInTheLayer) {
  auto layer = test::layer();
  auto o = make(layer, config({image("a")}));
  auto child = o->getPropByName("a");
  o->removeProp(child);
  EXPECT_EQ(o->getPropByName("a"), nullptr);
  // The list stays present after its last entry is removed, so it can still be dereferenced.
  EXPECT_TRUE(o->getImages()->empty());
  EXPECT_TRUE(o->getChildren().empty());
  EXPECT_TRUE(layer->hasProp(child));
}

TEST(GameObject, PriorityReachesEveryChildWithItsOffset) {
  // Declared before the object is built, so that the fakes take the place of the real child
  // builders. Made lists them in layer order; images are not built through it, hence three entries
  // for four layers.
  FakeChildren fakes;
  auto layer = test::layer();
  Value skeleton = Value::record({{"spine", Value::record({{"id", "u1"}})}, {"priority", 4}});
  Value anim = Value::record({{"frame_animation", "walk.json"}, {"id", "legs"}, {"priority", 7}});
  Value particle = Value::record({{"particle", "dust.pex"}, {"priority", 1}});
  auto o = make(layer, config({image("img", 2), skeleton, anim, particle}));
  ASSERT_EQ(fakes.made.size(), 3u);
  o->setPriorityOffset(100);
  o->setPriority(10);
  // The object's priority is 10 plus its offset of 100, and a child adds its layer's own value to
  // that 110: the image 2, the skeleton 4, the particle 1. The frame animation is the exception:
  // its controller gets the plain 110, while its prop gets 110 + 7.
  EXPECT_EQ(o->getPriority(), 110);
  EXPECT_EQ(o->getPropByName("img")->getPriority(), 112);
  EXPECT_EQ(fakes.made[0]->priority, 114);       // skeleton
  EXPECT_EQ(fakes.made[0]->prop_->getPriority(), 114);
  EXPECT_EQ(fakes.made[1]->priority, 110);       // frame animation: its controller orders its parts
  EXPECT_EQ(fakes.made[1]->prop_->getPriority(), 117);
  EXPECT_EQ(fakes.made[2]->priority, 111);       // particle
  EXPECT_EQ(o->getFrameAnimation("legs"), fakes.made[1]);
  EXPECT_EQ(fakes.made[0]->uniqueId, Value("u1"));
  EXPECT_EQ(fakes.made[0]->prop_->fields()["uniqueId"], Value("u1"));
  EXPECT_TRUE(fakes.made[0]->running);
  EXPECT_TRUE(fakes.made[2]->running);
}

TEST(GameObject, PartsMapReplacesTheDefaultsOfItsFrame) {
  FakeChildren fakes;
  auto layer = test::layer();
  Value cfg = config({Value::record({{"frame_animation", "a.json"}, {"id", "legs"}}),
                      Value::record({{"frame_animation", "b.json"}, {"id", "arms"}})});
  cfg.set("parts_map", Value::record({{"legs", Value::record({{"parts", Value::list({"boots"})}})}}));
  auto o = make(layer, cfg);
  ASSERT_EQ(fakes.parts.size(), 2u);
  // The entry is matched by the frame's id and lists count from one, so index 1 is the first part.
  // The frame without an entry is handed nil.
  EXPECT_EQ(fakes.parts[0][1], Value("boots"));
  EXPECT_TRUE(fakes.parts[1].isNil());
}

TEST(GameObject, HidingAndShowingRestoresTheLastPriority) {
  struct Case {
    std::optional<double> priority;
    double offset;
    double expected;
  };
  // The first case never sets a priority and shows as -1. The others show the sum of priority and
  // offset: 20 + 5 and 0 + 3.
  for (const Case& c : {Case{std::nullopt, 0, -1}, Case{20, 5, 25}, Case{0, 3, 3}}) {
    auto o = make(test::layer(), config({image("a", 1)}));
    o->setPriorityOffset(c.offset);
    if (c.priority) o->setPriority(*c.priority);
    o->setVisible(false);
    EXPECT_FALSE(o->isVisible());
    EXPECT_FALSE(o->prop->getVisible());
    EXPECT_FALSE(o->getPropByName("a")->getVisible());
    // Changes the root prop behind the object's back while it is hidden. Showing must write the
    // remembered priority over it, for the image too, which lies 1 above.
    o->prop->setPriority(999);
    o->setVisible(true);
    EXPECT_EQ(o->getPriority(), c.expected);
    EXPECT_EQ(o->getPropByName("a")->getPriority(), c.expected + 1);
  }
}

TEST(GameObject, SkeletonsFollowVisibilityAndTheStopSwitch) {
  FakeChildren fakes;
  auto o = make(test::layer(), config({Value::record({{"spine", Value::table()}})}));
  auto& s = *fakes.made[0];
  // Loading already starts the skeleton, so the count is compared with this baseline and not with
  // zero.
  const int starts = s.starts;
  o->setVisible(true);  // already visible: nothing restarts
  EXPECT_EQ(s.starts, starts);
  EXPECT_EQ(s.visibilityChanges, 0);

  // The argument is the time at which the animation is left standing.
  o->stopAnimations(2.5);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.animationTime, 2.5);
  o->setVisible(false);
  o->setVisible(true);
  EXPECT_FALSE(s.running);  // stopped until startAnimations
  o->setVisible(false);
  // Lifts the stop while the object is hidden. The skeleton does not run yet, but the next showing
  // will start it.
  o->startAnimations();
  EXPECT_FALSE(s.running);  // hidden: nothing starts
  o->setVisible(true);
  EXPECT_TRUE(s.running);
}

TEST(GameObject, UpdateCullsAndAdvancesOnlyVisibleObjects) {
  FakeChildren fakes;
  auto camera = std::make_shared<test::FixedCamera>();
  // Must come before the object is made, since the object takes its camera from the default in
  // force then.
  GameObject::setDefaultCamera(camera);
  auto o = make(test::layer(), config({Value::record({{"spine", Value::table()}}),
                                       Value::record({{"frame_animation", "f"}, {"id", 1}})}));
  EXPECT_EQ(o->getCamera(), camera);
  camera->answer = false;
  o->update(0.5);
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(false));
  // Outside the camera's view, update writes the answer and returns without advancing the
  // children, so time spent out of sight is not made up later.
  EXPECT_EQ(fakes.made[0]->advanced, 0);
  camera->answer = true;
  o->update(0.5);
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(true));
  EXPECT_EQ(fakes.made[0]->advanced, 0.5);
  EXPECT_EQ(fakes.made[1]->advanced, 0.5);
  // A later default does not change the object's own camera.
  GameObject::setDefaultCamera(std::make_shared<test::FixedCamera>());
  EXPECT_EQ(o->getCamera(), camera);
}

TEST(GameObject, TheCullingAnswerIsWrittenWhenItChangesAndReadBackAsTheFieldHoldsIt) {
  auto camera = std::make_shared<test::FixedCamera>();
  GameObject::setDefaultCamera(camera);
  auto o = make(test::layer(), config({image("a", 0, 100, 0)}));
  // The table's version changes with a write, which reveals a write that stores the same value
  // again.
  const kelmora::Table& fields = *o->prop->fields().tablePtr();
  camera->answer = true;
  o->update(0.5);
  EXPECT_TRUE(o->isSeenByCamera());
  const auto written = fields.version();
  o->update(0.5);
  EXPECT_EQ(fields.version(), written);  // the same answer is not written again
  camera->answer = false;
  o->update(0.5);
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(false));
  EXPECT_FALSE(o->isSeenByCamera());

  // Whoever writes the field has the last word until the next update writes the answer again.
  o->prop->fields().set("_isVisible", true);
  EXPECT_TRUE(o->isSeenByCamera());
  o->update(0.5);
  // The camera's answer did not change since the last update, but the field did. Comparing with a
  // remembered answer alone would leave the foreign value standing.
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(false));
  o->prop->fields().set("other", 1);
  // A nil field reads as not seen, yet update still writes an explicit false in its place.
  o->prop->fields().set("_isVisible", Value());
  EXPECT_FALSE(o->isSeenByCamera());
  o->update(0.5);
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(false));

  // A new root prop gets the answer at its first update.
  o->prop = std::make_shared<kelmora::platform::gfx::Prop>();
  // The new prop has no such field yet, and the answer given to the old prop is not carried over.
  EXPECT_FALSE(o->isSeenByCamera());
  camera->answer = true;
  o->update(0.5);
  EXPECT_EQ(o->prop->fields()["_isVisible"], Value(true));
  EXPECT_TRUE(o->isSeenByCamera());
  o->destroy();
  // Destroying removes the root prop, so there is no field left to read and the answer is false.
  EXPECT_FALSE(o->isSeenByCamera());
}

TEST(GameObject, IntersectsChildrenWithAPad) {
  auto o = make(test::layer(), config({image("a", 0, 100, 0)}));
  // The image's offset of 100 puts its centre at (110, 10), and its width of 20 makes it reach
  // from 100 to 120. A point at 125 misses by 5, which a pad of 6 covers.
  o->prop->setLoc(10, 10);
  EXPECT_TRUE(o->intersects(110, 10));
  EXPECT_FALSE(o->intersects(125, 10));
  EXPECT_TRUE(o->intersects(125, 10, 6));
  EXPECT_FALSE(o->intersects(0, 200, 6));
}

TEST(GameObject, TouchesGoToChildrenUntilOneConsumes) {
  FakeChildren fakes;
  auto o = make(test::layer(), config({Value::record({{"spine", Value::table()}}), Value::record({{"spine", Value::table()}})}));
  // Neither child consumes, so the object does not claim the touch. Below, the second one does,
  // after the first has passed.
  EXPECT_FALSE(o->handleTouch(Value::table()));
  fakes.made[1]->consumes = true;
  EXPECT_TRUE(o->handleTouch(Value::table()));
}

TEST(GameObject, ParticleTimersStopEmissionAndDestroyTheObject) {
  FakeChildren fakes;
  auto layer = test::layer();
  Value particle = Value::record({{"file", "p.pex"}, {"scale", 2}, {"emitterAngle", Value::list({10, 20})},
                                  {"stopEmitTime", 1}, {"destroyTime", 2}});
  auto o = std::make_shared<GameObject>(layer);
  o->loadConfig("p", config({Value::record({{"particle", particle}, {"offset", Value::list({3, 4})}})}));
  auto& p = *fakes.made[0];
  EXPECT_EQ(p.scale, 2);
  EXPECT_EQ(p.angle, std::make_pair(10.0, 20.0));
  EXPECT_EQ(p.prop_->getLoc().x, 3);
  EXPECT_TRUE(p.running);
  // Stops at 1.5 seconds, between the two timers: emission ends at 1, while the object lives until
  // 2.
  Engine::get().stepSeconds(1.5, 0.1);
  EXPECT_EQ(p.emissionStops, 1);
  EXPECT_TRUE(o->isLoaded());
  // Brings the total to 2.5 seconds, past the destroy time. The object then removes its root and
  // its particle, which leaves the layer empty.
  Engine::get().stepSeconds(1, 0.1);
  EXPECT_FALSE(o->isLoaded());
  EXPECT_EQ(p.destroys, 1);
  EXPECT_EQ(layer->propCount(), 0u);
}

TEST(GameObject, DelayedParticleActionsAfterADestroyDoNothing) {
  FakeChildren fakes;
  auto layer = test::layer();
  Value particle = Value::record({{"file", "p.pex"}, {"stopEmitTime", 1}, {"destroyTime", 2}});
  auto o = std::make_shared<GameObject>(layer);
  o->loadConfig("p", config({Value::record({{"particle", particle}})}));
  // Destroys the object while both timers are still pending. The later steps run past their due
  // times, and the counts must not move.
  o->destroy();
  auto& p = *fakes.made[0];
  EXPECT_EQ(p.destroys, 1);
  Engine::get().stepSeconds(3, 0.1);
  EXPECT_EQ(p.emissionStops, 0);
  EXPECT_EQ(p.destroys, 1);
  // Nor when the object itself is already gone.
  auto gone = std::make_shared<GameObject>(layer);
  gone->loadConfig("q", config({Value::record({{"particle", particle}})}));
  // Here the object is released without a destroy call, so the timers must not keep it alive or
  // reach for it when they fire.
  gone.reset();
  Engine::get().stepSeconds(3, 0.1);
  EXPECT_EQ(fakes.made[1]->emissionStops, 0);
}

TEST(GameObject, DestroyEmptiesTheLayerOnceAndStopsUpdates) {
  FakeChildren fakes;
  auto layer = test::layer();
  auto camera = std::make_shared<test::FixedCamera>();
  GameObject::setDefaultCamera(camera);
  auto o = make(layer, config({image("a"), Value::record({{"spine", Value::table()}}),
                               Value::record({{"frame_animation", "f"}, {"id", 1}})}));
  // One prop for the root and one for each of the three layers.
  EXPECT_EQ(layer->propCount(), 4u);
  o->destroy();
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_FALSE(o->prop);
  // From here on the object has no root prop, so a second destroy, an update and a change of
  // visibility must each return without touching the children.
  o->destroy();
  o->update(1);
  o->setVisible(false);
  EXPECT_EQ(fakes.made[0]->destroys, 1);
  EXPECT_EQ(fakes.made[1]->destroys, 1);
  EXPECT_EQ(fakes.made[0]->advanced, 0);
}

TEST(GameObject, KindsWithoutABuilderAreSkipped) {
  // An empty factory has no builder for skeletons, particles or frame animations. Images do not go
  // through it and still load.
  GameObjectChildFactory::instance() = {};
  auto layer = test::layer();
  auto o = make(layer, config({Value::record({{"spine", Value::table()}}), Value::record({{"particle", "p"}}),
                               Value::record({{"frame_animation", "f"}}), image("a")}));
  EXPECT_EQ(o->getChildren().size(), 1u);
  EXPECT_FALSE(o->getSpineSkeletons());
  // The root and the image; skipped layers leave no prop behind.
  EXPECT_EQ(layer->propCount(), 2u);
  // The factory is shared by the whole process, so the defaults must be put back for the tests
  // that run afterwards.
  GameObjectChildFactory::instance() = GameObjectChildFactory::defaults();
}

TEST(GameObject, DefaultBuildersTakeMissingFilesQuietly) {
  // No fakes are used here: the real builders run, three of them on files that do not exist.
  test::useGeneratedBundle();
  auto layer = test::layer();
  auto o = make(layer, config({Value::record({{"spine", Value::record({{"runtime", "extended"}, {"file", "missing.json"}})}}),
                               Value::record({{"frame_animation", "missing.json"}, {"id", "f"}, {"size", Value::list({8, 8})},
                                              {"offset", Value::list({0, 0})}}),
                               Value::record({{"particle", "missing.pex"}}),
                               Value::record({{"texture", "maps/worldtest/rock.png"}, {"size", Value::list({8, 8})},
                                              {"color", "ff0000"}, {"blend", "add"}})}));
  // These calls reach the children that have nothing loaded. There is no value to check; they just
  // have to get through.
  o->setPriority(3);
  o->update(0.1);
  o->setVisible(false);
  o->setVisible(true);
  ASSERT_TRUE(o->getImages());
  EXPECT_EQ((*o->getImages())[0]->getBlendMode(), platform::gfx::BlendMode::Add);
  EXPECT_EQ((*o->getImages())[0]->getColor().g, 0);
  o->destroy();
  EXPECT_EQ(layer->propCount(), 0u);
}

TEST(GameObject, AnObjectNotHeldSharedStillLoads) {
  test::FakeChildren fakes;
  auto layer = test::layer();
  // Lives on the stack without a shared owner, so no weak link back to it can be handed to its
  // props or timers.
  GameObject o(layer);
  o.loadConfig("plain", config({image("a"), Value::record({{"particle", Value::record({{"file", "p"}, {"destroyTime", 1}})}})}));
  EXPECT_EQ(GameObject::fromProp(o.getPropByName("a")), nullptr);
  Engine::get().stepSeconds(2, 0.1);
  EXPECT_TRUE(o.isLoaded());  // its timers lead nowhere
  o.destroy();
}

TEST(GameObject, EngineSkeletonLayer) {
  // Uses the engine's own skeleton builder, so priority, visibility and timing pass through a real
  // child instead of a fake.
  spinetest::useTestSkeletons();
  auto layer = test::layer();
  Value spine = Value::record({{"runtime", "extended"}, {"file", "spine/badge.json"}, {"id", "badge-1"}});
  auto o = make(layer, config({Value::record({{"spine", spine}, {"priority", 2}, {"offset", Value::list({0, 0})}})}));
  ASSERT_TRUE(o->getSpineSkeletons());
  ASSERT_EQ(o->getSpineSkeletons()->size(), 1u);
  const auto& s = (*o->getSpineSkeletons())[0];
  EXPECT_EQ(s->mainProp()->getParent(), o->prop);
  EXPECT_EQ(s->uniqueId, Value("badge-1"));
  EXPECT_EQ(GameObject::fromProp(s->mainProp()), o);
  o->setPriority(40);
  // The layer's priority of 2 on top of the object's 40.
  EXPECT_EQ(s->mainProp()->getPriority(), 42);
  // The length is optional, absent for an unknown animation, so it is tested before it is
  // dereferenced.
  ASSERT_TRUE(s->getAnimationLength("idle"));
  EXPECT_DOUBLE_EQ(*s->getAnimationLength("idle"), 1);
  o->stopAnimations(0.5);
  o->setVisible(false);
  o->setVisible(true);
  o->destroy();
  EXPECT_FALSE(layer->hasProp(s->mainProp()));
}

TEST(GameObject, HidingAndOrderingReachFrameAnimationsOutsideTheFrameIndex) {
  FakeChildren fakes;
  // One without a frame id and two under the same id: only the last of those is indexed.
  auto o = make(test::layer(), config({Value::record({{"frame_animation", "f"}}),
                                       Value::record({{"frame_animation", "f"}, {"id", 1}}),
                                       Value::record({{"frame_animation", "f"}, {"id", 1}})}));
  ASSERT_EQ(fakes.made.size(), 3u);
  o->setVisible(false);
  // Walks over the children as built and not through the frame index, which would hide the two
  // that are not in it.
  for (const auto& f : fakes.made) EXPECT_FALSE(f->mainProp()->getVisible());
  o->setVisible(true);
  for (const auto& f : fakes.made) EXPECT_TRUE(f->mainProp()->getVisible());

  // Ordering reaches them too: the indexed one through its frame index, the others directly.
  o->setPriority(100);
  // None of the layers gives a priority of its own, so each controller receives exactly the
  // object's 100.
  for (const auto& f : fakes.made) EXPECT_EQ(f->priority, 100) << f.get();
}
