// The sync controller's marketplace and colony-board side against a scripted server: buys settled
// by their own answers (and paid back when refused or never sent), sold and cleaned own offers,
// hostile listings and boards, and the goods log and board queries it sends.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/Deliveries.h"
#include "game/core/EconomyData.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "game/root/ColonySync.h"
#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/SyncController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Json.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using kelmora::json::decode;
using kelmora::json::encode;

// A player whose warehouses are a record of what was stored.
struct StoringPlayer : Player {
  // Ordered by item name, which makes the text from stored() predictable: bread comes before water
  // whichever was bought first.
  std::map<std::string, double> stored;
  bool storeMaximumToWarehouse(const std::string& itemType, double amount) override {
    // Adds up instead of overwriting, so goods stored twice by mistake show as a doubled amount,
    // such as bread 6 instead of bread 3. Returning true stands for a warehouse with room for
    // everything.
    stored[itemType] += amount;
    return true;
  }
};

// Drives the real sync controller from both ends: tests call the market as the player would,
// deliver() plays the server's messages, and server->sent keeps what the game sent. Results are
// read back from the storing player, the recorded events and the collected messages.
struct MarketSyncTest : GameTest {
  std::shared_ptr<kelmora::ScriptedSocketClient> server;
  // Kept by its own type so that stored() can read the record. A test that replaces it must also
  // hand the new one to setPlayer(), or market() and the game would work on different players.
  std::shared_ptr<StoringPlayer> storing = std::make_shared<StoringPlayer>();
  // The hooks are shared by the whole process, and the one installed here captures this fixture.
  // The earlier hook is kept so that the destructor can put it back before the fixture is gone.
  std::function<void(kelmora::LocalizedStringPtr, kelmora::LocalizedStringPtr)> keptMessage;
  std::vector<std::string> messages;

  MarketSyncTest() {
    game().setPlayer(storing);
    server = online();
    // The id that requests for the own shelf carry, expected again as "u1" in the sale test below.
    game().getSyncController()->getCredentials()->setUserId(Value("u1"));
    keptMessage = UiHooks::get().showSystemMessage;
    UiHooks::get().showSystemMessage = [this](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text) {
      messages.push_back(title->get() + ": " + text->get());
    };
    recordEvents();
  }
  ~MarketSyncTest() override { UiHooks::get().showSystemMessage = keptMessage; }

