// The battle record (layout, stored form, checksums, decoding of other players' records), the
// scrap rewards, and the end of an attack and of a replay on the engine's manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/space/SpaceMap.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/space/CombatController.h"
#include "game/space/PvpBattles.h"
#include "game/space/SpaceHud.h"
#include "game/space/SpaceTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"

namespace korvane::test {
namespace {

using kelmora::Value;

Value decodeJson(const char* text) { return kelmora::json::decode(text); }

// An opponent as the PvP exchange hands it over.
Value opponent() {
  // The null keeps slot 2 of the hull empty while the protector stays in slot 3, which the round
  // trip test relies on. Level 4, rating 550, rank 7 and the stakes 12 and -9 come back as
  // expected figures in the layout and fight tests, so a change here has to be carried over there.
  return decodeJson(R"({"ship": {"shipId": "scout", "level": 4, "name": "Raider", "health": 1,
      "items": [{"id": "plasma_cannon", "level": 2}, null, {"id": "protector", "level": 1}]},
    "station": {"shipId": "outpost", "level": 2, "health": 1}, "userId": "them", "elo": 550,
    "elo_win": 12, "elo_lose": -9, "leaderboard": 7, "wins": 3})");
}

Value record() {
  // Here the first slot is the empty one, so the two sides together cover a gap at the start and a
  // gap in the middle of a slot list. The player's figures hold no stakes; those reach the record
  // from the opponent.
  Value own = decodeJson(R"({"shipId": "scout", "level": 10, "name": "Mine", "health": 0.8,
    "items": [null, {"id": "transam", "level": 3}]})");
  return PvpBattles::buildRecord(opponent(), "b-1", own, "me", decodeJson(R"({"elo": 500, "leaderboard": 3, "wins": 1})"));
}

// Gives the record without its easing, so that the rest can be compared as one JSON text. The
// stored form leaves the easing out and decoding puts it back, which is why it is checked on its
// own. The detour through JSON makes a separate copy, and the record passed in keeps its easing.
Value withoutEase(const Value& r) {
  Value copy = kelmora::json::decode(kelmora::json::encode(r));
  copy.set("cam_ease", Value());
  return copy;
}

// The stored form of a JSON text, as another player's device would send it.
std::string stored(const std::string& json) { return kelmora::platform::base64Encode(kelmora::platform::deflate(json)); }

// Adds nothing to the general fixture; it gives the tests of the record a suite name of their own.
struct PvpRecord : SpaceTest {};

TEST(PvpScraps, RewardFollowsLevelAndRatingGapWithinBounds) {
  struct Case {
    double level;
    Value rating, opponent;
    double scraps;
  };
  // The figures fit 20 plus 3 for each level above the first, times 1 plus the rating gap divided
  // by 100, rounded down. Level 10 at 500 against 550 gives 47 x 1.5 = 70.5, so 70; level 3 with a
  // gap of -10 gives 26 x 0.9 = 23.4, so 23. The bounds show where the product would be -32
  // (expected 5) and 668 (expected 250). Missing ratings count as no gap, and ratings given as
  // text are read as numbers.
  const std::vector<Case> cases{
      {1, 500, 500, 20},  {10, 500, 550, 70},   {3, 500, 490, 23}, {5, 700, 500, 5},
      {50, 500, 800, 250}, {1, Value(), Value(), 20}, {1, "500", "600", 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PvpBattles::getScrapRewardForCombat(c.level, c.rating, c.opponent), c.scraps) << c.level;
  }
}

