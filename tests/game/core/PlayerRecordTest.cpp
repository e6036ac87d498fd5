// The player's save record and the smaller pieces of its state: seen buildings, the daily
// reward, PvP readiness, the offer wall.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/CoreClasses.h"
#include "game/core/EconomyData.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/Tapjoy.h"
#include "fakes/FakeAdServices.h"
#include "game/core/UiHooks.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;

// The WorldTest base is built first, so these settings are laid over whatever it prepared. They
// are the numbers that the fallback checks below expect: 250 credits, 12 space cash, a 60 second
// station timer and a level 3 cruiser.
struct PlayerRecordTest : WorldTest {
  PlayerRecordTest() {
    config().set("starting_credits", 250);
    config().set("starting_spacecash", 12);
    config().set("misc", Value::record({{"spacestation_build_time", 60}}));
    // The slot list sets how long the saved items list is. Three slots give three entries, with
    // false standing for a slot that holds nothing.
    config().set("ships", Value::record({{"cruiser", Value::record({{"slots", Value::list({1, 2, 3})}})}}));
    config().set("starting_ship", Value::record({{"shipId", "cruiser"}, {"level", 3}, {"items", Value::table()}}));
    config().set("starting_space_station", Value::record({{"shipId", "station"}, {"level", 1}, {"items", Value::table()}}));
  }
  // The record as the save document holds it: the player's object record in JSON text.
  static std::string save(Player& p) {
    // The player must already be owned by a shared_ptr, because shared_from_this throws
    // std::bad_weak_ptr for one made on the stack. The wrapping record is needed only to pass the
    // player in under a name, and its "player" entry is taken out again before encoding.
    kelmora::Serializer serializer;
    return kelmora::json::encode(serializer._serializeObjects(Value::record({{"player", p.shared_from_this()}}))["player"]);
  }
  // A new player built from the saved text, as the colony load builds it.
  static std::shared_ptr<Player> load(const std::string& text) {
    // The "__id" text in a record picks the class to build, so the core classes have to be
    // registered and handed to the deserializer before it reads anything.
    kelmora::ClassRegistry registry;
    registerCoreClasses(registry);
    kelmora::Deserializer deserializer;
    deserializer.setCreationTable(registry);
    Value rebuilt = deserializer.deserialize(Value::record({{"player", kelmora::json::decode(text)}}));
    return rebuilt["player"].as<Player>();
  }
  // Lists the keys in the order the decoded table visits them, which lets a test compare the order
  // in the text and not just the set of keys.
  static std::vector<std::string> keys(const std::string& text) {
    std::vector<std::string> out;
    kelmora::json::decode(text).asTable()->forEach([&](const Value& k, const Value&) { out.push_back(k.asString()); });
    return out;
  }
  static Value part(const char* id) { return Value::record({{"id", id}, {"level", 2}, {"quality", "rare"}}); }
};

