// The selection info panel on the real colony classes: the staff and energy texts, the warning tip
// with at most two warnings in type order and only for the kinds that show one, the chain's icon
// scale by the number of inputs, and the hive panel with its health, hidden when a battle starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/objects/AlienHive.h"
#include "kelmora/foundation/events/Events.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/hud/BuildingSelectionInfo.h"

namespace korvane::test {
namespace {

using InfoTest = SelectionColonyTest;

// Both texts depend on the kind of the selected object: a consumer shows a negative energy, a
// building that uses none shows 0, and "N/A" stands where the number does not apply.
TEST_F(InfoTest, StaffAndEnergyReadByKind) {
  struct Case {
    const char* name;
    // The object is made by a function so that it comes to life inside its own case, after the one
    // before has been destroyed.
    std::function<ObjectRef()> make;
    const char* staff;
    const char* energy;
  };
  const Case cases[] = {
      {"a consumer", [] { return made<colony::ProductionBuilding>("grain_farm"); }, "0/3", "-20"},
      // A house counts its residents against every resident place.
      {"a house", [] { return made<colony::Residence>("house_4"); }, "0/9", "0"},
      {"a building without staff", [] { return made<colony::Building>("command_center"); }, "N/A", "0"},
      {"a mine spot",
       [] { return mineSpot("titanium_mine"); },
       "N/A", "N/A"},
  };
  const auto& info = row->getBuildingSelectionInfo();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Staff places and energy come with the finished building.
    auto object = selected(c.make(), {8, 8}, true);
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.getText("PEEPS_NUMBER"), c.staff);
    EXPECT_EQ(info.getText("ENERGY_NUMBER"), c.energy);
    // This is a reference to the game's live list, so the second search, after the deselect, sees
    // the panel's removal.
    const auto& uiObjects = game().getUIObjects();
    EXPECT_NE(std::find(uiObjects.begin(), uiObjects.end(), row->getBuildingSelectionInfoPtr()), uiObjects.end());
    colony()->getBuildingSelector()->deselect();
    EXPECT_EQ(std::find(uiObjects.begin(), uiObjects.end(), row->getBuildingSelectionInfoPtr()), uiObjects.end())
        << "it leaves the UI objects with the selection";
    // The object is taken off the map so that cell {8, 8} is free for the next case.
    game().removeMapObject(object);
    object->destroy();
  }
}

// A producer that says how much energy it gives.
class Producer : public fakes::FakeBuilding {
  KEL_CLASS(Producer, "tests.ui.Producer", fakes::FakeBuilding)
 public:
  using fakes::FakeBuilding::FakeBuilding;
  double getEnergy() const override { return energy; }
  double energy = 0;
};

TEST_F(InfoTest, EnergyGivenShowsItsPlus) {
  auto& info = row->getBuildingSelectionInfo();
  // Only a positive value gets a sign added: 5 reads "+5", -3 keeps its own minus and 0 stays
  // bare.
  for (const auto& [energy, text] : std::vector<std::pair<double, std::string>>{{5, "+5"}, {-3, "-3"}, {0, "0"}}) {
    SCOPED_TRACE(text);
    auto producer = std::make_shared<Producer>("solar");
    producer->energy = energy;
    // The panel is given the building directly, with no selection on the map, so it is also hidden
    // by hand at the end of the pass.
    info.show(producer);
    EXPECT_EQ(info.getText("ENERGY_NUMBER"), text);
    EXPECT_EQ(info.getText("PEEPS_NUMBER"), "N/A");
    info.hide();
  }
}