TEST_F(PvpRecord, LayoutPlacesBothSidesAndTheConstants) {
  const Value r = record();
  EXPECT_EQ(r["pvp"], Value(true));
  // The time is expected as a fixed number, which works because the tests run on a clock they
  // control.
  EXPECT_EQ(r["time"], Value(200));
  EXPECT_EQ(r["battleId"], Value("b-1"));
  EXPECT_EQ(r["version"], Value(ReplayController::VERSION));
  EXPECT_EQ(kelmora::json::encode(r["bounds"]), "[-5000,-5000,5000,5000]");
  // The camera starts on the attacker: this is the same point as the position of the third ship
  // below.
  EXPECT_EQ(kelmora::json::encode(r["cam_center"]), "[-3000,-3000]");
  const Value ships = r["ships"];
  // An assertion that ends the test, because the loop below indexes three ships. Their order is
  // fixed: the defender's ship, the defender's station, then the attacker's ship.
  ASSERT_EQ(ships.len(), 3u);
  struct Expect {
    const char* shipId;
    const char* pos;
    Value rot, team, userId, defender;
  };
  // A Value() here means that the key must be absent: the station has no rotation, and the
  // attacker's ship has no defender mark rather than a false one.
  const std::vector<Expect> expected{{"scout", "[400,400]", -60, 2, "them", true},
                                     {"outpost", "[0,0]", Value(), 2, "them", true},
                                     {"scout", "[-3000,-3000]", 45, 1, "me", Value()}};
  for (int i = 0; i < 3; ++i) {
    // Lists inside a Value count from 1, while the vector of expectations counts from 0.
    const Value s = ships[i + 1];
    EXPECT_EQ(s["shipId"], Value(expected[i].shipId)) << i;
    EXPECT_EQ(kelmora::json::encode(s["pos"]), expected[i].pos) << i;
    EXPECT_EQ(s["rot"], expected[i].rot) << i;
    EXPECT_EQ(s["team"], expected[i].team) << i;
    EXPECT_EQ(s["userId"], expected[i].userId) << i;
    EXPECT_EQ(s["defender"], expected[i].defender) << i;
  }
  // Deep copies: the opponent's records are not changed by the battle's keys.
  EXPECT_EQ(kelmora::json::encode(r["attacker"]),
            R"({"name":"Mine","level":10,"leaderboard":3,"elo":500,"elo_win":12,"elo_lose":-9})");
  // The stakes stand with the attacker alone, although they arrived in the opponent's data. The
  // number of wins is left out on both sides, and the ids of the players are found on the ships
  // instead.
  EXPECT_EQ(kelmora::json::encode(r["defender"]), R"({"name":"Raider","level":4,"leaderboard":7,"elo":550})");
}

TEST_F(PvpRecord, RoundTripKeepsEveryKeyButTheEasingAndTheEmptySlots) {
  Value r = record();
  // buildRecord describes a battle that has yet to be fought, so the replay and the outcome are
  // added by hand to have a finished record to store.
  r.set("replay", decodeJson(R"([[1, 0, 0], [2, 1.5, 2, 10, 20, [1, 2, 3, 1, 0, 0]]])"));
  r.set("outcome", decodeJson(R"({"attacker_victory": true, "attacker_reward": {"scraps": 70},
    "defender_reward": {"scraps": 0}})"));
  // Taken before encodeConfig runs, so the decoded record is measured against the record as it was
  // handed in.
  const std::string expected = kelmora::json::encode(withoutEase(r));
  const std::string text = PvpBattles::encodeConfig(r);
  // Stored: every slot of the hull is there, empty ones as false.
  const Value plain = kelmora::json::decode(*kelmora::platform::inflate(*kelmora::platform::base64Decode(text)));
  EXPECT_TRUE(plain["cam_ease"].isNil());
  // Slot 2 of the defender was null in the input. Storing it as false keeps the position, so the
  // protector behind it is still found at 3 after decoding.
  EXPECT_EQ(kelmora::json::encode(plain["ships"][1]["items"][2]), "false");
  EXPECT_EQ(kelmora::json::encode(plain["ships"][3]["items"][1]), "false");

  const Value back = PvpBattles::decodeConfig(text);
  ASSERT_TRUE(back.isTable());
  EXPECT_EQ(back["cam_ease"], Value("outSine"));
  EXPECT_EQ(kelmora::json::encode(withoutEase(back)), expected);
  // Decoding turns the stored false back into a missing entry, so code that reads slots has one
  // kind of empty to deal with.
  EXPECT_TRUE(back["ships"][1]["items"][2].isNil());
  EXPECT_EQ(back["ships"][1]["items"][3]["id"], Value("protector"));
}

