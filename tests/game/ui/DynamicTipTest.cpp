// The bundle's dynamic tips on the real tip panel: conditions weighed from the colony's figures,
// the check stepped on the manual device clock with the seeded random source, instant and quick
// tips, the free-screen rule, and the saved counts and queue.
#include <gtest/gtest.h>

#include <set>

#include "game/core/config/ConfigFiles.h"
#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "game/ui/DialogTestSupport.h"
#include "game/ui/WindowController.h"

namespace korvane::test {
namespace {

// A worker whose current task a test sets; without one it rests.
struct BusyPeep : Peep {
  BusyPeep() : Peep(nullptr, nullptr) {}
  // Writes the worker's state directly instead of starting the task through the game, so the task
  // object serves just to classify the worker and may be built with null arguments.
  void doing(TaskPtr task) {
    _currentTask = std::move(task);
    _resting = false;
  }
};

struct DynamicTipTest : DialogTest {
  // The full list as read from the bundle. only() builds its subsets from it and leaves it
  // unchanged, so a test can narrow the tips several times.
  Value bundleTips;
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    const char* src = std::getenv("KEL_SOURCE_DIR");
    bundleTips = configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "dynamic_tips.json");
    kelmora::config().set("dynamic_tips", bundleTips);
    player();
    tips().initialize();
  }
  DynamicTipController& tips() { return *game().getDynamicTipController(); }
  EconomyData& economy() { return *game().getEconomy(); }
  // Only the named tips of the bundle, in its order.
  void only(std::set<std::string> ids) {
    // The subset is a new table numbered from 1 without gaps. An id the bundle lacks is passed
    // over silently, so a misspelt one shows up as a missing candidate.
    Value subset = Value::table();
    for (int i = 1; i <= int(bundleTips.len()); ++i) {
      if (ids.count(bundleTips[i]["id"].asString())) subset.set(int(subset.len()) + 1, bundleTips[i]);
    }
    kelmora::config().set("dynamic_tips", subset);
    // The controller has to be initialized again to take up the narrowed list. This also empties
    // the instant queue, so tips are queued after this call.
    tips().initialize();
  }
  // Opens the periodic draw. Instant and quick tips show without it, so a test that leaves it out
  // proves they do not depend on it.
  void allowTips() { player()->setPermanentTrigger(DynamicTipController::PERMANENT_TRIGGER_CAN_SHOW_DYNAMIC_HINTS); }
  // Pauses between tips are measured on this clock, not by the value given to update() in check():
  // after later(179) a check still falls short of the 180 s pause.
  void later(double seconds) { deviceClock->advance(seconds); }
  // One check of the tip loop; the id shown ("" when none).
  std::string check() {
    tips().update(20);
    return tips().getShownTipId();
  }
  // The tip closes as by its timer or a tap, and its disappearing ends.
  void close(bool count = true) {
    // The panel is fetched before hiding, because its skeleton is needed afterwards. Hiding clears
    // the shown id at once, but the tip counts as being shown until the skeleton's animation
    // finishes.
    auto panel = tips().getPanel();
    tips().hideTipElement(count);
    if (auto s = panel ? skeletonOf(panel->find(Value("tip_skeleton")).first) : nullptr) s->finishAnimation();
    // A failed ASSERT in a helper leaves the helper alone; the calling test runs on.
    ASSERT_FALSE(tips().isTipBeingShown());
  }
  // Adds to the houses already there instead of setting their number. The buildings are entered
  // first and validated once at the end.
  void houses(int n) {
    for (int i = 0; i < n; ++i) economy().addCurrentBuilding("house_1");
    economy().validateCurrentBuildings();
  }
  // Weighs the condition by itself, past the trigger, the pauses, the counts and the free-screen
  // rule. For a tip without a requirement it passes nil, which holds nothing.
  bool holds(const char* id) { return tips().passesRequirements(tips().findTipData(id)["requirement"]); }
};

