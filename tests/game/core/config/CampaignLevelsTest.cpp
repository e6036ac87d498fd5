// The campaign content as the game loads it: the shipped data against the data check, the three
// missions given in full, the campaign at a glance and its stated counts; the check against
// broken copies of the shipped data; and decoding of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "game/core/config/CampaignLevelCheck.h"
#include "game/core/config/CampaignLevels.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/config/ConfigTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using campaignlevels::Finding;
using campaignlevels::Findings;
using kelmora::config;
using kelmora::Value;

// The speakers of the campaign's lines and how many lines each speaks.
const std::map<std::string, int> kSpeakers = {
    {"Captain", 50},         {"Engineer", 14},  {"Engineer2", 14}, {"Scientist", 13},
    {"Bully", 10},           {"Pirate", 9},     {"Info", 8},       {"RogueAI", 7},
    {"Worker", 6},           {"BlackBeard", 4}, {"Barbarian", 3},  {"Barbarian4", 2},
    {"PirateLieutenant", 2}, {"Barbarian2", 1}, {"Barbarian3", 1}, {"Worker2", 1}};

// Hands the check the names without their line counts. A new speaker in the campaign therefore has
// to be added to kSpeakers too, or the check reports the line's actor and the line count test
// finds a name it does not expect.
std::vector<std::string> speakers() {
  std::vector<std::string> out;
  for (const auto& [name, lines] : kSpeakers) out.push_back(name);
  return out;
}

// Streams with the default six significant digits, so whole numbers carry no decimals: 120.0 gives
// "120" and 0.3 gives "0.3". From a million up the text would change to exponent form, "1e+06";
// the amounts printed here stay far below that.
std::string num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// A value that is no live text gives a marker instead of a null pointer, so the comparison fails
// with a readable difference. This can be met: the decoder keeps a title of the wrong type as it
// stands.
std::string liveText(const Value& v) {
  auto live = v.as<kelmora::LocalizedString>();
  return live ? live->get() : "<not a live text>";
}
// The key is compared apart from the words, because a line can show the right words under another
// line's key. Other values give the same marker as in liveText.
std::string liveKey(const Value& v) {
  auto live = v.as<kelmora::LocalizedString>();
  return live ? live->getKey() : "<not a live text>";
}

// "slot id level quality" per part, in slot order.
std::string parts(const CampaignShipEntry& e) {
  std::string out;
  // Mission 1's enemy reads "1 plasma_cannon 1 common; 6 transam 1 common; 7 protector 2 common".
  // Empty slots leave no trace, but the slot number is printed, so a part moved to another slot
  // still changes the text.
  for (const auto& [slot, p] : e.items) {
    if (!out.empty()) out += "; ";
    out += std::to_string(slot) + " " + p.id + " " + std::to_string(p.level) + " " + p.quality;
  }
  return out;
}

std::string point(const std::optional<CampaignPoint>& p) {
  // An absent position reads "none" and so cannot be mistaken for the origin, which reads "{0,
  // 0}".
  return p ? "{" + num(p->x) + ", " + num(p->y) + "}" : "none";
}

// A goal as its keys with their parameters, in the order the briefing reads them.
std::string goal(const MissionRequirements& r) {
  // The keys are collected in a fixed order whatever their order in the record, so the expected
  // texts can be written by hand. Numbers are tested for presence and not for being other than
  // zero: a permitted station damage of 0 still prints "space_station_damage_taken 0". Two keys in
  // one goal are joined by a plus sign, as in "destroy_all_enemies + time_limit 80".
  std::vector<std::string> keys;
  if (r.shipsDestroyed) keys.push_back("ships_destroyed " + num(*r.shipsDestroyed));
  if (r.destroyShips) {
    std::string ids;
    for (const auto& id : *r.destroyShips) ids += (ids.empty() ? "" : ",") + id;
    keys.push_back("destroy_ships " + ids);
  }
  if (r.destroyAllEnemies) keys.push_back("destroy_all_enemies");
  if (r.spaceStationDamageTaken) keys.push_back("space_station_damage_taken " + num(*r.spaceStationDamageTaken));
  if (r.spaceStationDestroyed) keys.push_back("space_station_destroyed");
  if (r.shipDamageTaken) keys.push_back("ship_damage_taken " + num(*r.shipDamageTaken));
  if (r.timeLimit) keys.push_back("time_limit " + num(*r.timeLimit));
  if (r.spaceStationNotDestroyed) keys.push_back("space_station_not_destroyed");
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " + ") + k;
  return out;
}

std::string reward(const MissionReward& r) {
  // Scraps come first, then credits, then the crates, for example "scraps 12, crate resources0". A
  // currency or a second crate that does not belong there lengthens the text, so comparing the
  // whole string also proves that nothing else of these three is given.
  std::string out;
  if (r.scraps) out += "scraps " + num(*r.scraps);
  if (r.credits) out += std::string(out.empty() ? "" : ", ") + "credits " + num(*r.credits);
  for (const auto& c : r.crates) out += std::string(out.empty() ? "" : ", ") + "crate " + c;
  return out;
}