// The checksum covers the figures of a catalogue and leaves out how things look and sound. The
// name counts as well, even though it is a text shown to the player.
TEST_F(PvpRecord, ChecksumsIgnorePresentationButNotFigures) {
  const Value items = decodeJson(R"({"laser": {"type": "weapon", "damage": 10, "texture": "a.png",
    "shoot_sfx": "pew", "name": {"_T": ["LASER", "Laser"]}}})");
  const std::string base = PvpBattles::_calcChecksum(items);
  EXPECT_EQ(base.size(), 32u);
  struct Case {
    const char* key;
    Value value;
    bool changes;
  };
  const std::vector<Case> cases{{"texture", "b.png", false}, {"shoot_sfx", "zap", false},
                                {"name", decodeJson(R"({"_T": ["LASER", "Beam"]})"), true},
                                {"damage", 11, true},        {"type", "hull", true}};
  for (const auto& c : cases) {
    // Each case starts from a fresh copy; changing the items themselves would let one case's edit
    // leak into the next and spoil the comparison with the base.
    Value changed = kelmora::json::decode(kelmora::json::encode(items));
    changed["laser"].set(c.key, c.value);
    EXPECT_EQ(PvpBattles::_calcChecksum(changed) != base, c.changes) << c.key;
  }
  // A ship record's own entries count; the keys it reads from its class do not exist in the copy.
  Value ships = testShipCatalogue();
  const std::string shipsBase = PvpBattles::_calcChecksum(ships);
  // Even an empty table under this key would alter the checksum if the key were counted.
  ships["scout"].set("layers", Value::table());
  EXPECT_EQ(PvpBattles::_calcChecksum(ships), shipsBase);
  // The layers entry is still in place here, so the difference from the base can come from the
  // mass alone.
  ships["scout"].set("mass", 101);
  EXPECT_NE(PvpBattles::_calcChecksum(ships), shipsBase);
}

TEST_F(PvpRecord, RecordsThatGiveNoBattleAreRefused) {
  const std::string ship = R"({"shipId": "scout", "level": 3})";
  const std::string station = R"({"shipId": "outpost", "level": 1})";
  // Puts three ship texts into a stored record in the order that decoding expects: the defender's
  // ship, the station, the attacker's ship.
  auto ships = [&](const std::string& a, const std::string& b, const std::string& c) {
    return stored(R"({"pvp": true, "ships": [)" + a + "," + b + "," + c + "]}");
  };
  struct Case {
    const char* why;
    std::string text;
  };
  // The cases follow the stages of decoding, from the outer Base64 text down to single ships.
  // Levels 0 and 51 lie just outside the accepted range of 1 to 50, and a level given as text is
  // refused although ratings given as text are accepted for the reward. In the last case a long
  // run of one letter packs into a short text that grows past the limit when inflated.
  const std::vector<Case> cases{
      {"no Base64", "!!not base64!!"},
      {"not deflated", kelmora::platform::base64Encode("plain bytes")},
      {"no record", stored("[1, 2, 3]")},
      {"no ships", stored(R"({"pvp": true})")},
      {"two ships", stored(R"({"ships": [)" + ship + "," + station + "]}")},
      {"unknown ship id", ships(R"({"shipId": "dreadnought", "level": 3})", station, ship)},
      {"level 0", ships(R"({"shipId": "scout", "level": 0})", station, ship)},
      {"level 51", ships(ship, station, R"({"shipId": "scout", "level": 51})")},
      {"level not a number", ships(ship, R"({"shipId": "outpost", "level": "2"})", ship)},
      {"inflates too far", stored("{\"pad\": \"" + std::string(PvpBattles::MAX_INFLATED_BYTES + 16, 'a') + "\"}")},
  };
  for (const auto& c : cases) EXPECT_TRUE(PvpBattles::decodeConfig(c.text).isNil()) << c.why;
  // The counterpart to the refusals: the same ship and station texts without a fault are accepted,
  // so the ship cases above fail because of their one altered part.
  EXPECT_TRUE(PvpBattles::decodeConfig(ships(ship, station, ship)).isTable());
}

