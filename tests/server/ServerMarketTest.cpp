// The marketplace, the colony goods log and its boards, redeem codes and push tokens of the server
// program, over real sockets with the platform client as each player's device, on a clock the
// test steps.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "ServerApp.h"
#include "ServerRecords.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "server/LoopbackPlayers.h"

using namespace korvane::server;
using namespace kelmora;
using korvane::server::loopback::Player;
using korvane::server::loopback::Reply;

namespace {

// One day, and the unit by which the tests step the clock past an offer's life.
constexpr double kOfferSeconds = 86400;

// A state whose ship bears the name, as the game saves it; the name's bytes go in as they are.
std::string stateWithShip(const std::string& rawName) {
  // The name is pasted in without escaping, so a test can send bytes that are not valid UTF-8. A
  // quote or backslash in it would change the JSON around it.
  std::string doc = R"({"gameController":{"colonyAge":3,"player":{"ships":{"ship":{"name":")" + rawName +
                    R"("}}}},"timestamp":1766830000})";
  return platform::base64Encode(doc);
}

// Takes "proof-of-" and the uid as the network's confirmation.
class TrustingVerifier : public SocialVerifier {
 public:
  // Stands in for the network's own check, so no test leaves the machine: for the uid "fb-ann"
  // only "proof-of-fb-ann" is proven. The network's name is ignored.
  ProofCheck check(const std::string&, const std::string& uid, const std::string& proof) override {
    return proof == "proof-of-" + uid ? ProofCheck::Proven : ProofCheck::Refused;
  }
};

class ServerMarket : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.storageThreads = 8;
    o.database = dir.file("server.db");
    o.configFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json";
    o.itemsFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/bundle/config/items.json";
    o.market.offerSeconds = kOfferSeconds;
    // Ten days, far longer than an offer lives. A notice about a cleaned offer is thus still kept
    // when the stale-offer test has moved the clock one day and one second.
    o.market.noticeSeconds = 10 * kOfferSeconds;
    // The server reads the test's clock through this, possibly from several threads, hence the
    // atomic. Tests move time by storing a new value in now, without sleeping.
    o.clock = [this] { return now.load(); };
    o.verifier = std::make_shared<TrustingVerifier>();
    app = std::make_unique<ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    url = "ws://127.0.0.1:" + std::to_string(app->port());
  }
  void TearDown() override { app->stop(); }

  // Pushing a state is what gives the account a ship name for listings; a bare Player can buy but
  // has pushed none. It is returned by pointer because the device's handlers hold its address.
  std::unique_ptr<Player> seller(const std::string& shipName) {
    auto p = std::make_unique<Player>(url);
    p->push(stateWithShip(shipName));
    return p;
  }
  // Takes raw Values so that tests can send wrong types and nil. The reply is either the submitted
  // event or an error, and the caller has to look at which.
  static Reply submit(Player& p, const Value& item, const Value& price, const Value& amount, const Value& position) {
    return p.call("submitMarketPlaceSlot",
                  Value::record({{"itemid", item}, {"price", price}, {"amount", amount}, {"position", position}}),
                  "marketplaceSlotSubmitted");
  }
  // For offers that must succeed: the amount is fixed at 5, and a refusal is reported here with
  // the server's record. The slot id is what buy and the listings are compared by.
  static std::string offer(Player& p, int position, double price = 50, const std::string& item = "wheat") {
    Reply r = submit(p, Value(item), Value(price), Value(5), Value(position));
    EXPECT_EQ(r.event, "marketplaceSlotSubmitted") << json::encode(r.record);
    return r.record["slotid"].asString();
  }
  // Type 0 asks for the caller's own shelf, 1 for friends' offers and 2 for other sellers' offers.
  // A nil amount or userid is left out of the record, which lets tests see what the server does
  // without it.
  static Value listing(Player& p, Value type, Value amount = Value(), Value userid = Value()) {
    Value r = Value::record({{"type", type}});
    if (!amount.isNil()) r.set("amount", amount);
    if (!userid.isNil()) r.set("userid", userid);
    Reply got = p.call("getMarketPlaceList", r, "marketplaceList");
    EXPECT_EQ(got.event, "marketplaceList") << json::encode(got.record);
    return got.record;
  }
  // An answer without a list gives an empty result, the same as an empty list; listing has already
  // checked that the right event came.
  static std::vector<std::string> slotIds(const Value& answer) {
    std::vector<std::string> out;
    if (const kelmora::Table* t = answer["list"].tablePtr())
      for (const Value& e : t->arrayPart()) out.push_back(e["slotid"].asString());
    return out;
  }
  // A refused purchase comes back as the same marketplaceSlotBought event with reject set, not as
  // an error. Callers therefore check reject and not just the event's name.
  static Reply buy(Player& p, const std::string& slotId, Value position = Value()) {
    Value r = Value::record({{"slotid", Value(slotId)}});
    if (!position.isNil()) r.set("position", position);
    return p.call("buyMarketPlaceSlot", r, "marketplaceSlotBought");
  }
  // The events the device got since `from`, by name, in order.
  static std::vector<std::string> eventsSince(Player& p, std::size_t from) {
    // Take from as the size of got before the step under test. Events enter got only while this
    // player's client is pumped, so a call has to be made on it before looking.
    std::vector<std::string> out;
    for (std::size_t i = from; i < p.device.got.size(); ++i) out.push_back(p.device.got[i].event);
    return out;
  }
  // Searches from the newest event back and gives nil when the event has not come.
  static Value lastOf(Player& p, const std::string& event) {
    for (auto it = p.device.got.rbegin(); it != p.device.got.rend(); ++it)
      if (it->event == event) return it->record;
    return Value();
  }

  test::ScratchDir dir;
  // Declared before the server, so it outlives it: the server's clock reads this value until the
  // server object is gone.
  std::atomic<double> now{1766840000};
  std::unique_ptr<ServerApp> app;
  std::string url;
};

}  // namespace

