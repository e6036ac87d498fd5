// Extendable buildings and their extensions on the real colony map: bonuses folded into the
// owner's efficiency, the maximum, finished extensions linking to the owner on their construction
// data's cell, removal through demolition, and the owner's save record with the relink by cell
// after a colony load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/MapController.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using test::rotation;

// Works out how owners and extensions act on each other, using a three-record catalogue small
// enough to check by hand: an owner's efficiency is 1 plus the bonuses of its linked extensions,
// times its boosts. A test finishes an owner first, by default at (8,8), then finishes extensions
// that name this cell, since the link is found by looking up the cell. The save tests run the
// other way, from records to live objects, and compare the directly written text with the encoded
// table. The load test builds its links from the cells in the owner's record, with no construction
// data involved.
class ExtensionsTest : public test::ColonyBuildingWorldFixture {
 protected:
  void SetUp() override {
    test::ColonyBuildingWorldFixture::SetUp();
    // A skip raised in the base SetUp only returns from that function, so this one has to stop by
    // itself before it touches a world that was not set up.
    if (IsSkipped()) return;
    // The two beds carry different bonuses so that a sum tells which of them are linked: 1.2 is
    // one farm_bed, 1.1 one grain_bed, 1.3 one of both. Only farm_bed has an energy value, which
    // the energy test relies on.
    useCatalogue(Value::record({
            {"farm", Value::record({{"rotations", rotation(2, 2)},
                                    {"extension", "farm_bed"},
                                    {"max_extensions", 3},
                                    {"extension_distance", 4}})},
            {"farm_bed", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 0.2},
                                        {"energy", -5}})},
            {"grain_bed", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 0.1}})},
    }));
  }

  // The default cell is the one the tests pass to extension() as the owner cell. An owner placed
  // elsewhere needs its own cell passed there, or the beds stay unowned.
  std::shared_ptr<colony::ExtendableBuilding> owner(MapPair cell = {8, 8}) {
    return finishedOn<colony::ExtendableBuilding>("farm", cell);
  }
  // Every event fired from now on.
  static std::shared_ptr<test::EventRecorder> heard() {
    auto events = std::make_shared<test::EventRecorder>();
    kelmora::Events::instance().addEventHandler(events);
    return events;
  }
};

TEST_F(ExtensionsTest, FinishedExtensionsLinkByTheOwnerCellAndRaiseItsEfficiency) {
  auto farm = owner();
  // Set by hand because no construction site runs in this test. The first finished bed has to
  // clear it.
  farm->setIsConstructingExtension(true);
  EXPECT_DOUBLE_EQ(farm->getEfficiency(), 1);

  // The last argument is the owner's cell in the construction data. It is the only thing that ties
  // the bed to the farm.
  auto first = extension("grain_bed", {10, 10}, MapPair{8, 8});
  EXPECT_EQ(first->getOwner(), farm);
  EXPECT_TRUE(first->isWorking()) << "working from the moment it is finished";
  EXPECT_FALSE(farm->isConstructingExtension()) << "the finished extension clears the under-way mark";
  // 1 + 0.1. The comparison is a near one because sums of 0.1 are not exact in binary.
  EXPECT_NEAR(farm->getEfficiency(), 1.1, 1e-12);

  extension("grain_bed", {10, 11}, MapPair{8, 8});
  EXPECT_NEAR(farm->getEfficiency(), 1.2, 1e-12) << "two grain beds";
  // Positions come back in the order in which the beds were linked.
  EXPECT_EQ(farm->getExtensionPositions(), (std::vector<MapPair>{{10, 10}, {10, 11}}));

  // Boosts and bonuses multiply.
  farm->addEfficiencyBoost(0.5, 10);
  // (1 + 0.5) * (1 + 0.1 + 0.1) = 1.8. Adding the boost to the bonuses would give 1.7 instead.
  EXPECT_NEAR(farm->getEfficiency(), 1.5 * 1.2, 1e-12);

  // Without an owner cell, or on a cell without an extendable building, it stays unowned.
  auto loose = extension("farm_bed", {13, 13});
  EXPECT_EQ(loose->getOwner(), nullptr);
  auto astray = extension("farm_bed", {12, 13}, MapPair{15, 15});
  EXPECT_EQ(astray->getOwner(), nullptr);
  // The two unowned beds must not have slipped into the farm's list, which still holds just the
  // grain beds.
  EXPECT_EQ(farm->getExtensions().size(), 2u);
}

