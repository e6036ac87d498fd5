// A person looks at build/screenshots/selection/production_selected.png: a grain farm selected on
// the colony HUD, its row of four buttons (Disable, Info, Extend with the grain extension's +10%,
// Destroy) at the bottom over the row's background, and at the bottom left the info panel with
// its warning tip and the farm's chain: the sun it grows from (infinite), the
// arrow with the cycle's 0% and the wheat it gives. The panel's own texts (name, workers, energy)
// are checked here, not in the picture: the placeholder art draws no text in their slots.
#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "support/Screenshot.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/BuildingSelectionInfo.h"

namespace korvane::test {
namespace {

struct SelectionScreenshotTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    // The fonts and the rest of the game's configuration, then the bare records.
    loadGameConfiguration(sourceBundle());
    useShippedRecords();
  }
};

TEST_F(SelectionScreenshotTest, AProductionBuildingShowsItsRowAndChain) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("selection", W, H));
  root->showHud();
  player();
  auto farm = std::make_shared<colony::ProductionBuilding>(colony()->getMap()->getObjectLayer());
  farm->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
  game().addMapObject(farm, MapPair{8, 8});
  farm->initializeAfterConstruction({}, {});
  colony()->getBuildingSelector()->select(farm);
  step(120);
  auto selection = game().getHudController()->getSelectionController();
  EXPECT_EQ(selection->getBottomLayout().getButtons().size(), 4u);
  const auto& info = selection->getBuildingSelectionInfo();
  EXPECT_TRUE(info.isVisible());
  EXPECT_FALSE(info._outputItems.empty());
  EXPECT_EQ(info.getText("BUILDING_NAME"), "Grain Farm");
  EXPECT_EQ(info.getText("PEEPS_NUMBER"), "0/3");
  EXPECT_EQ(info.getText("ENERGY_NUMBER"), "-20");
  EXPECT_FALSE(info.getTipAnimation().empty()) << "a farm that is not reached warns";
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("selection", "production_selected.png"));
}

}  // namespace
}  // namespace korvane::test