TEST_F(PvpRecord, OtherPlayersTextsAndPartsAreMadeSafe) {
  // The list of known qualities decides which parts pass: "rare" on the plasma cannon is in it,
  // "legendary" on the attacker's protector is not. The configuration is shared, so the entry is
  // cleared again at the end.
  kelmora::config().set("space_qualities", decodeJson(R"({"common": {}, "rare": {}})"));
  const std::string longName(70, 'x');
  // "é" at bytes 63-64 would be split by a plain cut; \xff is no UTF-8.
  const std::string split = std::string(63, 'y') + "\xc3\xa9" + "z";
  Value r = Value::table();
  // The slots come as an object with text keys instead of a list. Decoding has to turn "1" into
  // slot 1 and must not take "1.5" for a slot.
  Value defender = decodeJson(R"({"shipId": "scout", "level": 3, "items": {
    "1": {"id": "plasma_cannon", "level": 2, "quality": "rare"},
    "2": {"id": "nonsense", "level": 2}, "3": {"id": "protector", "level": 99},
    "4": {"id": "transam", "level": 1}, "1.5": {"id": "transam"}}})");
  defender.set("name", Value(split));
  Value station = decodeJson(R"({"shipId": "outpost", "level": 1, "items": {"1": {"id": "transam"}}})");
  Value own = decodeJson(R"({"shipId": "scout", "level": 3, "items": {"2": {"id": "protector", "quality": "legendary"}}})");
  own.set("name", Value("bad\xff" "byte"));
  r.set("ships", Value::list({defender, station, own}));
  r.set("attacker", Value::record({{"name", Value(longName)}, {"level", 3}}));
  // Two of the six entries are well formed. The others have 99 as their first element, are a text
  // instead of a list, have a text as their second element, or have 7 as their third.
  r.set("replay", decodeJson(R"([[1, 0, 0], [99, 1, 0], "junk", [2, "soon", 1], [2, 1, 7], [8, 2.5, 2]])"));
  const Value back = PvpBattles::decodeConfig(stored(kelmora::json::encode(r)));
  ASSERT_TRUE(back.isTable());
  const std::string cut = back["ships"][1]["name"].asString();
  // The limit falls between the two bytes of the accented letter, so the whole letter goes and 63
  // bytes remain instead of a name that ends in half a character.
  EXPECT_EQ(cut, std::string(63, 'y'));
  EXPECT_EQ(back["attacker"]["name"].asString().size(), PvpBattles::MAX_NAME_BYTES);
  // The invalid byte is replaced by the three bytes of the Unicode replacement character, and the
  // text on both sides of it stays.
  EXPECT_EQ(back["ships"][3]["name"], Value("bad\xef\xbf\xbd" "byte"));
  const Value items = back["ships"][1]["items"];
  // A faulty part costs its own slot and nothing more: the battle is still accepted and the good
  // part stays where it was.
  EXPECT_EQ(items[1]["id"], Value("plasma_cannon"));
  EXPECT_TRUE(items[2].isNil());  // unknown part
  EXPECT_TRUE(items[3].isNil());  // level outside 1-50
  EXPECT_TRUE(items[4].isNil());  // beyond the hull's three slots
  EXPECT_TRUE(items[Value(1.5)].isNil());
  EXPECT_TRUE(back["ships"][2]["items"][1].isNil());  // the station has no slot
  EXPECT_TRUE(back["ships"][3]["items"][2].isNil());  // unknown quality
  EXPECT_EQ(kelmora::json::encode(back["replay"]), "[[1,0,0],[8,2.5,2]]");
  kelmora::config().set("space_qualities", Value());
}

// A battle world whose PvP side is the real one, with the space map and a sync that keeps the
// battles it is asked to save.
struct SavingAccount : AccountOnly {
  // Stands in for the sync with the server and keeps the call as a list, so in the checks entry 1
  // is the battle's id, 2 the result (1 for a win, 0 for a defeat) and 3 the encoded record.
  void saveBattle(const Value& battleId, const Value& result, const Value& data) override {
    saved.push_back(Value::list({battleId, result, data}));
  }
  std::vector<Value> saved;
};