// Builds two extensions of one id and changes the catalogue record between them. The second has to
// show the change, so a bonus remembered per id or per record table would fail here.
TEST_F(ExtensionsTest, AnExtensionTakesTheBonusItsRecordHoldsWhenItIsLoaded) {
  struct Case {
    const char* name;
    // Shares its table with the catalogue once it is set there, so a change made through this
    // handle is a change of the catalogue.
    Value record;
    // Done to the record between the first extension of the kind and the second.
    std::function<void(const Value& record)> between;
    double first, second;
  };
  Value answering = Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}});
  auto bonus = std::make_shared<double>(0.3);
  // The table itself holds no "bonus" key; the lookup is answered by this function. The number
  // sits behind a shared pointer so that the case can change the answer while the table's stored
  // content stays the same.
  answering.tablePtr()->setIndexFallback([bonus](const kelmora::Table&, const Value& key) {
    return key == Value("bonus") ? Value(*bonus) : Value();
  });
  // A record without a bonus counts as 0, whether the key was missing from the start or was set to
  // an empty value later.
  const std::vector<Case> cases = {
      {"written in place", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 0.2}}),
       [](const Value& r) { r.set("bonus", 0.4); }, 0.2, 0.4},
      {"taken out", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}, {"bonus", 0.2}}),
       [](const Value& r) { r.set("bonus", Value()); }, 0.2, 0},
      {"no bonus, then one", Value::record({{"type", "extension"}, {"rotations", rotation(1, 1)}}),
       [](const Value& r) { r.set("bonus", 0.5); }, 0, 0.5},
      {"answered through a lookup fallback", answering, [bonus](const Value&) { *bonus = 0.6; }, 0.3, 0.6},
  };
  int n = 0;
  // Each taken down again once read, so that the next stands on the same cell.
  auto bonusOfNew = [&](const std::string& id) {
    // Built without an owner cell: the bonus is read from the extension itself, so no farm is
    // needed.
    auto bed = extension(id, {10, 10});
    const double got = bed->getBonus();
    bed->remove();
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh id per case, bed_1 to bed_4, so that nothing kept for an earlier case's id can
    // answer for this one.
    const std::string id = "bed_" + std::to_string(++n);
    kelmora::config()["buildings"].set(id, c.record);
    EXPECT_DOUBLE_EQ(bonusOfNew(id), c.first);
    // Runs after the first bed is gone and before the second is made. Only what the second reads
    // at its own loading can give the new value.
    c.between(c.record);
    EXPECT_DOUBLE_EQ(bonusOfNew(id), c.second);
  }
}

TEST_F(ExtensionsTest, TheMaximumStopsExtendingUntilOneIsDemolished) {
  auto farm = owner();
  std::vector<std::shared_ptr<colony::ExtensionBuilding>> beds;
  const std::vector<MapPair> cells = {{10, 10}, {10, 11}, {11, 11}};
  // The question is asked before each bed is added, so it is answered at 0, 1 and 2 extensions of
  // the 3 allowed. The refusal is checked after the loop, at 3.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_TRUE(farm->canExtend()) << i << " of 3";
    beds.push_back(extension("farm_bed", cells[i], MapPair{8, 8}));
  }
  EXPECT_TRUE(farm->hasMaxExtensions());
  EXPECT_FALSE(farm->canExtend());
  // 1 + 3 * 0.2.
  EXPECT_NEAR(farm->getEfficiency(), 1.6, 1e-12);

  // Starts listening only once the beds stand, so that the recorded demolitions are those caused
  // by the removal below.
  auto events = heard();
  // The middle bed goes, which shows that the other two keep their order and that the right one
  // was unlinked: 1.6 falls to 1.4, and the farm is below its maximum again.
  beds[1]->remove();
  EXPECT_TRUE(farm->canExtend());
  EXPECT_EQ(farm->getExtensionPositions(), (std::vector<MapPair>{{10, 10}, {11, 11}}));
  EXPECT_NEAR(farm->getEfficiency(), 1.4, 1e-12);
  EXPECT_TRUE(beds[1]->isDestroyed());
  EXPECT_EQ(GameWorld::instance().getColonyMap()->getObjectOnCell({10, 11}), nullptr) << "off the map";
  EXPECT_EQ(events->argsOf(Building::EVENT_BUILDING_DEMOLISHED), (std::vector<Value>{Value(beds[1])}))
      << "removal goes through demolition";
}

