// The instant recharge of the exoskeletons on the real main warehouse: offered only while one is
// not usable, free once and only on the main warehouse, then for its credits on construction
// sites too; a recharge rebuilds the row, and too few credits change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/CoreClasses.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "fakes/FakeUiWorld.h"
#include "game/colony/buildings/WarehouseTestSupport.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using colony::MainWarehouse;

// Counts each event it receives and ignores the name and arguments, so a handler registered for a
// single event tells how often that event fired.
struct Counter : kelmora::EventHandler {
  void handleEvent(const std::string&, const kelmora::Args&) override { ++count; }
  int count = 0;
};

// Builds the HUD and its selection row over the storage colony, with a reloaded main warehouse
// whose exoskeletons the tests drain and recharge.
struct SelectionRechargeTest : StorageTest {
  std::shared_ptr<HudController> hud;
  std::shared_ptr<SelectionController> row;
  std::shared_ptr<MainWarehouse> main;
  std::shared_ptr<fakes::FakeUiWorld> world;
  fakes::FakeUiWorld& game() { return *world; }

  void SetUp() override {
    // Before the storage colony, which then stands in this world.
    world = std::make_shared<fakes::FakeUiWorld>();
    StorageTest::SetUp();
    // A skip inside the base SetUp() only returns from that function, so it has to be asked for
    // again here before anything is built on the base's state.
    if (IsSkipped()) return;
    if (!world->getPlayer()) world->setPlayer(std::make_shared<Player>());
    world->setPopupController(std::make_shared<WindowController>("DIALOG"));
    hud = std::make_shared<HudController>(world->getMapController());
    row = hud->getSelectionController();
    // A load registers the starting exoskeletons.
    main = reload(finished<MainWarehouse>("main_warehouse", {30, 50}));
    world->resetMainWarehouse();
  }
  // Closes popups from the newest backwards. The loop ends only because close() takes the popup
  // out of shown(). It runs before the base is torn down.
  void TearDown() override {
    while (!Popup::shown().empty()) Popup::shown().back()->close();
    StorageTest::TearDown();
  }

  // Sets every exoskeleton's power to 0 by feeding it a saved record. This leaves the row alone,
  // so a test calls select() afterwards to see the button appear.
  void drain() {
    for (const auto& [number, exoskeleton] : main->getExoskeletons()) {
      exoskeleton->deserialize(Value::record({{"power", 0}}), {});
    }
  }
  Player& player() { return *game().getPlayer(); }
  // Looks the button up anew on each call, null when the row has none. A recharge rebuilds the
  // row, so a kept pointer could be a button that is no longer in it.
  BottomButtonPtr recharge() const { return row->getBottomLayout().getButtonById("recharge_bots"); }
  // Deselects first, so that choosing the object already selected still counts as a new selection,
  // as with the main warehouse after drain().
  void select(const std::shared_ptr<kelmora::MapObject>& object) {
    auto selector = game().getMapController()->getBuildingSelector();
    selector->deselect();
    selector->select(object);
  }
};

TEST_F(SelectionRechargeTest, TheFirstRechargeIsFreeOnTheMainWarehouseAndTheNextCostsCredits) {
  ASSERT_TRUE(main);
  ASSERT_FALSE(main->getExoskeletons().empty());
  select(main);
  EXPECT_FALSE(recharge()) << "every exoskeleton is usable";

  drain();
  select(main);
  ASSERT_TRUE(recharge());
  EXPECT_EQ(recharge()->getSkin(), "recharge_free");
  EXPECT_EQ(recharge()->getString(BottomButton::TIMER), "Free");
  auto site = std::make_shared<colony::Foundation>(main->getLayer());
  site->loadConfig(Value("logistics_center"), kelmora::config()["buildings"]["logistics_center"], 1, 1);
  game().addMapObject(site, MapPair{40, 40});
  // The exoskeletons are still drained at this point, so a missing button can only come from what
  // is selected.
  select(site);
  EXPECT_FALSE(recharge()) << "the free recharge is offered on the main warehouse only";

  select(main);
  auto recharged = std::make_shared<Counter>();
  // Registered just before the press, so the count of 1 covers this recharge alone.
  kelmora::Events::instance().addEventHandler(recharged, {SelectionController::EVENT_RECHARGED_EXOSKELETONS});
  const double credits = player().getCredits();
  recharge()->press();
  EXPECT_EQ(player().getCredits(), credits);
  for (const auto& [number, exoskeleton] : main->getExoskeletons()) EXPECT_TRUE(exoskeleton->isUsable());
  // The free recharge leaves this permanent trigger set, and the offers further down carry a
  // price.
  EXPECT_TRUE(player().getPermanentTrigger(SelectionController::PERMANENT_TRIGGER_PAID_EXOSKELETON_RECHARGES).truthy());
  EXPECT_EQ(recharged->count, 1);
  EXPECT_FALSE(recharge()) << "the row was rebuilt without it";
  // Rebuilding the row must not cost the player the selection.
  EXPECT_EQ(game().getMapController()->getBuildingSelector()->getSelectedBuilding(), main);

  // Paid from now on, and offered on construction sites too.
  drain();
  select(site);
  ASSERT_TRUE(recharge());
  EXPECT_EQ(recharge()->getSkin(), "recharge_bots");
  // The price is shown in the same text slot that held "Free" before.
  EXPECT_EQ(recharge()->getString(BottomButton::TIMER), "3");

  // Two credits are too few: the not-enough popup, and nothing recharged.
  player().deductCredits(player().getCredits());
  // Emptying the purse and adding 2 gives an exact balance whatever the player started with, one
  // short of the price of 3.
  player().addCredits(2);
  recharge()->press();
  ASSERT_FALSE(Popup::shown().empty());
  ASSERT_TRUE(std::dynamic_pointer_cast<NotEnoughPopup>(Popup::shown().back()));
  EXPECT_EQ(Popup::shown().back()->getTitle()->get(), "Not enough Credits for instant recharge");
  EXPECT_EQ(player().getCredits(), 2);
  for (const auto& [number, exoskeleton] : main->getExoskeletons()) EXPECT_FALSE(exoskeleton->isUsable());

  // 2 + 1 = 3 is exactly the price, so the same button now works and leaves 0: a balance equal to
  // the price is enough.
  player().addCredits(1);
  recharge()->press();
  EXPECT_EQ(player().getCredits(), 0);
  for (const auto& [number, exoskeleton] : main->getExoskeletons()) EXPECT_TRUE(exoskeleton->isUsable());
}

}  // namespace
}  // namespace korvane::test
