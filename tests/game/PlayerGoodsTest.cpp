// The player's mine production bonus: the chosen type at 1.5 and the other two at 0.75, written
// into the catalogue and onto the standing mines, and drawn from the configured sets at a load.
#include <gtest/gtest.h>

#include <set>

#include "fakes/FakeBuildings.h"
#include "game/GameTestSupport.h"
#include "game/map/buildings/UnbuiltMine.h"
#include "kelmora/system/RenderService.h"

namespace korvane::test {
namespace {

using kelmora::config;

// A mine spot not yet built, under a mine's id.
class MineSpot : public UnbuiltMine {
  // Stands in for a spot that carries a mine's id without being a finished mine. It derives from
  // UnbuiltMine, so code that picks mines by id alone would take it for a standing one.
  KEL_CLASS(MineSpot, "tests.game.MineSpot", UnbuiltMine)
 public:
  MineSpot(const std::string& id, MapPair cell) : UnbuiltMine(kelmora::RenderService::instance().createLayer()) {
    _id = id;
    setCellPos(cell);
    setCellSize({1, 1});
  }
};

// The three mine types need a catalogue entry before a bonus is written, because the tests read it
// back from config()["buildings"][id]["bonus"].
struct ProductionBonusTest : GameTest {
  ProductionBonusTest() {
    config().set("buildings", Value::record({{"copper_mine", Value::table()},
                                             {"silicon_mine", Value::table()},
                                             {"titanium_mine", Value::table()}}));
  }
  std::shared_ptr<fakes::FakeBuilding> mine(const char* id, MapPair cell) { return place<fakes::FakeBuilding>(id, cell); }
};

TEST_F(ProductionBonusTest, AChoiceGoesIntoTheCatalogueAndOntoStandingMinesButNotUnbuiltOnes) {
  auto copper = mine("copper_mine", {2, 2});
  auto titanium = mine("titanium_mine", {3, 3});
  auto farm = mine("farm", {5, 5});
  auto spot = place<MineSpot>("silicon_mine", {7, 7});
  EXPECT_TRUE(player()->hasSetProductionBonusConfig().isNil());
  struct Case {
    int config;
    double copper, silicon, titanium;
  };
  // The number is stored as given, even outside 1 to 3: 7 yields the same bonuses as 3, yet
  // hasSetProductionBonusConfig() still reports 7.
  for (const auto& c : {Case{1, 1.5, 0.75, 0.75}, Case{2, 0.75, 1.5, 0.75}, Case{3, 0.75, 0.75, 1.5}, Case{7, 0.75, 0.75, 1.5}}) {
    player()->setProductionBonusConfig(c.config);
    EXPECT_EQ(player()->hasSetProductionBonusConfig(), Value(c.config));
    EXPECT_EQ(copper->getBonus(), c.copper) << c.config;
    EXPECT_EQ(titanium->getBonus(), c.titanium) << c.config;
    // The silicon figure is read from the catalogue, as no finished silicon mine stands on the
    // map. The other two are read from their buildings.
    EXPECT_EQ(config()["buildings"]["silicon_mine"]["bonus"], Value(c.silicon));
  }
  // The farm is no mine type, so after four choices it still has the neutral bonus of 1.
  EXPECT_EQ(farm->getBonus(), 1);
}

TEST_F(ProductionBonusTest, ALoadWithoutSavedBonusesDrawsThemFromTheConfiguredSets) {
  config().set("misc", Value::record({{"production_bonuses",
                                       Value::list({Value::record({{"bonuses", Value::list({0.75, 0.75, 1.5})},
                                                                   {"list", Value::list({"silicon_mine", "copper_mine", "titanium_mine"})}})})}}));
  auto copper = mine("copper_mine", {2, 2});
  // Recording must start before the load, or the event counted at the end would be missed.
  recordEvents();
  // A multiset, because 0.75 occurs twice and a plain set would merge the two. The comparison
  // ignores order, so the test does not fix which mine draws 1.5.
  std::multiset<double> seen;
  player()->onDeserialized();
  for (const char* id : {"copper_mine", "silicon_mine", "titanium_mine"}) {
    seen.insert(player()->getProductionBonuses()[id].asNumber());
    EXPECT_EQ(config()["buildings"][id]["bonus"], player()->getProductionBonuses()[id]);
  }
  EXPECT_EQ(seen, (std::multiset<double>{0.75, 0.75, 1.5}));
  EXPECT_EQ(copper->getBonus(), player()->getProductionBonuses()["copper_mine"].asNumber());
  // The load announces the change once, not once for each of the three mine types.
  EXPECT_EQ(events->count("boost_productivity_changed"), 1u);
}

}  // namespace
}  // namespace korvane::test