TEST_F(ExtensionsTest, RemovingAllExtensionsDemolishesEachAndLeavesTheOwnerBare) {
  auto farm = owner();
  auto a = extension("farm_bed", {10, 10}, MapPair{8, 8});
  auto b = extension("grain_bed", {10, 11}, MapPair{8, 8});
  auto events = heard();
  // One bed of each kind is linked, so the efficiency has to fall from 1.3 back to exactly 1.
  farm->removeExtensions();
  EXPECT_TRUE(farm->getExtensions().empty());
  EXPECT_TRUE(farm->getExtensionPositions().empty());
  EXPECT_TRUE(a->isDestroyed() && b->isDestroyed());
  EXPECT_DOUBLE_EQ(farm->getEfficiency(), 1);
  const auto demolished = events->argsOf(Building::EVENT_BUILDING_DEMOLISHED);
  EXPECT_EQ(demolished.size(), 2u) << "each is demolished";
  // Counted one by one instead of compared as a list, so the test does not depend on the order in
  // which the beds are demolished.
  EXPECT_EQ(std::count(demolished.begin(), demolished.end(), Value(a)), 1);
  EXPECT_EQ(std::count(demolished.begin(), demolished.end(), Value(b)), 1);
}

TEST_F(ExtensionsTest, AnExtensionWorksWhateverItsSwitchEnergyAndReach) {
  auto farm = owner();
  auto bed = extension("farm_bed", {10, 10}, MapPair{8, 8});
  // Read after the bed is finished and before it is switched, so the later comparison covers what
  // the switch, the shortage and the update do to the colony's energy.
  const double energy = ledger().getEnergy();
  bed->toggleEnable();
  ledger().setEnergyDelta(-100);
  bed->update(1);
  // True means out of reach here, as the status test below shows with the same call.
  bed->checkIsReachable(true);
  EXPECT_TRUE(bed->isWorking());
  EXPECT_NEAR(farm->getEfficiency(), 1.2, 1e-12) << "a disabled extension keeps its bonus";
  // The 100 set above is the whole difference. A share of the bed's -5 added or given back by the
  // switch or the update would show up as a few units more or less.
  EXPECT_DOUBLE_EQ(ledger().getEnergy(), energy - 100) << "its catalogue energy never enters the colony's";
  EXPECT_DOUBLE_EQ(bed->getBonusPercentage(), 20);
}

