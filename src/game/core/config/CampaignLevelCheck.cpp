/*
 * Compares the campaign's level table with the ship and part catalogues and the dialogue speakers,
 * and returns what does not fit as a list of findings. check decodes the table first, letting
 * decode write into the same list, and then hands each decoded mission to one Checker. mission
 * notes the current chapter and level before anything else, because report stamps them on each
 * finding. A finding does not end the check; the remaining tests of the mission still run.
 */
#include "game/core/config/CampaignLevelCheck.h"

#include <algorithm>
#include <set>

#include "kelmora/foundation/localization/LocalizedString.h"

namespace korvane::campaignlevels {

using kelmora::Value;

namespace {

// The messages below spell these limits out as text, so changing a number here means changing its
// message too.
constexpr int kMissions = 50;
constexpr int kMaxPartLevel = 50;
constexpr double kMinHealth = 150;
constexpr double kMaxHealth = 90000;
constexpr std::size_t kMaxStartEnemies = 5;
constexpr std::size_t kMaxBattleLines = 9;

const std::set<std::string> kQualities = {"common", "rare", "epic", "elite"};
const std::set<std::string> kCrates = {"collectible", "resources0", "resources1", "resources2",
                                       "weapon0",     "weapon1",    "weapon2"};

// Callers pass an index already counted from 1, so the path matches the position in the
// configuration table.
std::string indexed(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

class Checker {
 public:
  // The actors are copied into a set, but the findings are held by reference and must outlive the
  // checker.
  Checker(const Value& ships, const Value& parts, const std::vector<std::string>& actors, Findings& out)
      : _ships(ships), _parts(parts), _actors(actors.begin(), actors.end()), _out(out) {}

  void mission(const CampaignMissionRecord& m, int chapter) {
    _chapter = chapter;
    _mission = m.level;
    const CampaignBattle& b = m.missionCfg;
    const std::string title = textKey(m.title);
    const std::string wantedTitle = "MISSION_" + std::to_string(m.level) + "_TITLE";
    if (title != wantedTitle) report("title", "has the key \"" + title + "\", not \"" + wantedTitle + "\"");

    if (b.enemies.empty() || b.enemies.size() > kMaxStartEnemies) {
      report("missionCfg.enemies", "holds " + std::to_string(b.enemies.size()) + " entries, not 1 to 5");
    }
    // Only the starting enemies decide this; stations that triggers spawn do not count for the
    // star-one test further down.
    bool station = false;
    for (std::size_t i = 0; i < b.enemies.size(); ++i) {
      const auto& e = b.enemies[i];
      const std::string p = indexed("missionCfg.enemies", i + 1);
      ship(e, p);
      station = station || isStation(e.shipId);
      // The two flags must agree for each starting enemy: all of them warp in when
      // `player_no_anim` is set, and none does otherwise.
      if (e.warpIn != b.playerNoAnim) {
        report(p + ".warp_in", b.playerNoAnim ? "is missing in a mission with `player_no_anim`"
                                              : "is set in a mission without `player_no_anim`");
      }
    }
    for (std::size_t i = 0; i < b.triggers.size(); ++i) {
      const std::string p = indexed("missionCfg.triggers", i + 1) + ".consequences.spawn_enemies";
      const auto& spawned = b.triggers[i].spawnEnemies;
      for (std::size_t k = 0; k < spawned.size(); ++k) ship(spawned[k], indexed(p, k + 1));
    }
    for (std::size_t i = 0; i < b.firstTimeExtraEnemiesDisplay.size(); ++i) {
      const auto& e = b.firstTimeExtraEnemiesDisplay[i];
      ship(e, indexed("missionCfg.first_time_extra_enemies_display", i + 1));
    }

    // Gathered once, since triggers, star goals and the lose state all refer to entries by these
    // ids.
    const auto ids = entryIds(m);
    for (std::size_t i = 0; i < b.triggers.size(); ++i) {
      const auto& id = b.triggers[i].id;
      // A trigger with an empty id names no entry and is passed over.
      if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
        report(indexed("missionCfg.triggers", i + 1) + ".requirements.id",
               "watches \"" + id + "\", which no entry of the mission carries");
      }
    }
    const bool hasStation = b.playerSpaceStation.has_value();
    for (std::size_t i = 0; i < m.reward.size(); ++i) {
      const auto& t = m.reward[i];
      const std::string p = indexed("reward", i + 1);
      goals(t.requirements, p + ".requirements", m, ids);
      reward(t, p);
      if (t.firstPlay) reward(*t.firstPlay, p + ".first_play");
      if (t.consecutivePlays) reward(*t.consecutivePlays, p + ".consecutive_plays");
      // The rule runs one way: `consecutive_plays` without `first_play` is accepted.
      if (t.firstPlay && !t.consecutivePlays) report(p + ".first_play", "comes without `consecutive_plays`");
    }
    if (m.loseState) {
      goals(*m.loseState, "lose_state", m, ids);
      if (!hasStation) report("lose_state", "is set in a mission without `player_space_station`");
    }
    // Index 0 here is `reward[1]` in the path. The goal and the enemy station must come together,
    // so either one alone is reported; a mission without rewards counts as lacking the goal.
    const bool starOneStation = !m.reward.empty() && m.reward[0].requirements.spaceStationDestroyed;
    if (station != starOneStation) {
      report("reward[1].requirements", station ? "is not `space_station_destroyed` in a mission with an enemy station"
                                               : "is `space_station_destroyed` in a mission without an enemy station");
    }

    lines(m.dialogPriorToMission, "dialog_prior_to_mission", m.level, 0);
    // Line numbers run on from the earlier dialogue: after 3 prior lines in mission 7, the first
    // line here needs the key MISSION_7_DIALOG4.
    lines(m.dialog, "dialog", m.level, m.dialogPriorToMission.size());
    if (!m.dialog.empty() && m.dialog.size() > kMaxBattleLines) {
      report("dialog", "holds " + std::to_string(m.dialog.size()) + " lines, not 1 to 9");
    }
  }

  void report(const std::string& path, const std::string& what) { _out.push_back({_chapter, _mission, path, what}); }

 private:
  // A record without a `slots` table is treated like an unknown ship, and nil is answered for
  // both.
  Value shipRecord(const std::string& id) const {
    Value r = _ships[Value(id)];
    return r.isTable() && r["slots"].isTable() ? r : Value();
  }
  bool isStation(const std::string& id) const { return shipRecord(id)["space_station"].truthy(); }

  void ship(const CampaignShipEntry& e, const std::string& path) {
    const Value record = shipRecord(e.shipId);
    if (record.isNil()) report(path + ".shipId", "\"" + e.shipId + "\" is no ship of the catalogue");
    const std::size_t slots = record["slots"].len();
    for (const auto& [slot, part] : e.items) {
      const std::string p = path + ".items[" + std::to_string(slot) + "]";
      // Slots are not compared for an unknown ship, whose slot count reads as 0; that would repeat
      // the same fault for each item. The parts themselves are still checked.
      if (!record.isNil() && static_cast<std::size_t>(slot) > slots) {
        report(p, "is a slot that \"" + e.shipId + "\" lacks (it has " + std::to_string(slots) + ")");
      }
      if (!_parts[Value(part.id)].isTable()) report(p + ".id", "\"" + part.id + "\" is no part of the catalogue");
      if (part.level < 1 || part.level > kMaxPartLevel) report(p + ".level", "is not from 1 to 50");
      if (!kQualities.count(part.quality)) report(p + ".quality", "\"" + part.quality + "\" is no quality");
    }
    // The health is optional, and both bounds are allowed values.
    if (e.maxHealth && (*e.maxHealth < kMinHealth || *e.maxHealth > kMaxHealth)) {
      report(path + ".max_health", "is not from 150 to 90000");
    }
  }

  // Serves both the star goals and the lose state, and reports goals that the mission's own setup
  // cannot support: ships it does not carry, a station it does not have, or a limit without a
  // battle time.
  void goals(const MissionRequirements& r, const std::string& path, const CampaignMissionRecord& m,
             const std::vector<std::string>& ids) {
    if (r.destroyShips) {
      for (const auto& id : *r.destroyShips) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
          report(path + ".destroy_ships", "names \"" + id + "\", which no entry of the mission carries");
        }
      }
    }
    const bool hasStation = m.missionCfg.playerSpaceStation.has_value();
    if (r.spaceStationDamageTaken && !hasStation) {
      report(path + ".space_station_damage_taken", "is a station goal in a mission without `player_space_station`");
    }
    // Read from the raw record because an explicit false counts as a station goal as well; only a
    // missing key passes.
    if (r.record["space_station_not_destroyed"].isBool() && !hasStation) {
      report(path + ".space_station_not_destroyed", "is a station goal in a mission without `player_space_station`");
    }
    if (r.timeLimit && !m.missionCfg.time) report(path + ".time_limit", "is a time goal in a battle without `time`");
  }