TEST_F(PlayerRecordTest, TheRecordKeepsItsKeyOrderAndComesBackWhole) {
  auto p = std::make_shared<Player>();
  p->addScraps(7);
  // Spends exactly the starting 250. The saved balance is then a real 0, which must not be
  // mistaken for a missing key, as a missing key would bring back 250.
  p->deductCredits(250);
  p->setPermanentTrigger("crashed_ship");
  p->seenBuilding("house_1");
  p->setSocialInfo("fb", Value::record({{"uid", "u1"}, {"uname", "Ann"}, {"image", "i.png"}}));
  p->setRateState(Player::RATE_STATE::Ignore);
  p->addShipPart("plasma_beam", 4, "epic");
  p->getEconomy()->setBoostProductivity(500);
  // This is a handle to the ship's own items table, so both writes below land in the live record.
  // Slot 2 is left unset and becomes the gap in the saved list.
  Value items = p->getShipConfig()["items"];
  items.set(1, part("plasma_cannon"));
  items.set(3, part("protector"));

  std::string text = save(*p);
  const std::vector<std::string> order = {
      "__id", "offerwallConversionCount", "offerwallOpenCount", "tapjoyBalance", "rateState", "total_resources",
      "colony_size", "totalSpentCredits", "timeAdjustment", "permanentTriggers", "economy", "settings", "techTree", "shipParts",
      "market", "friendManager", "socialInfo", "credits", "spacecash", "scraps", "fusionCells", "spaceFood",
      "menuState", "pvpState", "seenBuildings", "dailyReward", "spaceStationTimeLeft", "ships"};
  // Compares all 28 keys with their positions, so a field that is added, dropped or moved in the
  // player's serialization fails here. The player has no pending Tapjoy action, and the record has
  // no key for one.
  EXPECT_EQ(keys(text), order);
  Value record = kelmora::json::decode(text);
  EXPECT_EQ(record["__id"], Value("class game.Player"));
  EXPECT_EQ(record["economy"]["__id"], Value("class korvane.game.EconomyData"));
  EXPECT_EQ(kelmora::json::encode(record["ships"]["ship"]["items"]),
            R"([{"id":"plasma_cannon","level":2,"quality":"rare"},false,{"id":"protector","level":2,"quality":"rare"}])");
  // Saving must not leave its false marks behind in the player that goes on running.
  EXPECT_TRUE(items[2].isNil()) << "the live record keeps its slot empty";
  EXPECT_EQ(record["spaceStationTimeLeft"], Value(60)) << "a station timer that never ran";
  EXPECT_EQ(kelmora::json::encode(record["socialInfo"]), R"({"fb":{"uid":"u1","uname":"Ann","image":"i.png"}})");

  auto back = load(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getCredits(), 0) << "a saved 0 stays 0";
  EXPECT_EQ(back->getSpacecash(), 12);
  EXPECT_EQ(back->getScraps(), 7);
  EXPECT_EQ(back->getTotalSpentCredits(), 250);
  EXPECT_TRUE(back->getPermanentTrigger("crashed_ship"));
  EXPECT_TRUE(back->hasSeenBuilding("house_1"));
  EXPECT_EQ(back->getRateState(), Player::RATE_STATE::Ignore);
  ASSERT_TRUE(back->getEconomy());
  // Compares pointers: the loaded player has to own a separate economy object. The boost checks
  // that follow then prove that its content came from the text.
  EXPECT_NE(back->getEconomy(), p->getEconomy()) << "the loaded ledger replaces the new one";
  EXPECT_TRUE(back->getEconomy()->isProductivityBoosted());
  EXPECT_EQ(back->getEconomy()->getRemainingBoostTime(), 500);
  EXPECT_EQ(back->getShipParts().len(), 1u);
  Value loaded = back->getShipConfig()["items"];
  EXPECT_TRUE(loaded[2].isNil()) << "the false mark is an empty slot again";
  EXPECT_EQ(loaded[1]["id"], Value("plasma_cannon"));
  EXPECT_EQ(loaded[3]["id"], Value("protector"));
  // Comparing the whole text also covers the fields that have no check of their own above, such as
  // the market, the settings and the menu state.
  EXPECT_EQ(save(*back), text) << "a second save writes the same record";
}

TEST_F(PlayerRecordTest, MissingKeysTakeTheirFallbacksAndUnknownKeysAreDropped) {
  // Credits, space cash, the rate and PvP states and the station are absent here. The ship is
  // present with level 9, so it must win over the configured level 3.
  auto back = load(R"({"__id":"class game.Player","scraps":0,"fusionCells":3,"oldKey":1,)"
                   R"("ships":{"ship":{"shipId":"cruiser","level":9,"health":0.5,"items":[false,{"id":"a","level":1,"quality":"common"}]}}})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getCredits(), 250);
  EXPECT_EQ(back->getSpacecash(), 12);
  EXPECT_EQ(back->getFusionCells(), 3);
  EXPECT_EQ(back->getRateState(), Player::RATE_STATE::NotRated);
  EXPECT_EQ(back->getPvpState(), Player::PVP_STATE::None);
  EXPECT_EQ(back->getSpaceStationTimeLeft(), 60);
  EXPECT_EQ(back->getShipConfig()["level"], Value(9));
  EXPECT_TRUE(back->getShipConfig()["items"][1].isNil());
  EXPECT_EQ(back->getSpaceStationConfig(), config()["starting_space_station"]) << "no station saved: the starting one";
  // A sparse record is filled up on the next save: the few keys given above come back as the full
  // set of 28, and "oldKey" is not among them.
  EXPECT_EQ(keys(save(*back)).size(), 28u);
  EXPECT_TRUE(kelmora::json::decode(save(*back))["oldKey"].isNil());

  // Here "credits" is present but is no number, which counts the same as missing. The rate state
  // is stored as a number, with 1 for Rated.
  auto fresh = load(R"({"__id":"class game.Player","credits":"lots","rateState":1})");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->getCredits(), 250) << "a damaged number takes the fallback";
  EXPECT_EQ(fresh->getRateState(), Player::RATE_STATE::Rated);
  EXPECT_EQ(fresh->getShipConfig(), config()["starting_ship"]);
}