TEST_F(InfoTest, TheTipShowsTheFirstTwoWarningsOfTheKindsThatShowOne) {
  auto farm = std::dynamic_pointer_cast<colony::ProductionBuilding>(selected(made<colony::ProductionBuilding>("grain_farm")));
  ASSERT_TRUE(farm);
  auto& info = row->getBuildingSelectionInfo();
  // Switched off and never reached: the first two warnings in type order, whatever else holds.
  row->_onToggleEnableButton();
  // The refresh brings the indicator's states up to date after the switch, before the test reads
  // them.
  farm->refresh();
  const auto& states = farm->getIndicator()->getStates();
  // The expected warnings are collected from the indicator itself, in the order it lists them, so
  // the test does not fix which ones hold on this map.
  std::vector<int> on;
  for (const auto& [type, held] : states) {
    if (held) on.push_back(type);
  }
  // Two is the least that fills the tip; with more held, the rest must not show.
  ASSERT_GE(on.size(), 2u);
  EXPECT_EQ(info.getTipAnimation(), "two_icons");
  // Warning types count from 1 while the tables start at 0, so type 1 reads entry 0.
  const auto text = [](int type) { return std::string(colony::BuildingIndicator::TYPES_TEXT[type - 1].second); };
  EXPECT_EQ(info.getText("1_ICON_DESCRIPTION"), text(on[0]));
  EXPECT_EQ(info.getText("2_ICON_DESCRIPTION"), text(on[1]));
  EXPECT_EQ(info.getTipIcon(1)["skin"], Value(colony::BuildingIndicator::CONFIG_ENTRIES[on[0] - 1]));
  EXPECT_EQ(info.getStateAnimation(), "building_enabled") << "the state is played when the panel is built";
  colony()->getBuildingSelector()->deselect();

  // A house never shows the tip, whatever its warnings.
  auto house = std::dynamic_pointer_cast<colony::Residence>(selected(made<colony::Residence>("house_1"), {12, 12}));
  // The house's warnings are refreshed as well, so an empty tip is down to its kind and not to
  // states that were never worked out.
  house->refresh();
  EXPECT_EQ(info.getTipAnimation(), "");
}

TEST_F(InfoTest, ManyInputsShrinkTheChainsIcons) {
  struct Case {
    int inputs;
    double scale;
  };
  // Up to three inputs keep the full 0.8. Five shrink it to 0.8 * 4.9 / 6.9, about 0.568.
  const Case cases[] = {{1, 0.8}, {3, 0.8}, {5, 0.8 * 4.9 / 6.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    Value input = Value::table();
    for (int i = 0; i < c.inputs; ++i) input.set("item_" + std::to_string(i), 1);
    // Each case gets its own id (farm_1, farm_3, farm_5), so no case reads the record of another.
    const std::string id = "farm_" + std::to_string(c.inputs);
    // The record is written through a handle on the config's own table, so nothing has to be set
    // back; it must be there before the farm is made.
    Value buildings = kelmora::config()["buildings"];
    buildings.set(id, Value::record({{"type", "production"},
                                     {"rotations", rotation(2, 2)},
                                     {"buffers", Value::list({Value::record({{"input", input},
                                                                            {"output", Value::record({{"grain", 1}})},
                                                                            {"duration", 10}})})}}));
    auto farm = selected(made<colony::ProductionBuilding>(id), {8, 8}, true);
    EXPECT_NEAR(row->getBuildingSelectionInfo().getIconScale(), c.scale, 1e-9);
    // Dropping the farm frees {8, 8} for the next one.
    drop(farm);
  }
}

TEST_F(InfoTest, AHiveShowsItsAliensAndHealthAndHidesWhenItsBattleStarts) {
  auto hive = alienHive("small_hive");
  // The share is picked to need rounding: 73.46 % must come out as "73.5%".
  hive->setHealth(hive->getMaxHealth() * 0.7346);
  selected(hive);
  const auto& info = row->getBuildingSelectionInfo();
  ASSERT_TRUE(info.getHivePanel());
  EXPECT_TRUE(info.getHivePanel()->isShowing());
  // A hive uses a panel of its own, so the building part of the info stays invisible while the
  // hive's is up.
  EXPECT_FALSE(info.isVisible());
  EXPECT_EQ(info.getText("ALIEN_NUMBER"), std::to_string(hive->getTotalAlienAmount()));
  EXPECT_EQ(info.getText("HIVE_PERCENTAGE"), "73.5%");
  // Nothing calls hide here: the info has to react to the event, which carries the hive that the
  // battle is about.
  kelmora::Events::instance().fire("start_battle", kelmora::Args{Value(std::static_pointer_cast<kelmora::Object>(hive))});
  EXPECT_FALSE(info.getHivePanel()->isShowing());
  EXPECT_FALSE(info.isShowing());
}

TEST(SelectionHiveHealth, OneDecimalNeverBelowZero) {
  // The text is rounded to one decimal, and a whole number loses its ".0", as 100 does below. A
  // health under zero is shown as 0.
  EXPECT_EQ(BuildingSelectionInfo::healthText(73.46), "73.5%");
  EXPECT_EQ(BuildingSelectionInfo::healthText(0), "0%");
  EXPECT_EQ(BuildingSelectionInfo::healthText(-4), "0%");
  EXPECT_EQ(BuildingSelectionInfo::healthText(100), "100%");
}

}  // namespace
}  // namespace korvane::test