TEST_F(ServerMarket, AnOfferIsListedBoughtPaidOutAndGone) {
  auto ann = seller("Aurora"), bob = seller("Borealis");
  const std::string slot = offer(*ann, 3, 40);

  // The own shelf is the caller's whatever user id it names, without seller names.
  Value own = listing(*ann, Value(0), Value(), Value(bob->userId));
  ASSERT_EQ(slotIds(own), std::vector<std::string>{slot});
  // Lists in answers count from 1, so this is the first entry.
  Value entry = own["list"][1];
  EXPECT_EQ(entry["userid"].asString(), ann->userId);
  EXPECT_EQ(entry["itemid"].asString(), "wheat");
  EXPECT_EQ(entry["amount"].asNumber(), 5);
  EXPECT_EQ(entry["price"].asNumber(), 40);
  EXPECT_EQ(entry["position"].asNumber(), 3);
  EXPECT_TRUE(entry["name"].isNil());
  EXPECT_TRUE(slotIds(listing(*bob, Value(0))).empty());

  // Others see it with the seller's ship name; the seller never meets it among others' offers.
  Value others = listing(*bob, Value(2), Value(12));
  ASSERT_EQ(slotIds(others), std::vector<std::string>{slot});
  EXPECT_EQ(others["type"].asNumber(), 2);
  EXPECT_EQ(others["list"][1]["name"].asString(), "Aurora");
  EXPECT_TRUE(slotIds(listing(*ann, Value(2), Value(12))).empty());

  // No one buys an own offer.
  Reply mine = buy(*ann, slot, Value(3));
  // The server refuses the purchase by the caller's account, although slot and position are right.
  // The offer has to stay open, as Bob buys it next.
  EXPECT_TRUE(mine.record["reject"].asBool()) << json::encode(mine.record);

  // Marked before Bob buys, so that whatever the sale sends to Ann falls behind the mark.
  std::size_t annFrom = ann->device.got.size();
  Reply bought = buy(*bob, slot, Value(3));
  ASSERT_EQ(bought.event, "marketplaceSlotBought");
  // The default of true makes a missing reject field count as a refusal, so an incomplete answer
  // fails here.
  EXPECT_FALSE(bought.record["reject"].asBool(true)) << json::encode(bought.record);
  EXPECT_EQ(bought.record["slotid"].asString(), slot);
  EXPECT_EQ(bought.record["itemid"].asString(), "wheat");
  EXPECT_EQ(bought.record["amount"].asNumber(), 5);
  // The seller online hears of the sale, and its next own listing leaves the offer out: that is
  // its payout.
  ann->call("getCurrentTime", Value(), "currentTime");
  // The harmless time call pumps Ann's client, and its answer comes behind the notice already sent
  // to her. Comparing the whole list also shows that she got exactly one notice and nothing else.
  ASSERT_EQ(eventsSince(*ann, annFrom), (std::vector<std::string>{"marketplaceSlotSold", "currentTime"}));
  EXPECT_EQ(lastOf(*ann, "marketplaceSlotSold")["slotid"].asString(), slot);
  std::size_t beforeListing = ann->device.got.size();
  EXPECT_TRUE(slotIds(listing(*ann, Value(0))).empty());
  // A sold offer is no cleaned one: nothing tells the game to forget it unpaid.
  EXPECT_EQ(eventsSince(*ann, beforeListing), std::vector<std::string>{"marketplaceList"});

  // Sold once: gone from the others' listing, and a second purchase is refused.
  EXPECT_TRUE(slotIds(listing(*bob, Value(2), Value(12))).empty());
  // No position is sent here, so the refusal comes from the offer being gone and not from a
  // position that does not match.
  EXPECT_TRUE(buy(*bob, slot).record["reject"].asBool());
  // The position is free again.
  EXPECT_FALSE(offer(*ann, 3).empty());
}

