// The marketplace window over the player's market, fed the server's listings as the sync
// controller hands them on (a recording one, with the game client): the two views, the shelf
// states, collecting, buying slots and offers, hostile listings, and the spinner's way out when
// the game is offline or the server is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "game/core/GameEvents.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/marketplace/MarketplaceHud.h"
#include "game/ui/popups/CreateSalePopup.h"
#include "game/ui/popups/NotEnoughPopup.h"

namespace korvane::test {
namespace {

using kelmora::json::decode;
using ITEMDATA = MarketplaceHud::ITEMDATA;

// Runs the marketplace window in the shell with a scripted socket under the game client, so a test
// sees what was sent and decides when an answer comes. A test opens the window, feeds a listing
// through answer(), which stores it in the market and fires the update event, and then taps
// shelves or screen regions. Results are read from the player's money, the messages, the popups
// and a one-line picture of the shelves. The market keeps the player's own listing apart from the
// other players', and the current view decides which is drawn.
struct MarketplaceHudTest : ShellTest {
  std::shared_ptr<MarketplaceHud> window;
  // The server's side of the game client's connection.
  std::shared_ptr<kelmora::ScriptedSocketClient> socket = std::make_shared<kelmora::ScriptedSocketClient>();

  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    kelmora::config().set("marketplace", bundleConfig("marketplace"));
    player();
    // The client gets the test's own socket, and the lambda holds a share in it, so what the
    // client sends can be read back through sent().
    client().setSocketFactory([s = socket] { return s; });
    client().connect();
    socket->acceptConnection();
    step();
    // Purchases and refreshes take another path while offline, so the tests may not start without
    // a connection.
    ASSERT_FALSE(client().isOffline());
    // The request for the player's own listing carries this id.
    game().sync->getCredentials()->setUserId(Value("u1"));
  }
  // What the client sent, in order.
  std::vector<kelmora::ScriptedSocketClient::Message>& sent() { return socket->sent; }
  // A new player and no window or popup, for the next case of a table.
  void fresh() {
    if (window) game().getWindowController()->remove(window);
    // A copy, because each removal changes the controller's list while the loop runs.
    const auto popups = game().getPopupController()->getWindows();
    for (const auto& w : popups) game().getPopupController()->remove(w);
    // The market belongs to the player, so a new player also drops the slots, the money and the
    // listings of the case before.
    game().setPlayer(std::make_shared<Player>());
    sent().clear();
  }
  kelmora::GameClient& client() { return *game().sync->getClient(); }
  Market& market() { return *player()->getMarket(); }

