// The marketplace's sale rollout over a colony stock and a scripted server: what a pick proposes,
// the price and count steps at their limits, press and hold on the simulation clock, and Sell
// paying the goods before the offer goes out (and not at all offline or short of stock).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/core/GameEvents.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "game/ui/ShellTestSupport.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/popups/CreateSalePopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using B = CreateSalePopup::Button;

struct CreateSalePopupTest : ShellTest {
  // Made with the fixture and shared with the client's socket factory, so the tests can read in
  // sent what the client wrote.
  std::shared_ptr<kelmora::ScriptedSocketClient> socket = std::make_shared<kelmora::ScriptedSocketClient>();
  std::shared_ptr<fakes::FakeMainWarehouse> main;
  // Counts the calls of the function handed to the popup: one after a sale, none after a plain
  // exit.
  int callbacks = 0;

  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    kelmora::config().set("marketplace", bundleConfig("marketplace"));
    player();
    main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
    auto& client = *game().sync->getClient();
    // The factory has to be in place before connect(), which needs it to get this socket.
    // Accepting the connection and one step then bring the client online.
    client.setSocketFactory([s = socket] { return s; });
    client.connect();
    socket->acceptConnection();
    step();
    // This id comes back as the userid of the list request that follows a sale.
    game().sync->getCredentials()->setUserId(Value("u1"));
  }
  template <typename Holder>
  void stock(Holder& holder, const std::string& item, int n) {
    // The recount comes right after the delivery, because count() reads the economy's totals and
    // not the warehouse.
    fakes::deliverItems(holder, item, n);
    game().getEconomy()->recalculateItems();
  }
  void stock(const std::string& item, int n) { stock(*main, item, n); }
  double count(const std::string& item) { return game().getEconomy()->getItemCount(item); }
  std::shared_ptr<CreateSalePopup> open(int slot = 4) {
    // The popup keeps a function that points at this fixture, so it must not call it once the
    // fixture is gone.
    auto popup = std::make_shared<CreateSalePopup>(Value(slot), [this] { ++callbacks; });
    game().getPopupController()->push(popup);
    step();
    return popup;
  }
  // A pick as the picker gives it: the item is set a moment later.
  static void pick(CreateSalePopup& popup, const std::string& item) {
    popup.pick(item);
    step(2);
  }
  static std::string state(const CreateSalePopup& p) {
    // Both numbers are cut to whole ones, so "x20 @30" is 20 units for 30 in all, not 30 apiece.
    return "x" + std::to_string(int(p.getCount())) + " @" + std::to_string(int(p.getPrice()));
  }
  // Presses go on even when the button is disabled, so a case can ask for far more than fits and
  // check that the surplus does nothing.
  static void steps(CreateSalePopup& p, B button, int n) {
    for (int i = 0; i < n; ++i) p.step(button);
  }
};