  // Looks the market up through the current player on each call, so it follows a test that swaps
  // the player between rows.
  Market& market() { return *storing->getMarket(); }
  void deliver(const std::string& event, const Value& payload) {
    server->deliver(event, payload);
    // One frame after the message, so that its handler has run by the time this returns and the
    // caller can check at once.
    kelmora::Engine::get().step(1.0 / 60);
  }
  void listing(int type, const std::string& list) {
    deliver("marketplaceList", Value::record({{"type", type}, {"list", decode(list)}}));
  }
  // The slot ids of the other players' listing, in order.
  std::string randomIds() {
    std::string out;
    // The script's lists count from 1, hence the loop's bounds. A missing list gives an empty
    // string, the same as an empty one.
    const Value list = market().getRandomShelf()["list"];
    for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i)
      out += (out.empty() ? "" : " ") + list[static_cast<int>(i)]["slotid"].toString();
    return out;
  }
  std::string stored() const {
    std::string out;
    for (const auto& [item, n] : storing->stored) out += (out.empty() ? "" : " ") + item + " " + kelmora::formatNumber(n);
    return out;
  }
  std::string itemKeys() {
    std::string out;
    for (const auto& [key, offer] : market().getItems().asTable()->entries()) out += (out.empty() ? "" : " ") + key.toString();
    return out;
  }
  // Runs a script of steps separated by ";": "buy ID", "ok ID" / "no ID" (an answer bought or
  // refused), "ok" (an answer without a slot id), "reject1 ID" (refused by a number), "drop" (the
  // connection goes down).
  void run(const std::string& script) {
    // A step may begin with the blank after the semicolon, since reading words skips it. For a
    // bare "ok" or "drop" the id stays empty.
    std::stringstream steps(script);
    std::string step;
    while (std::getline(steps, step, ';')) {
      std::stringstream words(step);
      std::string verb, id;
      words >> verb >> id;
      if (verb == "buy") {
        // Slot ids are numbers in these scripts, so the text is converted: the string "21" would
        // be a different value from the listed 21.
        market().startBuy(Value(std::stod(id)));
      } else if (verb == "drop") {
        server->drop();
        // The frame lets the client notice the lost connection before the next step runs.
        kelmora::Engine::get().step(1.0 / 60);
      } else {
        // Builds the answer field by field: "no 21" becomes slotid 21 with reject true, "reject1
        // 21" has the number 1 as its reject, and a bare "ok" has no slotid at all.
        Value answer = Value::table();
        if (!id.empty()) answer.set("slotid", Value(std::stod(id)));
        if (verb == "no") answer.set("reject", true);
        if (verb == "ok") answer.set("reject", false);
        if (verb == "reject1") answer.set("reject", 1);
        deliver("marketplaceSlotBought", answer);
      }
    }
  }
  // The positions run against the order of the list, 4 before 1, so the expected "21 22" shows
  // that the listing keeps the server's order. The prices 30 and 12 differ, so a refund to the
  // wrong buy shows in the space cash.
  static constexpr const char* kGlobal =
      R"([{"slotid": 21, "position": 4, "itemid": "bread", "amount": 3, "price": 30, "userid": "v", "name": "Vega"},
          {"slotid": 22, "position": 1, "itemid": "water", "amount": 8, "price": 12, "userid": "w", "name": "Wren"}])";
};