TEST_F(ServerMarket, OfTwoBuyersRacingForOneSlotOneGetsIt) {
  auto ann = seller("Aurora");
  Player bob(url), cid(url);
  std::vector<std::string> slots;
  // Six offers give six separate races, as one alone could happen to fall out well.
  for (int position = 1; position <= 6; ++position) slots.push_back(offer(*ann, position));
  for (const auto& slot : slots) {
    std::size_t bobFrom = bob.device.got.size(), cidFrom = cid.device.got.size();
    Value r = Value::record({{"slotid", Value(slot)}});
    // Both requests are sent before either client is pumped for an answer, so neither buyer waits
    // for the other's result.
    bob.device.client->emit("buyMarketPlaceSlot", r);
    cid.device.client->emit("buyMarketPlaceSlot", r);
    auto answer = [](Player& p, std::size_t from) -> Value {
      for (std::size_t i = from; i < p.device.got.size(); ++i)
        if (p.device.got[i].event == "marketplaceSlotBought") return p.device.got[i].record;
      return Value();
    };
    // Both devices pumped in turn, a few milliseconds each, until both have their answer.
    bool both = false;
    // 2000 rounds of two pumps at 5 ms give about 20 seconds at most. The pump's condition is
    // never true, so each device gets its short turn whether or not anything arrived.
    for (int i = 0; i < 2000 && !both; ++i) {
      for (Player* p : {&bob, &cid}) test::pumpUntil(*p->device.client, [] { return false; }, std::chrono::milliseconds(5));
      both = !answer(bob, bobFrom).isNil() && !answer(cid, cidFrom).isNil();
    }
    ASSERT_TRUE(both);
    // Each negated reject adds 1 for a buyer who got the slot. A missing field counts as refused,
    // so the sum is 1 only with one clear winner: 2 would be a double sale, 0 a slot sold to
    // nobody.
    int winners = !answer(bob, bobFrom)["reject"].asBool(true) + !answer(cid, cidFrom)["reject"].asBool(true);
    EXPECT_EQ(winners, 1) << slot;
    // The loser's answer names the slot as well, so a device can tell which purchase was settled.
    EXPECT_EQ(answer(bob, bobFrom)["slotid"].asString(), slot);
    EXPECT_EQ(answer(cid, cidFrom)["slotid"].asString(), slot);
  }
}

TEST_F(ServerMarket, BadOffersAndListingsAreRefused) {
  auto ann = seller("Aurora");
  // Holds position 2 for the PositionTaken case below, and is one of the two offers counted after
  // the refusals.
  offer(*ann, 2);
  // Each case starts from a valid offer and spoils one field, so the property named in the error
  // can come from that field alone. Positions run from 1 to 12: 0 and 13 are refused here, and 12
  // is accepted below.
  struct Case {
    const char* what;
    Value item, price, amount, position;
    const char* type;
    const char* property;
  } cases[] = {
      {"an unknown item", Value("unobtainium"), Value(5), Value(1), Value(1), "InvalidData", "itemid"},
      {"a currency", Value("spacecash"), Value(5), Value(1), Value(1), "InvalidData", "itemid"},
      {"no item", Value(), Value(5), Value(1), Value(1), "InvalidData", "itemid"},
      {"a negative price", Value("wheat"), Value(-1), Value(1), Value(1), "InvalidData", "price"},
      {"a broken price", Value("wheat"), Value(2.5), Value(1), Value(1), "InvalidData", "price"},
      {"a price past the cap", Value("wheat"), Value(1e12), Value(1), Value(1), "InvalidData", "price"},
      {"a price as text", Value("wheat"), Value("5"), Value(1), Value(1), "InvalidData", "price"},
      {"no goods", Value("wheat"), Value(5), Value(0), Value(1), "InvalidData", "amount"},
      {"broken goods", Value("wheat"), Value(5), Value(1.5), Value(1), "InvalidData", "amount"},
      {"goods past the cap", Value("wheat"), Value(5), Value(1e9), Value(1), "InvalidData", "amount"},
      {"position 0", Value("wheat"), Value(5), Value(1), Value(0), "InvalidData", "position"},
      {"a position past the slots", Value("wheat"), Value(5), Value(1), Value(13), "InvalidData", "position"},
      {"a position holding an open offer", Value("wheat"), Value(5), Value(1), Value(2), "PositionTaken", "position"},
  };
  for (const auto& c : cases) {
    Reply r = submit(*ann, c.item, c.price, c.amount, c.position);
    ASSERT_EQ(r.event, "error") << c.what;
    EXPECT_EQ(r.record["type"].asString(), c.type) << c.what;
    EXPECT_EQ(r.record["property"].asString(""), c.property) << c.what;
    // The sale window gives the goods back on a refusal of this call.
    EXPECT_EQ(r.record["call"].asString(), "submitMarketPlaceSlot") << c.what;
  }
  // Free goods and the last position are fine; nothing refused was stored.
  Reply free = submit(*ann, Value("wheat"), Value(0), Value(1), Value(12));
  EXPECT_EQ(free.event, "marketplaceSlotSubmitted") << json::encode(free.record);
  // Two offers are left, at positions 2 and 12. A refused offer that had been stored all the same
  // would raise the count.
  EXPECT_EQ(slotIds(listing(*ann, Value(0))).size(), 2u);

  // Valid types are the whole numbers 0, 1 and 2. The text "0" is not converted, 0.5 is not
  // rounded, and a missing type has no default.
  for (Value type : {Value(3), Value(-1), Value("0"), Value(0.5), Value()}) {
    Reply r = ann->call("getMarketPlaceList", Value::record({{"type", type}}), "marketplaceList");
    ASSERT_EQ(r.event, "error") << json::encode(type);
    EXPECT_EQ(r.record["property"].asString(), "type");
  }
  // A slot id that is not text is malformed and gets an error naming the field. A well-formed id
  // that no offer has is a normal refusal, as the next purchase shows.
  Reply badBuy = ann->call("buyMarketPlaceSlot", Value::record({{"slotid", 7}}), "marketplaceSlotBought");
  EXPECT_EQ(badBuy.record["property"].asString(), "slotid");
  // A buy of an id no offer has, or at another position, settles as refused.
  Player bob(url);
  EXPECT_TRUE(buy(bob, "0123456789abcdef01234567").record["reject"].asBool());
  // The offers stand at positions 2 and 12, so whichever comes first, position 5 does not match
  // it.
  auto slot = slotIds(listing(*ann, Value(0)))[0];
  EXPECT_TRUE(buy(bob, slot, Value(5)).record["reject"].asBool());
  EXPECT_TRUE(buy(bob, slot, Value("2")).record["reject"].asBool());
}