// The own keys of a record, sorted.
std::string keys(const Value& record) {
  std::set<std::string> names;
  // Reads the raw record and not the typed view, so a key the decoder does not know is listed too.
  // A value that is no table gives an empty text.
  if (auto* t = record.tablePtr()) t->forEach([&](const Value& k, const Value&) { names.insert(k.toString()); });
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Reloads the configuration and decodes the campaign before each test body, so a test may rely on
// the shipped state. The decoded chapters are kept in the fixture because the tests, and the
// pointers that battleEntries hands out, refer into them.
struct CampaignLevelsTest : ::testing::Test {
  CampaignLevelsTest() {
    test::loadFresh();
    chapters = campaignlevels::decode(campaignlevels::data());
  }
  // Levels count from 1 and the vector from 0, so mission 16 is element 15. A level outside the
  // chapter throws instead of reading past the end.
  const CampaignMissionRecord& mission(int level) const { return chapters.at(0).at(level - 1); }
  // The levels are a parameter so that broken copies can be checked as well. The ships and parts
  // they are checked against stay those of the loaded configuration.
  Findings check(const Value& levels) const {
    return campaignlevels::check(levels, config()["ships"], config()["space_items"], speakers());
  }
  // Every battle entry: the start enemies, then the spawned ones, mission by mission.
  std::vector<std::pair<int, const CampaignShipEntry*>> battleEntries(bool spawned) const {
    // The level travels with the entry because a ship entry does not say which mission it belongs
    // to. The pointers refer into chapters and hold only as long as the fixture's records are left
    // unchanged.
    std::vector<std::pair<int, const CampaignShipEntry*>> out;
    for (const auto& m : chapters.at(0)) {
      if (!spawned) {
        for (const auto& e : m.missionCfg.enemies) out.emplace_back(m.level, &e);
      } else {
        for (const auto& t : m.missionCfg.triggers)
          for (const auto& e : t.spawnEnemies) out.emplace_back(m.level, &e);
      }
    }
    return out;
  }
  CampaignChapters chapters;
};

TEST_F(CampaignLevelsTest, TheShippedDataPassesTheCheckAndDecodesWithoutComplaint) {
  // From here on the messages of the check and of the second decoding below are counted. The
  // fixture's own decoding ran earlier and is not in this capture.
  kelmora::test::LogCapture logs;
  // Each finding becomes a failure of its own with chapter, mission and place, so several mistakes
  // in the data are seen in one run.
  for (const auto& f : check(campaignlevels::data())) ADD_FAILURE() << f.toString();
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_EQ(chapters[0].size(), 50u);
  // Decodes again although the fixture has the result, so that the warning count on the next line
  // covers decoding too.
  EXPECT_EQ(campaignlevels::decode(campaignlevels::data()).at(0).size(), 50u);
  EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
  // The space map's key holds the module's own record, and each typed view keeps its record.
  EXPECT_EQ(campaignlevels::data().identity(), config()["campaign_levels"].identity());
  // Two tables of equal content would not do here: the identities have to match, so that a write
  // to the configuration is seen through the typed view and the other way round. The configuration
  // counts chapters and missions from 1.
  EXPECT_EQ(mission(16).missionCfg.record.identity(), config()["campaign_levels"][1][16]["missionCfg"].identity());
  EXPECT_EQ(campaignlevels::mission(1, 50)->level, 50);
  // Chapters and levels count from 1, and a place outside the campaign gives an empty result:
  // level 51 is past the end, chapter 2 does not exist and chapter 0 is before the first.
  EXPECT_FALSE(campaignlevels::mission(1, 51));
  EXPECT_FALSE(campaignlevels::mission(2, 1));
  EXPECT_FALSE(campaignlevels::mission(0, 1));
}

TEST_F(CampaignLevelsTest, MissionOneIsAsGiven) {
  const auto& m = mission(1);
  // The full list of keys guards against additions as well as losses: a key added to the record
  // fails here even if no typed field reads it.
  EXPECT_EQ(keys(m.record), "cost level missionCfg reward title");
  EXPECT_EQ(liveKey(m.title), "MISSION_1_TITLE");
  EXPECT_EQ(liveText(m.title), "Scavenger");
  EXPECT_EQ(m.cost, 1);
  const auto& b = m.missionCfg;
  EXPECT_EQ(keys(b.record), "bounds cam_center enemies first_time_extra_enemies_display player_pos player_rot time");
  EXPECT_EQ(b.time, 120);
  EXPECT_EQ(point(b.playerPos), "{0, 0}");
  EXPECT_EQ(b.playerRot, 45);
  // The bounds are optional. If they were missing, the comparison with a vector would fail rather
  // than pass as empty.
  EXPECT_EQ(b.bounds, (std::vector<double>{-5000, -5000, 5000, 5000}));
  EXPECT_EQ(point(b.camCenter), "{50, 500}");
  ASSERT_EQ(b.enemies.size(), 1u);
  const auto& e = b.enemies[0];
  EXPECT_EQ(keys(e.record), "ai extra items pos shipId");
  EXPECT_EQ(e.shipId, "enemy_adventurer");
  EXPECT_EQ(point(e.pos), "{200, 1300}");
  EXPECT_EQ(kelmora::json::encode(e.record["ai"]), R"({"no_retreat":true})");
  // The decoded view has no field used here for this list, so it is read from the raw record,
  // where the first element is number 1 and not 0.
  ASSERT_EQ(e.record["extra"].len(), 1u);
  EXPECT_EQ(e.record["extra"][1]["health"].asNumber(), 150);
  EXPECT_EQ(e.record["extra"][1]["trigger"].asString(), "skipped_first_battle");
  EXPECT_EQ(parts(e), "1 plasma_cannon 1 common; 6 transam 1 common; 7 protector 2 common");
  ASSERT_EQ(b.firstTimeExtraEnemiesDisplay.size(), 1u);
  // These ships are kept apart from the enemies: mission 1 starts with one enemy, and the battle
  // entry counts further down leave this list out.
  const auto& shown = b.firstTimeExtraEnemiesDisplay[0];
  EXPECT_EQ(keys(shown.record), "items pos shipId");
  EXPECT_EQ(shown.shipId, "enemy_adventurer");
  EXPECT_EQ(point(shown.pos), "{100, 1800}");
  EXPECT_EQ(parts(shown), "3 plasma_cannon 2 common; 5 plasma_beam 1 common; 6 transam 2 common; 7 protector 2 common");
  ASSERT_EQ(m.reward.size(), 3u);
  // Decoded tiers count from 0, so reward[0] is the first star. The raw records, and the places
  // named by the check, count the same tier as reward[1].
  EXPECT_EQ(goal(m.reward[0].requirements), "destroy_all_enemies");
  EXPECT_EQ(reward(m.reward[0]), "scraps 10");
  EXPECT_EQ(goal(m.reward[1].requirements), "time_limit 60");
  EXPECT_EQ(reward(m.reward[1]), "scraps 12, crate resources0");
  EXPECT_EQ(goal(m.reward[2].requirements), "time_limit 35");
  EXPECT_EQ(reward(m.reward[2]), "credits 1, crate collectible");
}

TEST_F(CampaignLevelsTest, MissionSixteenIsAsGiven) {
  const auto& m = mission(16);
  EXPECT_EQ(keys(m.record), "dialog level missionCfg reward title");
  EXPECT_EQ(liveText(m.title), "Reinforcements");
  ASSERT_EQ(m.dialog.size(), 1u);
  EXPECT_EQ(m.dialog[0].actor, "Barbarian");
  EXPECT_EQ(m.dialog[0].spine, "left");
  EXPECT_EQ(liveKey(m.dialog[0].content), "MISSION_16_DIALOG1");
  const auto& b = m.missionCfg;
  // The record has no bounds and no cam_center, in contrast to mission 1; both are optional.
  EXPECT_EQ(keys(b.record), "enemies player_pos player_rot time triggers");
  EXPECT_EQ(b.time, 120);
  EXPECT_EQ(point(b.playerPos), "{-400, -200}");
  EXPECT_EQ(b.playerRot, 0);
  ASSERT_EQ(b.enemies.size(), 1u);
  const auto& e = b.enemies[0];
  EXPECT_EQ(e.shipId, "enemy_marauder");
  // This id ties three places together: the trigger below watches it and the first star's goal
  // names it. Renaming it here alone makes the data check report both of the others.
  EXPECT_EQ(e.id, "main_ship");
  EXPECT_EQ(point(e.pos), "{1000, 200}");
  EXPECT_EQ(e.rot, 175);
  EXPECT_EQ(e.maxHealth, 3455);
  EXPECT_EQ(parts(e),
            "1 transam 14 rare; 2 protector 13 common; 3 titanium_plates 13 rare; 4 plasma_beam 12 rare; "
            "5 plasma_cannon 13 epic; 6 plasma_cannon 13 epic");
  ASSERT_EQ(b.triggers.size(), 1u);
  const auto& t = b.triggers[0];
  EXPECT_EQ(t.type, "ship_health");
  // The decoder accepts a trigger health of at most 1 (a 2 drops the trigger), unlike maxHealth,
  // which is given in points such as the 3455 above.
  EXPECT_EQ(t.health, 0.3);
  EXPECT_EQ(t.id, "main_ship");
  ASSERT_EQ(t.spawnEnemies.size(), 2u);
  // Spawned ships have the same form as the starting ones but sit in the trigger, so they are not
  // part of the enemies counted above.
  const auto& interceptor = t.spawnEnemies[0];
  EXPECT_EQ(interceptor.shipId, "enemy_interceptor");
  EXPECT_EQ(point(interceptor.pos), "{-1000, -500}");
  EXPECT_EQ(interceptor.rot, 30);
  EXPECT_EQ(interceptor.maxHealth, 1300);
  EXPECT_EQ(parts(interceptor), "1 transam 10 rare; 2 transam 10 rare; 3 plasma_cannon 10 rare");
  const auto& adventurer = t.spawnEnemies[1];
  EXPECT_EQ(adventurer.shipId, "enemy_adventurer");
  EXPECT_EQ(point(adventurer.pos), "{1200, 0}");
  EXPECT_EQ(adventurer.rot, 230);
  EXPECT_EQ(adventurer.maxHealth, 2000);
  EXPECT_EQ(parts(adventurer),
            "1 transam 10 rare; 2 protector 10 rare; 3 titanium_plates 10 rare; "
            "4 plasma_beam 10 common; 5 plasma_beam 10 common; 6 plasma_cannon 10 common; "
            "7 plasma_cannon 10 common");
  // The first star needs just the named ship, the second needs the whole enemy side, which here
  // can include the two ships the trigger brings in.
  EXPECT_EQ(goal(m.reward[0].requirements), "destroy_ships main_ship");
  EXPECT_EQ(reward(m.reward[0]), "scraps 500");
  EXPECT_EQ(goal(m.reward[1].requirements), "destroy_all_enemies");
  EXPECT_EQ(reward(m.reward[1]), "scraps 600, crate resources0");
  EXPECT_EQ(goal(m.reward[2].requirements), "time_limit 60");
  EXPECT_EQ(reward(m.reward[2]), "credits 1, crate collectible");
}

TEST_F(CampaignLevelsTest, MissionEighteenIsAsGiven) {
  const auto& m = mission(18);
  EXPECT_EQ(keys(m.record), "dialog level lose_state missionCfg reward title");
  // The space at the end belongs to the shipped text and has to be matched.
  EXPECT_EQ(liveText(m.title), "The wrath of tribe ");
  // Asserted before the goal is read, since the lose state is optional and most missions have
  // none.
  ASSERT_TRUE(m.loseState);
  EXPECT_EQ(goal(*m.loseState), "space_station_not_destroyed");
  ASSERT_EQ(m.dialog.size(), 2u);
  EXPECT_EQ(m.dialog[0].actor + " " + m.dialog[0].spine + " " + liveKey(m.dialog[0].content),
            "Barbarian right MISSION_18_DIALOG1");
  EXPECT_EQ(m.dialog[1].actor + " " + m.dialog[1].spine + " " + liveKey(m.dialog[1].content),
            "Captain left MISSION_18_DIALOG2");
  const auto& b = m.missionCfg;
  EXPECT_EQ(keys(b.record), "enemies player_no_anim player_pos player_rot player_space_station time triggers");
  EXPECT_EQ(b.time, 120);
  EXPECT_EQ(point(b.playerPos), "{-1400, 700}");
  EXPECT_EQ(b.playerRot, 0);
  EXPECT_EQ(point(b.playerSpaceStation), "{-500, -800}");
  EXPECT_TRUE(b.playerNoAnim);
  ASSERT_EQ(b.enemies.size(), 2u);
  struct Expected {
    const char* pos;
    double rot;
    const char* parts;
  };
  // The two ships share hull, health and the warp-in flag, which are checked once in the loop. The
  // table holds what differs: position, rotation and parts.
  const Expected enemies[] = {
      {"{1000, -200}", 175,
       "1 transam 18 rare; 2 plasma_beam 14 rare; 3 plasma_beam 14 rare; 4 plasma_beam 14 rare; "
       "5 titanium_plates 18 rare; 6 titanium_plates 18 rare; 7 protector 18 epic"},
      {"{800, 400}", 150,
       "1 transam 15 rare; 2 transam 15 rare; 3 plasma_cannon 14 rare; 4 plasma_cannon 14 rare; "
       "5 plasma_cannon 14 rare; 6 protector 15 common; 7 protector 15 common"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& e = b.enemies[i];
    // Counted from 1 so that the trace agrees with the places the data check prints, such as
    // enemies[1].
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(e.shipId, "enemy_chieftain");
    EXPECT_EQ(point(e.pos), enemies[i].pos);
    EXPECT_EQ(e.rot, enemies[i].rot);
    EXPECT_EQ(e.maxHealth, 2200);
    // The starting enemies warp in here because the record sets player_no_anim. The data check
    // ties the two together, in both directions.
    EXPECT_TRUE(e.warpIn);
    EXPECT_EQ(parts(e), enemies[i].parts);
  }
  ASSERT_EQ(b.triggers.size(), 1u);
  const auto& t = b.triggers[0];
  EXPECT_EQ(t.type, "ship_health");
  // A health of 0 is a stated value and not the same as a missing one: an absent optional would
  // not compare equal to 0.
  EXPECT_EQ(t.health, 0);
  EXPECT_EQ(t.id, "");
  // The requirements hold no id key, so the empty id above means that this trigger names no
  // particular ship.
  EXPECT_EQ(keys(t.record["requirements"]), "health");
  ASSERT_EQ(t.spawnEnemies.size(), 1u);
  const auto& marauder = t.spawnEnemies[0];
  EXPECT_EQ(marauder.shipId, "enemy_marauder");
  EXPECT_EQ(point(marauder.pos), "{1200, -500}");
  EXPECT_EQ(marauder.rot, 30);
  EXPECT_EQ(marauder.maxHealth, 2200);
  // The spawned ship carries no warp_in although the starting ones do. The rule about
  // player_no_anim shows up on the starting enemies alone.
  EXPECT_FALSE(marauder.warpIn);
  EXPECT_EQ(parts(marauder),
            "1 transam 17 common; 2 transam 17 common; 3 plasma_beam 15 common; "
            "4 plasma_beam 15 common; 5 plasma_cannon 15 rare; 6 plasma_cannon 15 rare; "
            "7 protector 17 rare");
  EXPECT_EQ(goal(m.reward[0].requirements), "destroy_all_enemies");
  EXPECT_EQ(reward(m.reward[0]), "scraps 650");
  EXPECT_EQ(goal(m.reward[1].requirements), "time_limit 60");
  EXPECT_EQ(reward(m.reward[1]), "scraps 750, crate weapon0");
  EXPECT_EQ(goal(m.reward[2].requirements), "space_station_damage_taken 0");
  EXPECT_EQ(reward(m.reward[2]), "credits 1, crate collectible");
}

// One row per mission: title, enemies at the start with their counts, the three goals, star 1
// and 2 scraps and star 2's crate, the notes (target, station, flags, trigger) and the lines
// before the battle and in it.
struct Row {
  // Used to look the mission up, so the table does not depend on the order of its rows.
  int level;
  const char* title;
  // Written as enemiesAtStart builds it: ids in order of first appearance, with a count from two
  // ships up.
  const char* enemies;
  // Three goal texts joined by " / ", one per star.
  const char* goals;
  // Zero stands for a tier without scraps, as in mission 50, which pays credits.
  int scraps1;
  int scraps2;
  const char* crate;
  // Written as the notes function builds it: first target, station, lose_state, middle_of_battle,
  // player_no_anim, then the triggers, with "; " between them. Another order fails although it
  // says the same.
  const char* notes;
  // Lines before the battle are counted apart from those in it; mission 14 has five and one.
  std::size_t linesBefore;
  std::size_t lines;
};

// One row per mission, and the number of rows is compared with the number of missions. Row 47
// shows how notes are read: it lists no target, because none of its starting enemies carries an
// id, and main_ship appears behind the trigger's spawned ship instead.
const Row kGlance[] = {
    {1, "Scavenger", "enemy_adventurer", "destroy_all_enemies / time_limit 60 / time_limit 35", 10, 12, "resources0",
     "", 0, 0},
    {2, "Scout", "enemy_adventurer", "destroy_all_enemies / time_limit 60 / time_limit 35", 10, 12, "resources0", "", 0,
     3},
    {3, "Mateys", "enemy_interceptor ×2", "destroy_all_enemies / time_limit 60 / time_limit 35", 18, 25, "resources0",
     "middle_of_battle", 0, 5},
    {4, "Assassins", "enemy_interceptor ×2", "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 35, 40,
     "weapon0", "target main_ship", 0, 1},
    {5, "Frontier", "enemy_adventurer, space_station_1",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 40, 60, "weapon0", "target spacestation_main", 0,
     0},
    {6, "No rest for the wicked", "enemy_adventurer, enemy_interceptor",
     "destroy_ships main_ship / destroy_all_enemies + time_limit 80 / time_limit 60", 65, 85, "weapon0",
     "target main_ship", 0, 1},
    {7, "Panzer", "enemy_adventurer", "ships_destroyed 1 / time_limit 60 / time_limit 35", 70, 100, "resources0", "", 0,
     1},
    {8, "Hold the line", "enemy_adventurer ×2", "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0",
     80, 120, "resources0", "station; lose_state", 2, 0},
    {9, "Revenge", "space_station_6, enemy_interceptor ×2",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 100, 160, "weapon0", "target spacestation_main",
     2, 0},
    {10, "Marauder!", "enemy_marauder", "destroy_ships main_ship / time_limit 60 / time_limit 35", 120, 180, "weapon0",
     "target main_ship", 0, 3},
    {11, "The grand scheme of things", "enemy_marauder, enemy_adventurer, enemy_interceptor",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 170, 210, "resources0", "target main_ship", 0, 4},
    {12, "The new enemy", "enemy_chieftain, enemy_interceptor",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 200, 250, "resources0",
     "station; lose_state; player_no_anim", 0, 3},
    {13, "My enemy's enemy…", "enemy_chieftain, enemy_marauder", "destroy_all_enemies / time_limit 60 / time_limit 40",
     250, 350, "weapon0", "middle_of_battle", 0, 3},
    {14, "The three tribes", "enemy_chieftain, space_station_14",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 360, 440, "resources0", "", 5, 1},
    {15, "In shining armor", "enemy_marauder ×2", "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 420,
     500, "weapon0", "target main_ship", 0, 1},
    {16, "Reinforcements", "enemy_marauder", "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 500, 600,
     "resources0",
     "target main_ship; trigger ship_health health 0.3 id main_ship -> enemy_interceptor, enemy_adventurer", 0, 1},
    {17, "Dogs of war", "enemy_chieftain, space_station_16",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 600, 700, "weapon0", "", 0, 2},
    {18, "The wrath of tribe ", "enemy_chieftain ×2",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 650, 750, "weapon0",
     "station; lose_state; player_no_anim; trigger ship_health health 0 -> enemy_marauder", 0, 2},
    {19, "Returning the fire", "enemy_chieftain, enemy_marauder, space_station_19",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 700, 850, "weapon0", "", 0, 2},
    {20, "Beheading the snake", "enemy_frigate", "destroy_all_enemies / time_limit 60 / time_limit 35", 800, 1000,
     "resources0", "", 0, 3},
    {21, "Old nemesis", "enemy_frigate, enemy_marauder",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 800, 1000, "resources0", "target main_ship", 0,
     9},
    {22, "I want you to leave", "enemy_cruiser, enemy_marauder, space_station_22",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 950, 1150, "resources0", "", 0, 3},
    {23, "You again?", "enemy_frigate ×2, enemy_marauder",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 1000, 1300, "weapon0",
     "station; lose_state; player_no_anim", 0, 2},
    {24, "Give me a break", "enemy_cruiser ×2", "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0",
     1200, 1400, "weapon0", "station; lose_state; player_no_anim", 0, 2},
    {25, "Deflectors", "enemy_frigate ×2, enemy_cruiser",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 1350, 1550, "resources0", "target main_ship", 0,
     2},
    {26, "Cast in iron", "enemy_cruiser ×2, enemy_frigate",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 1600, 1800, "weapon0", "target main_ship", 0, 3},
    {27, "Can't catch me", "enemy_frigate ×2, enemy_marauder",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 1500, 1600, "resources0", "target main_ship", 0,
     1},
    {28, "To bully the bully", "enemy_frigate, enemy_cruiser, space_station_28",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 1700, 1900, "resources0", "target main_ship", 0,
     2},
    {29, "The standoff", "enemy_cruiser ×3", "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 1800,
     2100, "resources0", "station; lose_state; player_no_anim", 0, 2},
    {30, "The last goodbye", "enemy_renegade", "destroy_all_enemies / time_limit 60 / time_limit 40", 1900, 2200,
     "weapon0", "", 0, 3},
    {31, "Annihilate!", "enemy_renegade, enemy_cruiser ×2, enemy_frigate",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 2000, 2300, "weapon0", "station; lose_state",
     0, 4},
    {32, "Robolution!", "enemy_ship_of_the_line, enemy_cruiser, enemy_renegade",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 2200, 2400, "weapon0", "target main_ship", 0, 5},
    {33, "An eye for AI", "enemy_ship_of_the_line ×2, space_station_32",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 2300, 2600, "resources0", "", 0, 7},
    {34, "Hide and seek", "enemy_renegade, enemy_cruiser, space_station_34",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 2500, 2700, "weapon0",
     "trigger ships_destroyed count 1 -> enemy_frigate", 0, 1},
    {35, "The better half", "enemy_ship_of_the_line, enemy_renegade ×2, space_station_34",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 2700, 3000, "weapon0", "", 0, 2},
    {36, "Kamikaze", "enemy_renegade ×3", "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 2700,
     3000, "weapon0", "station", 0, 1},
    {37, "Wrong place, wrong time", "enemy_ship_of_the_line ×3",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 3200, 3500, "weapon0",
     "target main_ship; middle_of_battle", 0, 6},
    {38, "Unbreakable", "enemy_cruiser, enemy_frigate ×2, enemy_ship_of_the_line",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 2700, 3000, "resources0",
     "station; lose_state", 0, 4},
    {39, "Wiped out", "space_station_40, enemy_renegade ×3",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 3700, 4200, "resources0",
     "trigger ship_health health 0 -> enemy_ship_of_the_line", 0, 1},
    {40, "Dread? Not!", "enemy_dreadnaught", "destroy_all_enemies / time_limit 60 / time_limit 35", 2700, 3000,
     "resources0", "", 0, 8},
    {41, "15 men on the dead man's chest", "enemy_dreadnaught, enemy_renegade ×3",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 4100, 4500, "weapon0", "target main_ship", 0, 3},
    {42, "King of my castle", "enemy_destroyer, enemy_renegade ×2, enemy_ship_of_the_line",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 4400, 4600, "weapon0",
     "target main_ship; station; lose_state; player_no_anim", 0, 4},
    {43, "Go for the beard", "enemy_dreadnaught ×2, enemy_destroyer, space_station_41",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 4500, 4700, "weapon0", "", 0, 2},
    {44, "Yo-ho-ho!", "enemy_destroyer ×2", "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 4600, 4800,
     "resources0", "target main_ship", 0, 4},
    {45, "Behind you", "enemy_destroyer, enemy_dreadnaught, enemy_renegade",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 4800, 5200, "resources0", "target main_ship", 0,
     2},
    {46, " To the moon and back", "enemy_dreadnaught ×2, enemy_destroyer ×2",
     "destroy_all_enemies / time_limit 60 / space_station_damage_taken 0", 5000, 5400, "resources0",
     "station; lose_state", 0, 5},
    {47, " …And the bottle of rum", "enemy_destroyer, enemy_dreadnaught ×2",
     "destroy_ships main_ship / destroy_all_enemies / time_limit 60", 5300, 5700, "weapon0",
     "player_no_anim; trigger ships_destroyed count 2 -> enemy_destroyer id main_ship", 0, 3},
    {48, "The blockade", "enemy_dreadnaught ×2, enemy_destroyer ×2, space_station_48",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 5600, 5900, "weapon0", "", 0, 5},
    {49, "New Barbados", "enemy_destroyer ×3, enemy_dreadnaught, space_station_50",
     "space_station_destroyed / destroy_all_enemies / time_limit 60", 5700, 6300, "weapon0", "", 0, 2},
    {50, "Black beard", "enemy_destroyer", "destroy_all_enemies / time_limit 40 / time_limit 20", 0, 0, "", "", 0, 2},
};

std::string enemiesAtStart(const CampaignMissionRecord& m) {
  // A list of pairs keeps the order in which the ids first appear, where a map would sort them.
  // Mission 9 reads "space_station_6, enemy_interceptor ×2"; sorted, the interceptors would come
  // first.
  std::vector<std::pair<std::string, int>> counted;
  for (const auto& e : m.missionCfg.enemies) {
    auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == e.shipId; });
    if (it == counted.end())
      counted.emplace_back(e.shipId, 1);
    else
      ++it->second;
  }
  std::string out;
  // The count is written from two upward, so a single ship is its bare id.
  for (const auto& [id, n] : counted) out += (out.empty() ? "" : ", ") + id + (n > 1 ? " ×" + std::to_string(n) : "");
  return out;
}