TEST_F(MarketSyncTest, EachBuyIsSettledByItsOwnAnswer) {
  struct Case {
    const char* what;
    double spacecash;
    const char* script;
    double spacecashAfter;
    const char* stored;
    std::size_t sorry;   // "Sorry" messages
    std::size_t sent;    // buys that went out
    const char* listed;  // the other players' listing after
  };
  // The price is taken when the buy starts and returned on a refusal. In the reversed pair 100
  // falls to 58 after both buys; the yes for 22 stores the water, and the no for 21 returns 30,
  // giving 88. A refused offer still leaves the listing. An answer that matches no waiting buy
  // brings a "Sorry" but moves neither cash nor goods.
  const Case cases[] = {
      {"bought", 100, "buy 21; ok 21", 70, "bread 3", 0, 1, "22"},
      {"exactly the space cash", 30, "buy 21; ok 21", 0, "bread 3", 0, 1, "22"},
      {"refused: paid back", 100, "buy 21; no 21", 100, "", 1, 1, "22"},
      {"two buys answered in reverse order", 100, "buy 21; buy 22; ok 22; no 21", 88, "water 8", 1, 2, ""},
      {"two buys both bought", 100, "buy 21; buy 22; ok 21; ok 22", 58, "bread 3 water 8", 0, 2, ""},
      {"an answer to no buy: nothing paid back", 100, "no 99", 100, "", 1, 0, "21 22"},
      {"an answer repeated stores once", 100, "buy 21; ok 21; ok 21", 70, "bread 3", 1, 1, "22"},
      {"an answer without a slot id settles the one buy", 100, "buy 21; ok", 70, "bread 3", 0, 1, "22"},
      {"a reject that is no boolean refuses", 100, "buy 21; reject1 21", 100, "", 1, 1, "22"},
      {"a buy of an id not listed does nothing", 100, "buy 77", 100, "", 0, 0, "21 22"},
      // Last: the connection stays down.
      {"offline: paid back at once, the offer kept", 100, "drop; buy 21", 100, "", 0, 0, "21 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new player starts each row with no space cash, no stored goods and no waiting buys, so a
    // row cannot inherit an unsettled buy.
    storing = std::make_shared<StoringPlayer>();
    game().setPlayer(storing);
    server->sent.clear();
    messages.clear();
    storing->addSpacecash(c.spacecash);
    listing(Market::TYPES::RANDOM, kGlobal);
    run(c.script);
    EXPECT_EQ(storing->getSpacecash(), c.spacecashAfter);
    EXPECT_EQ(stored(), c.stored);
    EXPECT_EQ(messages.size(), c.sorry);
    if (c.sorry) EXPECT_EQ(messages.back(), "Sorry: Item was already bought");
    EXPECT_EQ(server->sentOf("buyMarketPlaceSlot").size(), c.sent);
    EXPECT_EQ(randomIds(), c.listed);
    // Holds for the offline row too: a buy that could not be sent must not stay behind waiting for
    // an answer.
    EXPECT_EQ(market().pendingBuys(), 0u) << "every buy is settled";
  }
}

TEST_F(MarketSyncTest, ABuySendsItsSlotAndPositionAndEndsWithAMarketUpdate) {
  storing->addSpacecash(50);
  listing(Market::TYPES::RANDOM, kGlobal);
  market().startBuy(Value(22));
  ASSERT_EQ(server->sentOf("buyMarketPlaceSlot").size(), 1u);
  // The caller gave just the slot id; the position 1 was taken from the listed offer.
  EXPECT_EQ(encode(server->sentOf("buyMarketPlaceSlot")[0]), R"({"slotid":22,"position":1})");
  // The bought offer has already left the listing, so its data is held here until the answer says
  // whether to store the goods or pay back.
  EXPECT_EQ(market().getTransactionItem(Value(22))["itemid"].asString(), "water");
  // Counted after the buy has started, so that updates raised by the listing or the buy itself do
  // not count towards the one expected from the answer.
  const auto updates = events->count(GameEvents::MARKET_UPDATE);
  deliver("marketplaceSlotBought", Value::record({{"slotid", 22}, {"reject", false}}));
  EXPECT_EQ(events->count(GameEvents::MARKET_UPDATE), updates + 1);
  EXPECT_TRUE(market().getTransactionItem(Value(22)).isNil());
}

TEST_F(MarketSyncTest, SoldOffersAreClaimableAndCleanedOnesNeverAre) {
  // An own offer that disappears from the next own listing counts as sold, unless the server says
  // it was cleaned away. The cleaning wins whether it comes before or after that listing.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> steps;  // event: its list or slot ids
    int sold;
    const char* known;
    double claimed;  // space cash after claiming 11 and 12
  };
  const char* both = R"([{"slotid": 11, "position": 1, "itemid": "wheat", "amount": 5, "price": 40},
                         {"slotid": 12, "position": 3, "itemid": "glass", "amount": 2, "price": 15}])";
  const char* only12 = R"([{"slotid": 12, "position": 3, "itemid": "glass", "amount": 2, "price": 15}])";
  // In the first row 11 is missing from the second list, so it is sold and its claim pays 40. In
  // the fourth an empty list sells both, 40 and 15 making 55, and the cleaning names only a
  // number, a string and a record that match no offer.
  const Case cases[] = {
      {"left out of the own listing: sold", {{"list", both}, {"list", only12}}, 1, "11 12", 40},
      {"cleaned, then left out: not sold", {{"list", both}, {"cleaned", "[11]"}, {"list", only12}}, 0, "12", 0},
      {"left out, then cleaned: no longer sold", {{"list", both}, {"list", only12}, {"cleaned", "[11]"}}, 0, "12", 0},
      {"cleaned ids that are unknown change nothing", {{"list", both}, {"list", "[]"}, {"cleaned", R"([99, "x", {}])"}}, 2,
       "11 12", 55},
      {"a cleaning with no list changes nothing", {{"list", both}, {"list", only12}, {"cleaned", "null"}}, 1, "11 12", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    storing = std::make_shared<StoringPlayer>();
    game().setPlayer(storing);
    for (const auto& [kind, data] : c.steps) {
      if (std::string(kind) == "list") listing(Market::TYPES::ME, data);
      else deliver("marketplaceSlotsCleaned", Value::record({{"slotids", decode(data)}}));
    }
    EXPECT_EQ(market().getNotificationCount(), c.sold);
    EXPECT_EQ(itemKeys(), c.known);
    // Taken after the steps, so the difference at the end counts just the events the claims raise:
    // two in the fourth row, none for the claim of a cleaned offer.
    const auto soldEvents = events->count(GameEvents::MARKET_SOLD);
    // Only offers the own listing left out are collected by the window; a claim of an unknown
    // one does nothing.
    const Value shelf = market().getShelf()["list"];
    // Skips what the own shelf still shows, as in the first row, where 12 is listed and only 11 is
    // claimed. In the cleaned rows 11 is claimed although it is unknown, which must pay nothing.
    for (double id : {11.0, 12.0}) {
      bool listed = false;
      for (std::size_t i = 1; shelf.isTable() && i <= shelf.len(); ++i)
        listed |= shelf[static_cast<int>(i)]["slotid"].asNumber() == id;
      if (!listed) market().claimById(Value(id));
    }
    EXPECT_EQ(storing->getSpacecash(), c.claimed);
    // Each successful claim takes one off the notification count, and a claim that does nothing
    // must not push it below 0.
    EXPECT_EQ(market().getNotificationCount(), 0);
    EXPECT_EQ(events->count(GameEvents::MARKET_SOLD) - soldEvents, static_cast<std::size_t>(c.sold));
  }
}