TEST_F(ServerMarket, RandomListingsAreClampedToAShelfOfOtherSellersOffers) {
  auto ann = seller("Aurora"), cid = seller("Comet");
  // Two full shelves give 24 open offers, so the sizes below are set by the requested amount and
  // not by a shortage of offers.
  for (int position = 1; position <= 12; ++position) {
    offer(*ann, position);
    offer(*cid, position);
  }
  Player bob(url);
  // The amount is brought into 1 to 12 and a fraction is cut off: 1e9 gives 12, 0 and -5 give 1,
  // 2.7 gives 2. A missing amount gives the full 12.
  struct Case {
    Value amount;
    std::size_t listed;
  } cases[] = {{Value(12), 12}, {Value(1e9), 12}, {Value(0), 1}, {Value(-5), 1}, {Value(2.7), 2}, {Value(), 12}};
  for (const auto& c : cases) EXPECT_EQ(slotIds(listing(bob, Value(2), c.amount)).size(), c.listed) << json::encode(c.amount);
  // Random picks are other sellers' open offers only, never twice in one listing.
  auto picked = slotIds(listing(*ann, Value(2), Value(12)));
  auto cidOwn = slotIds(listing(*cid, Value(0)));
  // Cid has exactly 12 offers and 12 were asked for. An offer of Ann's own or a repeated one would
  // leave the set short of one of Cid's, so equal sets rule out both.
  EXPECT_EQ(std::set<std::string>(picked.begin(), picked.end()), std::set<std::string>(cidOwn.begin(), cidOwn.end()));
  // Without linked friends the friends' listing is empty.
  EXPECT_TRUE(slotIds(listing(bob, Value(1), Value(12))).empty());
}

TEST_F(ServerMarket, TheFriendsListingHoldsLinkedFriendsOffersAlone) {
  auto ann = seller("Aurora"), cid = seller("Comet");
  Player bob(url);
  // Links the account to a network uid through the fixture's verifier. The ASSERT inside leaves
  // only this lambda, so the test would go on with the failure recorded.
  auto prove = [](Player& p, const std::string& uid) {
    Reply r = p.call("connectSocnet",
                     Value::record({{"type", "fb"}, {"uid", Value(uid)}, {"uname", "N"}, {"proof", Value("proof-of-" + uid)}}),
                     "connectedSocnet");
    ASSERT_EQ(r.event, "connectedSocnet") << json::encode(r.record);
  };
  // Sends the uids the player claims as friends. A claim by one side is not enough for the
  // listing, so the tests below report in both directions where a friendship is meant.
  auto report = [](Player& p, const std::vector<std::string>& uids) {
    Value list = Value::table();
    for (const auto& u : uids) list.append(Value(u));
    p.call("reportSocFriends", Value::record({{"type", "fb"}, {"uids", list}}), "socFriendsReported");
  };
  prove(*ann, "fb-ann");
  prove(bob, "fb-bob");
  prove(*cid, "fb-cid");
  // Bob and Ann reported each other; Cid reported Bob, who did not report Cid.
  report(bob, {"fb-ann"});
  report(*ann, {"fb-bob"});
  report(*cid, {"fb-bob"});
  const std::string annSlot = offer(*ann, 1);
  offer(*cid, 1);
  // Cid's offer is open too and Cid reported Bob, but Bob did not report Cid, so only Ann's slot
  // may appear.
  EXPECT_EQ(slotIds(listing(bob, Value(1), Value(12))), std::vector<std::string>{annSlot});
  EXPECT_TRUE(slotIds(listing(*cid, Value(1), Value(12))).empty());
  // Ann's one friend, Bob, has nothing on offer. Anything listed here could only be her own offer
  // or that of someone she is not linked to.
  EXPECT_TRUE(slotIds(listing(*ann, Value(1), Value(12))).empty()) << "a seller's own offers are no friend's";
}