class PvpWorld : public BattleWorld {
 public:
  // The members declared at the end of the class already have their values here, because default
  // member initialisers run before the constructor's body. Level 10 and rating 500 set the
  // attacker's side of the rewards that the fights check.
  explicit PvpWorld(std::shared_ptr<CombatController> combat) {
    _pvpController = pvpBattles;
    _combatController = std::move(combat);
    _spaceMap = std::make_shared<SpaceMap>();
    saving->credentials->setUserId("me");
    _syncRequests = saving;
    _player->getShip()->initialize(Value::record({{"shipId", "scout"}, {"level", 10}, {"name", "Mine"}}), 1);
    _player->setPvpStats(decodeJson(R"({"rating": 500, "rank": 3, "wins": 1})"));
  }
  SpaceMap& map() { return *_spaceMap; }
  // The backdrop switches the root would make: the list, whether it was built, and whether the
  // battle was already loaded then.
  void setParallaxConfig(const Value& list, bool create) override {
    // Whether the battle is loaded has to be noted during the call; read later by a test it would
    // be true in either order.
    backdrops.push_back(Value::record({{"list", list}, {"create", create}, {"battleLoaded", _combatController->isLoaded()}}));
  }
  std::vector<Value> backdrops;
  std::shared_ptr<PvpBattles> pvpBattles = std::make_shared<PvpBattles>();
  std::shared_ptr<SavingAccount> saving = std::make_shared<SavingAccount>();
};

struct PvpFight : SpaceTest {
  PvpFight() {
    world = std::make_shared<PvpWorld>(combat);
    // Collects the names of the events in the order they arrive, so a test can count how often the
    // victory was announced.
    listener = kelmora::SingleEventHandler::create(Value(), [this](const std::string& e, const kelmora::Args&) {
      events.push_back(e);
      return true;
    });
  }
  // The handler captures this fixture, so it must be gone before the fixture is.
  ~PvpFight() override { kelmora::Events::instance().removeEventHandler(listener); }
  PvpBattles& pvp() { return *world->pvpBattles; }
  // Starts the attack and runs the warp-out, the fade and the countdown.
  void attack() {
    // Three seconds cover the way from the tap to the loaded battle, and the update of 4 seconds
    // then runs out the countdown. A failed assertion in here leaves this helper only, not the
    // test that called it.
    pvp().startPvp(opponent(), "b-7");
    kelmora::Engine::get().stepSeconds(3, 1.0 / 60);
    ASSERT_TRUE(combat->isLoaded());
    combat->update(4);
    ASSERT_TRUE(combat->isInCombat());
  }
  void killTeam(int team) {
    // The loop runs over a copy of the list, so a hit that removes a ship from the battle cannot
    // upset the iteration.
    for (const auto& s : std::vector<std::shared_ptr<Ship>>(combat->getObjects())) {
      if (s->getTeam() == team) s->onHit(1e9, nullptr, 0, 0);
    }
  }
  // Needs at least one saved battle. It goes through the real decoder, so the fights check what a
  // reader of the stored record would get.
  Value savedRecord() { return PvpBattles::decodeConfig(world->saving->saved.back()[3].asString()); }
  std::shared_ptr<PvpWorld> world;
  kelmora::EventHandlerPtr listener;
  std::vector<std::string> events;
};

TEST_F(PvpFight, TheAttackWarpsOutTheShipShownInTheSpaceMapsHud) {
  auto hud = std::make_shared<SpaceHud>();
  world->map().setSpaceHud(hud);
  hud->show(false);
  // The ship is held before the attack starts, so that the later comparison can tell whether the
  // HUD swapped it for another one.
  auto ship = hud->getShip();
  ASSERT_TRUE(ship && ship->getSpine());
  pvp().startPvp(opponent(), "b-7");
  EXPECT_EQ(ship->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "warp_out");
  EXPECT_EQ(hud->getShip(), ship) << "the picture on screen is the one that leaves";
  hud->hide(true);
}