TEST_F(MarketSyncTest, ACleaningBeforeAnyOwnListingRemovesTheSavedOffers) {
  // The saved form is keyed by slot id and uses other field names than a listing. No own listing
  // is delivered, so the cleaning has to work on the saved items alone.
  market().deserialize(decode(R"({"slots": 4, "items": {"11": {"id": 11, "pos": 1, "item": "wheat", "count": 5, "price": 40},
                                                        "12": {"id": 12, "pos": 2, "item": "glass", "count": 1, "price": 9}}})"));
  deliver("marketplaceSlotsCleaned", Value::record({{"slotids", Value::list({11})}}));
  EXPECT_EQ(itemKeys(), "12");
  EXPECT_EQ(market().getNotificationCount(), 0);
  market().claimById(Value(11));
  EXPECT_EQ(storing->getSpacecash(), 0);
  // Set to 1 and dismissed twice: the first call brings it to 0 and the second has to leave it
  // there.
  market().setNotificationCount(1);
  market().dismissNotification();
  market().dismissNotification();
  EXPECT_EQ(market().getNotificationCount(), 0) << "never below 0";
}

TEST_F(MarketSyncTest, ASaleOrAListedOfferAsksForTheOwnShelfAgain) {
  for (const char* event : {"marketplaceSlotSold", "marketplaceSlotSubmitted"}) {
    server->sent.clear();
    deliver(event, Value::record({{"slotid", "a1"}}));
    ASSERT_EQ(server->sentOf("getMarketPlaceList").size(), 1u) << event;
    // The request names the user from the credentials and asks for the own shelf, type 0. The slot
    // id of the event plays no part in it.
    EXPECT_EQ(encode(server->sentOf("getMarketPlaceList")[0]), R"({"userid":"u1","type":0})") << event;
  }
}