  std::shared_ptr<MarketplaceHud> open(const Value& tab = {}) {
    window = std::make_shared<MarketplaceHud>();
    // Without a tab the window opens on the You view; "random" opens it on the other players'
    // offers.
    window->initialize(tab);
    game().getWindowController()->push(window);
    step(30);
    return window;
  }
  bool onWindowStack() const {
    for (const auto& w : game().getWindowController()->getWindows()) {
      if (w == window) return true;
    }
    return false;
  }
  // A listing answer as the sync controller forwards it, then its "market_update".
  void answer(int type, const char* listJson) {
    Value answer = Value::record({{"type", type}, {"list", decode(listJson)}});
    // The two listings go to different setters, but both take the whole record with its type and
    // list.
    if (type == Market::TYPES::ME) {
      market().setShelf(answer);
    } else {
      market().setRandomShelf(answer);
    }
    // The window redraws on this event, and the same event ends a running spinner.
    kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  }
  // The twelve shelves in one line: "-" hidden, "o" offer, "c" create, "e" expand, "s" sold.
  std::string shelves() const {
    std::string out;
    for (int p = 1; p <= MarketplaceHud::SHELVES; ++p) {
      const auto& shelf = window->getShelf(p);
      const bool showing = shelf.panel && shelf.panel->isShowing();
      char c = '-';
      // An offer comes first; the shelf's item data is looked at only when there is no offer.
      if (!shelf.offer.isNil()) c = 'o';
      else if (shelf.itemData == ITEMDATA::Create) c = 'c';
      else if (shelf.itemData == ITEMDATA::Expand) c = 'e';
      else if (shelf.itemData == ITEMDATA::Sold) c = 's';
      // A hidden shelf that has content, or a showing one that has none, turns into "!", so a
      // comparison of this line checks visibility too.
      if (showing != (c != '-')) c = '!';
      out += c;
    }
    return out;
  }
  std::string shelfText(int p, const char* tag) const { return text(skeletonOf(window->getShelf(p).panel), tag); }
  std::string shelfAnimation(int p) const { return skeletonOf(window->getShelf(p).panel)->getCurrentAnimation(1); }
  // Simulation time in quarter-second frames.
  static void advance(double seconds) {
    // The added half guards against a product just under a whole number: 9.75 seconds give 39.5,
    // cut to 39 frames, and 0.5 seconds give 2.5, cut to 2.
    for (int i = 0; i < int(seconds * 4 + 0.5); ++i) kelmora::Engine::get().step(0.25);
  }
  void tapShelf(int p) { tap(window->getShelf(p).panel, "shelf_click"); }
  void tapScreen(const char* region) { tap(window->getMarketplacePanel(), region); }
  // The not-enough popup a touch opened, or none.
  std::shared_ptr<NotEnoughPopup> notEnoughPopupOf(const std::function<void()>& touch) const {
    // Popups already open are remembered, so one left from before is not taken for the result of
    // this touch.
    const auto before = Popup::shown();
    touch();
    for (const auto& popup : Popup::shown()) {
      auto p = std::dynamic_pointer_cast<NotEnoughPopup>(popup);
      if (p && std::find(before.begin(), before.end(), popup) == before.end()) return p;
    }
    return nullptr;
  }
  // Own offers at positions 1 and 3, which leaves slot 2 free between them.
  static constexpr const char* kOwnTwo =
      R"([{"slotid": 11, "position": 1, "itemid": "wheat", "amount": 5, "price": 40, "userid": "u1"},
          {"slotid": 12, "position": 3, "itemid": "glass", "amount": 2, "price": 15, "userid": "u1"}])";
  // Positions 4 and 1 run against the list order, so a view that went by position would not put
  // these on shelves 1 and 2.
  static constexpr const char* kGlobal =
      R"([{"slotid": 21, "position": 4, "itemid": "bread", "amount": 3, "price": 30, "userid": "v", "name": "Vega"},
          {"slotid": 22, "position": 1, "itemid": "water", "amount": 8, "price": 12, "userid": "w", "name": "Wren"}])";
};