TEST_F(ExtensionsTest, AnExtensionsStatusAnswersAtOnceAreItsAnswersOneByOne) {
  owner();
  auto bed = extension("farm_bed", {10, 10}, MapPair{8, 8});
  // Seen through the base type, so that the plain call picks the extension's own version while the
  // qualified call further down runs the base's body.
  const colony::BuildingStatus& status = *bed;
  // Puts the nine flags into one list so that a single comparison covers them. The expedition
  // answer is left out because the two forms differ there on purpose; it is checked separately.
  auto listed = [](const colony::BuildingStatus::IndicatorAnswers& a) {
    return std::vector<bool>{a.enabled,     a.noEnergy,   a.unreachable,   a.noStaff,    a.noInput,
                             a.fullStorage, a.canUpgrade, a.storageFilled, a.prioritized};
  };
  // The steps build on one another and their order matters: the bed is still switched off in the
  // third row, and the fourth switches it on while it stays out of reach.
  struct Case {
    const char* state;
    std::function<void()> step;
    bool enabled, unreachable;
  } cases[] = {
      {"finished", [] {}, true, false},
      {"switched off", [&] { bed->toggleEnable(); }, false, false},
      {"off and out of reach", [&] { bed->checkIsReachable(true); }, false, true},
      {"on and out of reach", [&] { bed->toggleEnable(); }, true, true},
      {"on and in reach", [&] { bed->checkIsReachable(false); }, true, false},
  };
  for (const auto& c : cases) {
    c.step();
    const auto atOnce = status.indicatorAnswers();
    // The base's form asks every question through its own call.
    EXPECT_EQ(listed(atOnce), listed(status.BuildingStatus::indicatorAnswers())) << c.state;
    EXPECT_EQ(atOnce.enabled, c.enabled) << c.state;
    EXPECT_EQ(atOnce.unreachable, c.unreachable) << c.state;
    // No expedition to ask about: the indicator need not look for one.
    EXPECT_EQ(atOnce.expeditionFinished, std::optional<bool>(false)) << c.state;
    // An empty optional is "not answered", which is different from the extension's definite false.
    EXPECT_EQ(status.BuildingStatus::indicatorAnswers().expeditionFinished, std::nullopt) << c.state;
  }
}

// --- The save record and the relink.

Value read(const std::string& json) { return test::readRecord(json); }
std::string write(const Value& tree) { return test::writeRecord(tree); }

TEST_F(ExtensionsTest, TheOwnerRecordNestsTheBuildingAndListsExtensionCellsOnlyWhenThereAreAny) {
  auto farm = owner();
  farm->setIsConstructingExtension(true);
  // The nested building part is the same in both expected texts. The whole text is compared, so
  // the order of the keys counts too, and an empty boost table has to come out as {}.
  const std::string building =
      R"({"bonus":1,"id":"farm","variation":1,"rotation":1,"pos":[8,8],"enabled":true,"efficiencyBoost":{},)"
      R"("disabledStaff":0})";
  // Without extensions the key is left out altogether instead of being written as an empty list.
  EXPECT_EQ(kelmora::json::encode(farm->serialize()), R"({"building":)" + building + R"(,"constructing":true})");
  extension("farm_bed", {10, 10}, MapPair{8, 8});
  // The flag was set to true above and reads false now because the finished bed cleared it. No
  // setter is called in between.
  EXPECT_EQ(kelmora::json::encode(farm->serialize()),
            R"({"building":)" + building + R"(,"extensions":[[10,10]],"constructing":false})");

  // The extension writes the plain building record under its own class string, without its owner.
  auto saved = write(Value::record({{"o", Value(farm->getExtensions()[0])}}));
  // rfind with position 0 can only match at the very start, so this is a "starts with" test. The
  // rest of the bed's record is not compared here.
  EXPECT_EQ(saved.rfind(R"({"o":{"__id":"class game.map.buildings.ExtensionBuilding","bonus":0.2,"id":"farm_bed",)", 0), 0u)
      << saved;
}