TEST_F(ServerMarket, StaleOffersAreCleanedAndNamedBeforeEveryOwnListingThatLacksThem) {
  auto ann = seller("Aurora"), dan = seller("Drifter");
  Player bob(url);
  const std::string annSlot = offer(*ann, 1);
  const std::string danSlot = offer(*dan, 1);
  dan->logOut();
  // One second past the offers' life, and far inside the ten days for which notices are kept. Only
  // the test's thread writes the clock, so reading and storing it in two steps is fine.
  now = now + kOfferSeconds + 1;

  // A stale offer can no longer be bought.
  EXPECT_TRUE(buy(bob, danSlot).record["reject"].asBool());
  // The seller online is told when it is cleaned (here at another's call).
  std::size_t annFrom = ann->device.got.size();
  // This listing by Bob is the call that triggers the cleaning. Ann makes no call of her own
  // before she is told; her time call merely collects the notice.
  EXPECT_TRUE(slotIds(listing(bob, Value(2), Value(12))).empty());
  ann->call("getCurrentTime", Value(), "currentTime");
  ASSERT_EQ(eventsSince(*ann, annFrom).front(), "marketplaceSlotsCleaned");
  Value cleaned = ann->device.got[annFrom].record["slotids"];
  // Dan's offer went stale at the same moment, yet Ann's notice holds one id: each seller hears of
  // their own offers alone.
  EXPECT_EQ(cleaned.len(), 1u);
  EXPECT_EQ(cleaned[1].asString(), annSlot);

  // A seller away hears of it before its own listing, and again before each later one while the
  // notice is kept, so that a listing missed on the way never turns a cleaned offer into a sale.
  dan->logIn();
  // Two rounds, because a notice dropped after its first delivery would pass a single one.
  for (int round = 0; round < 2; ++round) {
    std::size_t from = dan->device.got.size();
    EXPECT_TRUE(slotIds(listing(*dan, Value(0))).empty());
    // The order matters: an offer missing from the own listing means a sale to the game, so the
    // ids of cleaned offers have to arrive before the list that lacks them.
    ASSERT_EQ(eventsSince(*dan, from), (std::vector<std::string>{"marketplaceSlotsCleaned", "marketplaceList"}));
    EXPECT_EQ(dan->device.got[from].record["slotids"][1].asString(), danSlot);
  }
  // The cleaned position takes a new offer.
  EXPECT_FALSE(offer(*dan, 1).empty());
}

TEST_F(ServerMarket, HostileSellerNamesAreListedCutAndMended) {
  Player bob(url);
  // Shown names hold at most 64 bytes and end on a whole character. 63 letters and a two-byte
  // character make 65 bytes; a cut at 64 would split the character, so 63 remain. A broken byte
  // becomes the replacement character EF BF BD, and markup passes unchanged.
  struct Case {
    const char* what;
    std::string raw;
    std::string shown;
  } cases[] = {
      {"a broken byte", "Au\xff" "ra", "Au\xEF\xBF\xBD" "ra"},
      {"a long name cut before a split character", std::string(63, 'x') + "\xC3\xA9" "tail", std::string(63, 'x')},
      {"a name far too long", std::string(300, 'z'), std::string(64, 'z')},
      {"a name of markup", "<b>[color=red]</b>", "<b>[color=red]</b>"},
  };
  for (const auto& c : cases) {
    // An offer as another writer may have stored it: the listing mends what it shows.
    Player s(url);
    // Written straight to storage, past the submit call, so the raw name reaches the listing as
    // the store holds it. This shows that the listing does its own mending.
    MarketOffer o;
    // A hash of the case's label gives each case its own id of 24 hex digits, the same on each
    // run.
    o.slotId = platform::sha256Hex(c.what).substr(0, 24);
    o.seller = s.userId;
    o.sellerName = c.raw;
    o.item = "wheat";
    o.amount = 1;
    o.position = 1;
    // Stamped with the test's clock, so the offer is open and is neither cleaned nor left out of
    // the listing.
    o.createdAt = now;
    ASSERT_EQ(app->storage().submitOffer(o), SubmitOutcome::Submitted) << c.what;
    Value list = listing(bob, Value(2), Value(12))["list"];
    ASSERT_EQ(list.len(), 1u) << c.what;
    std::string shown = list[1]["name"].asString();
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_TRUE(records::isUtf8(shown)) << c.what;
    // Bought, so the next case's listing holds its own offer alone.
    EXPECT_FALSE(buy(bob, o.slotId).record["reject"].asBool(true)) << c.what;
  }
  // The name the listing shows comes from the seller's ship, cut at a character.
  auto ann = seller(std::string(63, 'a') + "\xC3\xA9");
  // The same cut by the normal path: 63 letters and a two-byte character come from the pushed
  // state, and 63 letters are shown.
  offer(*ann, 1);
  EXPECT_EQ(listing(bob, Value(2), Value(12))["list"][1]["name"].asString(), std::string(63, 'a'));
}

namespace {

// The keys are year times 100 plus the month or week: 202612 is month 12 and 202652 week 52. They
// are sent by the device, not taken from the test's clock. The defaults put colonies on the same
// month and week boards.
Value goods(const std::string& name, double total, double month, double week, const std::string& city,
            const std::string& country, double monthKey = 202612, double weekKey = 202652) {
  return Value::record({{"colonists", 5},
                        {"colony_name", Value(name)},
                        {"date_month", Value(monthKey)},
                        {"date_week", Value(weekKey)},
                        {"goods_total", Value(total)},
                        {"goods_month", Value(month)},
                        {"goods_week", Value(week)},
                        {"city", Value(city)},
                        {"country", Value(country)}});
}

// Position is the rank the page starts at and limit its length. Nil arguments are left out, so a
// missing field can be told apart from an empty text.
Value board(Player& p, Value position, Value limit, Value period, Value type = Value(), Value name = Value()) {
  Value r = Value::record({{"position", position}, {"limit", limit}});
  if (!period.isNil()) r.set("period", period);
  if (!type.isNil()) r.set("location_type", type);
  if (!name.isNil()) r.set("location_name", name);
  Reply got = p.call("getColonyLeaderboard", r, "colonyLeaderboard");
  EXPECT_EQ(got.event, "colonyLeaderboard") << json::encode(got.record);
  return got.record;
}

// Writes a page as "1:Ann 2:Cid". The rank is taken from each row and not counted here, so a page
// from position 2 has to read "2:Cid 3:Bob" to pass.
std::string names(const Value& answer) {
  std::string out;
  const Value lb = answer["lb"];
  for (std::size_t i = 1; i <= lb.len(); ++i) {
    const Value row = lb[static_cast<int>(i)];
    out += (out.empty() ? "" : " ") + kelmora::formatNumber(row["rank"].asNumber()) + ":" + row["colony_name"].asString();
  }
  return out;
}

}  // namespace

