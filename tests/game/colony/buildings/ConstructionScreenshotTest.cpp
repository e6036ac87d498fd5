// A grain farm built on the bundled colony map, drawn headless at each step for a person to look
// at (build/screenshots/construction/): the site with its first crates, the site half built
// under its reveal shader, and the finished farm. The pictures are read back where the farm
// stands: the half-built site shows its lower half as the farm and its upper half as the
// hologram.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/BundledColonyTest.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct ConstructionScreenshotTest : BundledColonyWorldTest {
  static constexpr int W = 1024, H = 768;

  void SetUp() override {
    // The window first: the map then builds its fog whether or not an earlier test drew.
    ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("construction", W, H));
    BundledColonyWorldTest::SetUp();
    if (IsSkipped()) return;
    map->fadeInGrid();
  }

  // Frames for the timed moves, the objects updated as the loops do.
  void frames(double seconds, const std::shared_ptr<kelmora::MapObject>& object) {
    // A few frames a second: every frame is drawn while the window is open.
    constexpr double dt = 0.25;
    for (double t = 0; t < seconds; t += dt) {
      deviceClock->advance(dt);
      kelmora::Engine::get().step(dt);
      if (object && !object->isDestroyed()) object->kelmora::GameObject::update(dt);
    }
  }
  // The object layer through a camera on the footprint's middle.
  kelmora::platform::gfx::Image shoot(const std::string& file) {
    const auto& layer = map->getObjectLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    auto view = std::make_shared<kelmora::platform::gfx::Camera>();
    view->setLoc(look.x, look.y);
    view->setScl(1.0);
    layer->setCamera(view);
    auto image = kelmora::test::drawOnce({layer});
    EXPECT_TRUE(kelmora::test::keepScreenshot("construction", file));
    return image;
  }
  // The pixel at a world point of the last picture's view.
  static kelmora::platform::gfx::Color at(const kelmora::platform::gfx::Image& image, const MapPair& look, double x, double y) {
    return image.at(static_cast<int>(W / 2 + x - look.x), static_cast<int>(H / 2 - 1 - (y - look.y)));
  }

  MapPair look;
};

TEST_F(ConstructionScreenshotTest, AFarmIsGatheredBuiltUnderItsShaderAndHandedOver) {
  config()["buildings"]["grain_farm"].set("construction_time", 200);
  auto& factory = *game().getMapController()->getBuildingBuyer()->getBuildingFactory();
  auto site = std::dynamic_pointer_cast<colony::Foundation>(factory.createFoundation("grain_farm"));
  ASSERT_TRUE(site);
  game().addMapObject(site, centre);
  site->setConstructionNumber(0);
  site->initializeFoundation();
  const auto root = site->getRootLocation();
  look = {root.x, root.y + 420};

  ItemFactory items;
  auto deliver = [&](const std::string& type, int n) {
    for (int i = 0; i < n; ++i) {
      if (auto slot = site->reserveInputSlot(type)) site->placeItem(slot, items.create(type));
    }
  };
  deliver("building_block", 12);
  deliver("titanium", 20);
  frames(0.5, site);
  shoot("site_gathering.png");

  deliver("building_block", 18);
  deliver("hydraulic_parts", 1);
  ASSERT_TRUE(site->isConstructing());
  staffWithWorker(*site);
  for (int i = 0; i < 400 && site->getConstructionPercentage() < 50; ++i) {
    site->update(1);
    frames(1, site);
  }
  ASSERT_FALSE(site->isDestroyed());
  const double share = site->getProgressTransform()->getLoc().x;
  EXPECT_GT(share, 0.3);
  EXPECT_LT(share, 0.7);
  const auto half = shoot("site.png");

  const auto farm = site->finish(true);
  ASSERT_TRUE(farm);
  frames(0.5, farm);
  const auto built = shoot("building.png");

  // Low on the farm's picture the half-built site already shows the farm; high up it still
  // shows the pale hologram, which the finished farm no longer does.
  const double low = root.y + 260, high = root.y + 620;
  auto difference = [](const kelmora::platform::gfx::Color& a, const kelmora::platform::gfx::Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  EXPECT_LT(difference(at(half, look, root.x, low), at(built, look, root.x, low)), 0.1);
  EXPECT_GT(difference(at(half, look, root.x, high), at(built, look, root.x, high)), 0.1);
}

}  // namespace
}  // namespace korvane::test
