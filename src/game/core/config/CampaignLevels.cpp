/*
 * Turns the loosely typed campaign configuration into typed records and reports the values it
 * cannot use. `decode` walks the chapters, `decodeMission` first tests what a mission cannot do
 * without, and a `Reader` then takes its battle, tiers, dialogue and lose state field by field.
 * The Reader methods call one another downwards, each adding its key to the path, so a finding
 * names the exact spot. An absent optional value passes silently and a wrong one is reported, yet
 * both come out as empty, false or no value. Findings go to the caller's list or, without one, to
 * the log.
 */
#include "game/core/config/CampaignLevels.h"

#include <cmath>
#include <cstdlib>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::campaignlevels {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.CampaignLevels");

// NaN and the infinities count as no number, so the range tests and casts further on work on
// finite values.
std::optional<double> number(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
  return v.asNumber();
}

std::optional<int> whole(const Value& v) {
  auto n = number(v);
  // The size test must come before the cast, since casting a double outside the range of int is
  // undefined. 3.0 gives 3, while 3.5 and 2e9 give nothing.
  if (!n || *n != std::floor(*n) || std::fabs(*n) > 1e9) return std::nullopt;
  return static_cast<int>(*n);
}

// A slot key: a whole number, or its text as a JSON object's key gives it.
std::optional<int> slotNumber(const Value& key) {
  if (key.isString()) {
    const std::string& s = key.asString();
    // From an empty text strtod reads nothing and leaves `end` on the terminator, so the test
    // below would take it for slot 0 instead of no number.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over means the key was
    // no number: "12" gives 12, "12a" gives nothing. A text such as "inf" gets past this line and
    // is refused by `whole`.
    if (*end != '\0') return std::nullopt;
    return whole(Value(d));
  }
  return whole(key);
}

bool isText(const Value& v) { return v.isString() || kelmora::LocalizedString::isLocalizedString(v); }