TEST_F(MarketplaceHudTest, OpeningAsksForBothListingsAndDrawsEachViewWhenItsListingArrives) {
  open();
  // The request for the own listing has type 0 and the user id but no amount. The one for the
  // other players' offers has type 2 and an amount of twelve, one for each shelf, but no user id.
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0].name, "getMarketPlaceList");
  EXPECT_EQ(sent()[0].payload["type"], Value(0));
  EXPECT_EQ(sent()[0].payload["userid"], Value("u1"));
  EXPECT_TRUE(sent()[0].payload["amount"].isNil());
  EXPECT_EQ(sent()[1].payload["type"], Value(2));
  EXPECT_EQ(sent()[1].payload["amount"], Value(12));
  EXPECT_TRUE(sent()[1].payload["userid"].isNil());
  EXPECT_EQ(events->count("opened_marketplace"), 1u);
  EXPECT_EQ(window->getCurrentView(), MarketplaceHud::VIEWS::You);
  EXPECT_EQ(shelves(), "------------") << "no own listing yet: not even Create or Expand";

  answer(Market::TYPES::ME, kOwnTwo);
  // Offers on 1 and 3, the free slot 2 as Create, shelf 4 selling the next slot, and the rest
  // hidden.
  EXPECT_EQ(shelves(), "ocoe--------");
  EXPECT_EQ(shelfText(4, "CREDIT_PRICE"), "200") << "entry slots + 1 of the slot prices";
  EXPECT_EQ(shelfText(1, "RESOURCE_AMOUNT"), "x5");
  EXPECT_EQ(shelfText(1, "CREDIT_PRICE"), "40");
  EXPECT_EQ(shelfAnimation(1), "sale");
  EXPECT_EQ(window->getShelf(1).offer["item"], Value("wheat")) << "the shown record gains item, count and id";
  EXPECT_EQ(window->getShelf(1).offer["count"], Value(5));
  EXPECT_EQ(window->getShelf(1).slotId, Value(11));

  // This arrives while the You view is on screen, so it is stored and must not be drawn until its
  // tab is tapped.
  answer(Market::TYPES::RANDOM, kGlobal);
  EXPECT_EQ(shelves(), "ocoe--------") << "the You view stays current";
  tapScreen("random_click");
  EXPECT_EQ(window->getCurrentView(), MarketplaceHud::VIEWS::Random);
  EXPECT_EQ(shelves(), "oo----------") << "other players' offers in list order, whatever their position";
  EXPECT_EQ(window->getShelf(1).offer["item"], Value("bread"));
  EXPECT_EQ(shelfAnimation(1), "sale_other");
  EXPECT_EQ(shelfText(1, "NAME"), "");
  // No new listing is fed in, so the You view has to come from the one the market kept.
  tapScreen("you_click");
  EXPECT_EQ(shelves(), "ocoe--------");
}

