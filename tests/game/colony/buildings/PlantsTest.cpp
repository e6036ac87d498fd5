// Power and oxygen plants on the real colony map: the power output by extensions and boosts, the
// switch, the extension trigger, the oxygen total as extensions come and go, and the oxygen of a
// loaded plant counted once while its extensions are relinked.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane {
namespace {

using colony::ExtensionBuilding;
using colony::Oxygenplant;
using colony::Powerplant;
using kelmora::MapPair;
using kelmora::Value;
using test::rotation;

// The catalogue pairs each plant with its own extension kind, and the two bonuses work
// differently: 0.5 for power is a share of the plant's efficiency, while 3 for oxygen is an amount
// added to the plant's 16. The tests read the results from the colony ledger, which the plants of
// a test share.
class PlantsTest : public test::ColonyBuildingWorldFixture {
 protected:
  void SetUp() override {
    test::ColonyBuildingWorldFixture::SetUp();
    if (IsSkipped()) return;
    useCatalogue(Value::record({
            {"power_generator", Value::record({{"type", "powerplant"},
                                               {"rotations", rotation(2, 2)},
                                               {"energy", 80},
                                               {"extension", "power_extension"},
                                               {"max_extensions", 2}})},
            {"power_extension", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 0.5},
                                               {"bonus_type", "additive"}})},
            {"oxygen_generator", Value::record({{"type", "oxygenplant"},
                                                {"rotations", rotation(2, 2)},
                                                {"oxygen", 16},
                                                {"residence_distance_limit", 9},
                                                {"extension", "oxygen_extension"},
                                                {"max_extensions", 3}})},
            {"oxygen_extension", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 3},
                                                {"bonus_type", "additive"}})},
    }));
  }

  // The default cell {8, 8} is also the one the extension helper names, so a plant that is to be
  // extended has to stand there. Other plants in the same test need another cell.
  template <typename Plant>
  std::shared_ptr<Plant> plant(const std::string& id, MapPair cell = {8, 8}) {
    return finishedOn<Plant>(id, cell);
  }
  std::shared_ptr<ExtensionBuilding> extension(const std::string& id, MapPair cell) {
    return test::ColonyBuildingWorldFixture::extension(id, cell, MapPair{8, 8});
  }
  // The ledger takes a change rather than a new value, so the present energy is subtracted first:
  // from 30 to -50 the change is -80.
  void setColonyEnergy(double energy) { ledger().setEnergyDelta(energy - ledger().getEnergy()); }
};

// Three cells match the oxygen plant's limit of 3 extensions; the power tests stay with the first
// two, which is the power plant's limit.
const std::vector<MapPair> kExtensionCells = {{10, 10}, {10, 11}, {11, 11}};