TEST_F(PvpFight, TheClockRunningOutIsADefeatThatRewardsTheDefender) {
  attack();
  EXPECT_TRUE(pvp().isInPvp());
  // Starting the attack costs one fusion cell, which is booked in the map's temporary inventory
  // whatever the outcome.
  EXPECT_EQ(world->map().getTemporaryInventory()->getFusionCellChange(), -1);
  // Both sides still have their ships at this point, and an end in that state counts against the
  // attacker.
  combat->finishCombat();
  // The results come with a delay after the end of the fight; 2.1 seconds are enough to pass it.
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  EXPECT_FALSE(pvp().isInPvp());
  ASSERT_EQ(world->saving->saved.size(), 1u);
  EXPECT_EQ(world->saving->saved[0][1], Value("b-7"));
  EXPECT_EQ(world->saving->saved[0][2], Value(0));
  const Value saved = savedRecord();
  ASSERT_TRUE(saved.isTable());
  EXPECT_EQ(saved["outcome"]["attacker_victory"], Value(false));
  EXPECT_EQ(saved["outcome"]["attacker_reward"]["scraps"], Value(0));
  // Defender level 4, rating 550 against 500: (20 + 9) x 0.5.
  EXPECT_EQ(saved["outcome"]["defender_reward"]["scraps"], Value(14));
  EXPECT_TRUE(saved["replay"].isTable());
  EXPECT_EQ(world->map().getTemporaryInventory()->getScrapChange(), 0);
  EXPECT_EQ(pvp().getResultsWindow()["victory"], Value(false));
  EXPECT_EQ(std::count(events.begin(), events.end(), PvpBattles::EVENTS::Victory), 0);
}

// The result is settled when the defender's last ship is gone. What happens to the attacker in the
// delay before the results must not turn the win into a defeat.
TEST_F(PvpFight, TheDefendersLastShipGoneWinsEvenWhenTheAttackerDiesMeanwhile) {
  attack();
  killTeam(2);
  // The death sequences end; the last one's event ends the battle.
  for (int i = 0; i < 50 && combat->isInCombat(); ++i) kelmora::Engine::get().stepSeconds(0.1, 1.0 / 60);
  EXPECT_FALSE(combat->isInCombat());
  killTeam(1);
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  ASSERT_EQ(world->saving->saved.size(), 1u);
  EXPECT_EQ(world->saving->saved[0][2], Value(1));
  const Value saved = savedRecord();
  // Level 10, rating 500 against 550.
  EXPECT_EQ(saved["outcome"]["attacker_reward"]["scraps"], Value(70));
  EXPECT_EQ(saved["outcome"]["defender_reward"]["scraps"], Value(0));
  EXPECT_EQ(world->map().getTemporaryInventory()->getScrapChange(), 70);
  EXPECT_EQ(std::count(events.begin(), events.end(), PvpBattles::EVENTS::Victory), 1);
  const Value figures = pvp().getResultsWindow()["figures"];
  // The battle points are the stake for a win that came with the opponent, and the rank is the
  // opponent's place on the leaderboard.
  EXPECT_EQ(figures["battlePoints"], Value(12));
  EXPECT_EQ(figures["scraps"], Value(70));
  EXPECT_EQ(figures["crates"], Value(1));
  EXPECT_EQ(figures["opponentRank"], Value(7));
  // Closing the window is what clears the battle away and brings the map back; until then the
  // finished battle stays loaded.
  pvp().closeResultsWindow();
  EXPECT_FALSE(combat->isLoaded());
  EXPECT_TRUE(world->map().isShowing());
}