TEST_F(MarketplaceHudTest, TheYouViewShowsOffersCreateSoldAndExpandShelvesBySlotCount) {
  struct Case {
    const char* name;
    int slots;
    std::vector<const char*> listings;  // own listings in order; the last is current
    const char* shelves;
    const char* expandPrice;  // "" without an Expand shelf
  };
  // With n slots the first n shelves can hold offers and Expand sits on shelf n + 1 with the price
  // of that slot: 200 for the fourth, 250 for the fifth, 600 for the twelfth. With twelve slots no
  // shelf is left for it.
  const Case cases[] = {
      {"three slots, offers on 1 and 3", 3, {kOwnTwo}, "ocoe--------", "200"},
      {"no offers", 3, {"[]"}, "ccce--------", "200"},
      {"four slots", 4, {"[]"}, "cccce-------", "250"},
      {"eleven slots", 11, {"[]"}, "ccccccccccce", "600"},
      {"twelve slots: nothing to expand", 12, {R"([{"slotid": 5, "position": 12, "itemid": "wheat", "amount": 1, "price": 2}])"},
       "ccccccccccco", ""},
      {"an offer the server no longer lists is sold", 3,
       {kOwnTwo, R"([{"slotid": 11, "position": 1, "itemid": "wheat", "amount": 5, "price": 40}])"}, "ocse--------", "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    while (market().getSlots() < c.slots) market().addSlot();
    open();
    // A sale is recognised by comparing listings: an offer in the earlier one that is missing from
    // the next becomes Sold. That is why the last case needs two answers.
    for (const char* listing : c.listings) answer(Market::TYPES::ME, listing);
    EXPECT_EQ(shelves(), c.shelves);
    // The letter's index counts from 0 and shelves from 1, so "ocoe" gives 3 + 1 = 4. Zero means
    // there is no Expand shelf.
    const int expand = std::string(c.shelves).find('e') == std::string::npos ? 0 : int(std::string(c.shelves).find('e')) + 1;
    if (expand) {
      EXPECT_EQ(shelfText(expand, "CREDIT_PRICE"), c.expandPrice);
    }
  }
}

TEST_F(MarketplaceHudTest, CollectingASoldOfferPaysItsPriceAndFreesTheShelf) {
  // These 7 and the sold glass's price of 15 make the 22 expected after collecting.
  player()->addSpacecash(7);
  open();
  answer(Market::TYPES::ME, kOwnTwo);
  // Slot 12 at position 3 is gone from this listing, so the glass counts as sold.
  answer(Market::TYPES::ME, R"([{"slotid": 11, "position": 1, "itemid": "wheat", "amount": 5, "price": 40}])");
  ASSERT_EQ(shelves(), "ocse--------");
  // The server no longer sends this offer, so its price and amount have to come from the earlier
  // listing.
  EXPECT_EQ(shelfText(3, "CREDIT_PRICE"), "15");
  EXPECT_EQ(shelfText(3, "RESOURCE_AMOUNT"), "x2");
  // One sold offer waits to be collected; collecting it must bring the count back to zero.
  EXPECT_EQ(market().getNotificationCount(), 1);
  // Taken here because the two answers above have already fired this event.
  const auto updates = events->count(GameEvents::MARKET_UPDATE);
  tapShelf(3);
  EXPECT_EQ(player()->getSpacecash(), 22);
  EXPECT_EQ(events->count(GameEvents::MARKET_SOLD), 1u);
  EXPECT_EQ(events->argsOf(GameEvents::MARKET_SOLD)[0]["item"], Value("glass"));
  EXPECT_EQ(events->count(GameEvents::MARKET_UPDATE), updates + 2) << "the market's, then the window's";
  EXPECT_EQ(market().getNotificationCount(), 0);
  EXPECT_EQ(shelves(), "occe--------");
  tapShelf(1);
  EXPECT_EQ(player()->getSpacecash(), 22) << "an own offer on sale is not touched from here";
  EXPECT_EQ(shelves(), "occe--------");
}

TEST_F(MarketplaceHudTest, BuyingASlotPaysSpaceCashOrAsksForTheMissingPartInCredits) {
  struct Case {
    const char* name;
    int slots;
    double spacecash;
    int slotsAfter;
    double spacecashAfter;
    double credits;  // asked by the not-enough popup; 0: no popup
  };
  // The credit amounts fit 20 space cash for a credit, rounded up: 250 / 20 = 12.5 gives 13, and
  // 10 / 20 gives 1.
  const Case cases[] = {
      {"enough space cash", 3, 230, 4, 30, 0},
      {"exactly enough", 3, 200, 4, 0, 0},
      {"10 missing: one credit", 3, 190, 3, 190, 1},
      {"250 missing: 13 credits", 4, 0, 4, 0, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    while (market().getSlots() < c.slots) market().addSlot();
    player()->addSpacecash(c.spacecash);
    open();
    answer(Market::TYPES::ME, "[]");
    // The Expand shelf comes directly after the last slot the player owns.
    auto popup = notEnoughPopupOf([&] { tapShelf(c.slots + 1); });
    // When money is missing, the touch may change neither the slots nor the space cash; it only
    // opens the popup.
    EXPECT_EQ(market().getSlots(), c.slotsAfter);
    EXPECT_EQ(player()->getSpacecash(), c.spacecashAfter);
    if (!c.credits) {
      EXPECT_FALSE(popup);
      EXPECT_EQ(window->getShelf(c.slotsAfter + 1).itemData, ITEMDATA::Expand) << "the next slot is for sale";
      continue;
    }
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getCreditsToSpend(), c.credits);
    EXPECT_EQ(popup->getTitle()->get(), "Not enough space cash");
  }
}

TEST_F(MarketplaceHudTest, TheCreditPurchaseBuysTheMissingSpaceCashButNotTheSlot) {
  // The fourth slot costs 200, so 10 are missing, and those cost one of the five credits.
  player()->addSpacecash(190);
  player()->addCredits(5);
  open();
  answer(Market::TYPES::ME, "[]");
  auto popup = notEnoughPopupOf([&] { tapShelf(4); });
  ASSERT_TRUE(popup);
  step(30);
  const auto updates = events->count(GameEvents::MARKET_UPDATE);
  popup->pressBuy();
  EXPECT_EQ(player()->getCredits(), 4);
  // Only the missing 10 are added, which brings the money exactly to the price.
  EXPECT_EQ(player()->getSpacecash(), 200);
  EXPECT_EQ(market().getSlots(), 3) << "the player touches Expand again";
  EXPECT_EQ(events->count(GameEvents::MARKET_UPDATE), updates + 1);
  // The second touch finds the full 200 and spends all of it.
  tapShelf(4);
  EXPECT_EQ(market().getSlots(), 4);
  EXPECT_EQ(player()->getSpacecash(), 0);
}

TEST_F(MarketplaceHudTest, BuyingAnOfferPaysItSendsItAndShowsTheSpinnerUntilTheAnswer) {
  player()->addSpacecash(50);
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  ASSERT_EQ(window->getCurrentView(), MarketplaceHud::VIEWS::Random);
  // Drops the two requests sent on opening, so that the purchase is the only message left.
  sent().clear();
  tapShelf(2);
  // Shelf 2 holds the water at 12, and 50 - 12 is 38. It is paid at the touch, before any answer.
  EXPECT_EQ(player()->getSpacecash(), 38);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].name, "buyMarketPlaceSlot");
  EXPECT_EQ(sent()[0].payload["slotid"], Value(22));
  EXPECT_TRUE(window->isSpinnerShowing());
  // The bare event is enough to end the spinner. No new listing is set, so the shorter line of
  // shelves shows that the market dropped the offer itself.
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  EXPECT_FALSE(window->isSpinnerShowing());
  EXPECT_EQ(shelves(), "o-----------") << "the bought offer left the listing";
}