std::string notes(const CampaignMissionRecord& m) {
  const auto& b = m.missionCfg;
  std::vector<std::string> notes;
  for (const auto& e : b.enemies) {
    // Stops at the first enemy that carries an id, so one target is noted even if a later entry
    // has an id as well. Spawned ships are not looked at here; their ids are written with the
    // trigger.
    if (!e.id.empty()) {
      notes.push_back("target " + e.id);
      break;
    }
  }
  if (b.playerSpaceStation) notes.push_back("station");
  if (m.loseState) notes.push_back("lose_state");
  if (b.middleOfBattle) notes.push_back("middle_of_battle");
  if (b.playerNoAnim) notes.push_back("player_no_anim");
  for (const auto& t : b.triggers) {
    std::string s = "trigger " + t.type;
    // Tested for presence, so mission 18's health of 0 is written out as "health 0". Health, id
    // and count are each left out when the trigger does not state them.
    if (t.health) s += " health " + num(*t.health);
    if (!t.id.empty()) s += " id " + t.id;
    if (t.count) s += " count " + num(*t.count);
    s += " ->";
    for (std::size_t i = 0; i < t.spawnEnemies.size(); ++i) {
      // The first ship follows the arrow after a space, the others after a comma: mission 16 gives
      // "-> enemy_interceptor, enemy_adventurer".
      s += (i ? ", " : " ") + t.spawnEnemies[i].shipId;
      if (!t.spawnEnemies[i].id.empty()) s += " id " + t.spawnEnemies[i].id;
    }
    notes.push_back(s);
  }
  std::string out;
  for (const auto& n : notes) out += (out.empty() ? "" : "; ") + n;
  return out;
}

