// The chest window over crates on the bundled colony map, headless: a locked crate's window
// unlocks or cancels through its own controls, and an opened crate's window lists what it gave.
// A person looks at build/screenshots/crates/: on_the_map.png shows three crates on the explored
// ground (left a brown common one, in the middle a pristine one under the grey "locked" picture,
// right a purple rare ship-part one); opened.png the same ground after the common crate was touched: it
// is gone, and its chest window, titled "Resource crate", lists its three drops.
#include "game/ui/popups/ChestClaimPopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/core/config/GameConfig.h"
#include "game/core/Player.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/colony/view/StartingAreas.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "support/Screenshot.h"
#include "game/ui/UIController.h"
#include "game/ui/UiTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using kelmora::config;
using T = BuildingMap::TILES;

struct ChestWindowTest : UiTest {
  static constexpr int W = 1136, H = 640;

  void SetUp() override {
    if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    loadGameConfiguration(sourceBundle());
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadataFromConfig(config()["atlases"]);
    auto half = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(Value::record({{"default", half}, {"ui", half}, {"popups", half}}));
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    kelmora::Random::seed(3);
    auto controller = std::make_shared<MapController>();
    game().setMapController(controller);
    controller->getMap()->initGrid();
    // The first starting area, explored.
    const Value area = config()["default_unfogged_areas"][1];
    centre = {area[2].asNumber(), area[3].asNumber()};
    map().convertObjectGridAtCells(map().getCellsInRadius(centre, area[1].asNumber() + 3), {{T::UnexploredBuildable, T::Buildable}});
    unfogStartingAreas(map());
    player();
    place<MainDepot>("main_warehouse", {centre.x - 8, centre.y});
    root = std::make_shared<UIController>(controller);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  BuildingMap& map() { return *game().getMapController()->getMap(); }
  CollectablesPackController& crates() { return *game().getCollectablesPackController(); }
  // A crate of the kind on the first free anchor near the centre, `right` cells across the screen.
  CollectablesPackPtr crate(const char* kind, int right, bool shipParts = false) {
    const Value record = config()["collectables"][kind];
    for (int down = 0; down < 8; ++down) {
      const MapPair anchor{centre.x + right + down, centre.y + right - down};
      auto made = shipParts ? crates()._createShipPartsPack(record, anchor) : crates()._createCollectablePack(record, anchor);
      if (made) return made;
    }
    return nullptr;
  }
  std::shared_ptr<ChestClaimPopup> topChest() {
    const auto& windows = root->getPopupController()->getWindows();
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<ChestClaimPopup>(windows.back());
  }
  static void step(int frames) {
    for (int i = 0; i < frames; ++i) kelmora::Engine::get().step(1.0 / 60);
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::shared_ptr<UIController> root;
  MapPair centre;
};

TEST_F(ChestWindowTest, ALockedCratesWindowUnlocksOrCancelsThroughItsControls) {
  auto locked = crate("pristine_resource_pack", 0);
  ASSERT_TRUE(locked);
  locked->setLocked(true);
  struct Case {
    const char* name;
    double credits;
    const char* press;
    bool open, crateLeft;
  };
  const Case cases[] = {
      {"cancel closes the window and leaves the crate", 10, "cancel", false, true},
      {"too few credits keep the window and the lock, and say so above it", 1, "unlock", true, true},
      {"the price opens the crate into the window", 2, "unlock", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!root->getPopupController()->getWindows().empty()) root->getPopupController()->pop();
    player()->deductCredits(player()->getCredits());
    player()->addCredits(c.credits);
    locked->onSelect();
    auto chest = topChest();
    ASSERT_TRUE(chest);
    ASSERT_TRUE(chest->getPopup());
    EXPECT_TRUE(locked->isBeingInteractedWith());
    const bool pressed = std::string(c.press) == "cancel" ? chest->getPopup()->pressCancel() : chest->getPopup()->press(c.press);
    EXPECT_TRUE(pressed);
    const auto& windows = root->getPopupController()->getWindows();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), chest) != windows.end(), c.open);
    EXPECT_EQ(locked->isDestroyed(), !c.crateLeft);
    if (!c.open) {
      EXPECT_FALSE(locked->isBeingInteractedWith()) << "the countdown runs again";
    }
    if (c.crateLeft && c.open) {
      EXPECT_NE(topChest(), chest) << "the not-enough popup";
    }
    if (!c.crateLeft) {
      EXPECT_TRUE(chest->isClaimed());
      EXPECT_EQ(player()->getCredits(), 0);
      ASSERT_TRUE(chest->getPopup()->press("claim"));
      EXPECT_FALSE(topChest()) << "claimed and closed";
      EXPECT_FALSE(player()->getChestTouchOnMap());
    }
  }
}

TEST_F(ChestWindowTest, AnOpenedCrateShowsItsWindowOverTheColony) {
  constexpr int SW = 1136, SH = 640;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("crates", SW, SH));
  auto common = crate("common_resource_pack", -3);
  auto locked = crate("pristine_resource_pack", 0);
  auto parts = crate("ship_parts_pack_rare", 3, true);
  ASSERT_TRUE(common && locked && parts);
  locked->setLocked(true);
  for (const auto& c : {common, locked, parts}) c->update(0);
  step(120);
  const auto& layer = map().getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(SW, SH));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  const auto at = locked->prop->getLoc();
  view->setLoc(at.x, at.y + 100);
  view->setScl(1.2);
  layer->setCamera(view);
  std::vector<kelmora::platform::gfx::LayerPtr> layers{layer};
  for (const auto& l : root->getLayers()) layers.push_back(l);
  kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("crates", "on_the_map.png"));

  // Opened: the common crate goes and its window shows what it gave.
  common->onSelect();
  auto chest = topChest();
  ASSERT_TRUE(chest && chest->getPopup());
  EXPECT_EQ(chest->getPages().at(1).entries.len(), 3u);
  EXPECT_TRUE(common->isDestroyed());
  step(120);
  kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("crates", "opened.png"));
}

}  // namespace
}  // namespace korvane::test