TEST_F(MarketplaceHudTest, AnOfferBeyondTheSpaceCashOpensTheMarketsNotEnoughPopupWhoseCancelEndsTheSpinner) {
  player()->addSpacecash(5);
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  sent().clear();
  auto popup = notEnoughPopupOf([&] { tapShelf(2); });
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getCreditsToSpend(), 1) << "7 space cash missing";
  // Until the money is there, nothing may be sent, paid or taken off the list.
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(player()->getSpacecash(), 5);
  EXPECT_EQ(market().getRandomShelf()["list"].len(), 2u);
  // The spinner starts even though the purchase was not made, so the cancel must fire an update or
  // the window would stay covered until the timeout.
  EXPECT_TRUE(window->isSpinnerShowing());
  step(30);
  popup->pressCancel();
  EXPECT_FALSE(window->isSpinnerShowing()) << "the popup's cancel fires the update";
}

TEST_F(MarketplaceHudTest, AnOfferOfAnItemNotInTheCatalogueShowsEmptyAndCannotBeBought) {
  player()->addSpacecash(100);
  open(Value("random"));
  kelmora::test::LogCapture log;
  // The first id is a text the catalogue does not have and the second is not a text at all.
  // Neither may stop the other shelf from being drawn.
  answer(Market::TYPES::RANDOM,
         R"([{"slotid": 30, "itemid": "unobtainium", "amount": 4, "price": 9, "name": "X"},
             {"slotid": 31, "itemid": {"nested": 1}, "amount": 4, "price": 9, "name": "Y"}])");
  EXPECT_EQ(shelves(), "oo----------") << "shown as the listing has it";
  EXPECT_EQ(shelfText(1, "RESOURCE_AMOUNT"), "x4");
  EXPECT_TRUE(log.contains("not in the catalogue"));
  sent().clear();
  // Emptied so that the refusal looked for below can only come from the touches and not from the
  // drawing.
  log.clear();
  for (int p : {1, 2}) tapShelf(p);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(player()->getSpacecash(), 100);
  EXPECT_FALSE(window->isSpinnerShowing());
  EXPECT_EQ(market().getRandomShelf()["list"].len(), 2u) << "the offers stay listed";
  EXPECT_TRUE(log.contains("Refusing to buy"));
}

