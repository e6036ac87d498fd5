// The exploration fog on a real colony map with real GL: the mask's pixels read back after cuts,
// the explored cells, the camera bounds a cut widens, the animation on the engine's manual clock,
// and a picture of the fogged map (build/screenshots/fog/fogged_map.png). A colony load starting
// from a clean fog is the root's test (ColonyLoadFogTest).
#include "game/colony/view/ExplorationFog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/colony/view/FogTestSupport.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using FogTest = test::FogTestOn<test::ColonyTest>;

TEST_F(FogTest, ACutClearsAnEllipseOfTheMaskAndTheCellsAroundIt) {
  auto before = fog->getMask()->capture();
  EXPECT_NEAR(red(before, 10, 10), 1, 0.01) << "the mask starts as fog";
  EXPECT_NEAR(red(before, 40, 100), 1, 0.01);

  const MapPair cell{20, 80};  // grid (51, 61)
  const double length = 6;
  fog->cutCell(cell, length, true);
  auto mask = fog->getMask()->capture();
  const MapPair g = grid(cell);
  struct Point {
    double dx, dy;  // grid columns and rows from the cut's centre
    bool cleared;
  };
  // The cutter's quad has half-axes of `length` columns and 2 × `length` rows; the bundle's
  // cutter disc fills 1 / sqrt(2) of it: 4.2 columns, 8.5 rows.
  const Point points[] = {{0, 0, true},   {3, 0, true},    {-3, 0, true},  {0, 7, true},
                          {0, -7, true},  {2, 5, true},    {5.5, 0, false}, {0, 10, false},
                          {-5.5, 0, false}, {4, 6, false}, {0, -40, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.dx << ", " << p.dy);
    EXPECT_NEAR(red(mask, g.x + p.dx, g.y + p.dy), p.cleared ? 0 : 1, 0.05);
  }

  // The explored cells reach extra_radius (3) cells beyond the radius; what shows cleared is
  // within the radius, so a cell can count as explored while the fog still covers it.
  struct Cell {
    MapPair offset;
    bool explored;
    bool shownCleared;
  };
  const Cell cells[] = {{{0, 0}, true, true},   {{5, 0}, true, true},    {{8, 0}, true, false},
                        {{9, 0}, true, false},  {{10, 0}, false, false}, {{0, -9}, true, false},
                        {{6, 6}, true, false},  {{7, 7}, false, false},  {{-10, 0}, false, false}};
  for (const auto& c : cells) {
    const MapPair at{cell.x + c.offset.x, cell.y + c.offset.y};
    SCOPED_TRACE(testing::Message() << "cell " << at.x << ", " << at.y);
    EXPECT_EQ(fog->isCut(at), c.explored);
    const MapPair& world = map->getWorldPosFromCell(at);
    // The mask's unit is a grid cell of 128 by 48 world units.
    const double gx = world.x / 128 + 0.5, gy = (world.y - 24) / 48 + 1;
    EXPECT_EQ(red(mask, gx, gy) < 0.5, c.shownCleared);
  }
}

TEST_F(FogTest, CutsAddUpAndTheSameCutTwiceChangesNothing) {
  fog->cutCell({20, 80}, 4, true);
  const std::size_t explored = fog->getExploredCount();
  auto once = fog->getMask()->capture();
  fog->cutCell({20, 80}, 4, true);
  auto twice = fog->getMask()->capture();
  EXPECT_EQ(once.rgba, twice.rgba);
  EXPECT_EQ(fog->getExploredCount(), explored);

  fog->cutCell({30, 70}, 4, true);
  auto both = fog->getMask()->capture();
  for (const MapPair cell : {MapPair{20, 80}, MapPair{30, 70}}) {
    const MapPair g = grid(cell);
    EXPECT_NEAR(red(both, g.x, g.y), 0, 0.05) << cell.x;
    EXPECT_TRUE(fog->isCut(cell));
  }
  EXPECT_GT(fog->getExploredCount(), explored);
}

