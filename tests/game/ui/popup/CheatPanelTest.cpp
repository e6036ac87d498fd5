// The developer's cheat panel: its switches rescale the production buffers and the workers that
// already run and tell those set up later, duping fills the stock panel's presses, its buttons,
// and that a build without the cheat switch has no panel at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/core/EconomyData.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/hud/buildings/BottomButton.h"
#include "game/ui/popup/CheatPanel.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Switches.h"
#include "support/Rotations.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// Gives each test a main warehouse, a config with one production building and a panel that is
// built but not pushed. The switches work without the panel being on screen, so only the tests
// that need its buttons or its drawing push it.
struct CheatPanelTest : ShellTest {
  std::shared_ptr<fakes::FakeMainWarehouse> main;
  std::shared_ptr<CheatPanel> panel;

  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this check the lines
    // below would run on a world that was not set up.
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    kelmora::config().set("ftue_speed_multipliers", Value::table());
    // The farm's single recipe takes 12, the base of the durations expected in the tests: 12 / 5 =
    // 2.4 with the production switch on, and 12 again with it off.
    kelmora::config().set(
        "buildings",
        Value::record({{"farm", Value::record({{"type", "production"},
                                               {"rotations", kelmora::test::rotation(2, 2)},
                                               {"output_size", 15},
                                               {"buffers", Value::list({Value::record({{"duration", 12},
                                                                                       {"input", Value::table()},
                                                                                       {"output", Value::record({{"wheat", 1}})}})})}})}}));
    player();
    main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
    panel = std::make_shared<CheatPanel>();
  }
  void TearDown() override {
    // The switches write statics that outlive the panel.
    if (panel) {
      // The panel is null when SetUp was skipped. Switching off comes before the base teardown
      // because the switches also rescale buildings and workers of the running world.
      panel->setProduction(false);
      panel->setMovement(false);
    }
    ShellTest::TearDown();
  }
  std::shared_ptr<colony::ProductionBuilding> farm(MapPair cell) {
    auto b = std::make_shared<colony::ProductionBuilding>(colony()->getMap()->getObjectLayer(),
                                                          GameWorld::instance().getMainTaskQueue());
    b->loadConfig(Value("farm"), kelmora::config()["buildings"]["farm"]);
    game().addMapObject(b, cell);
    b->deserialize(b->serialize(), {});
    // Finished, with every access cell reached: its buffers read their recipes now.
    Value cells = b->getSurroundingCells();
    // Overwrites the values of keys that are already there, so the table does not grow while it is
    // being walked.
    cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 1); });
    b->initializeAfterConstruction({}, cells);
    return b;
  }
  static double duration(const colony::ProductionBuilding& b) { return b.getBuffers().at(0)->getDuration(); }
  // The worker is added to the game, so the movement switch finds it among the running units. A
  // peep that is merely constructed gets the multiplier from loadConfig instead.
  std::shared_ptr<Peep> worker() {
    auto peep = std::make_shared<Peep>(nullptr, nullptr);
    game().addUnit(peep);
    return peep;
  }
};

TEST_F(CheatPanelTest, TheSwitchesRescaleWhatRunsAndTellWhatComesLater) {
  // The switch has to be on before the first farm is set up, because buffers and peeps ignore the
  // multipliers without it.
  kelmora::ScopedSwitch cheats("_CHEATS");
  auto early = farm({8, 8});
  ASSERT_EQ(early->getBuffers().size(), 1u);
  EXPECT_DOUBLE_EQ(duration(*early), 12);
  auto walker = worker();
  // Taken before the panel is touched, so the later checks compare against the worker's own base
  // speed, whatever that is.
  const double speed = walker->getSpeed();

  panel->setProduction(true);
  panel->setMovement(true);
  EXPECT_TRUE(panel->isProductionMultiplierEnabled());
  EXPECT_TRUE(panel->isMovementMultiplierEnabled());
  EXPECT_DOUBLE_EQ(duration(*early), 12.0 / 5);
  EXPECT_DOUBLE_EQ(walker->getSpeed(), speed * 5);
  // Switching on again changes nothing more.
  panel->setProduction(true);
  panel->setMovement(true);
  // If the second call scaled again, the duration would be 12 / 25 = 0.48 and the speed 25 times
  // the base.
  EXPECT_DOUBLE_EQ(duration(*early), 12.0 / 5);
  EXPECT_DOUBLE_EQ(walker->getSpeed(), speed * 5);
  // Built or born while it is on: a fifth as long, five times as fast from the start.
  auto late = farm({12, 12});
  EXPECT_DOUBLE_EQ(duration(*late), 12.0 / 5);
  // This peep is not added to the game. It loads the same config once with the movement switch on
  // and once with it off, so the ratio of the two speeds must be the multiplier 5, however
  // loadConfig treats the configured 2.
  auto born = std::make_shared<Peep>(nullptr, nullptr);
  born->loadConfig(Value("worker"), Value::record({{"speed", 2}}));
  const double bornSpeed = born->getSpeed();
  panel->setMovement(false);
  born->loadConfig(Value("worker"), Value::record({{"speed", 2}}));
  EXPECT_DOUBLE_EQ(bornSpeed, born->getSpeed() * 5);
  // Turned on again so that the walker is back at five times its speed and the switching off below
  // has something to undo.
  panel->setMovement(true);

  panel->setProduction(false);
  panel->setMovement(false);
  EXPECT_DOUBLE_EQ(duration(*early), 12);
  // This farm was set up at 2.4 and never ran at 12 before, so switching off has to bring back the
  // recipe's own duration, not one remembered from before the switch.
  EXPECT_DOUBLE_EQ(duration(*late), 12);
  EXPECT_DOUBLE_EQ(walker->getSpeed(), speed);
  auto after = farm({4, 14});
  EXPECT_DOUBLE_EQ(duration(*after), 12);
}