// `i` is printed as given and the callers count from 1, so the first tier is "reward[1]".
std::string indexed(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Where a mission's findings go.
class Reader {
 public:
  // `out` is borrowed and must outlive the Reader; null sends the findings to the log. Mission 0
  // stands for a whole chapter, and chapter 0 with it for the whole campaign.
  Reader(int chapter, int mission, Findings* out) : _chapter(chapter), _mission(mission), _out(out) {}

  void report(const std::string& path, const std::string& what) const {
    Finding f{_chapter, _mission, path, what};
    if (_out)
      _out->push_back(std::move(f));
    else
      log->error("Campaign data:", f.toString());
  }

  std::optional<CampaignPoint> point(const Value& v, const std::string& path) const {
    if (v.isNil()) return std::nullopt;
    auto x = number(v[1]), y = number(v[2]);
    // The length test refuses extra entries: {4, 5, 6} is reported rather than cut down to {4, 5}.
    if (!v.isTable() || !x || !y || v.len() != 2) {
      report(path, "is not a point {x, y}");
      return std::nullopt;
    }
    return CampaignPoint{*x, *y};
  }

  // Absent and wrong values both give nothing and differ only in the finding, so a caller that
  // cannot do without the number has to test for it.
  std::optional<double> num(const Value& v, const std::string& path) const {
    if (v.isNil()) return std::nullopt;
    auto n = number(v);
    if (!n) report(path, "is not a number");
    return n;
  }

  // Absent and wrong both read as false; a number or a text is never taken for a truth value.
  bool flag(const Value& v, const std::string& path) const {
    if (v.isNil()) return false;
    if (!v.isBool()) {
      report(path, "is not true or false");
      return false;
    }
    return v.asBool();
  }

  // Empty stands for absent and for wrong. Callers that need the text test for empty and add their
  // own finding, so a part whose `id` is the number 5 yields "is not a text" and then "names no
  // part".
  std::string text(const Value& v, const std::string& path) const {
    if (v.isNil()) return {};
    if (!v.isString()) {
      report(path, "is not a text");
      return {};
    }
    return v.asString();
  }

  // Each entry of a list through `read`; anything else than a list is reported.
  template <typename F>
  void eachOf(const Value& list, const std::string& path, F&& read) const {
    if (list.isNil()) return;
    auto* t = list.tablePtr();
    if (!t || !t->isSequence()) {
      report(path, "is not a list");
      return;
    }
    // Positions run from 1, as the values index them, and `read` gets each entry with its own
    // path, such as "missionCfg.enemies[2]".
    for (std::size_t i = 1; i <= list.len(); ++i) read(list[static_cast<int>(i)], indexed(path, i));
  }

  // Entries that are no text are dropped and the rest move up, so a position in the result need
  // not match the one in the list.
  std::vector<std::string> texts(const Value& list, const std::string& path) const {
    std::vector<std::string> out;
    eachOf(list, path, [&](const Value& v, const std::string& p) {
      if (v.isString())
        out.push_back(v.asString());
      else
        report(p, "is not a text");
    });
    return out;
  }

  // Both `id` and `level` are required, and without either the part is dropped. An absent quality
  // stays empty, and neither the range of the level nor the names are tested here.
  std::optional<CampaignShipPart> part(const Value& v, const std::string& path) const {
    if (!v.isTable()) {
      report(path, "is not a part record");
      return std::nullopt;
    }
    CampaignShipPart part;
    part.id = text(v["id"], path + ".id");
    auto level = whole(v["level"]);
    if (part.id.empty()) {
      report(path + ".id", "names no part");
      return std::nullopt;
    }
    if (!level) {
      report(path + ".level", "is not a whole number");
      return std::nullopt;
    }
    part.level = *level;
    part.quality = text(v["quality"], path + ".quality");
    return part;
  }

  // Only a missing `shipId` drops the entry; any other unreadable field or part is lost alone and
  // the ship stays.
  std::optional<CampaignShipEntry> ship(const Value& v, const std::string& path) const {
    if (!v.isTable()) {
      report(path, "is not a ship entry");
      return std::nullopt;
    }
    CampaignShipEntry e;
    e.record = v;
    e.shipId = text(v["shipId"], path + ".shipId");
    if (e.shipId.empty()) {
      report(path + ".shipId", "names no ship");
      return std::nullopt;
    }
    const Value items = v["items"];
    // `items` may be a list, whose positions are the slots, or a map from slot to part, so the
    // entries are walked by key instead of through `eachOf`.
    if (auto* t = items.tablePtr()) {
      for (const auto& [key, value] : t->entries()) {
        const std::string p = path + ".items[" + key.toString() + "]";
        auto slot = slotNumber(key);
        if (!slot || *slot < 1) {
          report(p, "is not a slot number");
          continue;
        }
        // `this->` is needed because the new variable `part` already hides the method of that name
        // inside its own initializer.
        auto part = this->part(value, p);
        if (!part) continue;
        // Different keys can mean one slot, as the texts "3" and "3.0" do. `emplace` keeps the
        // part met first and the later one is only reported.
        if (!e.items.emplace(*slot, *part).second) report(p, "fills a slot twice");
      }
    } else if (!items.isNil()) {
      report(path + ".items", "is not a part list or map");
    }
    e.maxHealth = num(v["max_health"], path + ".max_health");
    e.pos = point(v["pos"], path + ".pos");
    e.rot = num(v["rot"], path + ".rot");
    e.id = text(v["id"], path + ".id");
    e.warpIn = flag(v["warp_in"], path + ".warp_in");
    return e;
  }

  std::vector<CampaignShipEntry> ships(const Value& list, const std::string& path) const {
    std::vector<CampaignShipEntry> out;
    eachOf(list, path, [&](const Value& v, const std::string& p) {
      if (auto e = ship(v, p)) out.push_back(std::move(*e));
    });
    return out;
  }

  // The type decides which requirement is read, and a trigger without a usable requirement is
  // dropped as a whole, since it would have nothing to fire on.
  std::optional<CombatTriggerRecord> trigger(const Value& v, const std::string& path) const {
    if (!v.isTable()) {
      report(path, "is not a trigger record");
      return std::nullopt;
    }
    CombatTriggerRecord t;
    t.record = v;
    t.type = text(v["type"], path + ".type");
    const Value req = v["requirements"];
    if (t.type == "ship_health") {
      // Read with `number`, not `num`, because here an absent value is a fault too; the test below
      // reports both cases once. 0.5 means half, and 50 is refused.
      t.health = number(req["health"]);
      if (!t.health || *t.health < 0 || *t.health > 1) {
        report(path + ".requirements.health", "is not a fraction from 0 to 1");
        return std::nullopt;
      }
      // Optional: an empty `id` means the trigger names no particular entry.
      t.id = text(req["id"], path + ".requirements.id");
    } else if (t.type == "ships_destroyed") {
      auto count = whole(req["count"]);
      if (!count || *count < 1) {
        report(path + ".requirements.count", "is not a whole number of ships");
        return std::nullopt;
      }
      t.count = *count;
    } else {
      report(path + ".type", "is neither \"ship_health\" nor \"ships_destroyed\"");
      return std::nullopt;
    }
    const Value consequences = v["consequences"];
    const Value spawn = consequences["spawn_enemies"];
    if (!spawn.isTable()) {
      report(path + ".consequences.spawn_enemies", "is missing");
      return std::nullopt;
    }
    if (auto* c = consequences.tablePtr()) {
      c->forEach([&](const Value& key, const Value&) {
        // An unknown consequence is reported but does not cost the trigger its spawns.
        if (key != Value("spawn_enemies")) report(path + ".consequences." + key.toString(), "is no consequence");
      });
    }
    // The test above asks only for a table. One that is no list is reported by `ships`, and the
    // trigger stays with nothing to spawn.
    t.spawnEnemies = ships(spawn, path + ".consequences.spawn_enemies");
    return t;
  }

  // With no readable record the result has no goal set, but `record` still holds the value as it
  // was found.
  MissionRequirements requirements(const Value& v, const std::string& path) const {
    MissionRequirements r;
    r.record = v;
    auto* t = v.tablePtr();
    if (!t) {
      if (!v.isNil()) report(path, "is not a goal record");
      return r;
    }
    // Walks the keys present instead of asking for the known ones, so that a misspelt goal shows
    // up as a finding. A new goal needs a branch here, or it is reported as "is no goal".
    t->forEach([&](const Value& key, const Value& value) {
      const std::string k = key.toString();
      const std::string p = path + "." + k;
      if (k == "destroy_ships")
        r.destroyShips = texts(value, p);
      else if (k == "destroy_all_enemies")
        r.destroyAllEnemies = flag(value, p);
      else if (k == "space_station_not_destroyed")
        r.spaceStationNotDestroyed = flag(value, p);
      else if (k == "space_station_destroyed")
        r.spaceStationDestroyed = flag(value, p);
      else if (k == "ships_destroyed")
        r.shipsDestroyed = num(value, p);
      else if (k == "space_station_damage_taken")
        r.spaceStationDamageTaken = num(value, p);
      else if (k == "ship_damage_taken")
        r.shipDamageTaken = num(value, p);
      else if (k == "time_limit")
        r.timeLimit = num(value, p);
      else
        report(p, "is no goal");
    });
    return r;
  }

  // Fills a reward passed in by reference, so the same code serves a tier, through its base type,
  // and the rewards nested in it.
  void reward(const Value& v, const std::string& path, MissionReward& r) const {
    r.scraps = num(v["scraps"], path + ".scraps");
    r.credits = num(v["credits"], path + ".credits");
    r.crates = texts(v["crates"], path + ".crates");
    const Value material = v["material"];
    if (material.isTable()) {
      auto amount = number(material["amount"]);
      // Type and amount count only together; if either is missing or wrong, no material is set.
      if (material["type"].isString() && amount)
        r.material = MissionMaterial{material["type"].asString(), *amount};
      else
        report(path + ".material", "needs a `type` and an `amount`");
    } else if (!material.isNil()) {
      report(path + ".material", "is not a record");
    }
    const Value item = v["ship_item"];
    if (item.isTable()) {
      MissionShipItem s;
      // A bad rarity is dropped alone, and the others keep their order.
      eachOf(item["rarities"], path + ".ship_item.rarities", [&](const Value& e, const std::string& p) {
        auto chance = number(e["chance"]);
        if (chance && e["rarity"].isString())
          s.rarities.push_back({*chance, e["rarity"].asString()});
        else
          report(p, "needs a `chance` and a `rarity`");
      });
      s.items = texts(item["items"], path + ".ship_item.items");
      s.playerLevel = flag(item["player_level"], path + ".ship_item.player_level");
      r.shipItem = std::move(s);
    } else if (!item.isNil()) {
      report(path + ".ship_item", "is not a record");
    }
  }

  // Reads the plain reward fields only; a goal or a further nested reward inside this record is
  // not looked at.
  std::optional<MissionReward> nestedReward(const Value& v, const std::string& path) const {
    if (v.isNil()) return std::nullopt;
    if (!v.isTable()) {
      report(path, "is not a reward record");
      return std::nullopt;
    }
    MissionReward r;
    reward(v, path, r);
    return r;
  }

  MissionRewardTier tier(const Value& v, const std::string& path) const {
    MissionRewardTier t;
    t.record = v;
    t.requirements = requirements(v["requirements"], path + ".requirements");
    // The tier's own pay lies beside `requirements` in the same record, so it is read from `v`
    // with the path unchanged.
    reward(v, path, t);
    t.firstPlay = nestedReward(v["first_play"], path + ".first_play");
    t.consecutivePlays = nestedReward(v["consecutive_plays"], path + ".consecutive_plays");
    return t;
  }

  std::vector<CampaignDialogLine> lines(const Value& list, const std::string& path) const {
    std::vector<CampaignDialogLine> out;
    eachOf(list, path, [&](const Value& v, const std::string& p) {
      if (!v.isTable()) {
        report(p, "is not a dialogue line");
        return;
      }
      CampaignDialogLine line;
      line.record = v;
      line.actor = text(v["actor"], p + ".actor");
      line.spine = text(v["spine"], p + ".spine");
      // Kept as a value and not copied into a string, so that a localized text stays one.
      line.content = v["content"];
      // Speaker and content are both required, while an empty `spine` passes. A line without a
      // speaker is dropped before its content is tested.
      if (line.actor.empty()) {
        report(p + ".actor", "names no speaker");
        return;
      }
      if (!isText(line.content)) {
        report(p + ".content", "is not a text");
        return;
      }
      out.push_back(std::move(line));
    });
    return out;
  }

  CampaignBattle battle(const Value& v, const std::string& path) const {
    CampaignBattle b;
    b.record = v;
    b.time = num(v["time"], path + ".time");
    b.playerPos = point(v["player_pos"], path + ".player_pos");
    // The one number here with a default: absent or unreadable, the rotation is 0.
    b.playerRot = num(v["player_rot"], path + ".player_rot").value_or(0);
    b.enemies = ships(v["enemies"], path + ".enemies");
    const Value bounds = v["bounds"];
    if (!bounds.isNil()) {
      std::vector<double> box;
      for (int i = 1; i <= 4; ++i) {
        if (auto n = number(bounds[i])) box.push_back(*n);
      }
      // Two tests are needed: four numbers collected means that none of the first four was bad,
      // and a length of 4 means that no fifth follows. {0, "a", 10, 10} fails the first, {0, 0,
      // 10, 10, 5} the second.
      if (box.size() == 4 && bounds.len() == 4)
        b.bounds = box;
      else
        report(path + ".bounds", "is not {minX, minY, maxX, maxY}");
    }
    b.camCenter = point(v["cam_center"], path + ".cam_center");
    b.playerSpaceStation = point(v["player_space_station"], path + ".player_space_station");
    b.playerNoAnim = flag(v["player_no_anim"], path + ".player_no_anim");
    b.middleOfBattle = flag(v["middle_of_battle"], path + ".middle_of_battle");
    eachOf(v["triggers"], path + ".triggers", [&](const Value& t, const std::string& p) {
      if (auto trigger = this->trigger(t, p)) b.triggers.push_back(std::move(*trigger));
    });
    b.firstTimeExtraEnemiesDisplay =
        ships(v["first_time_extra_enemies_display"], path + ".first_time_extra_enemies_display");
    return b;
  }

 private:
  int _chapter;
  int _mission;
  Findings* _out;
};

}  // namespace