TEST_F(PlantsTest, PowerOutputIsTheEnergyTimesTheEfficiencyOnTheNextTick) {
  struct Case {
    const char* name;
    int extensions;
    double boost;
    double output;
  };
  // Each extension adds 0.5 to an efficiency of 1, so two give 80 * 2 = 160. The boost multiplies
  // that result instead of joining the sum: 160 * 1.5 = 240, where adding it would give 80 * 2.5 =
  // 200.
  const std::vector<Case> cases = {
      {"no extension", 0, 0, 80},
      {"one extension", 1, 0, 120},
      {"two extensions", 2, 0, 160},
      {"two extensions and a boost of 0.5", 2, 0.5, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    setColonyEnergy(-50);  // a colony in debt: the plant works all the same
    // The produced total is taken anew for each case, so the check below measures just this
    // plant's share and does not depend on what earlier cases left in the ledger.
    const double produced = ledger().getProducedEnergy();
    auto generator = plant<Powerplant>("power_generator");
    EXPECT_TRUE(generator->isWorking());
    EXPECT_DOUBLE_EQ(ledger().getEnergy(), -50) << "no output before the first tick";
    for (int i = 0; i < c.extensions; ++i) extension("power_extension", kExtensionCells[i]);
    if (c.boost > 0) generator->addEfficiencyBoost(c.boost, 60);
    generator->update(1);
    // The second tick guards against adding the output again. Without extensions the balance must
    // be -50 + 80 = 30 after both ticks, not 110.
    generator->update(1);
    EXPECT_DOUBLE_EQ(generator->getEnergy(), c.output);
    EXPECT_DOUBLE_EQ(ledger().getEnergy(), -50 + c.output) << "added once, however many ticks";
    // Produced energy grows by the full output even though the balance may still be negative.
    EXPECT_DOUBLE_EQ(ledger().getProducedEnergy(), produced + c.output);
    generator->destroy();
    EXPECT_DOUBLE_EQ(ledger().getEnergy(), -50) << "a destroyed plant withdraws its output";
  }
}

TEST_F(PlantsTest, TheSwitchWithdrawsThePowerAtOnceAndEnablingBringsItBackOnTheNextTick) {
  setColonyEnergy(0);
  auto generator = plant<Powerplant>("power_generator");
  extension("power_extension", kExtensionCells[0]);
  generator->update(1);
  // One extension is linked before the first tick, so that tick already yields 80 * 1.5 = 120.
  ASSERT_DOUBLE_EQ(ledger().getEnergy(), 120);
  // A second extension counts from its link on, in the next tick's output.
  extension("power_extension", kExtensionCells[1]);
  // The efficiency is 1 + 0.5 + 0.5 as soon as the link exists, but the ledger keeps the old 120
  // until a tick applies the new output.
  EXPECT_DOUBLE_EQ(generator->getEfficiency(), 2);
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 120);
  generator->update(1);
  // The new output takes the place of the old one: the balance rises by 40 to 160, not by another
  // 160.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 160);

  generator->toggleEnable();
  EXPECT_FALSE(generator->isWorking());
  // Withdrawal needs no tick, and it takes back the whole 160 last applied, including the part
  // that came from the extensions.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 0);
  generator->update(1);
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 0) << "off, it adds nothing";
  generator->toggleEnable();
  // Switching on does not touch the ledger by itself; the output returns with the next update.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 0);
  generator->update(1);
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 160);
}

TEST_F(PlantsTest, TheExtensionTriggerStopsPowerPlantExtensionsOnly) {
  auto generator = plant<Powerplant>("power_generator");
  // The second plant stands well away from {8, 8} so that both fit on the map.
  auto oxygen = plant<Oxygenplant>("oxygen_generator", {14, 14});
  EXPECT_TRUE(generator->canExtend());
  GameWorld::instance().getPlayer()->setPermanentTrigger(Powerplant::PERMANENT_TRIGGER_DISABLE_EXTENSIONS);
  EXPECT_FALSE(generator->canExtend());
  EXPECT_TRUE(oxygen->canExtend());
  // Passing false clears the trigger again, and the plant can extend as before, so the block is
  // not stored in the plant.
  GameWorld::instance().getPlayer()->setPermanentTrigger(Powerplant::PERMANENT_TRIGGER_DISABLE_EXTENSIONS, false);
  EXPECT_TRUE(generator->canExtend());
}