TEST_F(FogTest, ACutOfRadiusZeroPaintsNothingButMarksTheNearCells) {
  auto before = fog->getMask()->capture();
  fog->cutCell({20, 80}, 0, true);
  EXPECT_EQ(fog->getMask()->capture().rgba, before.rgba);
  const std::pair<MapPair, bool> cases[] = {{{20, 80}, true},  {{23, 80}, true}, {{20, 77}, true},
                                            {{22, 82}, true},  {{24, 80}, false}, {{23, 83}, false}};
  for (const auto& [cell, explored] : cases) EXPECT_EQ(fog->isCut(cell), explored) << cell.x << ", " << cell.y;
  EXPECT_FALSE(fog->isCut(-500, 3)) << "outside the grid";
}

TEST_F(FogTest, TheMineCutterClearsTheFogWithoutTouchingTheCameraOrTheKinds) {
  auto& camera = kelmora::Nikon::instance();
  camera.setBoundaries(0, 6000, 8000, 0);
  const int kind = *map->getObjectGridValue(20, 80);
  fog->cutCell({20, 80}, 4, true, Value("fog/FOW_cutter.png"));
  const MapPair g = grid({20, 80});
  EXPECT_NEAR(red(fog->getMask()->capture(), g.x, g.y), 0, 0.05);
  EXPECT_EQ(fog->getCutterProp()->getDeck()->texture(),
            kelmora::DeckService::instance().getTextureData("fog/FOW_cutter.png").texture);
  const auto limits = camera.getLimits();
  EXPECT_EQ(limits.leftTop, (kelmora::CameraPair{0, 6000}));
  EXPECT_EQ(limits.rightBottom, (kelmora::CameraPair{8000, 0}));
  EXPECT_EQ(*map->getObjectGridValue(20, 80), kind);
}

TEST_F(FogTest, ACutWidensOnlyTheCameraBoundsItPassesAndTheSoftOnesFollow) {
  struct Case {
    const char* what;
    MapPair cell;
    double length;
    double left, top, right, bottom;  // expected hard bounds, from 2000, 5000, 6000, 1000
  };
  // Cell (x, y) is at world ((x + y) * 64 + 64, (y - x) * 48 + 24).
  const Case cases[] = {
      {"inside", {0, 62}, 2, 2000, 5000, 6000, 1000},             // (4032, 3000) +- (1256, 1192)
      {"right", {9, 71}, 4, 2000, 5000, 6696, 1000},              // x 5184 + 1512
      {"left and bottom", {15, 5}, 3, -40, 5000, 6000, -1744},    // (1344, -456) - (1384, 1288)
      {"top", {-15, 75}, 1, 2000, 5440, 6000, 1000},              // y 4344 + 1096
  };
  auto& camera = kelmora::Nikon::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    camera.setBoundaries(2000, 5000, 6000, 1000);
    fog->cutCell(c.cell, c.length);
    const auto hard = camera.getLimits(), soft = camera.getSoftLimits();
    EXPECT_EQ(hard.leftTop, (kelmora::CameraPair{c.left, c.top}));
    EXPECT_EQ(hard.rightBottom, (kelmora::CameraPair{c.right, c.bottom}));
    EXPECT_EQ(soft.leftTop, (kelmora::CameraPair{c.left + 500, c.top - 500}));
    EXPECT_EQ(soft.rightBottom, (kelmora::CameraPair{c.right - 500, c.bottom + 500}));
  }
  camera.setBoundaries(2000, 5000, 6000, 1000);
  fog->cutCell({40, 50}, 4, true);
  EXPECT_EQ(camera.getLimits().rightBottom, (kelmora::CameraPair{6000, 1000})) << "told to leave the camera alone";
}