TEST_F(ServerMarket, ColonyBoardsRankByPeriodAndPlace) {
  Player ann(url), bob(url), cid(url), dan(url);
  // The figures give each board another order: by total Ann 900, Cid 700, Bob 500; by month Bob
  // 300, Cid 200, Ann 10; by week Cid 90, Ann 5, Bob 1. Dan's 999 would lead both period boards if
  // his other month and week were not kept apart.
  for (auto [p, g] : {std::pair{&ann, goods("Ann", 900, 10, 5, "Lyon", "France")},
                      std::pair{&bob, goods("Bob", 500, 300, 1, "Paris", "France")},
                      std::pair{&cid, goods("Cid", 700, 200, 90, "Lyon", "France")},
                      // Another week and month: not on those boards of the others.
                      std::pair{&dan, goods("Dan", 100, 999, 999, "Oslo", "Norway", 202611, 202647)}}) {
    Reply r = p->call("logColonyGoods", g, "colonyGoodslogged");
    ASSERT_EQ(r.event, "colonyGoodslogged") << json::encode(r.record);
  }
  // A missing period and "total" both rank by the total. A place narrows the board and ranks start
  // again within it: for Lyon, Ann is 1 and Cid 2, with Bob in Paris left out.
  struct Case {
    const char* what;
    Value position, limit, period, type, name;
    std::string rows;
    double selfRank;  // ann's
    double selfGoods;
  } cases[] = {
      {"all periods, without a period", Value(1), Value(20), Value(), Value(), Value(), "1:Ann 2:Cid 3:Bob 4:Dan", 1, 900},
      {"total", Value(1), Value(20), Value("total"), Value(), Value(), "1:Ann 2:Cid 3:Bob 4:Dan", 1, 900},
      {"a page", Value(2), Value(2), Value("all"), Value(), Value(), "2:Cid 3:Bob", 1, 900},
      {"past the end", Value(9), Value(5), Value("all"), Value(), Value(), "", 1, 900},
      {"the month", Value(1), Value(20), Value("month"), Value(), Value(), "1:Bob 2:Cid 3:Ann", 3, 10},
      {"the week", Value(1), Value(20), Value("week"), Value(), Value(), "1:Cid 2:Ann 3:Bob", 2, 5},
      {"a country", Value(1), Value(20), Value("week"), Value("country"), Value("France"), "1:Cid 2:Ann 3:Bob", 2, 5},
      {"a city", Value(1), Value(20), Value("all"), Value("city"), Value("Lyon"), "1:Ann 2:Cid", 1, 900},
      {"a city without the caller", Value(1), Value(20), Value("all"), Value("city"), Value("Oslo"), "1:Dan", 0, 0},
      {"the global list by an empty type", Value(1), Value(1), Value("all"), Value(""), Value(), "1:Ann", 1, 900},
  };
  for (const auto& c : cases) {
    Value answer = board(ann, c.position, c.limit, c.period, c.type, c.name);
    EXPECT_EQ(names(answer), c.rows) << c.what;
    // The caller's own position is for the whole board, whatever page was asked for: past the end
    // no rows come, yet Ann is still 1 with 900. On a board she is not on, rank and goods are both
    // 0.
    EXPECT_EQ(answer["user_position"]["rank"].asNumber(), c.selfRank) << c.what;
    EXPECT_EQ(answer["user_position"]["goods"].asNumber(), c.selfGoods) << c.what;
    // The answer repeats the period as it was asked, "total" included, and says "all" when none
    // was sent.
    EXPECT_EQ(answer["period"].asString(), c.period.isNil() ? "all" : c.period.asString()) << c.what;
    EXPECT_EQ(answer["location_type"].asString(), c.type.isNil() ? "" : c.type.asString()) << c.what;
  }
  // A later log replaces the colony's figures.
  cid.call("logColonyGoods", goods("Cid II", 1000, 200, 90, "Lyon", "France"), "colonyGoodslogged");
  // Cid's new total of 1000 passes Ann's 900, and the row carries the new name, so both the
  // figures and the name come from the latest log.
  EXPECT_EQ(names(board(bob, Value(1), Value(2), Value("all"))), "1:Cid II 2:Ann");
}