TEST_F(PlayerRecordTest, APendingMissingResourcesRewardIsDroppedAtLoadWithItsLogLine) {
  // The capture has to exist before the load, since the line is logged while the record is being
  // read.
  kelmora::test::LogCapture logs;
  auto back = load(R"({"__id":"class game.Player","tapjoyAction":"missing_resources",)"
                   R"("tapjoyReward":{"buildingPos":{"x":3,"y":4},"resource":"wheat","amount":2}})");
  ASSERT_TRUE(back);
  EXPECT_TRUE(logs.contains("missing reserve input slot! from: "));
  EXPECT_TRUE(back->getTapjoyAction().isNil());
  // Asks the table for the key itself, so the save must leave the action out.
  EXPECT_FALSE(kelmora::json::decode(save(*back)).asTable()->has(Value("tapjoyAction")));
}

TEST_F(PlayerRecordTest, UnseenBuildingsLeaveOutTheMainWarehouseAndLockedOnes) {
  // Of these tabs, "food" and "production" count. The main warehouse is never marked as seen in
  // this test, yet it does not keep the answer true once the farm has been seen.
  config().set("shop", Value::record({{"food", Value::list({"main_warehouse", "farm"})},
                                      {"production", Value::list({"lab"})},
                                      {"other", Value::list({"never_listed"})}}));
  config().set("buildings", Value::record({{"lab", Value::record({{"required_tech", Value::list({"science"})}})}}));
  Player p;
  EXPECT_TRUE(p.hasUnseenBuildings());
  p.seenBuilding("farm");
  EXPECT_FALSE(p.hasUnseenBuildings()) << "the lab is locked and other tabs are not looked at";
  // Unlocking the technology is enough to make the lab count as unseen. The answer follows the
  // tech tree's present state, with no call to refresh it.
  p.getTechTree()->unlock("science");
  EXPECT_TRUE(p.hasUnseenBuildings());
  p.seenBuilding("lab");
  EXPECT_FALSE(p.hasUnseenBuildings());
}

TEST_F(PlayerRecordTest, TheDailyRewardStoresTodayAndTomorrowOfTheLocalCalendar) {
  kelmora::Clocks::setTimeZoneOffset(3600);
  // 31 December 2025, 23:30 local time.
  Player p;
  // The timestamp is 22:30 UTC, and the offset of 3600 seconds adds the hour. The day in "yday"
  // counts from 1, so the day after 365 of a common year must become day 1 of the next year, not
  // day 366.
  p.setDailyReward(4, 1767220200);
  EXPECT_EQ(kelmora::json::encode(p.getDailyReward()),
            R"({"reward":4,"currentTime":{"year":2025,"yday":365},"nextTime":{"year":2026,"yday":1}})");
}