// Chapter 2, mission 7, path "missionCfg.enemies[1].shipId" gives "chapter 2 mission 7,
// missionCfg.enemies[1].shipId: names no ship". With both numbers 0 and no path it starts
// "campaign: ".
std::string Finding::toString() const {
  std::string where = mission > 0 ? "chapter " + std::to_string(chapter) + " mission " + std::to_string(mission)
                                  : (chapter > 0 ? "chapter " + std::to_string(chapter) : std::string("campaign"));
  return where + (path.empty() ? "" : ", " + path) + ": " + what;
}

Value data() { return kelmora::config()["space_map"]["campaign_levels"]; }

// Works in two steps: up to the tier test any failure gives up the mission, and after it a failure
// costs only the field or entry concerned.
std::optional<CampaignMissionRecord> decodeMission(const Value& v, int chapter, int position, Findings* findings) {
  const Reader r(chapter, position, findings);
  if (!v.isTable()) {
    r.report("", "is not a mission record");
    return std::nullopt;
  }
  CampaignMissionRecord m;
  m.record = v;
  auto level = whole(v["level"]);
  if (!level) {
    r.report("level", "is not a whole number");
    return std::nullopt;
  }
  // Missions are reached by position, so a record with `level` 4 in fifth place is refused rather
  // than moved.
  if (*level != position) {
    r.report("level", "is " + std::to_string(*level) + ", not the mission's position");
    return std::nullopt;
  }
  m.level = *level;
  const Value cfg = v["missionCfg"];
  if (!cfg.isTable()) {
    r.report("missionCfg", "is not a battle record");
    return std::nullopt;
  }
  const Value reward = v["reward"];
  bool tiers = reward.isTable() && reward.tablePtr()->isSequence() && reward.len() == 3;
  // `tiers` in the condition ends the loop at the first entry that is no table, and skips it when
  // the list itself has failed.
  for (int i = 1; tiers && i <= 3; ++i) tiers = reward[i].isTable();
  if (!tiers) {
    r.report("reward", "is not a list of three tier records");
    return std::nullopt;
  }
  m.title = v["title"];
  if (!isText(m.title)) r.report("title", "is not a text");
  m.cost = r.num(v["cost"], "cost");
  m.missionCfg = r.battle(cfg, "missionCfg");
  for (int i = 1; i <= 3; ++i) m.reward.push_back(r.tier(reward[i], indexed("reward", i)));
  m.dialog = r.lines(v["dialog"], "dialog");
  m.dialogPriorToMission = r.lines(v["dialog_prior_to_mission"], "dialog_prior_to_mission");
  // Tested here because `requirements` returns an empty record for nil; an unset `loseState` thus
  // tells "no lose state" from one without goals.
  if (!v["lose_state"].isNil()) m.loseState = r.requirements(v["lose_state"], "lose_state");
  return m;
}

