// A grain farm built the way a player builds it, by finger on the bundled colony map with the
// real HUD: the build button, the farm's card in the rollout, a drag of the preview, the confirm
// bubble's construct part. Drawn headless at each step for a person to look at
// (build/screenshots/construction/): the preview over the grid, the site half built under its
// reveal shader, and the finished farm. The cards are found by building id in the panel kit's
// global index and tapped in their middle, as the tutorial finds them.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/BundledColonyTest.h"
#include "game/ui/UiTestSupport.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/core/player/TechTree.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "support/Screenshot.h"
#include "game/ui/UIController.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::Value;

struct BuildByTouchTest : BundledColonyOn<UiTest> {
  static constexpr int W = 1136, H = 640;

  void SetUp() override {
    // The window first, so that the map builds its fog as the game's does.
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("construction", W, H));
    BundledColonyOn<UiTest>::SetUp();
    if (IsSkipped()) return;
    auto half = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(Value::record({{"default", half}, {"ui", half}, {"popups", half}}));
    kelmora::Random::seed(41);
    controller = game().getMapController();
    root = std::make_shared<UIController>(controller);
    auto& touches = kelmora::TouchInputService::instance();
    touches.addTouchReceiver(root);
    touches.addTouchReceiver(controller);
    // The map seen through a camera over the starting area, every layer on one screen.
    const auto& objects = map->getObjectLayer();
    view = std::make_shared<kelmora::platform::gfx::Camera>();
    const auto at = map->getWorldPosFromCell(centre);
    view->setLoc(at.x, at.y + 300);
    view->setScl(1.0);
    objects->setCamera(view);
    layers = {objects};
    for (const auto& l : root->getLayers()) layers.push_back(l);
    for (const auto& l : layers) l->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    root->showHud();
    step(30);
  }
  void TearDown() override {
    auto& touches = kelmora::TouchInputService::instance();
    touches.removeTouchReceiver(root);
    touches.removeTouchReceiver(controller);
    touches.clearTouches();
    BundledColonyOn<UiTest>::TearDown();
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      deviceClock->advance(1.0 / 60);
      kelmora::Engine::get().step(1.0 / 60);
    }
  }
  // A finger at a world point of a layer.
  static void touch(int type, const kelmora::platform::gfx::LayerPtr& layer, double x, double y) {
    const auto screen = layer->worldToWnd(x, y);
    kelmora::TouchInputService::instance().onTouch(type, Value(3), {screen.x, screen.y});
  }
  static void tap(const kelmora::platform::gfx::LayerPtr& layer, double x, double y) {
    touch(kelmora::Touch::TYPE::Down, layer, x, y);
    touch(kelmora::Touch::TYPE::Up, layer, x, y);
  }
  // A panel of the global index, tapped in its middle or on a touch region of its skeleton.
  static kelmora::nui::PanelPtr globalPanel(const char* id) {
    return kelmora::nui::NUI::Globals()[id].as<kelmora::nui::Panel>();
  }
  static void tapPanel(const kelmora::nui::PanelPtr& panel, const std::string& region = {}) {
    ASSERT_TRUE(panel && panel->isShowing());
    auto at = panel->getProp()->worldLoc();
    if (!region.empty()) {
      auto skeleton = kelmora::nui::extendedSkeleton(panel->getSpine());
      ASSERT_TRUE(skeleton);
      auto attachment = skeleton->getInternalAttachment(region, std::nullopt, true);
      ASSERT_TRUE(attachment) << region;
      at = attachment->worldLocation();
    }
    tap(panel->getLayer(), at.x, at.y);
  }
  // A building card: the shop's cards take a finger on their background, the row's buttons on
  // their button picture.
  static void tapCard(const kelmora::nui::PanelPtr& card) {
    ASSERT_TRUE(card);
    auto skeleton = kelmora::nui::extendedSkeleton(card->getSpine());
    ASSERT_TRUE(skeleton);
    for (const char* region : {"background", "button_bottom"}) {
      if (skeleton->getInternalAttachment(region, std::nullopt, true)) return tapPanel(card, region);
    }
    FAIL() << "the card has no touch region";
  }
  void shoot(const std::string& file) {
    kelmora::test::drawOnce(layers);
    EXPECT_TRUE(kelmora::test::keepScreenshot("construction", file));
  }

  std::shared_ptr<MapController> controller;
  std::shared_ptr<UIController> root;
  std::shared_ptr<kelmora::platform::gfx::Camera> view;
  std::vector<kelmora::platform::gfx::LayerPtr> layers;
};