TEST_F(CampaignLevelsTest, EveryMissionIsAsTheCampaignAtAGlanceHasIt) {
  // Equal sizes are required first: a mission without a row would otherwise go unnoticed, since
  // the loop runs over the rows.
  ASSERT_EQ(chapters.at(0).size(), std::size(kGlance));
  for (const auto& row : kGlance) {
    const auto& m = mission(row.level);
    SCOPED_TRACE("mission " + std::to_string(row.level));
    EXPECT_EQ(m.level, row.level);
    EXPECT_EQ(liveText(m.title), row.title);
    // The title's key is built from the level, so a title taken over from another mission fails
    // even when its words look right.
    EXPECT_EQ(liveKey(m.title), "MISSION_" + std::to_string(row.level) + "_TITLE");
    EXPECT_EQ(enemiesAtStart(m), row.enemies);
    ASSERT_EQ(m.reward.size(), 3u);
    EXPECT_EQ(goal(m.reward[0].requirements) + " / " + goal(m.reward[1].requirements) + " / " +
                  goal(m.reward[2].requirements),
              row.goals);
    // The numbers are compared apart from the reward texts below, so that a zero in the row also
    // covers a tier with no scraps at all.
    EXPECT_EQ(m.reward[0].scraps.value_or(0), row.scraps1);
    EXPECT_EQ(m.reward[1].scraps.value_or(0), row.scraps2);
    EXPECT_EQ(m.reward[1].crates.empty() ? "" : m.reward[1].crates[0], row.crate);
    if (row.level < 50) {
      // The whole text is compared as well, which rules out credits or a crate beside the scraps
      // on the first star. The third star is the same in these 49 missions and therefore has no
      // column in the table.
      EXPECT_EQ(reward(m.reward[0]), "scraps " + std::to_string(row.scraps1));
      EXPECT_EQ(reward(m.reward[1]), "scraps " + std::to_string(row.scraps2) + ", crate " + row.crate);
      EXPECT_EQ(reward(m.reward[2]), "credits 1, crate collectible");
    } else {
      // The last mission breaks the pattern: it pays credits on all three stars, neither scraps
      // nor crates.
      EXPECT_EQ(reward(m.reward[0]) + " / " + reward(m.reward[1]) + " / " + reward(m.reward[2]),
                "credits 3 / credits 6 / credits 9");
    }
    EXPECT_EQ(notes(m), row.notes);
    EXPECT_EQ(m.dialogPriorToMission.size(), row.linesBefore);
    EXPECT_EQ(m.dialog.size(), row.lines);
    // A mission without lines has to leave the key out; an empty list in the data would fail here
    // though it decodes to the same thing.
    EXPECT_EQ(m.record["dialog"].isNil(), row.lines == 0);
    EXPECT_EQ(m.record["dialog_prior_to_mission"].isNil(), row.linesBefore == 0);
  }
}

std::vector<int> missionsWhere(const CampaignChapters& chapters,
                               const std::function<bool(const CampaignMissionRecord&)>& f) {
  // Levels are collected in the order of the chapter, so the result can be compared with an
  // ascending list as it stands.
  std::vector<int> out;
  for (const auto& m : chapters.at(0))
    if (f(m)) out.push_back(m.level);
  return out;
}

