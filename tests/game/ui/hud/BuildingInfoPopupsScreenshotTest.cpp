// A person looks at build/screenshots/info_popups/production_popup.png: the grain farm's popup
// over the colony, its frame with the title, description, efficiency, items produced and the
// energy badge on the left, the chain (sun, arrow, wheat) under "Production", three worker icons
// with the staff buttons under "Specialists", the switch with "Status:" and "Operational" at the
// top right and the close button; and at residence_popup.png: the house's popup with its mood,
// efficiency and residents on the left, its food under "Food and consumable items" and its four
// resident icons below.
#include <gtest/gtest.h>

#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/buildings/PopupProduction.h"
#include "game/ui/hud/buildings/PopupResidence.h"
#include "kelmora/foundation/config/Config.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

struct BuildingInfoPopupsScreenshotTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    useShippedRecords();
    player();
  }
  template <typename Kind>
  std::shared_ptr<Kind> build(const std::string& id, MapPair cell) {
    auto b = std::make_shared<Kind>(colony()->getMap()->getObjectLayer());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id], 1, 1);
    game().addMapObject(b, cell);
    b->initializeAfterConstruction({}, Value::list({1}));
    b->checkIsReachable();
    b->updatePower();
    return b;
  }
  std::shared_ptr<InfoPopup> open(const std::shared_ptr<kelmora::MapObject>& object) {
    colony()->getBuildingSelector()->select(object);
    game().getHudController()->getSelectionController()->_onInfoButton();
    const auto& windows = game().getWindowController()->getWindows();
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<InfoPopup>(windows.back());
  }
};

TEST_F(BuildingInfoPopupsScreenshotTest, TheProductionAndResidencePopupsOverTheColony) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  root->showHud();
  build<colony::Powerplant>("power_generator", {4, 4});
  auto farm = build<colony::ProductionBuilding>("grain_farm", {8, 8});
  auto production = std::dynamic_pointer_cast<PopupProduction>(open(farm));
  ASSERT_TRUE(production);
  step(120);
  production->update(1);
  EXPECT_EQ(text(production->getMainSkeleton(), "POPUP_BIG_TITLE"), "Grain Farm");
  EXPECT_EQ(text(production->getMainSkeleton(), "STATUs_0_OPERATIONAL_INOPERATIONAL"), "Operational");
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("info_popups", "production_popup.png"));
  production->pressCancel();

  auto house = build<colony::Residence>("house_1", {12, 12});
  auto residence = std::dynamic_pointer_cast<PopupResidence>(open(house));
  ASSERT_TRUE(residence);
  step(120);
  residence->update(1);
  EXPECT_EQ(text(residence->getMainSkeleton(), "FOOD_AND_ITEMS_CONSUMED"), "Food and consumable items");
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("info_popups", "residence_popup.png"));
}

}  // namespace
}  // namespace korvane::test