// An extension writes its record straight into the save: the bytes are those of its table's
// encoding whatever the record holds, and they read back to the same record.
TEST_F(ExtensionsTest, AnExtensionsDirectRecordIsItsTablesEncoding) {
  owner();
  const std::string id = R"("__id":"class game.map.buildings.ExtensionBuilding",)";
  // The first record has the least a bed needs, the second has the optional fields filled. The
  // third holds values that are easily mistaken for absent ones: a zero offset, an empty boost
  // list and a construction number of 0.
  const std::vector<std::string> records = {
      R"("id":"farm_bed","pos":[10,10])",
      R"("bonus":0.25,"id":"grain_bed","variation":1,"rotation":1,"pos":[11,10],"objectOffset":[3,-2.5],)"
      R"("enabled":false,"efficiencyBoost":[{"time":8,"boost":0.25},{"time":1.5,"boost":-1}],"disabledStaff":0,)"
      R"("constructionNumber":3)",
      R"("id":"farm_bed","pos":[0.5,2],"objectOffset":[0,0],"efficiencyBoost":[],"constructionNumber":0)",
  };
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    Value tree = test::readRecord("{\"o\":{" + id + record + "}}");
    auto bed = tree["o"].as<colony::ExtensionBuilding>();
    ASSERT_TRUE(bed);
    // The first round writes the record as it was read. The second writes it after the boost and
    // the offset set at the end of the first.
    for (int round = 0; round < 2; ++round) {
      kelmora::Serializer writer;
      // The tree holds the live bed itself, so a new writer sees its present state and not the
      // text it was read from.
      writer.setSerializationTable(tree);
      const std::string text = kelmora::json::encode(writer.serialize());
      EXPECT_EQ(writer.serializeToJson(), text);
      Value again = test::readRecord(text);
      ASSERT_TRUE(again["o"].as<colony::ExtensionBuilding>());
      // Reading the text and writing it again has to give the same bytes, so nothing is lost or
      // added on the way.
      EXPECT_EQ(write(again), text);
      // Then with a boost running and the look moved.
      bed->addEfficiencyBoost(0.5, 4);
      bed->setObjectOffset(std::pair<double, double>{-1, 2});
    }
  }
}

// A save after a save copies the text of an unchanged record: every field the record is written
// from, changed between two saves, shows in the second one as its table's encoding has it.
TEST_F(ExtensionsTest, ASecondSaveWritesEveryChangeOfTheRecord) {
  owner();
  // The tree keeps pointing at this one bed through all the changes below. A save after a change
  // therefore meets the same object as the save before it.
  Value tree = test::readRecord(
      R"({"o":{"__id":"class game.map.buildings.ExtensionBuilding","id":"farm_bed","pos":[10,10]}})");
  auto bed = tree["o"].as<colony::ExtensionBuilding>();
  ASSERT_TRUE(bed);
  struct Change {
    const char* name;
    std::function<void(colony::ExtensionBuilding&)> apply;
  };
  // The changes add up on one bed, so their order counts: there has to be an offset before it can
  // go. A construction number of 0 and none at all are separate rows because their texts must
  // differ.
  const std::vector<Change> changes = {
      {"nothing", [](colony::ExtensionBuilding&) {}},
      {"bonus", [](colony::ExtensionBuilding& b) { b.setBonus(0.75); }},
      {"cell", [](colony::ExtensionBuilding& b) { b.setCellPos(MapPair{11, 12.5}); }},
      {"offset", [](colony::ExtensionBuilding& b) { b.setObjectOffset(std::pair<double, double>{3, -2}); }},
      {"offset gone", [](colony::ExtensionBuilding& b) { b.setObjectOffset(std::nullopt); }},
      {"enabled", [](colony::ExtensionBuilding& b) { b.toggleEnable(); }},
      {"construction", [](colony::ExtensionBuilding& b) { b.setConstructionNumber(4); }},
      {"construction zero", [](colony::ExtensionBuilding& b) { b.setConstructionNumber(0); }},
      {"construction gone", [](colony::ExtensionBuilding& b) { b.setConstructionNumber(std::nullopt); }},
      {"boost", [](colony::ExtensionBuilding& b) { b.addEfficiencyBoost(0.5, 4); }},
      {"after the boost", [](colony::ExtensionBuilding&) {}},
  };
  std::string before;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply(*bed);
    kelmora::Serializer writer;
    writer.setSerializationTable(tree);
    const std::string text = kelmora::json::encode(writer.serialize());
    // Compared with a fresh encoding of the table, so text kept from the previous save that missed
    // a change would differ here.
    EXPECT_EQ(writer.serializeToJson(), text);
    // Again with nothing changed: the kept text.
    EXPECT_EQ(writer.serializeToJson(), text);
    const std::string name = change.name;
    // The two rows that change nothing are left out, since their text need not differ. For the
    // others this shows that the field really reaches the record; without it, a field missing from
    // both encodings would pass unnoticed.
    if (name != "nothing" && name != "after the boost") EXPECT_NE(text, before);
    before = text;
  }
}