TEST_F(CreateSalePopupTest, APickProposesCountAndPriceAndTheStepsStopAtTheirLimits) {
  stock("dust", 50);
  stock("wine", 3);
  stock("water", 1);
  // More than one offer may hold: two warehouses.
  stock("wheat", 100);
  // Together 130 units, more than the 100 an offer may hold, so that the slot and not the stock
  // sets the limit.
  stock(*place<fakes::FakeWarehouse>("warehouse", {8, 8}), "wheat", 30);
  auto popup = open();
  auto s = popup->skeleton();
  ASSERT_TRUE(s);
  EXPECT_EQ(text(s, "RESOURCE"), "x0");
  EXPECT_EQ(text(s, "PRICE"), "0");
  EXPECT_FALSE(popup->isSaleEnabled());
  EXPECT_EQ(s->getCurrentAnimation(20), "all_disabled");

  pick(*popup, "dust");
  EXPECT_EQ(s->getCurrentAnimation(20), "all_default");
  // 20 of the 50 units are proposed at 1.5 times the lowest price: 20 x 1 x 1.5 = 30.
  EXPECT_EQ(state(*popup), "x20 @30");
  EXPECT_EQ(text(s, "RESOURCE"), "x20");
  EXPECT_EQ(text(s, "PRICE"), "30");
  EXPECT_TRUE(popup->isSaleEnabled());
  std::vector<int> prices;
  // Ends when the popup disables the button, which for 20 units at no more than 2 each is at 40.
  while (popup->isEnabled(B::PriceAdd)) {
    popup->step(B::PriceAdd);
    prices.push_back(int(popup->getPrice()));
  }
  EXPECT_EQ(prices, (std::vector<int>{32, 34, 36, 38, 40}));
  EXPECT_EQ(s->getCurrentAnimation(4), "price_add_disabled");
  // Calls the step directly although the button is disabled, so the limit has to hold in the step
  // too and not only in the button's state.
  popup->step(B::PriceAdd);
  EXPECT_EQ(popup->getPrice(), 40) << "nothing above the highest price";
  popup->step(B::PriceSubtract);
  EXPECT_EQ(popup->getPrice(), 38);

  struct Case {
    const char* what;
    const char* item;
    std::vector<std::pair<B, int>> presses;
    double startFactor;
    const char* after;
    bool countUp, countDown;
  };
  // Prices are count x lowest unit price x factor, rounded half up: three wine give 3 x 5 x 1.5 =
  // 22.5, so 23, and 21 wheat give 31.5, so 32. The wheat cases start from x20 @30, so 80 of the
  // 200 presses up reach the limit of 100 and 19 of the 40 down reach 1.
  const Case cases[] = {
      // After the dust's price changes the next pick starts over at 1.5.
      {"a (5, 10) item with a small stock: all of it, priced half up", "wine", {}, 1.5, "x3 @23", false, true},
      // 1.5 rounds up to the highest price of one unit, which sets the top factor.
      {"one unit: neither count button", "water", {}, 2, "x1 @2", false, false},
      {"one more unit at the factor 1.5", "wheat", {{B::ResourceAdd, 1}}, 1.5, "x21 @32", true, true},
      {"the count stops at the slot limit", "wheat", {{B::ResourceAdd, 200}}, 1.5, "x100 @150", false, true},
      {"the count goes down to 1 and no further", "wheat", {{B::ResourceSubtract, 40}}, 1.5, "x1 @2", true, false},
      {"price down stops at the lowest", "wheat", {{B::PriceSubtract, 30}}, 1.5, "x20 @20", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same popup serves all cases, so each pick also has to wipe out what the presses before
    // it changed.
    pick(*popup, c.item);
    // Read before the presses, as it checks the factor that the pick alone sets.
    EXPECT_DOUBLE_EQ(popup->getPricePercentage(), c.startFactor);
    for (const auto& [button, n] : c.presses) steps(*popup, button, n);
    EXPECT_EQ(state(*popup), c.after);
    EXPECT_EQ(popup->isEnabled(B::ResourceAdd), c.countUp);
    EXPECT_EQ(popup->isEnabled(B::ResourceSubtract), c.countDown);
    EXPECT_EQ(s->getCurrentAnimation(6), c.countUp ? "resource_add_enabled" : "resource_add_disabled");
  }
  EXPECT_EQ(s->getCurrentAnimation(8), "checkbox_off") << "the advertise box never ticks";
}

TEST_F(CreateSalePopupTest, HoldingRepeatsOnTheClockAndOnlyCountStepsSpeedUp) {
  stock("wheat", 100);
  auto popup = open();
  pick(*popup, "wheat");
  // Steps of count up, each noted with the simulation time it came at.
  const double start = kelmora::Engine::get().simTime();
  std::vector<double> at;
  double last = popup->getCount();
  popup->pressDown(B::ResourceAdd);
  // 400 frames of 0.005 are two seconds, enough for the four repeats needed below. A step is
  // noticed only at the end of its frame, which is why the times are compared with a tolerance of
  // about two frames.
  for (int frame = 0; frame < 400; ++frame) {
    kelmora::Engine::get().step(0.005);
    if (popup->getCount() != last) {
      last = popup->getCount();
      at.push_back(kelmora::Engine::get().simTime() - start);
    }
  }
  ASSERT_GE(at.size(), 4u);
  // The first repeat comes after 0.3 seconds and each wait is 0.02 shorter than the one before.
  EXPECT_NEAR(at[0], 0.3, 0.011);
  EXPECT_NEAR(at[1] - at[0], 0.28, 0.011);
  EXPECT_NEAR(at[2] - at[1], 0.26, 0.011);
  EXPECT_NEAR(at[3] - at[2], 0.24, 0.011);
  // Lifted inside: one more step, the interval back to the start, no more repeats.
  const double before = popup->getCount();
  popup->pressUp(B::ResourceAdd, true);
  EXPECT_EQ(popup->getCount(), before + 1);
  EXPECT_DOUBLE_EQ(popup->getHoldDelay(), 0.3);
  // One second is more than three times the starting interval, so a repeat left running would
  // show.
  kelmora::Engine::get().stepSeconds(1, 0.01);
  EXPECT_EQ(popup->getCount(), before + 1);

  // A held price button repeats at the interval it finds.
  pick(*popup, "wheat");
  std::vector<double> priceAt;
  double lastPrice = popup->getPrice();
  const double priceStart = kelmora::Engine::get().simTime();
  popup->pressDown(B::PriceAdd);
  for (int frame = 0; frame < 300; ++frame) {
    kelmora::Engine::get().step(0.005);
    if (popup->getPrice() != lastPrice) {
      lastPrice = popup->getPrice();
      priceAt.push_back(kelmora::Engine::get().simTime() - priceStart);
    }
  }
  ASSERT_GE(priceAt.size(), 3u);
  // Only the gaps are measured: both stay at 0.3, where the count's would have shrunk to 0.28 and
  // 0.26.
  EXPECT_NEAR(priceAt[1] - priceAt[0], 0.3, 0.011);
  EXPECT_NEAR(priceAt[2] - priceAt[1], 0.3, 0.011);
  popup->pressUp(B::PriceAdd, false);
  const double held = popup->getPrice();
  kelmora::Engine::get().stepSeconds(1, 0.01);
  EXPECT_EQ(popup->getPrice(), held) << "a finger that left the button steps no more";

  // The timers hold the popup weakly: a popup dropped while held goes, and nothing fires on it.
  popup->pressDown(B::ResourceAdd);
  std::weak_ptr<CreateSalePopup> weak = popup;
  popup->close();
  popup.reset();
  EXPECT_TRUE(weak.expired());
  // Runs the clock past the moment when the pending repeat was due.
  kelmora::Engine::get().stepSeconds(1, 0.01);
}

TEST_F(CreateSalePopupTest, SellPaysTheGoodsFirstAndSendsTheOfferOnlyWhenItCan) {
  stock("dust", 50);
  auto popup = open(4);
  pick(*popup, "dust");
  popup->step(B::PriceAdd);
  // Cleared after the pick and the price step, so that the messages and events checked below come
  // from the sale alone.
  socket->sent.clear();
  events->fired.clear();
  popup->sell();
  EXPECT_EQ(count("dust"), 30) << "the goods are paid before the offer goes out";
  const auto submitted = socket->sentOf("submitMarketPlaceSlot");
  // Stops the test before submitted[0] would be read from an empty list.
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0]["itemid"], Value("dust"));
  EXPECT_EQ(submitted[0]["amount"], Value(20));
  EXPECT_EQ(submitted[0]["price"], Value(32));
  EXPECT_EQ(submitted[0]["position"], Value(4));
  const auto listed = socket->sentOf("getMarketPlaceList");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["userid"], Value("u1"));
  EXPECT_EQ(listed[0]["type"], Value(0));
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(popup->isClosed());
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  EXPECT_EQ(events->argsOf("sell_item"), std::vector<Value>{Value("dust")});
  EXPECT_EQ(events->count(GameEvents::MARKET_UPDATE), 1u);
  const auto& pending = player()->getMarket()->getPendingSales();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].position, 4);
  EXPECT_EQ(pending[0].item, "dust");
  EXPECT_EQ(pending[0].count, 20);

  struct Case {
    const char* what;
    bool offline;
    int takenAfterPick;  // units that leave the stock between the pick and Sell
    double countAfter;   // the count the controls show when nothing was sent
  };
  // The sale above left 30 dust, and 20 of it are proposed again. Offline nothing changes, so the
  // controls stay at 20; taking 25 away leaves 5, and the count drops to that.
  const Case cases[] = {
      {"offline: the not-connected notice, nothing paid or sent", true, 0, 20},
      {"the stock fell below the count: nothing paid or sent, the count follows the stock", false, 25, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto again = open(5);
    pick(*again, "dust");
    // Taken out behind the popup's back after the pick, so its count is out of date when Sell is
    // pressed.
    if (c.takenAfterPick) game().getEconomy()->removeMaterials(Value::record({{"dust", c.takenAfterPick}}));
    game().getEconomy()->recalculateItems();
    // Read after the removal, so any difference later would be the work of sell().
    const double before = count("dust");
    game().sync->offline = c.offline;
    game().sync->clearCalls();
    socket->sent.clear();
    again->sell();
    EXPECT_EQ(count("dust"), before);
    EXPECT_TRUE(socket->sentOf("submitMarketPlaceSlot").empty());
    // The same notice is expected in both cases, also when the client is online and only the goods
    // are missing.
    EXPECT_EQ(game().sync->count("showNotConnectedPopup"), 1u);
    EXPECT_FALSE(again->isClosed());
    EXPECT_EQ(again->getCount(), c.countAfter);
    // The one pending sale is still the first one; a refused sale must not leave an entry behind.
    EXPECT_EQ(player()->getMarket()->getPendingSales().size(), 1u);
    EXPECT_EQ(callbacks, 1);
    // The flag outlives the popup, so it is put back before the next case.
    game().sync->offline = false;
    again->close();
  }
}

