// The colony's parallax background: which layer objects a list makes, how they are set up, and
// when the camera's callbacks move and hide them.
#include <gtest/gtest.h>

#include <memory>

#include "game/root/GameTestSupport.h"
#include "game/root/ParallaxController.h"
#include "game/root/ParallaxBase.h"
#include "game/root/RealtimeParallax.h"
#include "game/space/SpaceMap.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::config;

Value list(const char* json) { return kelmora::json::decode(json); }

struct Parallax : GameTest {
  std::shared_ptr<ParallaxController> parallax = std::make_shared<ParallaxController>(kelmora::platform::PixelSize{1600, 900});
  kelmora::Nikon& camera = kelmora::Nikon::instance();

  Parallax() {
    colony();
    config().set("asteroid_parallax", list(R"([{"type": "bg", "distance": 0.5, "position": [0, 0]},
        {"type": "star", "distance": 0.7, "position": [0.5, -0.25], "rotation": [20, 45]},
        {"type": "rock", "object_type": "realtime_parallax", "instances": 3, "position": [0, 0]}])"));
    // One rectangle: left 0, top 1000, right 2000, bottom 0.
    config().set("parallax_cull_bounds", list("[[0, 1000, 2000, 0]]"));
  }
  ~Parallax() override {
    parallax->destroyParallaxObjects();
    config().set("asteroid_parallax", Value());
    config().set("parallax_cull_bounds", Value());
  }
  void look(double x, double y) {
    camera.getCamera()->setLoc(x, y);
    camera.forceRunSeekPositionCallbacks();
  }
  std::shared_ptr<ParallaxBase> first() { return parallax->getParallaxObjects().front(); }
};

TEST_F(Parallax, PositionsAreScreenFractionsBelowOneAndHalvedWithoutPivot) {
  struct Case {
    const char* position;
    bool skipPivot;
    double x, y;
  } cases[] = {{"[0.5, -0.25]", false, 800, -225}, {"[0.5, -0.25]", true, 400, -112.5}, {"[2, 0.5]", false, 2, 450}};
  for (const auto& c : cases) {
    Value rec = list(R"({"type": "star", "distance": 0.7})");
    rec.set("position", list(c.position));
    rec.set("skip_pivot_set", c.skipPivot);
    Value l = Value::table();
    l.set(1, rec);
    parallax->setParallaxConfig(l, true);
    ASSERT_EQ(parallax->getParallaxObjects().size(), 1u);
    auto object = first();
    EXPECT_EQ(object->getOffset(), std::make_pair(c.x, c.y)) << c.position << c.skipPivot;
    EXPECT_EQ(object->getDistance(), 0.7);
    // The pivot is the configured position negated, before the screen conversion.
    auto piv = object->prop->getPiv();
    if (c.skipPivot) EXPECT_EQ(piv.x, 0);
    else EXPECT_EQ(std::make_pair(piv.x, piv.y), std::make_pair(-list(c.position)[1].asNumber(), -list(c.position)[2].asNumber()));
  }
}

TEST_F(Parallax, StartMakesOneSetAndOneCallbackPairSelfMovingKindsGoToTheFrameRegistry) {
  parallax->start();
  parallax->start();
  EXPECT_TRUE(parallax->isStarted());
  ASSERT_EQ(parallax->getParallaxObjects().size(), 2u);
  ASSERT_EQ(game().getRealtimeParallax().size(), 3u);
  double progress[3];
  for (int i = 0; i < 3; ++i)
    progress[i] = std::static_pointer_cast<RealtimeParallax>(game().getRealtimeParallax()[i])->getTravelProgress();
  EXPECT_EQ(progress[0], 0.25);
  EXPECT_EQ(progress[1], 0.5);
  EXPECT_EQ(progress[2], 0.75);
  double rotation = parallax->getParallaxObjects()[1]->prop->getRot();
  EXPECT_GE(rotation, 20);
  EXPECT_LE(rotation, 45);
  EXPECT_EQ(rotation, static_cast<int>(rotation));
  // The camera's updates move the camera-driven layers: 100 units right and up shift a layer at
  // distance 0.5 by one unit the other way.
  auto bg = first();
  look(0, 0);
  auto before = bg->prop->getLoc();
  look(100, 100);
  EXPECT_NEAR(bg->prop->getLoc().x, before.x - 1, 1e-9);
  EXPECT_NEAR(bg->prop->getLoc().y, before.y - 1, 1e-9);
  // Destroying empties both lists.
  auto rock = game().getRealtimeParallax()[0];
  parallax->destroyParallaxObjects();
  EXPECT_TRUE(parallax->getParallaxObjects().empty());
  EXPECT_TRUE(game().getRealtimeParallax().empty());
  EXPECT_TRUE(bg->isDestroyed());
  EXPECT_TRUE(std::static_pointer_cast<ParallaxBase>(rock)->isDestroyed());
}

