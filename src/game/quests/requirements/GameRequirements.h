/*
 * Two small bases hold what was read from a record, and the concrete kinds add the record keys in
 * initConfig and the test in meetsRequirements. The factory picks a class by its ID and calls
 * initConfig before handing the object out. That order matters: an unconfigured object has a
 * target of 0 or an empty id list, which most tests accept.
 */
#pragma once
// The game's requirement kinds: counts of buildings and items against a target, techs, mission
// techs and discovered map objects, each tested against the colony's state when asked.

#include <string>
#include <vector>

#include "kelmora/achievements/AchievementRequirement.h"

namespace korvane {

// Reads `buildings`/`items` (optional lists), the target and `type` the way every counting kind does.
class CountingRequirement : public kelmora::AchievementRequirement {
  KEL_CLASS(CountingRequirement, "korvane.achievements.requirements.CountingRequirement",
            kelmora::AchievementRequirement)
 protected:
  // The target keys are tried in the order given, so each kind lists its preferred key first.
  // Fields the record does not set keep their values.
  void read(const kelmora::Value& record, const char* listKey, std::initializer_list<const char*> targetKeys);
  bool hasList() const { return _hasList; }
  // Only the texts of the list. Duplicates are kept, so an id listed twice counts twice in a sum:
  // 2 of it give 4.
  std::vector<std::string> _ids;
  // Tells a missing list, which means the total over everything, from an empty one, which leaves
  // no ids to test.
  bool _hasList = false;
  // Compared as a double with the counts. At 0, an "at least" test passes for any count that is
  // not negative.
  double _n = 0;
  // Used when the record has no text `type`; it equals the Each of the kinds below.
  std::string _type = "each";
};

// Tests the buildings the economy counts as current, and can also demand that there are few of
// them.
class HaveBuildingRequirement : public CountingRequirement {
  KEL_CLASS(HaveBuildingRequirement, "korvane.achievements.requirements.HaveBuildingRequirement", CountingRequirement)
 public:
  // The text by which quest records name this kind. The factory's table stores this pointer, and
  // changing the text cuts off the records that use it.
  static constexpr const char* ID = "have_building";
  // The values a record's `type` may carry; they are compared as text with _type.
  struct TYPES {
    static constexpr const char* Each = "each";
    static constexpr const char* LessEach = "less_each";
    static constexpr const char* LessSum = "less_sum";
    static constexpr const char* Sum = "sum";
  };
  void initConfig(const kelmora::Value& record) override { read(record, "buildings", {"numBuildings", "count"}); }
  bool meetsRequirements() const override;
};

// Reads the same keys as HaveBuildingRequirement but asks for the constructed counts, and it has
// no upper limits.
class NumBuildingsConstructedRequirement : public CountingRequirement {
  KEL_CLASS(NumBuildingsConstructedRequirement, "korvane.achievements.requirements.NumBuildingsConstructedRequirement",
            CountingRequirement)
 public:
  static constexpr const char* ID = "num_buildings_constructed";
  struct TYPES {
    static constexpr const char* Each = "each";
    static constexpr const char* Sum = "sum";
  };
  void initConfig(const kelmora::Value& record) override { read(record, "buildings", {"numBuildings", "count"}); }
  bool meetsRequirements() const override;
};

// Asks for the produced counts, not for the stock, so the two item kinds can answer differently
// for the same record fields.
class NumItemsProducedRequirement : public CountingRequirement {
  KEL_CLASS(NumItemsProducedRequirement, "korvane.achievements.requirements.NumItemsProducedRequirement",
            CountingRequirement)
 public:
  static constexpr const char* ID = "num_items_produced";
  struct TYPES {
    static constexpr const char* Each = "each";
    static constexpr const char* Sum = "sum";
  };
  void initConfig(const kelmora::Value& record) override { read(record, "items", {"numItems"}); }
  bool meetsRequirements() const override;
};

// Asks for the items now in stock. Its less_each sets a ceiling that may be reached but not
// passed.
class NumItemsStockpiledRequirement : public CountingRequirement {
  KEL_CLASS(NumItemsStockpiledRequirement, "korvane.achievements.requirements.NumItemsStockpiledRequirement",
            CountingRequirement)
 public:
  static constexpr const char* ID = "num_items_stockpiled";
  struct TYPES {
    static constexpr const char* Each = "each";
    static constexpr const char* LessEach = "less_each";
    static constexpr const char* Sum = "sum";
  };
  void initConfig(const kelmora::Value& record) override { read(record, "items", {"numItems"}); }
  bool meetsRequirements() const override;
};

// Has no target number, so it stands apart from the counting kinds: every listed object must pass
// the test that the type selects.
class MapObjectsDiscoveredRequirement : public kelmora::AchievementRequirement {
  KEL_CLASS(MapObjectsDiscoveredRequirement, "korvane.achievements.requirements.MapObjectsDiscoveredRequirement",
            kelmora::AchievementRequirement)
 public:
  static constexpr const char* ID = "map_objects_discovered";
  struct TYPES {
    static constexpr const char* Buildable = "buildable";
    static constexpr const char* Visible = "visible";
  };
  void initConfig(const kelmora::Value& record) override;
  bool meetsRequirements() const override;

 private:
  std::vector<std::string> _objects;
  // The default asks for less_than nothing special: objects need only be discovered as visible
  // unless the record says "buildable".
  std::string _type = TYPES::Visible;
};

// Every listed id passes the test of its kind.
class TechListRequirement : public kelmora::AchievementRequirement {
  KEL_CLASS(TechListRequirement, "korvane.achievements.requirements.TechListRequirement", kelmora::AchievementRequirement)
 protected:
  // Replaces the ids with the texts under the key. If the key is missing the list is empty, and
  // the requirement is then met.
  void read(const kelmora::Value& record, const char* key);
  std::vector<std::string> _ids;
};

class TechRequirement : public TechListRequirement {
  KEL_CLASS(TechRequirement, "korvane.achievements.requirements.TechRequirement", TechListRequirement)
 public:
  static constexpr const char* ID = "tech";
  void initConfig(const kelmora::Value& record) override { read(record, "tech"); }
  bool meetsRequirements() const override;
};

// Reads the same `tech` key as TechRequirement, so only the ID separates their records; the ids
// are looked up among the mission techs.
class MissionTechRequirement : public TechListRequirement {
  KEL_CLASS(MissionTechRequirement, "korvane.achievements.requirements.MissionTechRequirement", TechListRequirement)
 public:
  static constexpr const char* ID = "mission_tech";
  void initConfig(const kelmora::Value& record) override { read(record, "tech"); }
  bool meetsRequirements() const override;
};

// The listed ids are buildings, not techs; the tech tree is asked whether it has the tech for
// each.
class TechForBuildingRequirement : public TechListRequirement {
  KEL_CLASS(TechForBuildingRequirement, "korvane.achievements.requirements.TechForBuildingRequirement",
            TechListRequirement)
 public:
  static constexpr const char* ID = "tech_for_buildings";
  void initConfig(const kelmora::Value& record) override { read(record, "buildings"); }
  bool meetsRequirements() const override;
};

}  // namespace korvane