// Both ends are included: range(1, 50) holds 50 numbers. If the start is beyond the end the list
// is empty.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST_F(CampaignLevelsTest, TheBattleRecordsCarryTheirKeysInTheStatedMissions) {
  // Asks the raw battle record whether the key is there, whatever its value. A flag written out as
  // false would be counted, although the typed view could not tell it from a missing one.
  auto with = [&](const char* key) {
    return missionsWhere(chapters, [&](const auto& m) { return !m.missionCfg.record[key].isNil(); });
  };
  std::vector<int> cam = {1, 4, 5, 6, 7, 12};
  for (int i = 30; i <= 40; ++i) cam.push_back(i);
  EXPECT_EQ(with("cam_center"), cam);
  // Eleven missions have a station of the player's, but the lose_state list below has ten: mission
  // 36 is in this one alone.
  EXPECT_EQ(with("player_space_station"), (std::vector<int>{8, 12, 18, 23, 24, 29, 31, 36, 38, 42, 46}));
  EXPECT_EQ(with("player_no_anim"), (std::vector<int>{12, 18, 23, 24, 29, 42, 47}));
  EXPECT_EQ(with("triggers"), (std::vector<int>{16, 18, 34, 39, 47}));
  EXPECT_EQ(with("middle_of_battle"), (std::vector<int>{3, 13, 37}));
  EXPECT_EQ(with("first_time_extra_enemies_display"), (std::vector<int>{1}));
  EXPECT_EQ(with("bounds").size(), 26u);
  EXPECT_EQ(with("time"), range(1, 50));
  // lose_state and cost sit on the mission's own record and not on its battle record, so the
  // helper above cannot be used for them.
  EXPECT_EQ(missionsWhere(chapters, [](const auto& m) { return !m.record["lose_state"].isNil(); }),
            (std::vector<int>{8, 12, 18, 23, 24, 29, 31, 38, 42, 46}));
  EXPECT_EQ(missionsWhere(chapters, [](const auto& m) { return !m.record["cost"].isNil(); }), (std::vector<int>{1}));
  for (const auto& m : chapters.at(0)) {
    SCOPED_TRACE("mission " + std::to_string(m.level));
    const auto& b = m.missionCfg;
    EXPECT_EQ(b.time, 120);
    ASSERT_TRUE(b.playerPos);
    // The range spans the positions in use, not a limit of the game: mission 18 starts at -1400
    // and 700, which are two of its edges. A new mission outside it needs the numbers widened.
    EXPECT_TRUE(b.playerPos->x >= -1400 && b.playerPos->x <= 600 && b.playerPos->y >= -1800 && b.playerPos->y <= 700)
        << point(b.playerPos);
    if (b.bounds) {
      EXPECT_EQ(*b.bounds, (std::vector<double>{-5000, -5000, 5000, 5000}));
    }
    // Keys that the battle record could carry but the campaign does not use. If one is put to use,
    // it has to come off this list.
    for (const char* absent : {"cam_zoom", "cam_time", "cam_ease", "friends", "pvp", "replay", "ships"}) {
      EXPECT_TRUE(b.record[absent].isNil()) << absent;
    }
    if (m.loseState) {
      // The encoded record shows that this is the one key of the lose state, which the typed view
      // alone would not prove.
      EXPECT_EQ(kelmora::json::encode(m.loseState->record), R"({"space_station_not_destroyed":true})");
    }
    if (b.middleOfBattle) {
      // A mission that starts in the middle of a battle needs lines in it; missions 3, 13 and 37
      // have five, three and six.
      EXPECT_FALSE(m.dialog.empty());
    }
  }
}

TEST_F(CampaignLevelsTest, TheShipEntriesAreAsCounted) {
  const auto start = battleEntries(false);
  const auto spawned = battleEntries(true);
  // The six spawned ships are two in mission 16 and one each in missions 18, 34, 39 and 47. With
  // the 130 at the start this makes the 136 entries counted below.
  EXPECT_EQ(start.size(), 130u);
  EXPECT_EQ(spawned.size(), 6u);
  auto all = start;
  all.insert(all.end(), spawned.begin(), spawned.end());
  int health = 0, rot = 0, warpIn = 0, ai = 0, extra = 0, team = 0;
  std::map<std::string, int> ids;
  std::map<std::string, int> spawnedIds;
  for (const auto& [level, e] : all) {
    SCOPED_TRACE("mission " + std::to_string(level) + " " + e->shipId);
    health += e->maxHealth ? 1 : 0;
    if (e->maxHealth) {
      // The same range the data check enforces. The lower end is far below the 1300 that mission
      // 16's interceptor has.
      EXPECT_TRUE(*e->maxHealth >= 150 && *e->maxHealth <= 90000) << *e->maxHealth;
    }
    rot += e->rot ? 1 : 0;
    warpIn += e->warpIn ? 1 : 0;
    // These three have no typed field used here, so their presence is read from the raw record.
    ai += e->record["ai"].isNil() ? 0 : 1;
    extra += e->record["extra"].isNil() ? 0 : 1;
    team += e->record["team"].isNil() ? 0 : 1;
    // Entries without an id decode to an empty string, which is left out so that the map holds
    // named ships alone.
    if (!e->id.empty()) ++ids[e->id];
    EXPECT_FALSE(e->items.empty());
    EXPECT_TRUE(e->pos);
  }
  for (const auto& [level, e] : spawned) {
    if (!e->id.empty()) ++spawnedIds[e->id];
    // None of the spawned ships warps in, so the 19 counted below are starting enemies.
    EXPECT_FALSE(e->warpIn);
  }
  for (const auto& [level, e] : start) {
    // Holds for the starting enemies; spawned ships are not held to these limits.
    EXPECT_TRUE(e->pos->x >= -3000 && e->pos->x <= 2700 && e->pos->y >= -4000 && e->pos->y <= 4000)
        << "mission " << level << " " << point(e->pos);
  }
  // One fewer than the 136 entries: the exception is the enemy of mission 1, as the next line
  // shows.
  EXPECT_EQ(health, 135);
  EXPECT_FALSE(mission(1).missionCfg.enemies[0].maxHealth);
  EXPECT_EQ(rot, 126);
  // These are the starting enemies of the seven missions with player_no_anim: 2 in mission 12, 2
  // in 18, 3 in 23, 2 in 24, 3 in 29, 4 in 42 and 3 in 47. Adding an enemy to one of those
  // missions raises this count too.
  EXPECT_EQ(warpIn, 19);
  // This one and the extra below both belong to mission 1's enemy.
  EXPECT_EQ(ai, 1);
  EXPECT_EQ(extra, 1);
  EXPECT_EQ(team, 0);
  // Seventeen starting ships and the one spawned in mission 47 carry main_ship. That is two more
  // than the 16 goals that name it: missions 28 and 42 have the id without such a goal.
  EXPECT_EQ(ids, (std::map<std::string, int>{{"main_ship", 18}, {"spacestation_main", 2}}));
  EXPECT_EQ(spawnedIds, (std::map<std::string, int>{{"main_ship", 1}}));
  EXPECT_EQ(mission(5).missionCfg.enemies[1].id, "spacestation_main");
  EXPECT_EQ(mission(9).missionCfg.enemies[0].id, "spacestation_main");
}

TEST_F(CampaignLevelsTest, PartsRiseWithTheMissions) {
  std::map<int, std::set<std::string>> qualities;
  std::map<int, std::pair<int, int>> levels;
  std::set<std::string> ids;
  // Starting ships are read first and spawned ones after them, into the same maps, so a mission's
  // range covers both.
  for (bool spawned : {false, true}) {
    for (const auto& [level, e] : battleEntries(spawned)) {
      for (const auto& [slot, p] : e->items) {
        qualities[level].insert(p.quality);
        ids.insert(p.id);
        // The first part seen sets both ends of the mission's range and later parts widen it.
        // Mission 16 begins at (14, 14) with slot 1, reaches (12, 14) over the marauder's parts
        // and (10, 14) once the spawned ships are added.
        auto& [lo, hi] = levels.try_emplace(level, p.level, p.level).first->second;
        lo = std::min(lo, p.level);
        hi = std::max(hi, p.level);
      }
    }
  }
  EXPECT_EQ(ids, (std::set<std::string>{"plasma_cannon", "plasma_beam", "transam", "titanium_plates", "protector"}));
  EXPECT_EQ(levels[1], std::make_pair(1, 2));
  EXPECT_EQ(levels[50], std::make_pair(48, 50));
  // The map runs through the missions in ascending order, so the first hit is the lowest level. A
  // quality that is nowhere used gives 0, which no mission has.
  auto first = [&](const std::string& q) {
    for (const auto& [level, qs] : qualities)
      if (qs.count(q)) return level;
    return 0;
  };
  // Runs to the end and keeps overwriting, so the highest level with the quality remains.
  auto last = [&](const std::string& q) {
    int at = 0;
    for (const auto& [level, qs] : qualities)
      if (qs.count(q)) at = level;
    return at;
  };
  EXPECT_EQ(first("rare"), 3);
  EXPECT_EQ(first("epic"), 8);
  EXPECT_EQ(first("elite"), 35);
  EXPECT_EQ(last("common"), 34);
  for (int level = 2; level <= 50; ++level) {
    // A loose bound: a mission's best part must not lie below the weakest part of the mission
    // before. Overlapping ranges and small steps back are allowed, so the levels need not rise
    // strictly.
    EXPECT_GE(levels[level].second, levels[level - 1].first) << "mission " << level;
  }
}