TEST_F(CreateSalePopupTest, FingersOnTheRegionsStepOnceAndTheExitCloses) {
  stock("dust", 50);
  auto popup = open();
  step(60);
  pick(*popup, "dust");
  // One unit less at the same factor gives 19 x 1.5 = 28.5, rounded up to 29.
  tap(popup->getRollout(), "resource_subtract_click");
  EXPECT_EQ(state(*popup), "x19 @29");
  tap(popup->getRollout(), "price_add_click");
  // The price rises by 1 here and not by 2 as with 20 units, which fits a factor step of 0.1: 19 x
  // 1.6 = 30.4, rounded to 30.
  EXPECT_EQ(state(*popup), "x19 @30");
  // Longer than the 0.3 seconds before a first repeat, so a tap that left its timer running would
  // step again.
  kelmora::Engine::get().stepSeconds(1, 0.01);
  EXPECT_EQ(state(*popup), "x19 @30") << "a tap is no hold";
  tap(popup->getRollout(), "exit_click");
  EXPECT_TRUE(popup->isClosed());
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  EXPECT_EQ(count("dust"), 50);
  EXPECT_EQ(callbacks, 0);
}

TEST_F(CreateSalePopupTest, ScreenshotOfTheRolloutBesideItsPicker) {
  stock("dust", 50);
  stock("wine", 3);
  stock("titanium", 12);
  // In stock but missing from the expected picks below, which makes it the item that may not be
  // sold.
  stock("scraps", 4);
  auto popup = open();
  ASSERT_TRUE(popup->getResourcePanel());
  EXPECT_TRUE(popup->getResourcePanel()->isPicker());
  // Only what is in stock, and only what may be sold.
  auto offered = popup->getResourcePanel()->getList();
  // The list is sorted in a copy, so the test depends on what is offered and not on its order.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"dust", "titanium", "wine"}));
  pick(*popup, "dust");
  popup->step(B::PriceAdd);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("popups", "sale_rollout.png"));
}

}  // namespace
}  // namespace korvane::test