TEST_F(ServerMarket, BadGoodsLogsAndBoardQueriesAreRefused) {
  Player ann(url);
  // Replaces one field of a record that is otherwise accepted, so the refusal can be put down to
  // that field. A nil value stands for a missing one.
  auto with = [](const char* field, Value v) {
    Value g = goods("Ann", 1, 1, 1, "Lyon", "France");
    g.set(field, v);
    return g;
  };
  struct Case {
    const char* what;
    Value record;
    const char* property;
  } logs[] = {
      {"negative goods", with("goods_total", Value(-1)), "goods_total"},
      {"goods as text", with("goods_week", Value("5")), "goods_week"},
      {"no colonists", with("colonists", Value()), "colonists"},
      {"month 13", with("date_month", Value(202613)), "date_month"},
      {"week 0", with("date_week", Value(202600)), "date_week"},
      {"a name past 64 bytes", with("colony_name", Value(std::string(65, 'n'))), "colony_name"},
      {"a city that is no text", with("city", Value(3)), "city"},
  };
  for (const auto& c : logs) {
    Reply r = ann.call("logColonyGoods", c.record, "colonyGoodslogged");
    ASSERT_EQ(r.event, "error") << c.what;
    EXPECT_EQ(r.record["property"].asString(), c.property) << c.what;
  }
  // Empty texts (no location) and 64 bytes are fine.
  EXPECT_EQ(ann.call("logColonyGoods", goods(std::string(64, 'n'), 0, 0, 0, "", ""), "colonyGoodslogged").event,
            "colonyGoodslogged");

  // Ranks count from 1, and a page has to be between 1 and some limit below 51. Unlike the amount
  // of a random market listing, a limit out of range is refused here and not clamped.
  struct Query {
    const char* what;
    Value record;
    const char* property;
  } queries[] = {
      {"position 0", Value::record({{"position", 0}, {"limit", 20}}), "position"},
      {"limit 51", Value::record({{"position", 1}, {"limit", 51}}), "limit"},
      {"limit 0", Value::record({{"position", 1}, {"limit", 0}}), "limit"},
      {"a broken position", Value::record({{"position", 1.5}, {"limit", 20}}), "position"},
      {"another period", Value::record({{"position", 1}, {"limit", 20}, {"period", "year"}}), "period"},
      {"another place", Value::record({{"position", 1}, {"limit", 20}, {"location_type", "planet"}}), "location_type"},
      {"a place name past 64 bytes",
       Value::record({{"position", 1}, {"limit", 20}, {"location_type", "city"}, {"location_name", std::string(65, 'c')}}),
       "location_name"},
  };
  for (const auto& q : queries) {
    Reply r = ann.call("getColonyLeaderboard", q.record, "colonyLeaderboard");
    ASSERT_EQ(r.event, "error") << q.what;
    EXPECT_EQ(r.record["property"].asString(), q.property) << q.what;
  }
}

