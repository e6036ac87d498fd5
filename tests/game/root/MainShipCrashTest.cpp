// The crash drawn headless from the assembled bundle: the wreck's catalogue record and placeholder
// skeleton, its seven effects hung from the skeleton's effect attachment, and a picture of the
// landed wreck in build/screenshots/ship/wreck.png for a person to look at.
#include <gtest/gtest.h>

#include <cmath>

#include "game/root/GameTestSupport.h"
#include "game/root/MainShipDecorations.h"
#include "game/colony/objects/StoryShips.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/workers/units/UnitTestSupport.h"
#include "platform/gfx/Stage.h"
#include "support/Screenshot.h"
#include "platform/gfx/Window.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Engine;

constexpr double kFrame = 1.0 / 30;

struct MainShipCrashTest : GameTest {
  void SetUp() override {
    if (!kelmora::test::bundleHas("buildings/other/main_ship/main_ship_crashed.json")) {
      GTEST_SKIP() << "the bundle is not assembled";
    }
    kelmora::test::useGeneratedBundle();
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    // A colony large enough for the wreck's 4 x 8 cells: cells with 0 <= x <= y - 20 lie inside.
    auto controller = std::make_shared<MapController>();
    controller->getMap()->initMapObjectGrid({}, {40, 60}, {128, 64}, kelmora::MapBox{{0, 50}, {100, 100}}, 5, 1);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    Value buildings = bundleConfig("buildings");
    buildings[CrashedShip::ID].set("position", Value::list({14, 42}));
    buildings[HoveringShip::ID].set("position", Value::list({5, 30}));
    kelmora::config().set("buildings", buildings);
    kelmora::config().set("gfx", bundleConfig("gfx"));
    player()->setPermanentTrigger(GameController::PERMANENT_TRIGGERS::CrashedShip);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  std::shared_ptr<CrashedShip> wreck() const {
    auto wrecks = GameController::instance().getMapObjectsOfInstance(CrashedShip::staticClass());
    return wrecks.empty() ? nullptr : std::static_pointer_cast<CrashedShip>(wrecks[0]);
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
};

TEST_F(MainShipCrashTest, TheEffectsHangFromTheWrecksAttachmentInRowOrder) {
  // Short frames, so that the landing and the two effect delays fall on frames of their own.
  constexpr double dt = 0.01;
  game().checkWreckedShipDecoration();
  Engine::get().stepSeconds(3.02, dt);
  auto landed = wreck();
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->getCellSize(), (MapPair{4, 8}));
  const auto& skeletons = landed->getSpineSkeletons();
  ASSERT_TRUE(skeletons && !skeletons->empty());
  auto attachment = skeletons->front()->getInternalAttachment(CRASH_EFFECT_SLOT, CRASH_EFFECT_ATTACHMENT);
  ASSERT_TRUE(attachment);
  // Posed at once at the start of its crash, the hull comes down from the upper left.
  const auto fallingFrom = attachment->worldLoc();

  Engine::get().stepSeconds(1.05, dt);
  EXPECT_EQ(landed->getCrashEffects().size(), 3u) << "the explosions start after 1 s, the dust after 1.12 s";
  Engine::get().stepSeconds(0.1, dt);
  const auto& effects = landed->getCrashEffects();
  ASSERT_EQ(effects.size(), CRASH_EFFECTS().size());
  // Started in delay order: explosions (rows 5 to 7) first, then the dust (rows 1 to 4).
  const int rows[] = {5, 6, 7, 1, 2, 3, 4};
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const CrashEffect& row = CRASH_EFFECTS()[rows[i] - 1];
    SCOPED_TRACE(rows[i]);
    ASSERT_TRUE(effects[i]->isLoaded());
    EXPECT_EQ(effects[i]->getId(), Value(CRASH_EFFECT_ID));
    EXPECT_EQ(effects[i]->getLayer(), landed->getLayer());
    EXPECT_EQ(effects[i]->prop->getParent(), attachment);
    EXPECT_EQ(effects[i]->prop->getLoc().x, row.x);
    EXPECT_EQ(effects[i]->prop->getLoc().y, row.y);
    EXPECT_EQ(effects[i]->getPriority(), landed->getPriority() + rows[i]);
    const auto& particles = effects[i]->getParticles();
    ASSERT_TRUE(particles);
    EXPECT_EQ(particles->size(), kelmora::config()["gfx"][row.effectSet]["layers"].len());
  }

  const auto landedAt = attachment->worldLoc();
  EXPECT_GT(landedAt.x, fallingFrom.x + 100);
  EXPECT_LT(landedAt.y, fallingFrom.y - 100);

  // The effect sets end the effects after 16 s; a wreck taken away takes its effects along.
  Engine::get().stepSeconds(16, kFrame);
  for (const auto& e : effects) EXPECT_FALSE(e->isLoaded());
  game().removeMapObject(landed);
  landed->destroy();
  EXPECT_TRUE(landed->getCrashEffects().empty());
}

TEST_F(MainShipCrashTest, TheHoveringShipBeforeTheCrashHasItsSkeletonAndGoesWhenTheCrashStarts) {
  player()->setPermanentTrigger(GameController::PERMANENT_TRIGGERS::CrashedShip, false);
  game().attemptMakeFloatingShip();
  auto ships = game().getMapObjectsOfInstance(HoveringShip::staticClass());
  ASSERT_EQ(ships.size(), 1u);
  EXPECT_EQ(ships[0]->getCellSize(), (MapPair{4, 4}));
  const auto& skeletons = ships[0]->getSpineSkeletons();
  ASSERT_TRUE(skeletons);
  EXPECT_EQ(skeletons->size(), 1u);
  player()->setPermanentTrigger(GameController::PERMANENT_TRIGGERS::CrashedShip);
  game().checkWreckedShipDecoration();
  EXPECT_FALSE(ships[0]->isLoaded());
  EXPECT_TRUE(game().getMapObjectsOfInstance(HoveringShip::staticClass()).empty());
}

TEST_F(MainShipCrashTest, TheLandedWreckIsDrawnWithItsDustAndExplosions) {
  constexpr int W = 1024, H = 640;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("wreck", W, H));
  game().checkWreckedShipDecoration();
  // Landed, its crash animation played out, the effects a second and a half old.
  for (int i = 0; i < 165; ++i) {
    Engine::get().step(kFrame);
    for (const auto& object : game().getMapObjects()) object->update(kFrame);
  }
  auto landed = wreck();
  ASSERT_TRUE(landed);
  ASSERT_EQ(landed->getCrashEffects().size(), CRASH_EFFECTS().size());

  const auto& layer = game().getMapController()->getMap()->getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  const auto at = landed->prop->getLoc();
  view->setLoc(at.x, at.y + 250);
  layer->setCamera(view);
  // Without the fog a map gets when it is built while a window is open (an earlier test's).
  if (const auto& fog = game().getMapController()->getMap()->getFog()) fog->disable();
  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  // Something other than the background is drawn where the wreck stands.
  int drawn = 0;
  for (int y = 0; y < H; y += 8) {
    for (int x = 0; x < W; x += 8) {
      const auto c = img.at(x, y);
      if (std::abs(c.r - 0.1) + std::abs(c.g - 0.12) + std::abs(c.b - 0.1) > 0.2) ++drawn;
    }
  }
  EXPECT_GT(drawn, 100);

  EXPECT_TRUE(kelmora::test::keepScreenshot("ship", "wreck.png"));
}

}  // namespace
}  // namespace korvane::test