  void reward(const MissionReward& r, const std::string& path) {
    // At most one currency and one crate id may be given: credits with scraps counts 2 and is
    // reported, while a reward with neither passes.
    const int currencies = (r.material ? 1 : 0) + (r.credits ? 1 : 0) + (r.scraps ? 1 : 0);
    if (currencies > 1) report(path, "carries " + std::to_string(currencies) + " currencies, not one");
    if (!r.crates.empty() && r.crates.size() != 1) {
      report(path + ".crates", "holds " + std::to_string(r.crates.size()) + " ids, not one");
    }
    for (const auto& crate : r.crates) {
      if (!kCrates.count(crate)) report(path + ".crates", "\"" + crate + "\" is no crate id");
    }
  }

  void lines(const std::vector<CampaignDialogLine>& lines, const std::string& path, int level, std::size_t before) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      const std::string p = indexed(path, i + 1);
      if (!_actors.count(line.actor)) report(p + ".actor", "\"" + line.actor + "\" is no speaker of the dialogue box");
      if (line.spine != "left" && line.spine != "right") {
        report(p + ".spine", "\"" + line.spine + "\" is neither \"left\" nor \"right\"");
      }
      const std::string key = textKey(line.content);
      // before is the number of lines spoken ahead of this list, and i starts at 0, hence the
      // added 1.
      const std::string wanted = "MISSION_" + std::to_string(level) + "_DIALOG" + std::to_string(before + i + 1);
      if (key != wanted) report(p + ".content", "has the key \"" + key + "\", not \"" + wanted + "\"");
    }
  }

  static std::string textKey(const Value& text) {
    // Text that is not a live localized string yields an empty key, which never equals a wanted
    // key, so plain text is reported as well.
    if (auto live = text.as<kelmora::LocalizedString>()) return live->getKey();
    return {};
  }

  Value _ships;
  Value _parts;
  std::set<std::string> _actors;
  Findings& _out;
  int _chapter = 0;
  int _mission = 0;
};

}  // namespace

Findings check(const Value& levels, const Value& ships, const Value& parts, const std::vector<std::string>& actors) {
  Findings findings;
  const CampaignChapters chapters = decode(levels, &findings);
  if (chapters.size() != 1) {
    findings.push_back({0, 0, "", "holds " + std::to_string(chapters.size()) + " chapters, not one"});
  }
  Checker checker(ships, parts, actors, findings);
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    const auto& missions = chapters[c];
    const int chapter = static_cast<int>(c + 1);
    const std::size_t listed = levels[chapter].len();
    // The total is judged only when every listed mission was decoded. With 50 listed and 49
    // decoded, nothing is added here.
    if (missions.size() == listed && listed != kMissions) {
      findings.push_back({chapter, 0, "", "holds " + std::to_string(listed) + " missions, not 50"});
    }
    for (const auto& m : missions) checker.mission(m, chapter);
  }
  return findings;
}

}  // namespace korvane::campaignlevels