TEST_F(PlayerRecordTest, QuestDoneAsksTheServerEveryTimeAndReadyNever) {
  auto& sync = *game().fakeSync();
  player()->setPvpState(Player::PVP_STATE::QuestDone);
  player()->setPvpState(Player::PVP_STATE::QuestDone);
  player()->setPvpState(Player::PVP_STATE::Ready);
  // Setting the same state twice gives two requests, so an unchanged QuestDone is not skipped.
  // Ready adds none.
  EXPECT_EQ(sync.count("setPvpReady"), 2u);
  EXPECT_TRUE(player()->isPvpReady());
  player()->setPvpStats(Value::record({{"wins", 3}, {"rating", 1200}, {"rank", 17}}));
  // The stats are stored under other names than they arrive with: "rating" becomes "elo" and
  // "rank" becomes "leaderboard".
  EXPECT_EQ(kelmora::json::encode(player()->getPvpStats()), R"({"wins":3,"elo":1200,"leaderboard":17})");
}

TEST_F(PlayerRecordTest, TheOfferWallPaysOnlyABalanceAboveTheLastOne) {
  auto tapjoy = fakes::readyOfferWall();
  std::vector<std::string> messages;  // the system message popups' texts
  UiHooks::get().showSystemMessage = [&messages](kelmora::LocalizedStringPtr, kelmora::LocalizedStringPtr text) {
    messages.push_back(text->get());
  };
  // Brings the credits to 0, so that the amount checked at the end is the offer wall's payment
  // alone.
  player()->addCredits(-player()->getCredits());
  // The first 15 is above the stored balance and pays 15 credits. The second 15 equals it and pays
  // nothing. The 10 is lower, pays nothing and leaves the stored balance at 15. Each answer needs
  // its own request first.
  for (double answer : {15.0, 15.0, 10.0}) {
    player()->updateRefreshTapjoyBalance();
    tapjoy->answerBalance(answer);
  }
  EXPECT_EQ(player()->getCredits(), 15);
  EXPECT_EQ(player()->getTapjoyBalance(), 15);
  EXPECT_EQ(messages, std::vector<std::string>{"You got\ncredits (15) reward."});

  // Drops the balance requests recorded so far, leaving just the tracking events for the checks
  // below.
  tapjoy->calls.clear();
  player()->increaseOfferwallOpenCount();
  player()->setTapjoyAction("offerwall");
  // Handling the pending "offerwall" action counts one conversion and clears the action, so the
  // same visit is not left waiting to be counted again.
  player()->handleTapjoy();
  EXPECT_EQ(player()->getOfferwallConversionCount(), 1) << "the offer wall is this run's provider";
  EXPECT_TRUE(player()->getTapjoyAction().isNil());
  EXPECT_EQ(tapjoy->operations(true), (std::vector<std::string>{"trackEvent OfferwallOpenCount", "trackEvent OfferwallConversionCount"}));
  EXPECT_EQ(tapjoy->calls.back().args[4], Value("1")) << "the count goes as text";
}

TEST_F(PlayerRecordTest, TheMenuStateReopensItsScreen) {
  std::vector<std::string> opened;
  auto space = std::make_shared<fakes::FakeSpaceScreens>();
  game().setSpaceScreens(space);
  UiHooks::get().restoreBuildingPlacement = [&](const Value& state) { opened.push_back("place:" + state["buildingId"].asString()); };
  Player p;
  const Value states[] = {Value::record({{"id", "space_station_designer"}, {"tab", 2}}),
                          Value::record({{"id", "ship_designer"}, {"tab", 4}}),
                          Value::record({{"id", "building_buyer"}, {"buildingId", "farm"}}),
                          Value::record({{"id", "somewhere"}})};
  for (const Value& state : states) {
    // All the states are written into one live table. Without the clearing, the "tab" of one state
    // would still be there when the next is restored.
    p.clearMenuState();
    state.asTable()->forEach([&](const Value& k, const Value& v) { p.getMenuState().set(k, v); });
    p.restoreMenuState();
  }
  // The fourth state has an id that no screen answers to, and restoring it opens nothing.
  EXPECT_EQ(space->designerOpenings, (std::vector<std::string>{"station:2", "ship:4"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"place:farm"}));
  // The hook refers to this test's local list, so it is emptied before that list goes out of
  // scope.
  UiHooks::get().restoreBuildingPlacement = {};
}

}  // namespace
}  // namespace korvane::test