TEST_F(ServerMarket, HostileColonyNamesOnTheBoardsAreCutAndMended) {
  Player ann(url);
  // Rows another writer left: the boards mend what they show whatever the store holds.
  const std::pair<std::string, std::string> rows[] = {
      {"Broken\xff\xfe", "Broken\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string(62, 'x') + "\xE2\x82\xAC" "more", std::string(62, 'x')},
      {std::string(200, 'y'), std::string(64, 'y')},
  };
  // Falls by one for each row, 1000, 999 and 998, so the board's order is the order of the table
  // and rows can be compared by index.
  double goodsCount = 1000;
  for (const auto& [raw, shown] : rows) {
    ColonyGoods g;
    // The player exists for this statement alone: it registers a real account, its id is copied,
    // and its device is gone before the row is stored.
    g.userId = Player(url).userId;
    g.colonyName = raw;
    g.goodsTotal = goodsCount--;
    ASSERT_TRUE(app->storage().logColonyGoods(g));
  }
  Value lb = board(ann, Value(1), Value(20), Value("all"))["lb"];
  // Ann has logged no goods, so the three stored rows are the whole board.
  ASSERT_EQ(lb.len(), 3u);
  // 62 letters and a three-byte character make 65 bytes. Cutting at 64 would leave two bytes of
  // that character, so the name ends at 62. Two broken bytes give two replacement characters, one
  // for each.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lb[static_cast<int>(i + 1)]["colony_name"].asString(), rows[i].second) << i;
}

TEST_F(ServerMarket, ARedeemCodeIsUsedOncePerAccount) {
  // The last argument limits the uses over all accounts: without a value both players can redeem
  // SPRING, while ONCE with 1.0 is used up by the first. Either way one account gets a code once.
  ASSERT_TRUE(app->storage().putRedeemCode("SPRING", R"({"credits":25})", std::nullopt));
  ASSERT_TRUE(app->storage().putRedeemCode("ONCE", R"({"scraps":5})", 1.0));
  Player ann(url), bob(url);
  auto redeem = [](Player& p, Value code) { return p.call("redeemCode", Value::record({{"code", code}}), "codeRedeemed"); };
  // The cases run in order and build on each other: "the same code again" and "that code used up"
  // are refused because of earlier rows. Ann has four refusals in all, below the ten that would
  // stop her tries.
  struct Case {
    const char* what;
    Player* who;
    Value code;
    double status;
    const char* payload;
  } cases[] = {
      {"typed in lower case with spaces", &ann, Value(" spring "), 1, R"({"credits":25})"},
      {"the same code again", &ann, Value("SPRING"), 0, ""},
      {"another account", &bob, Value("Spring"), 1, R"({"credits":25})"},
      {"a code for one account", &bob, Value("ONCE"), 1, R"({"scraps":5})"},
      {"that code used up", &ann, Value("ONCE"), 0, ""},
      {"an unknown code", &ann, Value("WINTER"), 0, ""},
      {"a code past 32 bytes", &ann, Value(std::string(33, 'S')), 0, ""},
  };
  for (const auto& c : cases) {
    Reply r = redeem(*c.who, c.code);
    // A refused code is answered with the normal event and status 0. Only a code that is no text,
    // as in the last check, is an error.
    ASSERT_EQ(r.event, "codeRedeemed") << c.what;
    EXPECT_EQ(r.record["status"].asNumber(), c.status) << c.what;
    EXPECT_EQ(r.record["payload"].asString(""), c.payload) << c.what;
    if (c.status == 0) {
      EXPECT_FALSE(r.record["error"].asString().empty()) << c.what;
    }
  }
  EXPECT_EQ(redeem(ann, Value(5)).record["property"].asString(), "code");
}

TEST_F(ServerMarket, TenRefusedCodesAnHourStopAnAccountsTries) {
  ASSERT_TRUE(app->storage().putRedeemCode("GOOD", R"({"coins":1})", std::nullopt));
  Player ann(url), bob(url);
  auto redeem = [](Player& p, const std::string& code) {
    return p.call("redeemCode", Value::record({{"code", Value(code)}}), "codeRedeemed").record["status"].asNumber();
  };
  // The codes are unknown, so each try is a refusal that counts. Successful tries would not show
  // the limit.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(redeem(ann, "GUESS" + std::to_string(i)), 0);
  // Even the good code is refused now, to this account alone, until the hour has passed.
  EXPECT_EQ(redeem(ann, "GOOD"), 0);
  // Bob is untouched, so the count is kept by account and not for the code or the whole server.
  EXPECT_EQ(redeem(bob, "GOOD"), 1);
  // One second past the hour. Ann's success afterwards also shows that her blocked try did not use
  // the code up for her.
  now = now + 3601;
  EXPECT_EQ(redeem(ann, "GOOD"), 1);
}

TEST_F(ServerMarket, PushTokensAreKeptByDeviceAndNeverLogged) {
  // Declared before the player, so it is still listening when the player's connection closes.
  loopback::ServerLogs logs;
  Player ann(url);
  // 11 characters and 4000 make 4011, and the "2" added later 4012, so the tokens fit in the 4096
  // bytes allowed. The prefix is what the log lines are searched for at the end.
  const std::string token = "push-token-" + std::string(4000, 'T');
  // Uses emit, as an accepted token gets no answer and a call would wait in vain.
  auto send = [&](const std::string& device, const Value& t) {
    ann.device.client->emit("registerRemoteNotification",
                            Value::record({{"deviceid", Value(device)}, {"platform", "android"}, {"token", t}}));
  };
  send("phone", Value(token));
  send("tablet", Value("other"));
  send("phone", Value(token + "2"));
  // It answers nothing; the next call's answer comes after it was handled.
  ann.call("getCurrentTime", Value(), "currentTime");
  auto kept = app->storage().pushTokens(ann.userId);
  ASSERT_TRUE(kept);
  // The phone's second token took the place of its first, while the tablet kept its own: there is
  // one entry for each device of an account.
  EXPECT_EQ(*kept, (std::vector<std::pair<std::string, std::string>>{{"phone", token + "2"}, {"tablet", "other"}}));

  for (const auto& [what, record] : std::initializer_list<std::pair<const char*, Value>>{
           {"a token past 4 KiB", Value::record({{"deviceid", "phone"}, {"platform", "ios"}, {"token", std::string(4097, 'T')}})},
           {"no token", Value::record({{"deviceid", "phone"}, {"platform", "ios"}})},
           {"no device", Value::record({{"platform", "ios"}, {"token", "t"}})}}) {
    // No event is named "none", so this call is ended by the error it expects. 4097 characters are
    // one more than the limit.
    Reply r = ann.call("registerRemoteNotification", record, "none");
    EXPECT_EQ(r.event, "error") << what;
    EXPECT_EQ(r.record["type"].asString(), "InvalidData") << what;
  }
  // Stopped before the lines are read, so that anything logged while shutting down is searched
  // too.
  app->stop();
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("push-token"), std::string::npos) << line;
}

TEST_F(ServerMarket, CallsOfTheVocabularyTheServerDoesNotServeStayUnknown) {
  Player ann(url);
  // These calls get the same answer as a made-up name. Marketplace cleaning, for one, is done by
  // the server itself and cannot be asked for by a device.
  for (const char* call : {"cleanMarketPlaceSlots", "addFriend", "removeFriend", "getFriendState", "getRandomPlayers",
                           "setScore", "getChats", "openChat", "sendPush", "createClub", "joinGroupChat"}) {
    Reply r = ann.call(call, Value::table(), "none");
    EXPECT_EQ(r.record["type"].asString(), "UnknownCall") << call;
    // The error names the refused call, so a device with several calls under way can tell which
    // one failed.
    EXPECT_EQ(r.record["call"].asString(), call);
  }
}
