#pragma once
// The campaign's content, `config.space_map.campaign_levels` (bundle config/campaign_levels.json):
// a list of chapters, each a list of mission records in mission order. Nothing writes it and none
// of it is saved; the records below are typed views of it for its readers, each keeping the
// record it was read from (`record`), so a reader that hands a part on (the battle record to the
// combat) hands on the configuration's own table, unchanged.
//
// Decoding is total: what cannot be read is logged and left out, never guessed.
// - A mission that is no record, whose `level` is not its position, or that has no record
//   `missionCfg` or not three tier records in `reward`, ends its chapter there, and a chapter that
//   is no list ends the campaign there: missions and chapters are reached by their numbers, so
//   none behind a hole is reached at a wrong number. A title that is not a text is logged and kept.
// - Inside a mission a ship entry without `shipId`, a part without `id`, a dialogue line without
//   `actor` or `content`, a trigger of an unknown type or without `spawn_enemies`, a goal key of
//   the wrong type and a reward field of the wrong type are each left out alone.
// The data check (CampaignLevelCheck.h) reports all of these and the content rules besides.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

struct CampaignPoint {
  double x = 0;
  double y = 0;
};

// A goal record: every key present must hold. Also a mission's `lose_state`.
struct MissionRequirements {
  std::optional<std::vector<std::string>> destroyShips;
  bool destroyAllEnemies = false;
  std::optional<double> shipsDestroyed;
  std::optional<double> spaceStationDamageTaken;
  bool spaceStationNotDestroyed = false;
  bool spaceStationDestroyed = false;
  std::optional<double> shipDamageTaken;
  std::optional<double> timeLimit;
  kelmora::Value record;
};

struct MissionMaterial {
  std::string type;
  double amount = 0;
};

struct MissionShipItem {
  struct Rarity {
    double chance = 0;
    std::string rarity;
  };
  std::vector<Rarity> rarities;
  std::vector<std::string> items;
  bool playerLevel = false;
};

// What a star pays.
struct MissionReward {
  std::optional<double> scraps;
  std::optional<double> credits;
  std::vector<std::string> crates;
  std::optional<MissionMaterial> material;
  std::optional<MissionShipItem> shipItem;
};

// One star: its goal and what it pays.
struct MissionRewardTier : MissionReward {
  MissionRequirements requirements;
  std::optional<MissionReward> firstPlay;
  std::optional<MissionReward> consecutivePlays;
  kelmora::Value record;
};

struct CampaignShipPart {
  std::string id;
  int level = 0;
  std::string quality;
};

// A ship or station of a battle record (`ShipConfigEntry`).
struct CampaignShipEntry {
  std::string shipId;
  // Slot number -> part, in slot order.
  std::map<int, CampaignShipPart> items;
  std::optional<double> maxHealth;
  std::optional<CampaignPoint> pos;
  std::optional<double> rot;
  std::string id;
  bool warpIn = false;
  kelmora::Value record;
};

struct CombatTriggerRecord {
  std::string type;
  // "ship_health": the fraction and, optionally, the entry id it watches.
  std::optional<double> health;
  std::string id;
  // "ships_destroyed": how many ships.
  std::optional<double> count;
  std::vector<CampaignShipEntry> spawnEnemies;
  kelmora::Value record;
};

// One spoken line (`DialogConfig`); `content` is the live text.
struct CampaignDialogLine {
  std::string actor;
  std::string spine;
  kelmora::Value content;
  kelmora::Value record;
};

// The battle record (`missionCfg`) as the campaign writes it.
struct CampaignBattle {
  std::optional<double> time;
  std::optional<CampaignPoint> playerPos;
  double playerRot = 0;
  std::vector<CampaignShipEntry> enemies;
  std::optional<std::vector<double>> bounds;
  std::optional<CampaignPoint> camCenter;
  std::optional<CampaignPoint> playerSpaceStation;
  bool playerNoAnim = false;
  bool middleOfBattle = false;
  std::vector<CombatTriggerRecord> triggers;
  std::vector<CampaignShipEntry> firstTimeExtraEnemiesDisplay;
  kelmora::Value record;
};

struct CampaignMissionRecord {
  int level = 0;
  kelmora::Value title;
  std::optional<double> cost;
  CampaignBattle missionCfg;
  // Star 1 first; always three.
  std::vector<MissionRewardTier> reward;
  std::vector<CampaignDialogLine> dialog;
  std::vector<CampaignDialogLine> dialogPriorToMission;
  std::optional<MissionRequirements> loseState;
  kelmora::Value record;
};

using CampaignChapters = std::vector<std::vector<CampaignMissionRecord>>;

namespace campaignlevels {

// What decoding left out, or what the data check found: the mission's level (its position in
// its chapter; 0 for the campaign as a whole), where in the mission, and what is wrong.
struct Finding {
  int chapter = 0;
  int mission = 0;
  std::string path;
  std::string what;
  std::string toString() const;
};
using Findings = std::vector<Finding>;

// The campaign data, `config.space_map.campaign_levels`; nil before the configuration is loaded.
kelmora::Value data();

// The chapters of `levels`; each finding is logged, or handed to `findings` when one is given.
CampaignChapters decode(const kelmora::Value& levels, Findings* findings = nullptr);
// One mission record: its chapter and position name it in the findings. Nothing when it cannot be
// read.
std::optional<CampaignMissionRecord> decodeMission(const kelmora::Value& record, int chapter, int position,
                                                   Findings* findings = nullptr);
// The mission of the configuration's campaign by chapter and number (both from 1); nothing when
// there is none. Decodes the campaign (logging what it leaves out) on every call.
std::optional<CampaignMissionRecord> mission(int chapter, int number);

// The entry ids of a mission: those of its start entries and of the entries its triggers spawn.
std::vector<std::string> entryIds(const CampaignMissionRecord& mission);

}  // namespace campaignlevels
}  // namespace korvane