TEST_F(ExtensionsTest, AfterALoadTheOwnerRelinksItsExtensionsByCellWhateverTheOrder) {
  struct Case {
    const char* name;
    std::string owner;  // the owner's record, with its saved cells
    bool ownerFirst;    // saved before its extensions
    // The expected order is that of the saved cells, not that of the objects. In the second case
    // (10,11) comes first although the bed on (10,10) is loaded before it.
    std::vector<MapPair> linked;
    double efficiency;
    bool constructing;
  };
  const std::string building = R"("id":"farm","pos":[8,8])";
  // The efficiencies follow from the beds found: 1 + 0.2 + 0.1 = 1.3 for both, 1.2 for the
  // farm_bed alone, 1.1 for the grain_bed alone. In the flat record the constructing mark stays
  // true, so relinking does not clear it as finishing an extension does.
  const std::vector<Case> cases = {
      {"both extensions, saved after the owner", R"({"building":{)" + building + R"(},"extensions":[[10,10],[10,11]]})",
       true, {{10, 10}, {10, 11}}, 1.3, false},
      {"both extensions, saved before the owner", R"({"building":{)" + building + R"(},"extensions":[[10,11],[10,10]]})",
       false, {{10, 11}, {10, 10}}, 1.3, false},
      {"one cell holds no extension", R"({"building":{)" + building + R"(},"extensions":[[10,10],[14,14]]})", true,
       {{10, 10}}, 1.2, false},
      {"the older flat record", "{" + building + R"(,"extensions":[[10,11]],"constructing":true})", true, {{10, 11}},
       1.1, true},
      {"no extensions", R"({"building":{)" + building + R"(}})", true, {}, 1, false},
  };
  // Neither bed names its owner. The link can come only from the cells in the owner's record.
  const std::string beds =
      R"({"__id":"class game.map.buildings.ExtensionBuilding","id":"farm_bed","pos":[10,10]},)"
      R"({"__id":"class game.map.buildings.ExtensionBuilding","id":"grain_bed","pos":[10,11]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the map so that the beds of the previous case neither hold the cells nor get linked
    // again.
    game().clearMap();
    const Value tree = read("[" + beds + "]");
    auto farm = std::make_shared<colony::ExtendableBuilding>(layer());
    farm->deserialize(kelmora::json::decode(c.owner), {});
    // Lists count from 1, so tree[1] is the farm_bed on (10,10) and tree[2] the grain_bed on
    // (10,11).
    Value objects = Value::table();
    if (c.ownerFirst) objects.append(Value(farm));
    objects.append(tree[1]);
    objects.append(tree[2]);
    if (!c.ownerFirst) objects.append(Value(farm));
    // With the owner first in the list, its beds come after it. The links must be there all the
    // same once this call returns.
    game().loadMapObjects(objects);

    EXPECT_EQ(farm->getExtensionPositions(), c.linked);
    // Has to stop the test on a mismatch, because the loop below indexes the extensions by the
    // expected cells.
    ASSERT_EQ(farm->getExtensions().size(), c.linked.size());
    for (std::size_t i = 0; i < c.linked.size(); ++i) {
      EXPECT_EQ(farm->getExtensions()[i]->getCellPos(), c.linked[i]);
      auto bed = std::dynamic_pointer_cast<colony::ExtensionBuilding>(farm->getExtensions()[i]);
      ASSERT_TRUE(bed);
      EXPECT_EQ(bed->getOwner(), farm);
      // A loaded bed works without going through the finishing step again.
      EXPECT_TRUE(bed->isWorking());
    }
    EXPECT_NEAR(farm->getEfficiency(), c.efficiency, 1e-12);
    EXPECT_EQ(farm->isConstructingExtension(), c.constructing);
  }
}

}  // namespace
}  // namespace korvane