TEST_F(MarketSyncTest, HostileListingsAndBoardsAreShownCutAndMended) {
  // 63 letters and a character of two bytes make 65 bytes. A plain cut at 64 would leave half of
  // that character, so the whole character has to go and 63 letters remain.
  const std::string longName = std::string(63, 'n') + "\xC3\xA9";
  // One fault for each entry: a byte that is not UTF-8, an entry that is no record, a name over
  // the limit and a name that is a number. A bad name is mended and its offer kept; the entry that
  // is no record is dropped.
  Value list = Value::list({Value::record({{"slotid", 1}, {"price", 1}, {"itemid", "wheat"}, {"amount", 1}, {"name", "Ve\xffga"}}),
                            Value("not an offer"),
                            Value::record({{"slotid", 2}, {"price", 1}, {"itemid", "wheat"}, {"amount", 1}, {"name", longName}}),
                            Value::record({{"slotid", 3}, {"price", 1}, {"itemid", "wheat"}, {"amount", 1}, {"name", 7}})});
  deliver("marketplaceList", Value::record({{"type", 2}, {"list", list}}));
  EXPECT_EQ(randomIds(), "1 2 3");
  const Value shown = market().getRandomShelf()["list"];
  // The invalid byte is replaced by U+FFFD, three bytes in UTF-8, and the letters around it
  // survive.
  EXPECT_EQ(shown[1]["name"].asString(), "Ve\xEF\xBF\xBDga");
  EXPECT_EQ(shown[2]["name"].asString(), std::string(63, 'n'));
  EXPECT_EQ(shown[3]["name"].asString(), "");
  // A listing that is no record, or has no list, keeps the one shown.
  deliver("marketplaceList", Value::record({{"type", 2}, {"list", "x"}}));
  EXPECT_EQ(randomIds(), "1 2 3");

  // The first name is cut from 100 to 64 bytes. The second row has its name under "name", which is
  // used when colony_name is absent. The third is no record and is left out, so two rows remain.
  Value rows = Value::list({Value::record({{"rank", 1}, {"colony_name", std::string(100, 'c')}, {"goods", 9}}),
                            Value::record({{"rank", 2}, {"name", "Old\xc0"}, {"goods", 8}, {"city", "Ly\xffon"}}),
                            Value(3)});
  deliver("colonyLeaderboard", Value::record({{"period", "week"}, {"lb", rows}}));
  ASSERT_EQ(events->count(ColonySync::EVENTS::LeaderboardsReceived), 1u);
  const Value board = events->argsOf(ColonySync::EVENTS::LeaderboardsReceived)[0];
  EXPECT_EQ(board["period"].asString(), "week");
  ASSERT_EQ(board["lb"].len(), 2u);
  EXPECT_EQ(board["lb"][1]["colony_name"].asString(), std::string(64, 'c'));
  EXPECT_EQ(board["lb"][2]["colony_name"].asString(), "Old\xEF\xBF\xBD");
  EXPECT_EQ(board["lb"][2]["city"].asString(), "Ly\xEF\xBF\xBDon");
  deliver("colonyLeaderboard", Value("garbage"));
  // Still the one event from before: a payload that is no record is not passed on as an empty
  // board.
  EXPECT_EQ(events->count(ColonySync::EVENTS::LeaderboardsReceived), 1u);
}