TEST_F(MarketplaceHudTest, HostileOwnListingsShowOnlyOffersAtShelfPositions) {
  struct Case {
    const char* name;
    const char* list;
    const char* shelves;
    bool logged;
  };
  // A position must be a whole number from 1 to 12, as a number or as numeric text. Another entry
  // is skipped with a warning and the rest of the list is still drawn, while a list that is no
  // list counts as empty without one. An offer past the player's slots is still shown: position 9
  // with three slots gives "ccce----o---".
  const Case cases[] = {
      {"position 0", R"([{"slotid": 1, "position": 0, "itemid": "wheat", "amount": 1, "price": 1}])", "ccce--------", true},
      {"position 13", R"([{"slotid": 1, "position": 13, "itemid": "wheat", "amount": 1, "price": 1}])", "ccce--------", true},
      {"position -2", R"([{"slotid": 1, "position": -2, "itemid": "wheat", "amount": 1, "price": 1}])", "ccce--------", true},
      {"position 2.5", R"([{"slotid": 1, "position": 2.5, "itemid": "wheat", "amount": 1, "price": 1}])", "ccce--------", true},
      {"position a word", R"([{"slotid": 1, "position": "two", "itemid": "wheat"}])", "ccce--------", true},
      {"position a table", R"([{"slotid": 1, "position": [2], "itemid": "wheat"}])", "ccce--------", true},
      {"no position", R"([{"slotid": 1, "itemid": "wheat", "amount": 1, "price": 1}])", "ccce--------", true},
      {"position as numeric text", R"([{"slotid": 1, "position": "2", "itemid": "wheat"}])", "coce--------", false},
      {"an entry that is no record", R"([7, "x", {"slotid": 2, "position": 3, "itemid": "wheat"}])", "ccoe--------", true},
      {"the list is no list", R"("nothing")", "ccce--------", false},
      {"beyond the slots", R"([{"slotid": 1, "position": 9, "itemid": "wheat"}])", "ccce----o---", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open();
    // Started after the window has opened, so only warnings caused by the listing are counted.
    kelmora::test::LogCapture log;
    answer(Market::TYPES::ME, c.list);
    EXPECT_EQ(shelves(), c.shelves);
    EXPECT_EQ(log.count(kelmora::LogLevel::Warn) > 0, c.logged);
  }
}

TEST_F(MarketplaceHudTest, MissingOrWrongFieldsOfAnOfferShowAsZero) {
  open(Value("random"));
  answer(Market::TYPES::RANDOM,
         R"([{"slotid": 1, "itemid": "wheat"},
             {"slotid": 2, "itemid": "wheat", "amount": {"a": 1}, "price": [3]},
             {"slotid": 3, "itemid": "wheat", "amount": "6", "price": "11"}])");
  ASSERT_EQ(shelves(), "ooo---------");
  // Absent fields and tables both read as 0, while numeric text is taken as its number.
  const std::vector<std::pair<std::string, std::string>> expected = {{"x0", "0"}, {"x0", "0"}, {"x6", "11"}};
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(shelfText(p, "RESOURCE_AMOUNT"), expected[p - 1].first) << p;
    EXPECT_EQ(shelfText(p, "CREDIT_PRICE"), expected[p - 1].second) << p;
  }
}

TEST_F(MarketplaceHudTest, AGlobalListingLongerThanTheShelvesShowsTwelveAndLogsTheRest) {
  std::string list = "[";
  for (int i = 1; i <= 14; ++i) {
    // These entries have no position, which is no obstacle here, as this view fills its shelves in
    // list order.
    list += (i > 1 ? "," : "") + std::string(R"({"slotid": )") + std::to_string(i) + R"(, "itemid": "wheat", "name": "n"})";
  }
  list += "]";
  open(Value("random"));
  kelmora::test::LogCapture log;
  answer(Market::TYPES::RANDOM, list.c_str());
  EXPECT_EQ(shelves(), "oooooooooooo");
  // The first twelve are kept, so the last shelf has slot id 12, and 13 and 14 are left out.
  EXPECT_EQ(window->getShelf(12).slotId, Value(12));
  EXPECT_TRUE(log.contains("beyond the last shelf"));
}

