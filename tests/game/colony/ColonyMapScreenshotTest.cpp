// The bundled colony map drawn headless with one building of every catalogue id standing on the
// explored ground of the first starting area, each drawn from its catalogue layers (slab,
// labelled placeholder skeleton, effects): build/screenshots/colony/buildings.png, and a closer
// look at the middle of it in buildings_close.png, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/BuildingMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::config;
using T = BuildingMap::TILES;

struct ColonyMapScreenshotTest : ColonyTest {
  void SetUp() override {
    if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    loadGameConfiguration(sourceBundle());
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadataFromConfig(config()["atlases"]);
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }
  std::shared_ptr<kelmora::test::FixedCamera> camera;
};

// Whether a footprint and a ring of one cell around it are free ground of the map.
bool roomFor(BuildingMap& map, const MapPair& anchor, const MapPair& size) {
  const MapPair grown{anchor.x + 1, anchor.y - 1};
  for (const MapPair& cell : std::vector<MapPair>(map.getCellIndices(grown, {size.x + 2, size.y + 2}))) {
    if (!map.isCellFree(cell) || map.getObjectGridValue(cell.x, cell.y) != T::Buildable) return false;
  }
  return true;
}

TEST_F(ColonyMapScreenshotTest, EveryBuildingOfTheCatalogueStandsOnTheColonyMap) {
  constexpr int W = 2048, H = 1280;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("colony", W, H));
  auto controller = std::make_shared<MapController>();
  game().setMapController(controller);
  BuildingMap& map = *controller->getMap();
  map.initGrid();
  // The first starting area, explored.
  const Value area = config()["default_unfogged_areas"][1];
  const MapPair centre{area[2].asNumber(), area[3].asNumber()};
  map.convertObjectGridAtCells(map.getCellsInRadius(centre, area[1].asNumber() + 3), {{T::UnexploredBuildable, T::Buildable}});

  // Largest first, each on the first anchor with room, scanning the area row by row down the
  // screen (a step of (1, 1) is one cell width to the right, (1, -1) half a cell height down).
  std::vector<std::pair<std::string, Value>> records;
  config()["buildings"].tablePtr()->forEach([&](const Value& id, const Value& r) {
    if (!r["roadId"].isNil()) return;  // roads are drawn by the road network, not stood on the map
    records.emplace_back(id.asString(), r);
  });
  auto sizeOf = [](const Value& r) {
    const Value rotation = r["variations"].isTable() ? r["variations"][1]["rotations"][1] : r["rotations"][1];
    return MapPair::fromValue(rotation["size"]);
  };
  std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
    const MapPair sa = sizeOf(a.second), sb = sizeOf(b.second);
    return sa.x * sa.y > sb.x * sb.y;
  });
  std::vector<std::shared_ptr<kelmora::MapObject>> placed;
  for (const auto& [id, record] : records) {
    const MapPair size = sizeOf(record);
    auto object = std::make_shared<kelmora::MapObject>(map.getObjectLayer());
    object->loadConfig(Value(id), record, 1, 1);
    bool done = false;
    for (int down = -30; down <= 30 && !done; ++down) {
      for (int right = -30; right <= 30 && !done; ++right) {
        const MapPair anchor{centre.x + right + down, centre.y + right - down};
        done = roomFor(map, anchor, size) && map.addMapObject(object, anchor);
      }
    }
    ASSERT_TRUE(done) << id << " found no room";
    placed.push_back(object);
  }
  ASSERT_GT(placed.size(), 50u);
  map.fadeInGrid();
  for (int i = 0; i < 40; ++i) {
    kelmora::Engine::get().step(1.0 / 60);
    for (const auto& object : placed) object->update(1.0 / 60);
  }

  // Frame every building.
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  for (const auto& object : placed) {
    const auto at = object->prop->getLoc();
    xMin = std::min(xMin, at.x - 600);
    xMax = std::max(xMax, at.x + 600);
    yMin = std::min(yMin, at.y - 100);
    yMax = std::max(yMax, at.y + 900);
  }
  const auto& layer = map.getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  view->setLoc((xMin + xMax) / 2, (yMin + yMax) / 2);
  const double scale = std::max((xMax - xMin) / W, (yMax - yMin) / H);
  view->setScl(scale);
  layer->setCamera(view);
  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  int drawn = 0;
  for (int y = 0; y < H; y += 8) {
    for (int x = 0; x < W; x += 8) {
      const auto c = img.at(x, y);
      if (std::abs(c.r - 0.1) + std::abs(c.g - 0.12) + std::abs(c.b - 0.1) > 0.2) ++drawn;
    }
  }
  EXPECT_GT(drawn, (W / 8) * (H / 8) / 2) << "ground and buildings cover most of the picture";
  EXPECT_TRUE(kelmora::test::keepScreenshot("colony", "buildings.png"));

  view->setScl(scale / 3);
  kelmora::test::drawOnce({layer});
  EXPECT_TRUE(kelmora::test::keepScreenshot("colony", "buildings_close.png"));
}

}  // namespace
}  // namespace korvane::test