TEST_F(MarketSyncTest, TheGoodsLogAndBoardQueriesSendWhatTheServerTakes) {
  auto& sync = *game().getSyncController();
  struct Log {
    const char* what;
    Value name;
    double total;
    Value city;
    const char* sent;
  };
  // The second row shows what is put right before sending: a total of -4 goes out as 0, and a name
  // or city that is nil goes out as an empty string, so the fields are present in either case.
  const Log logs[] = {
      {"a colony in a place", Value("Aurora"), 120, Value("Lyon"),
       R"({"colonists":5,"colony_name":"Aurora","date_month":202612,"date_week":202652,"goods_total":120,"goods_month":7,"goods_week":3,"city":"Lyon","country":"France"})"},
      {"no place, no name, figures below 0", Value(), -4, Value(),
       R"({"colonists":5,"colony_name":"","date_month":202612,"date_week":202652,"goods_total":0,"goods_month":7,"goods_week":3,"city":"","country":"France"})"},
  };
  for (const auto& l : logs) {
    server->sent.clear();
    sync.logColonyGoods(l.name, 202612, 202652, l.total, 7, 3, l.city, Value("France"));
    ASSERT_EQ(server->sentOf("logColonyGoods").size(), 1u) << l.what;
    // Compared as encoded text, so an extra or missing field fails just as a wrong value does.
    EXPECT_EQ(encode(server->sentOf("logColonyGoods")[0]), l.sent) << l.what;
  }
  server->sent.clear();
  sync.logColonyGoods(Value(std::string(70, 'a')), 202612, 202652, 1, 1, 1, Value(), Value());
  // Plain letters take one byte each, so the cut falls exactly at 64.
  EXPECT_EQ(server->sentOf("logColonyGoods")[0]["colony_name"].asString(), std::string(64, 'a'));

  struct Query {
    const char* what;
    Value period, type, name;
    const char* sent;
  };
  // A nil period is sent as "all". The two location fields go out together or not at all: an empty
  // type drops the name "Lyon" as well.
  const Query queries[] = {
      {"the worldwide board of all time", Value(), Value(), Value(), R"({"position":21,"limit":20,"period":"all"})"},
      {"a city's week", Value("week"), Value("city"), Value("Lyon"),
       R"({"position":21,"limit":20,"period":"week","location_type":"city","location_name":"Lyon"})"},
      {"an empty type is the worldwide board", Value("month"), Value(""), Value("Lyon"),
       R"({"position":21,"limit":20,"period":"month"})"},
  };
  for (const auto& q : queries) {
    server->sent.clear();
    // As the colony leaderboards ask: through the sync requests of the world.
    game().getSyncRequests()->queryColonyLeaderboards(Value(21), Value(20), q.period, q.type, q.name);
    ASSERT_EQ(server->sentOf("getColonyLeaderboard").size(), 1u) << q.what;
    EXPECT_EQ(encode(server->sentOf("getColonyLeaderboard")[0]), q.sent) << q.what;
  }
}