TEST_F(CheatPanelTest, WithoutTheSwitchBuffersReadNoMultiplierAndTheBarHasNoPanel) {
  // A multiplier left set (as by a panel of another build) is not read by a release build.
  ProductionBuffer::setCheatProductionMultiplier(5);
  // The statics are set directly, with no cheat switch in scope, so what is tested is the reading
  // side: buffers and peeps have to ignore a multiplier that is present.
  Peep::setCheatMovementMultiplier(5);
  auto b = farm({8, 8});
  EXPECT_DOUBLE_EQ(duration(*b), 12);
  auto peep = std::make_shared<Peep>(nullptr, nullptr);
  peep->loadConfig(Value("worker"), Value::record({{"speed", 2}}));
  // Loaded while the multiplier is 5. The second load runs after it is cleared, and equal speeds
  // show that the first load did not use it.
  const double cheated = peep->getSpeed();
  Peep::setCheatMovementMultiplier(std::nullopt);
  peep->loadConfig(Value("worker"), Value::record({{"speed", 2}}));
  EXPECT_DOUBLE_EQ(peep->getSpeed(), cheated);
  ProductionBuffer::setCheatProductionMultiplier(std::nullopt);

  auto bar = std::make_shared<ResourceController>(root->getHudController()->getLayer());
  EXPECT_FALSE(bar->getCheatPanel());
  // A stock panel given a panel anyway keeps none, so a press dupes nothing.
  panel->setItemDuping(true);
  // Duping is already on in the panel handed over, so the count can stay at 3 only if the stock
  // panel does not pass the press on.
  auto stock = std::make_shared<ResourcePanel>(nullptr, panel);
  fakes::deliverItems(*main, "water", 3);
  // Item counts are read from the economy's tally, so it is recalculated after the delivery and
  // before the count is used.
  game().getEconomy()->recalculateItems();
  stock->onDown(nullptr, "water", nullptr);
  EXPECT_EQ(game().getEconomy()->getItemCount("water"), 3);
}

TEST_F(CheatPanelTest, DupingAddsTenOnAPressAndTheButtonsDoWhatTheySay) {
  kelmora::ScopedSwitch cheats("_CHEATS");
  fakes::deliverItems(*main, "water", 3);
  game().getEconomy()->recalculateItems();
  // The same press is made twice. With duping off the 3 delivered units stay 3, and with it on the
  // press adds ten, 3 + 10 = 13.
  panel->tryDupeItem("water");
  EXPECT_EQ(game().getEconomy()->getItemCount("water"), 3) << "off: nothing";
  panel->setItemDuping(true);
  panel->tryDupeItem("water");
  EXPECT_EQ(game().getEconomy()->getItemCount("water"), 13);

  game().getPopupController()->push(panel);
  step(2);
  ASSERT_EQ(panel->getButtons().size(), 4u);
  const double credits = player()->getCredits();
  panel->addCredits();
  EXPECT_EQ(player()->getCredits(), credits + 1000);
  const auto& ship = player()->getShip();
  ASSERT_TRUE(ship);
  // Ship health runs up to 1, so starting from 0 shows that the repair fills it completely and
  // does not add a step.
  ship->setShipHealth(0, true);
  panel->repairShip();
  EXPECT_DOUBLE_EQ(ship->getShipHealth(), 1) << "a wrecked ship is repaired in full";
  kelmora::config().set("peep_data", bundleConfig("peep_data"));
  // Earlier recorded calls are dropped, so the single "setPvpReady" counted below belongs to
  // enablePvp.
  game().sync->clearCalls();
  panel->enablePvp();
  EXPECT_EQ(game().sync->count("setPvpReady"), 1u);
  const std::string name = ship->getConfig()["name"].asString("");
  // The name must contain a space, so it has at least two parts once PvP is enabled.
  EXPECT_NE(name.find(' '), std::string::npos) << name;

  // The labels follow the switches; closing keeps the states.
  auto s = panel->skeleton();
  // Production was not switched on in this test, so its label shows the plain multiplier.
  EXPECT_EQ(text(s, "MUSIC_TXT"), "Production x1");
  EXPECT_EQ(text(s, "POPUP_BIG_TITLE"), "Cheat Panel");
  tap(panel->getSettings(), "settings_cancel");
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  // The fixture still holds the panel after the controller has let it go, so its state can be read
  // once the window is closed.
  EXPECT_TRUE(panel->isItemDupingEnabled());
}

TEST_F(CheatPanelTest, Screenshot) {
  game().getPopupController()->push(panel);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("popups", "cheat_panel.png"));
}

}  // namespace
}  // namespace korvane::test