TEST_F(CampaignLevelsTest, TheGoalsAreAsCounted) {
  // (key, star) -> stars carrying it; time limits by (star, value).
  std::map<std::pair<std::string, int>, int> byKey;
  // A whole number of seconds is exact as a double, so limits such as 60 and 35 can serve as map
  // keys without rounding trouble.
  std::map<std::pair<int, double>, int> limits;
  for (const auto& m : chapters.at(0)) {
    for (int star = 1; star <= 3; ++star) {
      const auto& r = m.reward[star - 1].requirements;
      // Counts the raw keys and not the typed fields, so a key the decoder does not know would
      // turn up as an additional entry and fail the comparison.
      if (auto* t = r.record.tablePtr())
        t->forEach([&](const Value& k, const Value&) { ++byKey[{k.toString(), star}]; });
      // Counted by star as well as value, since 60 and 40 occur on both the second and the third
      // star.
      if (r.timeLimit) ++limits[{star, *r.timeLimit}];
      if (r.destroyShips) {
        // Goals that name a ship name this one id and no second one, so a mission marks its target
        // by giving that id to an entry.
        EXPECT_EQ(*r.destroyShips, std::vector<std::string>{"main_ship"}) << m.level;
      }
      if (r.spaceStationDamageTaken) {
        EXPECT_EQ(*r.spaceStationDamageTaken, 0) << m.level;
      }
    }
  }
  // The numbers add up by star: 16 + 19 + 1 + 14 = 50 for the first and 11 + 39 = 50 for the
  // third. The second gives 29 + 22 = 51, because mission 6 has two keys in one goal.
  const std::map<std::pair<std::string, int>, int> expected = {{{"destroy_ships", 1}, 16},
                                                               {{"destroy_all_enemies", 1}, 19},
                                                               {{"destroy_all_enemies", 2}, 29},
                                                               {{"ships_destroyed", 1}, 1},
                                                               {{"space_station_damage_taken", 3}, 11},
                                                               {{"space_station_destroyed", 1}, 14},
                                                               {{"time_limit", 2}, 22},
                                                               {{"time_limit", 3}, 39}};
  EXPECT_EQ(byKey, expected);
  // The second star's limits add up to 22 and the third star's to 39, the time_limit totals of the
  // map above. A changed limit moves between entries here and leaves those totals alone.
  const std::map<std::pair<int, double>, int> expectedLimits = {
      {{2, 60}, 20}, {{2, 80}, 1}, {{2, 40}, 1}, {{3, 60}, 29}, {{3, 35}, 7}, {{3, 40}, 2}, {{3, 20}, 1}};
  EXPECT_EQ(limits, expectedLimits);
  // Mission 6's star 2 is the one goal of two keys.
  EXPECT_EQ(goal(mission(6).reward[1].requirements), "destroy_all_enemies + time_limit 80");
  // Mission 36's station may be lost: no lose_state, yet star 3 guards it.
  EXPECT_FALSE(mission(36).loseState);
  EXPECT_EQ(goal(mission(36).reward[2].requirements), "space_station_damage_taken 0");
  // Mission 47's star-1 target is only spawned, at {300, 2000}.
  const auto& m47 = mission(47).missionCfg;
  // No starting enemy carries an id, so the goal would be impossible to meet if the trigger lost
  // its ship or the ship its id.
  for (const auto& e : m47.enemies) EXPECT_EQ(e.id, "");
  ASSERT_EQ(m47.triggers.size(), 1u);
  EXPECT_EQ(point(m47.triggers[0].spawnEnemies.at(0).pos), "{300, 2000}");
  // Every mission has three stars: 150 in all.
  std::size_t stars = 0;
  for (const auto& m : chapters.at(0)) stars += m.reward.size();
  EXPECT_EQ(stars, 150u);
  // Star-1 scraps rise but for three dips.
  std::vector<int> dips;
  // Starts at 2 because a mission is compared with the one before, and ends at 49 because mission
  // 50 pays credits: its scraps are absent and must not be read.
  for (int level = 2; level <= 49; ++level) {
    if (*mission(level).reward[0].scraps < *mission(level - 1).reward[0].scraps) dips.push_back(level);
  }
  // The dips are 1600 to 1500 at mission 27, 3200 to 2700 at mission 38 and 3700 to 2700 at
  // mission 40.
  EXPECT_EQ(dips, (std::vector<int>{27, 38, 40}));
}

TEST_F(CampaignLevelsTest, TheLinesAreAsCountedAndKeyedInSpeakingOrder) {
  std::map<std::string, int> bySpeaker;
  std::size_t battle = 0, before = 0;
  for (const auto& m : chapters.at(0)) {
    SCOPED_TRACE("mission " + std::to_string(m.level));
    // One counter runs through both lists of a mission and starts again with the next mission.
    // Resetting it between the lists would expect the wrong keys in mission 14.
    std::size_t k = 0;
    // The order of the two lists matters: the lines before the battle take the first numbers and
    // those in the battle go on from there.
    for (const auto* list : {&m.dialogPriorToMission, &m.dialog}) {
      for (const auto& line : *list) {
        ++bySpeaker[line.actor];
        EXPECT_EQ(liveKey(line.content), "MISSION_" + std::to_string(m.level) + "_DIALOG" + std::to_string(++k));
        EXPECT_FALSE(liveText(line.content).empty());
        EXPECT_TRUE(line.spine == "left" || line.spine == "right") << line.spine;
      }
    }
    battle += m.dialog.size();
    before += m.dialogPriorToMission.size();
    if (!m.dialog.empty()) {
      // Mission 21 reaches this limit with nine lines. The data check refuses a tenth.
      EXPECT_LE(m.dialog.size(), 9u);
    }
  }
  // Compares the whole map, so a speaker missing from the table fails as surely as a wrong count.
  EXPECT_EQ(bySpeaker, kSpeakers);
  // Together with the 9 lines before a battle this makes 145, the sum of the counts in kSpeakers.
  EXPECT_EQ(battle, 136u);
  EXPECT_EQ(before, 9u);
  // Two of these four, missions 8 and 9, do speak, but before the battle: two lines each.
  EXPECT_EQ(missionsWhere(chapters, [](const auto& m) { return m.dialog.empty(); }), (std::vector<int>{1, 5, 8, 9}));
  // Mission 14: five lines before the battle, the sixth in it.
  EXPECT_EQ(liveKey(mission(14).dialogPriorToMission.back().content), "MISSION_14_DIALOG5");
  EXPECT_EQ(liveKey(mission(14).dialog.front().content), "MISSION_14_DIALOG6");
}

// --- the check against broken copies ------------------------------------------------------------

Value live(const std::string& key, const std::string& text) {
  // Takes the same way as the JSON in the decoding tests: a record holding a key and its text
  // under _T is turned into a live text. A plain string would fail the check for another reason
  // than its key.
  return configfiles::registerTexts(Value::record({{"_T", Value::list({key, text})}}));
}

Value part(const char* id, int level, const char* quality) {
  // The level is a whole number here; a part with a fractional level has to be built by hand, as
  // one decoding case does.
  return Value::record({{"id", id}, {"level", level}, {"quality", quality}});
}

// The mission record of level n in a copy of the campaign.
Value M(const Value& levels, int n) { return levels[1][n]; }
// The position counts from 1, like the places the check prints. What comes back refers to the
// table inside the levels, so a set on it changes the copy of the campaign it was read from.
Value enemy(const Value& levels, int n, int i) { return M(levels, n)["missionCfg"]["enemies"][i]; }
// Stars count from 1 here, in contrast to the decoded reward, where the first star is element 0.
Value tier(const Value& levels, int n, int star) { return M(levels, n)["reward"][star]; }

struct Broken {
  // Shown in the trace, so a failure names its case.
  const char* name;
  int mission;  // 0: the campaign as a whole
  // Changes the copy it is given in place. The edit should touch the named mission alone, because
  // a finding in another mission fails the test.
  std::function<void(const Value& levels)> breakIt;
  // Compared in full, with positions counted from 1; empty when the finding concerns the mission
  // or the campaign as a whole.
  const char* path;
  // A piece of the message that is enough to tell the rule; the rest of the wording may change.
  const char* what;
};