TEST_F(PlantsTest, OxygenFollowsTheLinkedExtensionsAndNeverStops) {
  const double before = ledger().getOxygen();
  auto generator = plant<Oxygenplant>("oxygen_generator");
  // Oxygen counts as soon as the plant is finished, with no update in between, unlike power, which
  // waits for a tick.
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + 16);
  std::vector<std::shared_ptr<ExtensionBuilding>> beds;
  for (const MapPair& cell : kExtensionCells) beds.push_back(extension("oxygen_extension", cell));
  // 16 from the plant and 3 from each of three extensions make 25.
  EXPECT_DOUBLE_EQ(generator->getTotalOxygen(), 25);
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + 25);
  // 3 / 16 is 18.75 percent; the fraction is cut off, not rounded up to 19.
  EXPECT_DOUBLE_EQ(beds[0]->getBonusPercentage(), 18) << "3 of 16, in whole percent";

  // Neither the switch nor the colony's energy stops it.
  generator->toggleEnable();
  setColonyEnergy(-100);
  generator->update(1);
  EXPECT_TRUE(generator->isWorking());
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + 25);

  beds[1]->remove();
  // One extension fewer takes exactly its 3 away: 25 - 3 = 22.
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + 22);
  // Unlinking what is no longer linked takes nothing more away.
  generator->removeExtension(beds[1]);
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + 22);
  // Demolition: the extensions first, then the plant.
  generator->removeExtensions();
  generator->destroy();
  // The 22 that was still counted, 16 for the plant and 3 for each of the two extensions left, has
  // gone from the ledger, with nothing taken twice.
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), before);
}

TEST_F(PlantsTest, ALoadedOxygenPlantCountsItsExtensionsOnceWhileTheyAreRelinked) {
  struct Case {
    const char* name;
    const char* extensions;  // the plant's saved cells
    double oxygen;
  };
  // Both extensions are loaded in each case, so the saved cells decide what counts. With {10, 10}
  // and {13, 13} the first finds its extension and the second finds nothing, which gives 16 + 3 =
  // 19. The extension at {10, 11} is not on that list and adds nothing, just as neither of them
  // does in the last case.
  const std::vector<Case> cases = {
      {"two extensions", R"([[10,10],[10,11]])", 22},
      {"one saved cell without an extension", R"([[10,10],[13,13]])", 19},
      {"none", "[]", 16},
  };
  const std::string beds =
      R"({"__id":"class game.map.buildings.ExtensionBuilding","id":"oxygen_extension","pos":[10,10]},)"
      R"({"__id":"class game.map.buildings.ExtensionBuilding","id":"oxygen_extension","pos":[10,11]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    const double before = ledger().getOxygen();
    // The plant comes before its extensions in the list, so they do not exist yet when it is read.
    // The links can be made only later in the load, which is where a bonus could be counted twice.
    const Value tree = test::readRecord(
        R"([{"__id":"class korvane.game.map.buildings.Oxygenplant","building":{"id":"oxygen_generator","pos":[8,8]},)"
        R"("extensions":)" + std::string(c.extensions) + "}," + beds + "]");
    game().loadMapObjects(tree);
    auto generator = tree[1].as<Oxygenplant>();
    ASSERT_TRUE(generator);
    EXPECT_TRUE(generator->isWorking());
    EXPECT_DOUBLE_EQ(ledger().getOxygen(), before + c.oxygen);
    // The load leaves one plant on the map, so the oxygen above comes from a single plant.
    EXPECT_EQ(GameWorld::instance().getMapObjectsOfType(Oxygenplant::TYPE).size(), 1u);
  }
}