TEST_F(BuildByTouchTest, AFarmPickedDraggedAndConfirmedByFingerIsBuiltUnderItsShader) {
  config()["buildings"]["grain_farm"].set("construction_time", 200);
  auto& player = *game().getPlayer();
  player.getTechTree()->unlock("grain_farm_tech");
  // The farm's collectable part is in stock, so no shortage popup stands in the way.
  player.getEconomy()->getAllItemsCounts().set("hydraulic_parts", 1);
  auto buyer = controller->getBuildingBuyer();

  // The build button rolls out the cards; the farm's card starts its placement.
  tapPanel(globalPanel("buttons"), "build");
  step(90);
  tapCard(globalPanel("grain_farm"));
  step(2);
  ASSERT_TRUE(buyer->isBuying()) << "the farm's card starts a placement";
  auto preview = buyer->getBuilding();
  ASSERT_EQ(preview->getId(), Value("grain_farm"));

  // A finger on the preview drags it two cells to the right across the screen.
  const auto& objects = map->getObjectLayer();
  const auto from = preview->getRootLocation();
  const auto startCell = buyer->getPreviewCell();
  const double grabY = from.y + 400;
  ASSERT_TRUE(preview->intersects(from.x, grabY)) << "the finger lands on the farm's picture";
  touch(kelmora::Touch::TYPE::Down, objects, from.x, grabY);
  for (int i = 1; i <= 8; ++i) {
    touch(kelmora::Touch::TYPE::Move, objects, from.x + i * 32, grabY);
    step(1);
  }
  touch(kelmora::Touch::TYPE::Up, objects, from.x + 256, grabY);
  step(30);
  const auto cell = buyer->getPreviewCell();
  EXPECT_EQ(cell.x - startCell.x, 2) << "a cell to the right is one step on both axes";
  EXPECT_EQ(cell.y - startCell.y, 2);
  ASSERT_TRUE(buyer->canBuild());
  // The player pans to the farm (the camera only changes what is drawn from here on).
  const auto placed = preview->getRootLocation();
  view->setLoc(placed.x, placed.y + 330);
  view->setScl(1.25);
  step(2);
  shoot("touch_preview.png");

  // The bubble's construct part places the site.
  tapPanel(globalPanel("confirm"), "approve");
  step(2);
  ASSERT_FALSE(buyer->isBuying()) << "the construct part confirms";
  auto site = std::dynamic_pointer_cast<colony::Foundation>(map->getObjectOnCell(cell));
  ASSERT_TRUE(site) << "a site stands where the preview was let go";
  EXPECT_EQ(site->getCellPos(), cell);

  // Its materials arrive and a worker builds it halfway.
  ItemFactory items;
  const Value cost = config()["buildings"]["grain_farm"]["materials"];
  cost.tablePtr()->forEach([&](const Value& type, const Value& amount) {
    for (int i = 0; i < amount.asNumber(); ++i) {
      if (auto slot = site->reserveInputSlot(type.asString())) site->placeItem(slot, items.create(type.asString()));
    }
  });
  ASSERT_TRUE(site->isConstructing());
  staffWithWorker(*site);
  for (int i = 0; i < 400 && site->getConstructionPercentage() < 50; ++i) {
    site->update(1);
    step(15);
  }
  ASSERT_FALSE(site->isDestroyed());
  EXPECT_NEAR(site->getConstructionPercentage(), 50, 5);
  shoot("touch_site.png");

  const auto farm = site->finish(true);
  ASSERT_TRUE(farm);
  EXPECT_EQ(farm->getCellPos(), cell);
  step(30);
  shoot("touch_building.png");
}

}  // namespace
}  // namespace korvane::test