TEST_F(DynamicTipTest, ConditionsWeighTheColonysFigures) {
  struct Row {
    const char* name;
    const char* tip;
    std::function<void(DynamicTipTest&)> state;
    bool holds;
  };
  // The levels are captured by value because the returned function runs long after this call has
  // ended. Station and ship go in as a pair since the tip weighs their difference: 10 and 6 are 4
  // apart and hold, 10 and 7 are 3 apart and do not.
  auto ships = [](double ship, double station) {
    return [ship, station](DynamicTipTest& t) {
      t.player()->getShip()->setConfig(Value::record({{"level", ship}}));
      t.player()->getSpaceStation()->setConfig(Value::record({{"level", station}}));
    };
  };
  const Row rows[] = {
      {"20 residents, one farm", "food_production_tip",
       [](DynamicTipTest& t) {
         t.economy().setPopulationDelta(20);
         t.economy().addCurrentBuilding("veggie_farm");
         t.economy().validateCurrentBuildings();
       },
       true},
      {"20 residents, a farm, a fruit farm and a water generator", "food_production_tip",
       [](DynamicTipTest& t) {
         t.economy().setPopulationDelta(20);
         for (const char* id : {"veggie_farm", "fruit_farm", "water_generator"}) t.economy().addCurrentBuilding(id);
         t.economy().validateCurrentBuildings();
       },
       false},
      {"free oxygen 5", "oxygen_tip", [](DynamicTipTest& t) { t.economy().setOxygen(5); }, true},
      {"free oxygen 6", "oxygen_tip", [](DynamicTipTest& t) { t.economy().setOxygen(6); }, false},
      {"3 idle energy users", "energy_tip",
       [](DynamicTipTest& t) {
         // Idle users are the users less the active ones: 5 - 2 = 3 holds here, and 5 - 3 = 2 in
         // the next row does not.
         t.economy().setEnergyUsersDelta(5);
         t.economy().setActiveEnergyUsersDelta(2);
       },
       true},
      {"2 idle energy users", "energy_tip",
       [](DynamicTipTest& t) {
         t.economy().setEnergyUsersDelta(5);
         t.economy().setActiveEnergyUsersDelta(3);
       },
       false},
      {"8 houses", "8_houses_tip", [](DynamicTipTest& t) { t.houses(8); }, true},
      {"9 houses", "8_houses_tip", [](DynamicTipTest& t) { t.houses(9); }, false},
      {"no crate opened", "ship_parts_tip", [](DynamicTipTest&) {}, true},
      {"ship 4 above a built station", "ship_level_higher_than_spacestation",
       [ships](DynamicTipTest& t) {
         ships(10, 6)(t);
         t.player()->setPermanentTrigger("spacestation_built");
       },
       true},
      {"ship 4 above, station not built", "ship_level_higher_than_spacestation", ships(10, 6), false},
      {"ship 3 above a built station", "ship_level_higher_than_spacestation",
       [ships](DynamicTipTest& t) {
         ships(10, 7)(t);
         t.player()->setPermanentTrigger("spacestation_built");
       },
       false},
      {"no worker at all", "few_people_carrying_tip", [](DynamicTipTest&) {}, false},
      {"no production building", "many_full_buildings", [](DynamicTipTest&) {}, false},
      {"an exoskeleton ran out", "exoskeleton_out_of_energy",
       [](DynamicTipTest& t) { t.player()->setPermanentTrigger("exoskeleton_ran_out_of_power"); }, true},
      {"no exoskeleton ran out", "exoskeleton_out_of_energy", [](DynamicTipTest&) {}, false},
      {"placing always holds", "building_placing_tip", [](DynamicTipTest&) {}, true},
      {"a tip without requirement", "cant_build_mine", [](DynamicTipTest&) {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh player drops the permanent triggers of the row before. Otherwise spacestation_built
    // would carry over, and the row with the station not built would hold.
    game().setPlayer(std::make_shared<Player>());
    row.state(*this);
    EXPECT_EQ(holds(row.tip), row.holds);
  }
  EXPECT_FALSE(tips().passesRequirements(Value::record({{"weight_adjust", "no_such_rule"}, {"target_weight", 0}})))
      << "an unknown rule holds nothing";
}

TEST_F(DynamicTipTest, ManyFullBuildingsCountsTheShareOfProductionBuildingsWithNoFreeOutputPlace) {
  // The whole configuration is loaded first because farm() reads its building record from it. The
  // tips are set again afterwards, so they are the bundle's whatever the load put under that key.
  loadGameConfiguration(sourceBundle());
  kelmora::config().set("dynamic_tips", bundleTips);
  auto farm = [this] {
    auto b = std::make_shared<colony::ProductionBuilding>(colony()->getMap()->getObjectLayer());
    b->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
    return b;
  };
  // A production building without output places has no free one.
  auto full = [this] { return std::make_shared<colony::ProductionBuilding>(colony()->getMap()->getObjectLayer()); };
  // A newly loaded farm has produced nothing, so its output places are free and the share of full
  // buildings starts at 0 of 1.
  auto grain = farm();
  game().addMapObject(grain, MapPair{8, 8});
  // The map object counts are asserted because they are the divisor of the share; a building that
  // failed to be placed would change the result for the wrong reason.
  ASSERT_EQ(game().getMapObjects().size(), 1u);
  ASSERT_GT(grain->getFreeOutputPlaces(), 0);
  EXPECT_FALSE(holds("many_full_buildings")) << "none of 1 is full";
  // The second building never gets a configuration and so counts as full, which lifts the share to
  // 1/2 = 0.5.
  game().addMapObject(full(), MapPair{2, 2});
  ASSERT_EQ(game().getMapObjects().size(), 2u);
  EXPECT_TRUE(holds("many_full_buildings")) << "1 of 2 is above 0.3";
}

TEST_F(DynamicTipTest, FewCarriersComparesCarryingAndIdleWorkersWithWorkingOnes) {
  struct Row {
    int working, carrying, idle;
    bool holds;
  };
  // The tip holds when (carrying + idle) / working is under 0.5. The last row gives 2/6, about
  // 0.33. With no one working there is no ratio to form, so the tip does not hold.
  const Row rows[] = {
      {2, 0, 3, false},  // no one carries
      {0, 3, 0, false},  // no one works
      {4, 1, 0, true},   // 1/4 under 0.5
      {4, 1, 1, false},  // 2/4 is not under 0.5
      {6, 1, 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.working << " working, " << row.carrying << " carrying, " << row.idle << " idle");
    // The loop walks a copy of the list, because removeUnit changes the game's own list and would
    // invalidate the iteration.
    for (const auto& unit : std::vector<GameWorld::UnitPtr>(game().getUnits())) game().removeUnit(unit);
    // An empty task function leaves the worker resting, which is how the idle ones are made. Each
    // worker gets its own task object, since task() is called once per worker.
    auto add = [this](int n, std::function<TaskPtr()> task) {
      for (int i = 0; i < n; ++i) {
        auto peep = std::make_shared<BusyPeep>();
        if (task) peep->doing(task());
        game().addUnit(peep);
      }
    };
    // The kind of task decides the group: a WorkTask counts as working, an OutputTask as carrying.
    add(row.working, [] { return std::make_shared<WorkTask>(nullptr, nullptr, 1.0, 1.0); });
    add(row.carrying, [] { return std::make_shared<OutputTask>(nullptr); });
    add(row.idle, nullptr);
    EXPECT_EQ(holds("few_people_carrying_tip"), row.holds);
  }
}

TEST_F(DynamicTipTest, TheSeededDrawPicksAmongTheTipsWhoseConditionHolds) {
  // Oxygen and placing hold on an empty colony; energy does not.
  std::set<std::string> seen;
  // The seeds are fixed, so the outcome is repeatable. Ten of them give both eligible tips a
  // chance to come up, which the size of seen confirms at the end.
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
    SCOPED_TRACE(seed);
    std::string first;
    for (int run = 0; run < 2; ++run) {
      // The list is rebuilt before each run so that both runs of a seed draw from the same
      // candidates in the same order.
      only({"oxygen_tip", "energy_tip", "building_placing_tip"});
      allowTips();
      // Seeded directly before the check, so that no earlier use of the random source can shift
      // the draw.
      kelmora::Random::seed(seed);
      std::string shown = check();
      ASSERT_TRUE(shown == "oxygen_tip" || shown == "building_placing_tip") << shown;
      if (run == 0) first = shown;
      EXPECT_EQ(shown, first) << "a seed draws the same tip";
      // Closed uncounted, so a one-time tip shown in this run leaves no count behind for the next.
      close(false);
      seen.insert(shown);
    }
  }
  EXPECT_EQ(seen.size(), 2u) << "both candidates come up";
}

TEST_F(DynamicTipTest, PeriodicTipsWaitForTheTriggerTheTipTimeAndTheirOwnPause) {
  // The energy tip's condition fails on an empty colony, so oxygen is the one tip the draw can
  // give and no seed is needed.
  only({"oxygen_tip", "energy_tip"});
  EXPECT_EQ(check(), "") << "before the story allows tips";
  allowTips();
  ASSERT_EQ(check(), "oxygen_tip");
  Value text = tips().getShownTipText();
  // The oxygen tip is the second in the bundle and has two texts; which one appears is left to
  // chance, so either is accepted.
  EXPECT_TRUE(text.toString() == Value(bundleTips[2]["text"][1]).toString() ||
              text.toString() == Value(bundleTips[2]["text"][2]).toString());
  close();
  EXPECT_EQ(tips().getShownHints()["oxygen_tip"], Value(1));
  later(179);
  EXPECT_EQ(check(), "") << "no periodic tip within 180 s";
  // The clock now stands at 180 s, which ends the general pause but not the tip's own. The next
  // step brings it to 180 + 420 = 600 s, and the tip shows again exactly on that limit.
  later(1);
  EXPECT_EQ(check(), "") << "the oxygen tip pauses 600 s";
  later(420);
  EXPECT_EQ(check(), "oxygen_tip");
  close();

  // A one-time tip leaves the draw once counted, also at the very next draw.
  only({"building_placing_tip"});
  later(600);
  ASSERT_EQ(check(), "building_placing_tip");
  close();
  // 600 s is well past the general pause of 180 s, so the empty result comes from the tip's count
  // and not from waiting.
  later(600);
  EXPECT_EQ(check(), "");
  EXPECT_TRUE(tips().getDisplayableTips().empty());
}

TEST_F(DynamicTipTest, InstantTipsTryTheLatestFirstAndDropWhatFails) {
  only({"building_placing_tip", "cant_build_mine"});
  // The queue is worked from its end, so the three checks below meet no_such_tip, then
  // cant_build_mine, then this one. A check that drops a tip ends there and does not go on to the
  // next in the queue.
  tips().queueInstantTip("building_placing_tip");
  tips().queueInstantTip("cant_build_mine");
  tips().queueInstantTip("no_such_tip");
  EXPECT_EQ(check(), "") << "an unknown id is dropped";
  EXPECT_EQ(check(), "") << "a tip without requirement is dropped";
  EXPECT_EQ(check(), "building_placing_tip") << "instant tips need no trigger";
  EXPECT_TRUE(tips().getInstantQueue().empty());
  close();
  for (const auto& tip : tips().getDisplayableTips())
    EXPECT_NE(tip["id"], Value("building_placing_tip")) << "counted, the one-time tip leaves the draw";
  // The clock has not moved since the last tip closed, so a queued tip also passes over the pause
  // between periodic tips.
  tips().queueInstantTip("building_placing_tip");
  EXPECT_EQ(check(), "building_placing_tip") << "but still shows when queued";
  close();
  EXPECT_EQ(tips().getShownHints()["building_placing_tip"], Value(2));
}

TEST_F(DynamicTipTest, AOneTimeTipWhoseConditionFailsIsDiscardedWithoutShowing) {
  only({"8_houses_tip"});
  // Nine houses break the condition that eight fulfil.
  houses(9);
  allowTips();
  EXPECT_EQ(check(), "");
  // Discarding is recorded as a count of 1, the same mark a shown tip gets, and that mark is what
  // takes a one-time tip out of the draw.
  EXPECT_EQ(tips().getShownHints()["8_houses_tip"], Value(1));
  EXPECT_TRUE(tips().getDisplayableTips().empty());
}

TEST_F(DynamicTipTest, QuickTipsShowAtOnceSetNoPauseAndGoUncountedOnATap) {
  // The mine tip has no requirement and so cannot come from the draw; if it appears, it came
  // through showQuickTip. The placing tip is there to show that the draw resumes afterwards.
  only({"building_placing_tip", "cant_build_mine"});
  allowTips();
  tips().showQuickTip("cant_build_mine");
  ASSERT_EQ(tips().getQuickTip(), "cant_build_mine");
  EXPECT_EQ(tips().getQuickTipText(), "Can't build here without nearby logistics support");
  EXPECT_EQ(check(), "cant_build_mine") << "nothing else shows meanwhile";
  // A second quick tip is ignored while one is up; it neither replaces the first nor waits behind
  // it.
  tips().showQuickTip("building_placing_tip");
  EXPECT_EQ(tips().getQuickTip(), "cant_build_mine");
  auto panel = tips().getPanel();
  ASSERT_TRUE(panel);
  tap(panel->find(Value("tip_skeleton")).first, "tip_click");
  EXPECT_EQ(tips().getShownTipId(), "") << "a tap hides it";
  EXPECT_TRUE(tips().isTipBeingShown()) << "still disappearing";
  EXPECT_EQ(check(), "") << "nothing shows until the panel is gone";
  // Finishing the animation releases the panel. Until then the shown id is already empty, so code
  // that needs a free panel must ask isTipBeingShown() and not look at the id.
  skeletonOf(panel->find(Value("tip_skeleton")).first)->finishAnimation();
  EXPECT_FALSE(tips().isTipBeingShown());
  EXPECT_TRUE(tips().getShownHints()["cant_build_mine"].isNil());
  EXPECT_EQ(tips().getNextTipTime(), 0) << "no pause after a quick tip";
  EXPECT_EQ(check(), "building_placing_tip");
}

TEST_F(DynamicTipTest, TipsWaitForAFreeScreenAndTheSpaceMapHidesThemUncounted) {
  only({"building_placing_tip"});
  allowTips();
  // The tip is eligible throughout and the clock stands still, so the dialogue and then the window
  // are the sole reasons for the empty checks.
  queue().startDialog(Value::list({page("Cook", "Talking.")}));
  EXPECT_EQ(check(), "") << "a dialogue on screen";
  queue().reset();
  auto window = kelmora::nui::NUI::create(Value::record({{"id", "w"}}));
  game().getWindowController()->push(window);
  EXPECT_EQ(check(), "") << "a window open";
  game().getWindowController()->pop();
  ASSERT_EQ(check(), "building_placing_tip");
  // What opening the space map does to the tip.
  tips().hideTipElement();
  EXPECT_EQ(tips().getShownTipId(), "");
  EXPECT_TRUE(tips().getShownHints()["building_placing_tip"].isNil()) << "the one-time tip can show again";
  EXPECT_EQ(tips().getDisplayableTips().size(), 1u);
}

TEST_F(DynamicTipTest, TheCountsAndTheQueueAreSavedAndALoadRebuildsTheDraw) {
  only({"building_placing_tip", "oxygen_tip"});
  tips().queueInstantTip("oxygen_tip");
  ASSERT_EQ(check(), "oxygen_tip");
  close();
  // The queue is saved in the order of queueing, and since lists count from 1 the oxygen tip is
  // entry 2.
  tips().queueInstantTip("building_placing_tip");
  tips().queueInstantTip("oxygen_tip");
  Value saved = kelmora::json::decode(kelmora::json::encode(tips().serialize()));
  EXPECT_EQ(saved["shownHints"]["oxygen_tip"], Value(1));
  EXPECT_EQ(saved["queuedInstantTips"][2], Value("oxygen_tip"));

  // Initializing empties the queue that was just filled, so the record without a queue leaves it
  // empty. Its count removes one of the two tips, and 1 candidate stays.
  tips().initialize();
  tips().deserialize(kelmora::json::decode(R"({"shownHints": {"building_placing_tip": 1}})"));
  EXPECT_EQ(tips().getDisplayableTips().size(), 1u) << "the counted one-time tip is out";
  EXPECT_TRUE(tips().getInstantQueue().empty()) << "a record without a queue keeps the queue";
  // The saved counts replace the loaded ones instead of adding to them: the placing tip is
  // uncounted in this record, so it returns to the draw and 2 candidates stand again.
  tips().deserialize(saved);
  ASSERT_EQ(tips().getInstantQueue().size(), 2u);
  EXPECT_EQ(tips().getDisplayableTips().size(), 2u);
  EXPECT_EQ(tips().getShownHints()["oxygen_tip"], Value(1));
}

}  // namespace
}  // namespace korvane::test