// A loaded plant's look waits like any building's; built (asked for, shown), each skeleton stands
// in the pose of the start time the load drew for it, with the ordering given meanwhile, whether
// that came before or after the load finished the plant.
TEST_F(PlantsTest, ALoadedOxygenPlantsWaitingSkeletonsStandInTheirStartPoseOnceBuilt) {
  // The skeletons are shared by the whole process, so they are kept here and put back at the end
  // of the test.
  const auto kept = kelmora::DeckService::instance().skeletons();
  kelmora::spinetest::useTestSkeletons();
  const Value layer = Value::record(
      {{"name", "main_prop"}, {"spine", Value::record({{"runtime", "extended"}, {"file", "spine/badge.json"}})}});
  // The fixture's oxygen plant has no layers, so this one replaces it with a rotation that has a
  // single spine layer to build.
  const Value kind = Value::record(
      {{"type", "oxygenplant"},
       {"rotations", Value::list({Value::record({{"size", Value::list({2, 2})}, {"layers", Value::list({layer})}})})},
       {"oxygen", 16},
       {"extension", "oxygen_extension"},
       {"max_extensions", 3}});
  kelmora::config()["buildings"].set("oxygen_generator", kind);
  struct Case {
    const char* name;
    std::optional<double> laterPriority;  // set after the load, before the build
  };
  for (const Case& c : {Case{"ordered by the load only", std::nullopt}, Case{"ordered again before shown", 700.0}}) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    const Value tree = test::readRecord(
        R"([{"__id":"class korvane.game.map.buildings.Oxygenplant","building":{"id":"oxygen_generator","pos":[8,8]},)"
        R"("extensions":[]}])");
    game().loadMapObjects(tree);
    auto generator = tree[1].as<Oxygenplant>();
    ASSERT_TRUE(generator);
    EXPECT_TRUE(generator->hasWaitingLayers()) << "the load builds no look";
    // The ordering has to be set before the skeletons are asked for in the next step, because
    // asking is what builds the waiting look.
    if (c.laterPriority) generator->setPriority(*c.laterPriority);
    const auto& skeletons = generator->getSpineSkeletons();
    ASSERT_TRUE(skeletons && skeletons->size() == 1u);
    auto spine = skeletons->front()->spineObject();
    ASSERT_TRUE(spine);
    const auto* track = spine->track(1);
    ASSERT_TRUE(track);
    // A start time of 0 would make the pose checks below meaningless, as the first pose would then
    // be the right one.
    EXPECT_GT(track->time, 0) << "the load drew a start time";
    const double y = spine->skeleton()->findBone("icon")->worldY;
    // A skeleton of the same layer posed at that time.
    auto alone = kelmora::spine::SpineObject::create(nullptr, layer);
    // The reference skeleton takes the plant's own start time, so the two bone positions can be
    // compared exactly, without a tolerance.
    alone->setStartTime(1, track->time);
    alone->forceUpdate();
    EXPECT_EQ(y, alone->skeleton()->findBone("icon")->worldY);
    // A skeleton without a start time has to differ here; otherwise the equality above would also
    // hold for a plant that ignored its start time.
    EXPECT_NE(y, kelmora::spine::SpineObject::create(nullptr, layer)->skeleton()->findBone("icon")->worldY)
        << "a pose other than the first";
    const double priority = spine->getMainProp()->getPriority();
    // In the second case the plant's priority was changed after the load, so this shows that an
    // ordering given while the look was waiting still reaches the built prop.
    EXPECT_DOUBLE_EQ(priority, generator->getPriority());
    spine->forceUpdate();
    // An update that moved the bone would mean the skeleton had been shown in another pose first
    // and corrected later.
    EXPECT_EQ(spine->skeleton()->findBone("icon")->worldY, y) << "built in its pose";
  }
  // The map is cleared before the skeletons are put back, so the plants loaded here are off it by
  // then.
  game().clearMap();
  kelmora::DeckService::instance().skeletons() = kept;
}

TEST_F(PlantsTest, ALoadedPowerPlantAppliesItsOutputAtOnce) {
  setColonyEnergy(0);
  const Value tree = test::readRecord(
      R"([{"__id":"class korvane.game.map.buildings.Powerplant","building":{"id":"power_generator","pos":[8,8]},)"
      R"("extensions":[[10,10]]},)"
      R"({"__id":"class game.map.buildings.ExtensionBuilding","id":"power_extension","pos":[10,10]},)"
      R"({"__id":"class korvane.game.map.buildings.Powerplant","building":{"id":"power_generator","pos":[14,14],"enabled":false}}])");
  game().clearMap();
  game().loadMapObjects(tree);
  // No update runs between the load and this check. The first plant gives 80 * 1.5 = 120 with its
  // one extension; had the second one counted too, the balance would be 200.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), 120) << "the switched-off plant adds nothing";
  // Entry 2 is the extension, so the second plant is the third entry.
  auto off = tree[3].as<Powerplant>();
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->isWorking());
}

}  // namespace
}  // namespace korvane