TEST_F(FogTest, TheFogShowsTheStillTileFirstThenStepsThroughTheFramesEveryFrameLength) {
  auto& deck = kelmora::DeckService::instance();
  auto named = [&](const std::string& name) { return deck.getTextureData(name).texture; };
  EXPECT_EQ(fog->getFrame(), 1);
  EXPECT_EQ(fog->getFogTexture(), named("fog/exploration_fog_tile.png"));
  EXPECT_TRUE(fog->getFogTexture()->wrap());
  EXPECT_EQ(fog->getFogProp()->getPriority(), 10000000);
  EXPECT_EQ(fog->getFogProp()->getLayer(), map->getObjectLayer());

  auto& engine = kelmora::Engine::get();
  engine.step(0.05);
  engine.step(0.05);
  EXPECT_EQ(fog->getFogTexture(), named("fog/exploration_fog_tile.png")) << "still within the first 0.08 s";
  for (int i = 0; i < 3 && fog->getFrame() == 1; ++i) engine.step(0.05);
  EXPECT_EQ(fog->getFrame(), 2);
  auto second = fog->getFogTexture();
  EXPECT_EQ(second, named("fog/Fog_of_war_animated0001.png"));
  EXPECT_TRUE(second->wrap());
  // Steps go round the fifteen frames, the first one shown at the fifteenth step; a frame comes
  // round again as it was loaded.
  std::vector<int> seen{2};
  for (int i = 0; i < 40 && seen.size() < 16; ++i) {
    engine.step(0.081);
    if (fog->getFrame() == seen.back()) continue;
    seen.push_back(fog->getFrame());
    char name[64];
    std::snprintf(name, sizeof name, "fog/Fog_of_war_animated%04d.png", fog->getFrame() - 1);
    EXPECT_EQ(fog->getFogTexture(), named(name)) << name;
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2}));
  EXPECT_EQ(fog->getFogTexture(), second);
  EXPECT_EQ(fog->getFogProp()->getDeck()->texture(2), fog->getMask());

  fog->disable();
  EXPECT_FALSE(fog->getFogProp()->getLayer());
  for (int i = 0; i < 10; ++i) engine.step(0.081);
  EXPECT_EQ(fog->getFrame(), 2) << "paused while disabled";
  fog->enable();
  EXPECT_EQ(fog->getFogProp()->getLayer(), map->getObjectLayer());
  for (int i = 0; i < 3; ++i) engine.step(0.081);
  EXPECT_NE(fog->getFrame(), 2);
}

TEST_F(FogTest, TheFoggedMapShowsTheClearedGroundThroughTheFog) {
  // A bright ground under the fog, seen whole.
  auto ground = std::make_shared<kelmora::platform::gfx::Prop>();
  auto deck = std::make_shared<kelmora::platform::gfx::QuadDeck>();
  deck->setRect(0, 0, kColumns * 128, kRows * 48);
  ground->setDeck(deck);
  ground->setColor(0.2, 0.7, 0.3, 1);
  ground->setPriority(1);
  map->getObjectLayer()->insertProp(ground);
  fog->cutCell({20, 80}, 8, true);
  fog->cutCell({36, 60}, 4, true, Value("fog/FOW_cutter.png"));
  const auto& layer = map->getObjectLayer();
  layer->setViewport({0, 0, 320, 240, kColumns * 128, kColumns * 128 * 240 / 320});
  auto camera = std::make_shared<kelmora::platform::gfx::Camera>();
  camera->setLoc(kColumns * 64, kRows * 24);
  layer->setCamera(camera);
  auto image = kelmora::test::drawOnce({layer});
  kelmora::test::keepScreenshot("fog", "fogged_map.png");
  // Window pixel of a world point (the view shows the whole map width).
  auto at = [&](const MapPair& cell) {
    const MapPair& w = map->getWorldPosFromCell(cell);
    const double s = 320.0 / (kColumns * 128);
    return image.at(static_cast<int>(160 + (w.x - kColumns * 64) * s), static_cast<int>(120 - (w.y - kRows * 24) * s));
  };
  const auto cleared = at({20, 80}), fogged = at({5, 30}), mine = at({36, 60});
  EXPECT_NEAR(cleared.g, 0.7, 0.05) << "the ground shows where the fog is cut";
  EXPECT_NEAR(mine.g, 0.7, 0.05);
  EXPECT_GT(fogged.r, 0.35) << "the haze covers the rest";
  EXPECT_LT(std::abs(fogged.r - fogged.b), 0.25);
}

}  // namespace
}  // namespace korvane