// Each case starts from the shipped data and picks a mission where the rule can be broken with
// little else disturbed. Setting a key to an empty Value takes it away. The slot filled twice is
// made with the number 6 as key, beside the entry mission 1's enemy already has for slot 6: slots
// are compared by their number and not by the form of the key.
const Broken kBroken[] = {
    {"a ship id the catalogue lacks", 7, [](const Value& l) { enemy(l, 7, 1).set("shipId", "enemy_unicorn"); },
     "missionCfg.enemies[1].shipId", "is no ship of the catalogue"},
    {"a part id the catalogue lacks", 20, [](const Value& l) { enemy(l, 20, 1)["items"][1].set("id", "laser"); },
     "missionCfg.enemies[1].items[1].id", "is no part of the catalogue"},
    {"a slot the hull lacks, on a spawned ship", 16,
     [](const Value& l) {
       // The first spawned ship is the interceptor, which fills slots 1 to 3. The part itself is a
       // valid one, so the slot is what the check has to object to.
       M(l, 16)
       ["missionCfg"]["triggers"][1]["consequences"]["spawn_enemies"][1]["items"].set(4, part("transam", 10, "rare"));
     },
     "missionCfg.triggers[1].consequences.spawn_enemies[1].items[4]", "lacks"},
    {"a slot filled twice", 1,
     [](const Value& l) { enemy(l, 1, 1)["items"].set(Value(6), part("transam", 1, "common")); },
     "missionCfg.enemies[1].items[6]", "fills a slot twice"},
    {"a part level beyond 50", 44, [](const Value& l) { enemy(l, 44, 2)["items"][3].set("level", 51); },
     "missionCfg.enemies[2].items[3].level", "1 to 50"},
    {"an unknown quality", 45, [](const Value& l) { enemy(l, 45, 1)["items"][1].set("quality", "legendary"); },
     "missionCfg.enemies[1].items[1].quality", "no quality"},
    {"health out of range", 33, [](const Value& l) { enemy(l, 33, 1).set("max_health", 100); },
     "missionCfg.enemies[1].max_health", "150 to 90000"},
    {"a destroy_ships id no entry carries", 4,
     [](const Value& l) { tier(l, 4, 1)["requirements"].set("destroy_ships", Value::list({"boss"})); },
     "reward[1].requirements.destroy_ships", "\"boss\""},
    {"a spawned target without its id", 47,
     [](const Value& l) {
       // Without this id no entry of mission 47 is called main_ship, as its starting enemies have
       // none. The finding is reported at the goal that names the ship and not at the ship.
       M(l, 47)["missionCfg"]["triggers"][1]["consequences"]["spawn_enemies"][1].set("id", Value());
     },
     "reward[1].requirements.destroy_ships", "\"main_ship\""},
    {"a trigger watching an id no entry carries", 16,
     [](const Value& l) {
       // The marauder keeps its id, so the goal of the first star still holds and the trigger is
       // what points nowhere.
       M(l, 16)["missionCfg"]["triggers"][1]["requirements"].set("id", "flagship");
     },
     "missionCfg.triggers[1].requirements.id", "\"flagship\""},
    {"a station goal without the player's station", 36,
     [](const Value& l) {
       // Mission 36 has no lose state, so the third star's goal is what depends on the station.
       M(l, 36)["missionCfg"].set("player_space_station", Value());
     },
     "reward[3].requirements.space_station_damage_taken", "without `player_space_station`"},
    {"a lose state without the player's station", 8,
     [](const Value& l) {
       M(l, 8)["missionCfg"].set("player_space_station", Value());
       // The third star of mission 8 also needs the station, so it gets a time limit instead. That
       // leaves the lose state as the thing that depends on the station.
       tier(l, 8, 3).set("requirements", Value::record({{"time_limit", 60}}));
     },
     "lose_state", "without `player_space_station`"},
    {"a time limit without time", 2,
     [](const Value& l) {
       // Stars two and three of this mission both have a time limit. The case names the second
       // star, and it is enough that one of the findings matches.
       M(l, 2)["missionCfg"].set("time", Value());
     },
     "reward[2].requirements.time_limit", "without `time`"},
    {"a trigger of unknown type", 34,
     [](const Value& l) {
       M(l, 34)["missionCfg"]["triggers"][1].set("type", "ship_count");
     },
     "missionCfg.triggers[1].type", "neither"},
    {"a trigger without spawned ships", 39,
     [](const Value& l) {
       // An empty table takes the place of the consequences, so the finding lies one step deeper,
       // at the list of ships that is missing.
       M(l, 39)["missionCfg"]["triggers"][1].set("consequences", Value::table());
     },
     "missionCfg.triggers[1].consequences.spawn_enemies", "missing"},
    {"a second currency", 10, [](const Value& l) { tier(l, 10, 1).set("credits", 5); }, "reward[1]", "2 currencies"},
    {"a second crate id", 11, [](const Value& l) { tier(l, 11, 2)["crates"].append("weapon0"); }, "reward[2].crates",
     "2 ids"},
    {"an unknown crate id", 12, [](const Value& l) { tier(l, 12, 3)["crates"].set(1, "gold"); }, "reward[3].crates",
     "no crate id"},
    {"first_play without consecutive_plays", 13,
     [](const Value& l) {
       // The two records belong together: a first play reward without one for later plays is
       // refused.
       tier(l, 13, 1).set("first_play", Value::record({{"scraps", 500}}));
     },
     "reward[1].first_play", "without `consecutive_plays`"},
    {"a second currency in a first play", 13,
     [](const Value& l) {
       tier(l, 13, 1).set("first_play", Value::record({{"scraps", 500}, {"credits", 2}}));
       // Given so that the pair is complete; otherwise the rule of the case before would be broken
       // as well. What remains is the first play with both scraps and credits.
       tier(l, 13, 1).set("consecutive_plays", Value::record({{"scraps", 13}}));
     },
     "reward[1].first_play", "2 currencies"},
    {"an unknown actor", 16,
     [](const Value& l) {
       M(l, 16)["dialog"][1].set("actor", "Narrator");
     },
     "dialog[1].actor", "\"Narrator\""},
    {"a spine on neither side", 18,
     [](const Value& l) {
       // The second line is used and the place reads dialog[2], which shows that the list is
       // counted from 1.
       M(l, 18)["dialog"][2].set("spine", "middle");
     },
     "dialog[2].spine", "\"middle\""},
    {"a battle line keyed as if the lines before the battle were not counted", 14,
     [](const Value& l) {
       // Five lines come before this mission's battle, so its first battle line has to be number
       // 6. The key given here is what a count starting anew with the battle would produce.
       M(l, 14)["dialog"][1].set("content", live("MISSION_14_DIALOG1", "x"));
     },
     "dialog[1].content", "MISSION_14_DIALOG6"},
    {"a title of another mission's key", 3,
     [](const Value& l) { M(l, 3).set("title", live("MISSION_30_TITLE", "The last goodbye")); }, "title",
     "MISSION_3_TITLE"},
    {"warp_in missing in a mission without warp-in", 23,
     [](const Value& l) { enemy(l, 23, 2).set("warp_in", Value()); }, "missionCfg.enemies[2].warp_in", "missing"},
    {"warp_in in a mission that warps in", 22, [](const Value& l) { enemy(l, 22, 1).set("warp_in", true); },
     "missionCfg.enemies[1].warp_in", "without `player_no_anim`"},
    {"an enemy station without the station goal", 14,
     [](const Value& l) {
       // Mission 14 has an enemy station among its starting enemies, and with one of those the
       // first star has to ask for its destruction. The goal set here is valid elsewhere.
       tier(l, 14, 1).set("requirements", Value::record({{"destroy_all_enemies", true}}));
     },
     "reward[1].requirements", "enemy station"},
    {"six enemies at the start", 50,
     [](const Value& l) {
       // Five copies beside the one enemy there make six, one more than allowed. Each is a deep
       // copy, so the entries share no tables.
       for (int i = 0; i < 5; ++i) M(l, 50)["missionCfg"]["enemies"].append(kelmora::_::deepcopy(enemy(l, 50, 1)));
     },
     "missionCfg.enemies", "not 1 to 5"},
    {"ten battle lines", 21,
     [](const Value& l) {
       Value line = kelmora::_::deepcopy(M(l, 21)["dialog"][1]);
       // The tenth line gets the key that its place demands, so the number of lines is what is
       // wrong and not the key.
       line.set("content", live("MISSION_21_DIALOG10", "One line too many."));
       M(l, 21)["dialog"].append(line);
     },
     "dialog", "not 1 to 9"},
    {"a level that is not its place", 25, [](const Value& l) { M(l, 25).set("level", 26); }, "level",
     "not the mission's position"},
    {"two tiers", 30,
     [](const Value& l) {
       // Leaves the first two tiers as they are; three are required, and the place named is the
       // reward as a whole.
       M(l, 30)["reward"].tablePtr()->removeLast();
     },
     "reward", "three tier records"},
    {"a mission that is no record", 40, [](const Value& l) { l[1].set(40, "mission"); }, "", "not a mission record"},
    {"a mission too few", 0, [](const Value& l) { l[1].tablePtr()->removeLast(); }, "", "49 missions, not 50"},
    {"a second chapter", 0,
     [](const Value& l) { l.append(Value::list(std::vector<Value>{kelmora::_::deepcopy(M(l, 1))})); }, "",
     "2 chapters, not one"},
};

TEST_F(CampaignLevelsTest, EachBrokenRuleIsFoundWithItsMissionAndPlace) {
  for (const auto& c : kBroken) {
    SCOPED_TRACE(c.name);
    // A fresh deep copy for each case, so an edit reaches neither the next case nor the loaded
    // configuration that other readers share.
    Value levels = kelmora::_::deepcopy(campaignlevels::data());
    c.breakIt(levels);
    const Findings findings = check(levels);
    // Without findings there is nothing to print below, so the case ends here.
    ASSERT_FALSE(findings.empty());
    bool named = false;
    for (const auto& f : findings) {
      // Several findings are allowed, but each has to lie in the mission that was broken. This
      // shows that one mistake does not make sound missions look wrong.
      EXPECT_EQ(f.mission, c.mission) << f.toString();
      // One finding has to match both place and message; a place from one and a message from
      // another do not count.
      named = named || (f.path == c.path && f.what.find(c.what) != std::string::npos);
    }
    EXPECT_TRUE(named) << findings.front().toString();
  }
}

TEST_F(CampaignLevelsTest, AFindingNamesItsChapterMissionAndPlace) {
  // With an empty path the comma and the place are left out, and chapter 0 with mission 0 reads
  // "campaign", as the second expectation shows.
  EXPECT_EQ((Finding{1, 16, "dialog[1].actor", "\"Narrator\" is no speaker"}).toString(),
            "chapter 1 mission 16, dialog[1].actor: \"Narrator\" is no speaker");
  EXPECT_EQ((Finding{0, 0, "", "holds 2 chapters, not one"}).toString(), "campaign: holds 2 chapters, not one");
}

// --- decoding of bad input -------------------------------------------------------------------

Value decoded(const std::string& json) { return configfiles::registerTexts(kelmora::json::decode(json)); }

// The smallest mission the decoding tests start from: one enemy with one part, three tiers and no
// lines. The mission's own level comes first in the text, which the replacement of the level
// further down depends on.
const char* kMission = R"({"level": 1, "title": {"_T": ["MISSION_1_TITLE", "Scavenger"]},
  "missionCfg": {"time": 120, "player_pos": [0, 0], "enemies": [{"shipId": "enemy_adventurer", "items": {"1":
  {"id": "transam", "level": 1, "quality": "common"}}, "pos": [1, 2]}]},
  "reward": [{"requirements": {"destroy_all_enemies": true}, "scraps": 10}, {"scraps": 12}, {"credits": 1}]})";