CampaignChapters decode(const Value& levels, Findings* findings) {
  CampaignChapters out;
  const Reader campaign(0, 0, findings);
  auto* t = levels.tablePtr();
  if (!t || !t->isSequence()) {
    campaign.report("", levels.isNil() ? "is missing" : "is not a list of chapters");
    return out;
  }
  for (std::size_t c = 1; c <= levels.len(); ++c) {
    const Value list = levels[static_cast<int>(c)];
    const int chapter = static_cast<int>(c);
    auto* l = list.tablePtr();
    if (!l || !l->isSequence()) {
      // Later chapters would be reached at a wrong number.
      Reader(chapter, 0, findings).report("", "is not a list of missions; the campaign ends before it");
      break;
    }
    std::vector<CampaignMissionRecord> missions;
    for (std::size_t i = 1; i <= list.len(); ++i) {
      auto m = decodeMission(list[static_cast<int>(i)], chapter, static_cast<int>(i), findings);
      // The missions behind it would be reached at a wrong number.
      if (!m) break;
      missions.push_back(std::move(*m));
    }
    // Added even when cut short or empty, so the chapters after it keep their numbers. If mission
    // 12 fails, the chapter holds 11 missions and the later ones are not even examined for
    // findings.
    out.push_back(std::move(missions));
  }
  return out;
}

std::optional<CampaignMissionRecord> mission(int chapter, int number) {
  CampaignChapters chapters = decode(data());
  // The test against 1 is needed for 0, which would pass the size test and then index before the
  // first chapter.
  if (chapter < 1 || static_cast<std::size_t>(chapter) > chapters.size()) return std::nullopt;
  auto& missions = chapters[chapter - 1];
  if (number < 1 || static_cast<std::size_t>(number) > missions.size()) return std::nullopt;
  // `chapters` is local to this call, so the record can be moved out instead of copied.
  return std::move(missions[number - 1]);
}

// Start entries come first, then spawned ones in trigger order. Entries without an id are skipped,
// an id used twice appears twice, and `firstTimeExtraEnemiesDisplay` is not included.
std::vector<std::string> entryIds(const CampaignMissionRecord& mission) {
  std::vector<std::string> ids;
  for (const auto& e : mission.missionCfg.enemies) {
    if (!e.id.empty()) ids.push_back(e.id);
  }
  for (const auto& t : mission.missionCfg.triggers) {
    for (const auto& e : t.spawnEnemies) {
      if (!e.id.empty()) ids.push_back(e.id);
    }
  }
  return ids;
}

}  // namespace korvane::campaignlevels