TEST_F(PvpFight, AttacksAndReplaysAreFoughtOnTheCombatBackdropBuiltBeforeTheBattle) {
  Value combatList = decodeJson(R"([{"type": "background", "distance": 0.5, "position": [0, 0]}])");
  Value spaceMap = decodeJson(R"({"space_map_parallax": {"main_screen": []}})");
  spaceMap["space_map_parallax"].set("combat", combatList);
  kelmora::config().set("space_map", spaceMap);
  int cameraRuns = 0;
  // The callback writes to a local variable, so it has to be removed before the test ends.
  const int counter = kelmora::Nikon::instance().addPostUpdateCallback([&](double, double, double) { ++cameraRuns; });
  pvp().startPvp(opponent(), "b-7");
  // One second lies before the point where the screen is black. The two seconds that follow
  // complete the three that attack() also uses.
  kelmora::Engine::get().stepSeconds(1, 1.0 / 60);
  EXPECT_TRUE(world->backdrops.empty()) << "not before the screen is black";
  kelmora::Engine::get().stepSeconds(2, 1.0 / 60);
  ASSERT_EQ(world->backdrops.size(), 1u);
  EXPECT_EQ(world->backdrops[0]["list"], combatList);
  EXPECT_EQ(world->backdrops[0]["create"], Value(true));
  // The backdrop has to be in place first, so the battle is not yet loaded when the switch is
  // asked for.
  EXPECT_EQ(world->backdrops[0]["battleLoaded"], Value(false));
  EXPECT_GE(cameraRuns, 1) << "the new layers are placed at once";
  kelmora::Nikon::instance().removePostUpdateCallback(counter);
  combat->update(4);
  // This fight is played only to get a stored record that the replay can start from.
  combat->finishCombat();
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  const Value lost = savedRecord();
  pvp().closeResultsWindow();
  // Without the list in the configuration the old backdrop still goes.
  kelmora::config().set("space_map", Value());
  pvp().startReplay(lost);
  kelmora::Engine::get().stepSeconds(2, 1.0 / 60);
  ASSERT_EQ(world->backdrops.size(), 2u);
  EXPECT_TRUE(world->backdrops[1]["list"].isTable());
  // An empty list with the create flag still asks for a switch, so the map's backdrop does not
  // stay behind the replay.
  EXPECT_EQ(world->backdrops[1]["list"].len(), 0u);
  EXPECT_EQ(world->backdrops[1]["create"], Value(true));
}

// The station counts among the defender's ships, so the attacker has to destroy it too before the
// battle is won.
TEST_F(PvpFight, OnlyTheDefendersStationLeftKeepsTheBattleGoing) {
  attack();
  for (const auto& s : std::vector<std::shared_ptr<Ship>>(combat->getObjects())) {
    if (s->getTeam() == 2 && !s->isStation()) s->onHit(1e9, nullptr, 0, 0);
  }
  kelmora::Engine::get().stepSeconds(0.1, 1.0 / 60);
  kelmora::Events::instance().fire("tick_for_test");
  EXPECT_TRUE(combat->isInCombat());
}

TEST_F(PvpFight, AReplayEndsOnTheDefendersSideAndGrantsNothing) {
  attack();
  combat->finishCombat();
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  const Value lost = savedRecord();
  pvp().closeResultsWindow();
  // Emptied so that the check at the end speaks for the replay alone; the attack itself has saved
  // one battle.
  world->saving->saved.clear();

  pvp().startReplay(lost);
  kelmora::Engine::get().stepSeconds(2, 1.0 / 60);
  ASSERT_TRUE(combat->isLoaded());
  EXPECT_TRUE(combat->isReplay());
  // A replay is loaded like a battle but does not count as one in progress.
  EXPECT_FALSE(pvp().isInPvp());
  combat->update(4);
  combat->finishCombat();
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  // The window takes the view of the defender, so the attacker's defeat in the record is shown as
  // a victory.
  EXPECT_EQ(pvp().getResultsWindow()["victory"], Value(true));  // the attacker lost
  EXPECT_EQ(pvp().getResultsWindow()["replay"], Value(true));
  EXPECT_EQ(pvp().getResultsWindow()["reward"]["scraps"], Value(0));
  // The defender's side: the attacker's loss stake, negated.
  EXPECT_EQ(pvp().getResultsWindow()["figures"]["battlePoints"], Value(9));
  EXPECT_EQ(pvp().getResultsWindow()["figures"]["crates"], Value(0));
  EXPECT_TRUE(world->saving->saved.empty());
  EXPECT_EQ(world->map().getTemporaryInventory()->getScrapChange(), 0);
}

}  // namespace
}  // namespace korvane::test