TEST_F(CampaignLevelsTest, DecodingCutsAChapterAtAMissionItCannotRead) {
  struct Case {
    const char* name;
    std::string levels;
    std::vector<std::size_t> missions;  // per chapter
  };
  const std::string m = kMission;
  auto second = [&](const std::string& edit) {
    std::string two = m;
    // Replaces the first occurrence, which is the mission's level. The same ten characters occur
    // again in the part, and that one stays at 1.
    two.replace(two.find("\"level\": 1"), 10, "\"level\": 2");
    return edit.empty() ? two : edit;
  };
  // What cannot be read ends the list it stands in: a sound mission after the number 7 is not
  // taken, so the chapter has one mission and not two. The same holds one level up, where the
  // chapter after the number 3 is dropped. Without such a cut the later missions would move up and
  // no longer sit at their level.
  const Case cases[] = {
      {"nothing", "null", {}},
      {"no list", "5", {}},
      {"a record of chapters", R"({"a": [)" + m + "]}", {}},
      {"two good missions", "[[" + m + "," + second("") + "]]", {2}},
      {"a mission that is a number", "[[" + m + ", 7, " + second("") + "]]", {1}},
      {"a mission without battle record", "[[" + m + R"(, {"level": 2, "reward": [{}, {}, {}]}]])", {1}},
      {"a mission of four tiers", "[[" + m + R"(, {"level": 2, "missionCfg": {}, "reward": [{}, {}, {}, {}]}]])", {1}},
      {"a mission whose level is text",
       "[[" + m + R"(, {"level": "2", "missionCfg": {}, "reward": [{}, {}, {}]}]])",
       {1}},
      {"a chapter that is no list", "[[" + m + "], 3, [" + m + "]]", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per case, so an error logged by one case cannot count for the next.
    kelmora::test::LogCapture logs;
    const Value levels = decoded(c.levels);
    const CampaignChapters chapters = campaignlevels::decode(levels);
    std::vector<std::size_t> sizes;
    for (const auto& ch : chapters) sizes.push_back(ch.size());
    EXPECT_EQ(sizes, c.missions);
    // The case with two good missions is the one expected to log no error. In the others something
    // was left out, and at least one error has to say so, also for null and for a chapter list
    // that is a record.
    const bool clean = c.missions == std::vector<std::size_t>{2};
    EXPECT_EQ(logs.count(kelmora::LogLevel::Error) == 0, clean);
  }
}

TEST_F(CampaignLevelsTest, DecodingLeavesOutEachBrokenFieldAlone) {
  struct Case {
    const char* name;
    std::function<void(const Value& mission)> breakIt;
    // Tells whether the broken field alone is gone. It reads the decoded record, where tiers and
    // enemies count from 0, while the edits count from 1: a change to reward 2 is looked for in
    // reward[1].
    std::function<bool(const CampaignMissionRecord&)> left;
  };
  // Returns the battle record inside the mission it is given, so that a set through it changes
  // that mission.
  auto cfg = [](const Value& m) { return m["missionCfg"]; };
  const Case cases[] = {
      {"a ship entry without shipId",
       [&](const Value& m) {
         // Added as a second entry beside the good one, so a size of 1 means that the bad entry
         // was dropped and the other kept.
         cfg(m)["enemies"].append(Value::record({{"pos", Value::list({1, 2})}}));
       },
       [](const auto& r) { return r.missionCfg.enemies.size() == 1; }},
      {"a ship entry that is text", [&](const Value& m) { cfg(m)["enemies"].append("ship"); },
       [](const auto& r) { return r.missionCfg.enemies.size() == 1; }},
      {"a part without id",
       [&](const Value& m) {
         // Put into slot 2, next to the good part in slot 1, which has to survive. Slots are text
         // keys in JSON, so "2" is a slot while "two" and "0" in the cases below are not.
         cfg(m)["enemies"][1]["items"].set("2", Value::record({{"level", 1}}));
       },
       [](const auto& r) { return r.missionCfg.enemies[0].items.size() == 1; }},
      {"a part of fractional level",
       [&](const Value& m) {
         // Id and quality are valid, so the level of 1.5 is the one reason to drop the part; it is
         // not rounded to 1 or 2.
         cfg(m)["enemies"][1]["items"].set("2",
                                           Value::record({{"id", "transam"}, {"level", 1.5}, {"quality", "rare"}}));
       },
       [](const auto& r) { return r.missionCfg.enemies[0].items.size() == 1; }},
      {"a slot that is no number",
       [&](const Value& m) { cfg(m)["enemies"][1]["items"].set("two", part("transam", 1, "rare")); },
       [](const auto& r) { return r.missionCfg.enemies[0].items.size() == 1; }},
      {"a slot 0", [&](const Value& m) { cfg(m)["enemies"][1]["items"].set("0", part("transam", 1, "rare")); },
       [](const auto& r) { return r.missionCfg.enemies[0].items.size() == 1; }},
      {"a position of one number", [&](const Value& m) { cfg(m)["enemies"][1].set("pos", Value::list({1})); },
       [](const auto& r) { return !r.missionCfg.enemies[0].pos; }},
      {"a trigger of unknown type",
       [&](const Value& m) {
         // The list of spawned ships is present though empty, so the unknown type is the single
         // fault.
         cfg(m).set("triggers", decoded(R"([{"type": "x", "consequences": {"spawn_enemies": []}}])"));
       },
       [](const auto& r) { return r.missionCfg.triggers.empty(); }},
      {"a health trigger beyond 1",
       [&](const Value& m) {
         // Type and consequences are in order here; a health of 2 lies beyond the upper end of 1,
         // and the whole trigger goes rather than being cut down to 1.
         cfg(m).set("triggers", decoded(R"([{"type": "ship_health", "requirements": {"health": 2},
             "consequences": {"spawn_enemies": []}}])"));
       },
       [](const auto& r) { return r.missionCfg.triggers.empty(); }},
      {"a count trigger without count",
       [&](const Value& m) {
         // This type needs a count, as in mission 34, where it is 1. Without one there is no
         // default and the trigger is dropped.
         cfg(m).set("triggers", decoded(R"([{"type": "ships_destroyed", "consequences": {"spawn_enemies": []}}])"));
       },
       [](const auto& r) { return r.missionCfg.triggers.empty(); }},
      {"a trigger without consequences",
       [&](const Value& m) {
         // The health of 0 is valid, as in missions 18 and 39, so it is the missing consequences
         // that drop the trigger.
         cfg(m).set("triggers", decoded(R"([{"type": "ship_health", "requirements": {"health": 0}}])"));
       },
       [](const auto& r) { return r.missionCfg.triggers.empty(); }},
      {"a goal key of the wrong type",
       [&](const Value& m) { m["reward"][2].set("requirements", decoded(R"({"time_limit": "soon"})")); },
       [](const auto& r) { return !r.reward[1].requirements.timeLimit; }},
      {"an unknown goal key", [&](const Value& m) { m["reward"][2].set("requirements", decoded(R"({"win": true})")); },
       [](const auto& r) { return goal(r.reward[1].requirements).empty(); }},
      {"scraps as text", [&](const Value& m) { m["reward"][1].set("scraps", "ten"); },
       [](const auto& r) { return !r.reward[0].scraps; }},
      {"a crate that is a number", [&](const Value& m) { m["reward"][1].set("crates", Value::list({3})); },
       [](const auto& r) { return r.reward[0].crates.empty(); }},
      {"a material without amount",
       [&](const Value& m) { m["reward"][1].set("material", decoded(R"({"type": "steel"})")); },
       [](const auto& r) { return !r.reward[0].material; }},
      {"a line without actor",
       [&](const Value& m) { m.set("dialog", decoded(R"([{"spine": "left", "content": "hi"}])")); },
       [](const auto& r) { return r.dialog.empty(); }},
      {"a line without content",
       [&](const Value& m) { m.set("dialog", decoded(R"([{"actor": "Captain", "spine": "left"}])")); },
       [](const auto& r) { return r.dialog.empty(); }},
      {"dialogue that is a record", [&](const Value& m) { m.set("dialog", decoded(R"({"actor": "Captain"})")); },
       [](const auto& r) { return r.dialog.empty(); }},
      {"bounds of three numbers",
       [&](const Value& m) {
         // Four numbers are needed. With three the bounds are left absent as a whole and not
         // filled up.
         cfg(m).set("bounds", Value::list({1, 2, 3}));
       },
       [](const auto& r) { return !r.missionCfg.bounds; }},
      {"a flag that is a number", [&](const Value& m) { cfg(m).set("player_no_anim", 1); },
       [](const auto& r) { return !r.missionCfg.playerNoAnim; }},
      {"a title that is a number", [&](const Value& m) { m.set("title", 5); },
       [](const auto& r) { return r.title.isNumber(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoded anew for each case, since the edit changes the record in place.
    const Value record = decoded(kMission);
    c.breakIt(record);
    // Starts after the edit, so what is counted below comes from decoding the mission and not from
    // preparing it.
    kelmora::test::LogCapture logs;
    auto m = campaignlevels::decodeMission(record, 1, 1);
    // Asserted because a mission may also be refused as a whole; these faults are small enough
    // that the mission has to be kept.
    ASSERT_TRUE(m);
    EXPECT_TRUE(c.left(*m));
    // Exactly one error per case, so an edit must hold a single fault, and the decoder must not
    // report the same one twice. The title that is a number counts as well, though its value is
    // kept and not dropped.
    EXPECT_EQ(logs.count(kelmora::LogLevel::Error), 1u);
    // The rest is read as it stands.
    EXPECT_EQ(m->reward.size(), 3u);
    // The good enemy stands first in each case, also where a bad entry was added after it.
    EXPECT_EQ(m->missionCfg.enemies.at(0).shipId, "enemy_adventurer");
  }
}

}  // namespace
}  // namespace korvane