TEST_F(Parallax, CullingHidesOnlyAViewStrictlyInsideARectangleAndNeverOverTheSpaceMap) {
  parallax->start();
  double s = camera.getZoomValue();
  double w = 800 * s, h = 450 * s;
  struct Case {
    double x, y;
    bool culled;
  } cases[] = {
      {1000, 500, true},         // well inside
      {w, 500, false},           // left edge exactly on the rectangle's
      {2000 - w, 500, false},    // right edge on it
      {1000, 1000 - h, false},   // top edge on it
      {1000, h + 0.001, true},   // just inside the bottom
      {5000, 500, false},        // outside
  };
  if (w * 2 >= 2000 || h * 2 >= 1000) GTEST_SKIP() << "the camera's zoom makes the view wider than the rectangle";
  for (const auto& c : cases) {
    look(c.x, c.y);
    EXPECT_EQ(parallax->isCulled(), c.culled) << c.x << "," << c.y;
    EXPECT_EQ(first()->isVisible(), !c.culled) << c.x << "," << c.y;
  }
  // Self-moving layers are never hidden.
  look(1000, 500);
  EXPECT_TRUE(std::static_pointer_cast<ParallaxBase>(game().getRealtimeParallax()[0])->isVisible());
  game().getSpaceMap()->enable();
  look(1000, 500);
  EXPECT_FALSE(parallax->isCulled());
  game().getSpaceMap()->disable();
}

TEST_F(Parallax, RenderingSwitchesLeaveTheCullingMark) {
  parallax->start();
  look(5000, 500);
  parallax->disableRendering();
  EXPECT_FALSE(first()->isVisible());
  EXPECT_FALSE(parallax->isCulled());
  parallax->enableRendering();
  EXPECT_TRUE(first()->isVisible());
  // The same list again keeps its objects; another one replaces them.
  auto before = first();
  parallax->setParallaxConfig(parallax->getParallaxConfig(), false);
  EXPECT_EQ(first(), before);
  parallax->setParallaxConfig(list("[]"), false);
  EXPECT_TRUE(parallax->getParallaxObjects().empty());
  EXPECT_TRUE(before->isDestroyed());
}

TEST_F(Parallax, AReloadReusesTheLayersTexturesAndTheyGoWhenNoLayerUsesThem) {
  // A camera-driven and a self-moving layer, each with a picture of its own.
  const Value layers = list(R"([
      {"type": "bg", "distance": 0.5, "position": [0, 0], "texture": {"layers": [
          {"texture": "space/test_reload_bg.png", "offset": [0, 0], "size": [64, 32]}]}},
      {"type": "rock", "object_type": "realtime_parallax", "position": [0, 0], "texture": {"layers": [
          {"texture": "space/test_reload_rock.png", "offset": [0, 0], "size": [16, 16]}]}}])");
  using TextureRef = std::weak_ptr<kelmora::platform::gfx::Texture>;
  auto textureOf = [](const kelmora::GameObject& object) -> TextureRef {
    return object.getImages()->front()->getDeck()->texture();
  };
  auto& decks = kelmora::DeckService::instance();
  parallax->setParallaxConfig(layers, true);
  ASSERT_EQ(parallax->getParallaxObjects().size(), 1u);
  ASSERT_EQ(game().getRealtimeParallax().size(), 1u);
  const TextureRef bg = textureOf(*first());
  const TextureRef rock = textureOf(*game().getRealtimeParallax()[0]);
  ASSERT_FALSE(bg.expired() || rock.expired());
  EXPECT_EQ(decks.cachedTexture("space/test_reload_bg.png", false), bg.lock());
  // Made again from the same list (a colony's reload): new objects drawing from the very same
  // textures, which the old ones kept alive through their destruction.
  std::weak_ptr<ParallaxBase> before = first();
  parallax->setParallaxConfig(layers, true);
  EXPECT_NE(first(), before.lock());
  EXPECT_TRUE(before.expired() || before.lock()->isDestroyed());
  EXPECT_EQ(textureOf(*first()).lock(), bg.lock());
  EXPECT_EQ(textureOf(*game().getRealtimeParallax()[0]).lock(), rock.lock());
  // Another list (here none): nothing keeps the pictures once their layers are gone.
  parallax->setParallaxConfig(list("[]"), true);
  EXPECT_TRUE(parallax->getParallaxObjects().empty());
  EXPECT_TRUE(game().getRealtimeParallax().empty());
  EXPECT_TRUE(bg.expired());
  EXPECT_TRUE(rock.expired());
  EXPECT_EQ(decks.cachedTexture("space/test_reload_bg.png", false), nullptr);
  // Nor after a plain destruction.
  parallax->setParallaxConfig(layers, true);
  const TextureRef again = textureOf(*first());
  parallax->destroyParallaxObjects();
  EXPECT_TRUE(again.expired());
}

TEST_F(Parallax, TheWorldsBackdropSwitchReachesTheRootsController) {
  Value combat = list(R"([{"type": "bg", "distance": 0.5, "position": [0, 0]}])");
  GameWorld& world = game();
  world.setParallaxConfig(combat, true);
  EXPECT_EQ(game().getParallaxController()->getParallaxConfig(), combat);
  EXPECT_EQ(game().getParallaxController()->getParallaxObjects().size(), 1u);
  game().getParallaxController()->destroyParallaxObjects();
}

}  // namespace
}  // namespace korvane::test