// The sale rollout pays an offer's goods before it sends the offer; the market keeps it waiting
// until the server has its word. Each case starts with 20 wheat in the warehouse and sells some.
TEST_F(MarketSyncTest, AnOfferWaitingForTheServerKeepsOrGetsBackItsGoodsByTheAnswer) {
  struct Case {
    const char* what;
    const char* script;
    double wheatAfter;
    std::size_t waitingAfter;
  };
  // While connected, a sale is settled by the server's answer to it. An acceptance names its
  // position, whereas an error names just the call and so settles the oldest sale waiting. With 5
  // and 4 sold, 20 falls to 11; the refusal returns the first 5, giving 16 with one sale still
  // waiting. If position 3 was accepted first, the same refusal again returns the 5, and none
  // waits.
  const Case cases[] = {
      {"listed: the goods stay sold", "sell 2 5; submitted 2", 15, 0},
      {"refused: the goods come back", "sell 2 5; refused submitMarketPlaceSlot", 20, 0},
      {"an error of another call leaves the offer waiting", "sell 2 5; refused buyMarketPlaceSlot", 15, 1},
      {"two offers, the first refused: only its goods come back",
       "sell 2 5; sell 3 4; refused submitMarketPlaceSlot", 16, 1},
      {"the answer names its position", "sell 2 5; sell 3 4; submitted 3; refused submitMarketPlaceSlot", 16, 0},
      {"a listing while connected settles nothing", "sell 2 5; shelf", 15, 1},
      {"dropped, then listed at its position: taken", "sell 2 5; drop; shelf 2", 15, 0},
      {"dropped, then not listed: given back", "sell 2 5; drop; shelf", 20, 0},
      {"dropped, another item at its position: given back", "sell 2 5; drop; shelf 2 bread", 20, 0},
  };
  kelmora::config().set("items", kelmora::test::bundleConfig("items"));
  colony();
  auto store = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The connection a drop left down comes back on the same socket.
    if (auto& client = *game().getSyncController()->getClient(); client.isOffline()) {
      client.connect();
      server->acceptConnection();
      kelmora::Engine::get().step(1.0 / 60);
      ASSERT_FALSE(client.isOffline());
    }
    storing = std::make_shared<StoringPlayer>();
    // The new player's market has no pending sales, but the warehouse is shared by the rows and
    // has to be brought back to 20 wheat separately.
    game().setPlayer(storing);
    auto* economy = game().getEconomy();
    // Counts what the row before left, so that the removal below takes exactly that much. The
    // second recalculation, after the delivery, makes the 20 visible to payMaterials().
    economy->recalculateItems();
    economy->removeMaterials(Value::record({{"wheat", economy->getItemCount("wheat")}}));
    fakes::deliverItems(*store, "wheat", 20);
    economy->recalculateItems();
    std::stringstream steps(c.script);
    std::string step;
    while (std::getline(steps, step, ';')) {
      std::stringstream words(step);
      std::string verb, arg, item;
      words >> verb >> arg >> item;
      if (verb == "sell") {
        // What the rollout does: pay, then wait ("sell POSITION COUNT").
        const int count = std::stoi(item);
        // The goods leave the warehouse first and the pending sale is noted afterwards, so 15
        // wheat with one sale waiting is the state every later step begins from after "sell 2 5".
        ASSERT_TRUE(economy->payMaterials(Value::record({{"wheat", count}})));
        economy->recalculateItems();
        market().addPendingSale(std::stoi(arg), "wheat", count);
      } else if (verb == "submitted") {
        deliver("marketplaceSlotSubmitted", Value::record({{"slotid", "s" + arg}, {"position", std::stoi(arg)}}));
      } else if (verb == "refused") {
        // The error's call field decides whether it concerns a sale: with buyMarketPlaceSlot the
        // waiting offer must be left alone.
        deliver("error", Value::record({{"type", "PositionTaken"}, {"msg", "taken"}, {"call", arg}}));
      } else if (verb == "drop") {
        server->drop();
        kelmora::Engine::get().step(1.0 / 60);
        // After a drop no answer can be expected any more, so each sale is marked orphaned. That
        // mark is what lets the next own listing settle it; a listing that arrives without a drop
        // leaves it waiting.
        for (const auto& sale : market().getPendingSales()) EXPECT_TRUE(sale.orphaned);
      } else if (verb == "shelf") {
        // A bare "shelf" is an empty own listing, which tells an orphaned sale that its offer
        // never arrived. Otherwise the position and item are compared: bread at position 2 does
        // not prove that the wheat was listed.
        Value list = Value::table();
        if (!arg.empty())
          list.append(Value::record({{"slotid", "s1"}, {"position", std::stoi(arg)}, {"itemid", item.empty() ? "wheat" : item},
                                     {"amount", 5}, {"price", 8}}));
        const Value answer = Value::record({{"type", Market::TYPES::ME}, {"list", list}});
        // After a drop the listing comes once the game is back online, through the same sink.
        if (game().getSyncController()->getClient()->isOffline()) {
          // The client is offline here and could not pass a message on, so the handler is called
          // directly with the same record.
          game().getSyncController()->onMarketplaceList(answer);
        } else {
          deliver("marketplaceList", answer);
        }
      }
    }
    // Returned goods reach the item count with this recalculation, so it has to come before the
    // checks.
    economy->recalculateItems();
    EXPECT_EQ(economy->getItemCount("wheat"), c.wheatAfter);
    EXPECT_EQ(market().getPendingSales().size(), c.waitingAfter);
  }
}

}  // namespace
}  // namespace korvane::test