TEST_F(MarketplaceHudTest, RefreshEmptiesTheGlobalViewAtOnceAndTheNewListingFillsIt) {
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  ASSERT_EQ(shelves(), "oo----------");
  sent().clear();
  tapScreen("refresh_click");
  EXPECT_EQ(shelves(), "------------");
  // The kept listing is cleared at the touch and not when the answer comes, so old offers cannot
  // be drawn again in the meantime.
  EXPECT_TRUE(market().getRandomShelf().isNil());
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].payload["type"], Value(2));
  answer(Market::TYPES::RANDOM, R"([{"slotid": 40, "itemid": "wheat", "name": "n"}])");
  EXPECT_EQ(shelves(), "o-----------");
}

TEST_F(MarketplaceHudTest, OfflineATouchThatWouldReachTheServerShowsNotConnectedAndNoSpinner) {
  player()->addSpacecash(100);
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  // Both listings have to be in before the connection drops, as the cases below touch shelves of
  // both views.
  answer(Market::TYPES::ME, "[]");
  ASSERT_EQ(shelves(), "oo----------");
  socket->drop();
  step();
  ASSERT_TRUE(client().isOffline());
  auto& sync = *game().sync;
  // The recording sync controller has an offline flag of its own, set here to match the dropped
  // connection.
  sync.offline = true;
  struct Case {
    const char* name;
    std::function<void()> touch;
  };
  // Selling comes last because it switches to the You view, while buying needs the other players'
  // offers on the shelves.
  const Case cases[] = {
      {"buy an offer", [&] { tapShelf(1); }},
      {"refresh", [&] { tapScreen("refresh_click"); }},
      {"sell on a free slot",
       [&] {
         tapScreen("you_click");
         tapShelf(1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps counting across the cases, so each one is measured against the count just
    // before its touch.
    const auto asked = sync.count("showNotConnectedPopup");
    c.touch();
    EXPECT_EQ(sync.count("showNotConnectedPopup"), asked + 1);
    EXPECT_FALSE(window->isSpinnerShowing());
    EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "no sale popup: the notice is the sync's";
  }
  EXPECT_EQ(player()->getSpacecash(), 100);
  EXPECT_EQ(market().getRandomShelf()["list"].len(), 2u) << "neither bought nor cleared";
}

TEST_F(MarketplaceHudTest, ASaleShowsTheSpinnerFromItsCallbackAndTheAnswerHidesIt) {
  open();
  answer(Market::TYPES::ME, "[]");
  tapShelf(2);
  std::shared_ptr<CreateSalePopup> sale;
  for (const auto& w : game().getPopupController()->getWindows()) {
    if (auto p = std::dynamic_pointer_cast<CreateSalePopup>(w)) sale = p;
  }
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->getPosition(), Value(2));
  // Opening the sale popup alone must not start the spinner; only the popup's call back into the
  // window does.
  EXPECT_FALSE(window->isSpinnerShowing());
  // Called directly, as if the popup had finished a sale, so the test need not fill one in.
  sale->getCallback()();
  EXPECT_TRUE(window->isSpinnerShowing());
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  EXPECT_FALSE(window->isSpinnerShowing());
}

TEST_F(MarketplaceHudTest, ASpinnerWithNoAnswerHidesAfterTenSecondsAndFreesTheExit) {
  player()->addSpacecash(100);
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  kelmora::test::LogCapture log;
  tapShelf(1);
  ASSERT_TRUE(window->isSpinnerShowing());
  tapScreen("exit_click");
  EXPECT_TRUE(onWindowStack()) << "the spinner covers the exit";
  // Stops a quarter of a second short of the limit. The half second further down then carries the
  // time past it, to 10.25.
  advance(9.75);
  EXPECT_TRUE(window->isSpinnerShowing()) << "just before ten seconds";
  EXPECT_FALSE(log.contains("No marketplace answer"));
  advance(0.5);
  EXPECT_FALSE(window->isSpinnerShowing());
  EXPECT_TRUE(log.contains("No marketplace answer", kelmora::LogLevel::Warn));
  tapScreen("exit_click");
  EXPECT_FALSE(onWindowStack());
  // The state is an optional, so the window must have one and it must be false; an absent state
  // would not do.
  EXPECT_TRUE(window->isShowing().has_value() && !*window->isShowing());
}

TEST_F(MarketplaceHudTest, AnAnsweredSpinnerDoesNotTimeOutLater) {
  player()->addSpacecash(100);
  open(Value("random"));
  answer(Market::TYPES::RANDOM, kGlobal);
  tapShelf(1);
  // Half of the first spinner's ten seconds pass before the update ends it.
  advance(5);
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  ASSERT_FALSE(window->isSpinnerShowing());
  // The first purchase took the bread at 30, so shelf 1 now holds the water at 12, and the 100
  // space cash cover both.
  tapShelf(1);
  ASSERT_TRUE(window->isSpinnerShowing()) << "the second purchase";
  kelmora::test::LogCapture log;
  // 5 + 6 = 11 seconds are past the first spinner's limit, but the second spinner has run for only
  // 6.
  advance(6);
  EXPECT_TRUE(window->isSpinnerShowing()) << "the first timer does not hide the second spinner";
  EXPECT_FALSE(log.contains("No marketplace answer"));
}

TEST_F(MarketplaceHudTest, AHiddenWindowIgnoresUpdatesAndAFreshShowBuildsAndAsksAgain) {
  open();
  answer(Market::TYPES::ME, kOwnTwo);
  game().getWindowController()->remove(window);
  EXPECT_FALSE(window->_view);
  // Without a view there is nothing to draw on, so this event and the direct refresh after it only
  // have to return without harm.
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
  window->refreshView();
  sent().clear();
  // The same window is pushed again without another initialize(), so it must still know its tab.
  game().getWindowController()->push(window);
  EXPECT_EQ(window->getTab(), Value("you"));
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(events->count("opened_marketplace"), 2u);
  EXPECT_EQ(shelves(), "ocoe--------") << "drawn from the market's kept listing";
}

TEST_F(MarketplaceHudTest, TheBuildMenuOpensItAndTheOwnListingBringsBackTheOpeningView) {
  auto menu = game().getHudController()->getMainBottomHud()->getBuildMenuController();
  menu->showMarketplace();
  // The menu made this window itself, so the fixture's pointer is set to it for the shelf and tap
  // helpers to work.
  window = std::dynamic_pointer_cast<MarketplaceHud>(menu->getMarketplaceHud());
  ASSERT_TRUE(window);
  EXPECT_EQ(std::string(window->className()), "korvane.ui.hud.MarketplaceHud");
  ASSERT_TRUE(onWindowStack());
  answer(Market::TYPES::RANDOM, kGlobal);
  tapScreen("random_click");
  ASSERT_EQ(window->getCurrentView(), MarketplaceHud::VIEWS::Random);
  // Set without firing the update event, so the change of view must come from the market's setter
  // alone.
  market().setShelf(Value::record({{"type", 0}, {"list", decode(kOwnTwo)}}));
  EXPECT_EQ(window->getCurrentView(), MarketplaceHud::VIEWS::You) << "the market redraws the opening view";
  EXPECT_EQ(shelves(), "ocoe--------");
}

// A person looks at build/screenshots/market/marketplace_you.png and marketplace_global.png: the
// window over the colony with its title, space cash and tabs, and the shelves of each view.
TEST_F(MarketplaceHudTest, Screenshots) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("market", W, H));
  player()->addSpacecash(345);
  open();
  answer(Market::TYPES::ME, kOwnTwo);
  // Leaves out the glass, so the first picture also has a Sold shelf beside an offer, Create and
  // Expand.
  answer(Market::TYPES::ME, R"([{"slotid": 11, "position": 1, "itemid": "wheat", "amount": 5, "price": 40}])");
  // Stored now for the second picture; the first still shows the You view.
  answer(Market::TYPES::RANDOM, kGlobal);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("market", "marketplace_you.png"));
  tapScreen("random_click");
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("market", "marketplace_global.png"));
}

}  // namespace
}  // namespace korvane::test
