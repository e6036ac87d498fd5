// The production chain built into a host's list for the real plants and production buildings
// of a test catalogue: which widgets, in which order, with which entries and skins.
#include <gtest/gtest.h>

#include "fakes/FakeUiWorld.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "kelmora/ui/nui/NUI.h"
#include "game/ui/hud/buildings/IconUtil.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Hands real buildings from a small test catalogue to IconUtil and inspects the chain widgets it
// puts into a host's "production_list". The host owns a bare view with that one list, gives out
// its building and counts the calls made back into it. Setup fills the host's input, output and
// arrow entries and the later update refreshes the display, so setup has to come first. The
// fixtures further down place finished buildings on a colony map in the shell's test world.
struct Host : IconUtil::ProductionDisplay {
  kelmora::nui::PanelPtr view = kelmora::nui::NUI::create(
      Value::record({{"children", Value::list({Value::record({{"id", "production_list"}})})}}));
  kelmora::ObjectPtr building;
  int recalculated = 0, staffed = 0;
  kelmora::nui::PanelPtr getView() override { return view; }
  kelmora::ObjectPtr getBuilding() override { return building; }
  void _recalculateData() override { ++recalculated; }
  void _setupStaff() override { ++staffed; }
  // Gives null when the view has no such child, which is why the first test asserts on it before
  // it counts children.
  kelmora::nui::PanelPtr list() { return view->find(Value("production_list")).first; }
};

// The workers' home fixture in the shell's test world.
class ShellHomeTest : public HomeFixture {
 protected:
  // The base fixture reaches its world through this hook, so its buildings belong to the same
  // world whose player the store test fills.
  GameWorld& world() override { return *uiWorld; }
  void ensureColonyMap() override {
    // An existing map is kept, so a second call does not replace the one that buildings already
    // stand on.
    if (uiWorld->getMapController()) return;
    auto controller = std::make_shared<MapController>();
    auto& colony = *controller->getMap();
    colony.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
    colony.initGrid();
    // Handed over only after both grids are set up, so the world is not given a half-built map.
    uiWorld->setMapController(controller);
  }
  fakes::FakeUiWorld& game() { return *uiWorld; }

  std::shared_ptr<fakes::FakeUiWorld> uiWorld = std::make_shared<fakes::FakeUiWorld>();
};

struct IconUtilChainTest : ColonyBuildingFixtureOn<ShellHomeTest> {
  void SetUp() override {
    ColonyBuildingFixtureOn<ShellHomeTest>::SetUp();
    if (IsSkipped()) return;
    // The farm's single buffer turns 2 water into 1 veggie, which is why the test finds one input
    // entry and one output entry.
    useCatalogue(Value::record(
        {{"power_generator", Value::record({{"type", "powerplant"}, {"rotations", rotation(2, 2)}, {"energy", 80}})},
         {"veggie_farm", Value::record({{"type", "production"},
                                        {"rotations", rotation(2, 2)},
                                        {"input", Value::record({{"water", 6}})},
                                        {"buffers", Value::list({Value::record({{"input", Value::record({{"water", 2}})},
                                                                                {"output", Value::record({{"veggie", 1}})},
                                                                                {"duration", 10}})})},
                                        {"output_size", 4}})}}));
  }
};

TEST_F(IconUtilChainTest, PlantsShowSunArrowAndProductAndProductionShowsItsBuffer) {
  Host power;
  power.building = finishedOn<colony::Powerplant>("power_generator", {8, 8});
  IconUtil::setupProductionDisplay(power, power.building, 1, false, true);
  ASSERT_TRUE(power.list());
  // Sun, arrow and product. The outer two are checked by id as resource items; the arrow in the
  // middle only counts towards the three.
  ASSERT_EQ(power.list()->getChildren().size(), 3u);
  EXPECT_EQ(power.list()->getChildren()[0]->getId().asString(""), "resource_item");
  EXPECT_EQ(power.list()->getChildren()[2]->getId().asString(""), "resource_item");
  EXPECT_EQ(power.recalculated, 1);
  EXPECT_EQ(power.staffed, 1);

  Host farm;
  farm.building = finishedOn<colony::ProductionBuilding>("veggie_farm", {12, 12});
  // The last two flags are the other way round from the power plant's call, and with them the
  // host's two hooks must stay uncalled.
  IconUtil::setupProductionDisplay(farm, farm.building, 1, true, false);
  EXPECT_EQ(farm.recalculated + farm.staffed, 0) << "the selection panel skips the popup's own steps";
  ASSERT_EQ(farm._inputItems.size(), 1u);
  EXPECT_EQ(farm._inputItems[0].itemType, "water");
  ASSERT_EQ(farm._outputItems.size(), 1u);
  EXPECT_EQ(farm._outputItems[0].itemType, "veggie");
  EXPECT_TRUE(farm._bufferArrow);
  EXPECT_EQ(farm.list()->getChildren().size(), 3u);
  // This only has to run through. The plain host does not override setOutputIcons, so there is no
  // result to read.
  IconUtil::updateProductionData(farm);

  // A building of no chain kind gets nothing.
  Host other;
  other.building = std::make_shared<kelmora::Object>();
  IconUtil::setupProductionDisplay(other, other.building);
  EXPECT_TRUE(other.list()->getChildren().empty());
  EXPECT_EQ(other.recalculated, 0);
}

TEST_F(IconUtilChainTest, APortExpansionsChainShowsThePlayersStoreInsteadOfItsOutputFill) {
  // A popup: an object that hosts the chain.
  struct Popup : kelmora::Object, Host {
    void setOutputIcons(const std::string& countText, double fraction) override {
      count = countText;
      held = fraction;
    }
    std::string count = "<none>";
    double held = -1;
  };
  // The cap that turns the player's store into a fraction: 90 of 150 is 0.6.
  kelmora::config().set("max_space_food", 150);
  // Added to the catalogue the fixture has already loaded. The output size of 20 is well below the
  // 90 in the player's store, so a display that used the building's own fill could not pass.
  kelmora::config()["buildings"].set(
      "space_food_factory",
      Value::record({{"type", "space_food_factory"},
                     {"rotations", rotation(2, 2)},
                     {"input", Value::record({{"water", 6}})},
                     {"buffers", Value::list({Value::record({{"input", Value::record({{"water", 3}})},
                                                             {"output", Value::record({{"space_food", 1}})},
                                                             {"duration", 10}})})},
                     {"output_size", 20}}));
  auto food = finishedOn<colony::SpaceFoodFactory>("space_food_factory", {12, 12});
  game().getPlayer()->addSpaceFood(90);
  auto popup = std::make_shared<Popup>();
  popup->building = food;
  IconUtil::setupProductionDisplay(*popup, food);
  ASSERT_EQ(popup->_outputItems.size(), 1u);
  // The output figures are read after this call, which passes them to the popup through
  // setOutputIcons.
  IconUtil::updateProductionData(*popup);
  EXPECT_EQ(popup->count, "90");
  EXPECT_DOUBLE_EQ(popup->held, 0.6);
  food->destroy();
}

}  // namespace
}  // namespace korvane::test
