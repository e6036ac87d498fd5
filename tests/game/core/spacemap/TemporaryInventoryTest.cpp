/*
 * Checks how changes made to a player during a stay in space are held back as pending sums and
 * later handed over to the player at home. Changes come in through the player while the space map
 * is shown, or straight through the inventory. They leave through transferToPlayer, or through a
 * stored record that deserialize or the load passes on. After a hand-over the pending sums must be
 * empty, or the same change would count twice.
 */
#include "game/core/spacemap/TemporaryInventory.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "game/core/player/TechTree.h"
#include "fakes/FakeSpaceScreens.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;

// A player whose warehouses record what they are asked to take and store.
struct StockedPlayer : Player {
  // Answers true without looking at any stock, so a removal cannot fail here. The amount arrives
  // as a positive number: a pending -3 copper is recorded as 3.
  bool removeItemFromWarehouses(const std::string& type, double n) override {
    removed.emplace_back(type, n);
    return true;
  }
  bool storeMaximumToWarehouse(const std::string& type, double n) override {
    stored.emplace_back(type, n);
    return true;
  }
  // Calls are kept in order and compared as whole lists, so a surplus or repeated warehouse call
  // fails a test too.
  std::vector<std::pair<std::string, double>> removed;
  std::vector<std::pair<std::string, double>> stored;
};

struct TemporaryInventoryTest : WorldTest {
  std::shared_ptr<StockedPlayer> p = std::make_shared<StockedPlayer>();
  TemporaryInventoryTest() {
    config().set("max_fusion_cells", 5);
    config().set("max_space_food", 150);
    // Silicon and copper are the only configured items, which is what makes "unobtainium" an
    // unknown item in the load cases.
    config().set("items", Value::record({{"silicon", Value::table()}, {"copper", Value::table()}}));
    game().setPlayer(p);
  }
  fakes::FakeSpaceScreens& space() { return *game().fakeSpaceScreens(); }
  TemporaryInventory& inventory() { return *space().getTemporaryInventory(); }
};

// With 3 cells at home, +5 and -1 in space make 8 and then 7, above the limit of 5. The events
// carry these sums, not the pending change of 4. The hand-over cuts 3 + 4 down to 5 and clears the
// change, so the surplus 2 are gone.
TEST_F(TemporaryInventoryTest, FusionCellsShowTheSumInSpaceAndAreCappedAtHome) {
  p->addFusionCells(3);
  space().showSpaceMap();
  // Recording starts after the first 3 cells were added, so only the two changes made in space are
  // in the list.
  recordEvents();
  p->addFusionCells(5);
  p->addFusionCells(-1);  // one attack
  EXPECT_EQ(p->getFusionCells(), 7);
  EXPECT_EQ(events->argsOf("fusion_cell_count_changed"), (std::vector<Value>{Value(8), Value(7)}));
  space().hideSpaceMap();
  inventory().transferToPlayer();
  EXPECT_EQ(p->getFusionCells(), 5);
  EXPECT_EQ(inventory().getFusionCellChange(), 0);
}

// The record holds the change and not the balance: 12 at home and -10 pending read as 2 in space.
TEST_F(TemporaryInventoryTest, TheSavedChangesAreHandedOverOnceOnLoad) {
  p->addCredits(12);
  space().showSpaceMap();
  p->deductCredits(10);
  EXPECT_EQ(p->getCredits(), 2);
  Value saved = inventory().serialize();
  EXPECT_EQ(saved["credits"], Value(-10));
  space().hideSpaceMap();

  // The colony load: a fresh player from the stored record, then the inventory's record.
  auto home = std::make_shared<StockedPlayer>();
  // The new player starts from the 12 credits held before the trip. Starting from the 2 shown in
  // space would subtract the 10 a second time.
  home->addCredits(12);
  game().setPlayer(home);
  inventory().deserialize(saved);
  EXPECT_EQ(home->getCredits(), 2);
  EXPECT_EQ(inventory().getCreditChange(), 0);
}

TEST_F(TemporaryInventoryTest, ResourcesAndTechsGoToTheWarehousesAndTheTechTree) {
  inventory().addItemType("silicon", 4);
  inventory().addItemType("copper", -3);
  // The two glass entries cancel out to 0, which must reach neither warehouse list.
  inventory().addItemType("glass", 2);
  inventory().addItemType("glass", -2);
  inventory().addTech("space_tech");
  EXPECT_EQ(inventory().getItemCount("silicon"), 4);
  EXPECT_EQ(inventory().getItemCount("iron"), 0);
  inventory().transferToPlayer();
  EXPECT_EQ(p->stored, (std::vector<std::pair<std::string, double>>{{"silicon", 4}}));
  EXPECT_EQ(p->removed, (std::vector<std::pair<std::string, double>>{{"copper", 3}}));
  EXPECT_TRUE(p->getTechTree()->isUnlocked("space_tech"));
  EXPECT_TRUE(inventory().getResources().asTable()->empty()) << "a zero entry goes too";
  EXPECT_TRUE(inventory().getTechs().empty());
}

// Deserializing hands over at once, without a call to transferToPlayer. Scraps staying at 7 after
// the second, unreadable record also shows that the first one left nothing pending to be added
// again.
TEST_F(TemporaryInventoryTest, ARecordWithoutTechsOrNumbersLoads) {
  inventory().deserialize(Value::record({{"scraps", 7}, {"resources", Value::record({{"silicon", 2}})}}));
  EXPECT_EQ(p->getScraps(), 7);
  EXPECT_EQ(p->stored.size(), 1u);
  EXPECT_EQ(p->getCredits(), 0);
  inventory().deserialize(Value("garbage"));
  EXPECT_EQ(p->getScraps(), 7);
}

// The load's hand-over of a stored record: what reads is handed over, what does not is logged
// and left out, and the rest still arrives.
TEST_F(TemporaryInventoryTest, TheLoadHandsOverWhatReadsAndLogsWhatIsSkipped) {
  using Stores = std::vector<std::pair<std::string, double>>;
  struct Case {
    const char* name;
    const char* record;
    // Expected totals of the player after the load, who starts with 10 credits: a record with -4
    // gives 6.
    double credits, scraps, fusionCells;
    Stores stored, removed;
    std::vector<std::string> techs;
    std::size_t errors;
  };
  const Case cases[] = {
      {"a whole record", R"({"credits":-4,"scraps":3,"fusionCellChange":2,"spaceFoodChange":0,
        "resources":{"silicon":2,"copper":-1},"tech":["space_tech"]})",
       6, 3, 2, {{"silicon", 2}}, {{"copper", 1}}, {"space_tech"}, 0},
      {"wrong number types count as 0", R"({"credits":"lots","scraps":[1],"fusionCellChange":1})",
       10, 0, 1, {}, {}, {}, 2},
      {"an unknown item and a bad amount are skipped", R"({"resources":{"unobtainium":5,"silicon":"2","copper":3}})",
       10, 0, 0, {{"copper", 3}}, {}, {}, 2},
      {"resources and techs of the wrong form", R"({"scraps":1,"resources":[],"tech":"space_tech"})",
       10, 1, 0, {}, {}, {}, 1},
      {"tech entries that name nothing", R"({"tech":["", 7, "warp"]})", 10, 0, 0, {}, {}, {"warp"}, 2},
      {"item counts beyond any store are skipped", R"({"resources":{"silicon":1e300,"copper":-100001}})",
       10, 0, 0, {}, {}, {}, 2},
      {"the largest count a store may hold arrives", R"({"resources":{"silicon":100000,"copper":-100000}})",
       10, 0, 0, {{"silicon", 100000}}, {{"copper", 100000}}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new player for each row keeps totals and warehouse calls of one record out of the next.
    // The log capture is renewed as well, so the error count belongs to this load alone.
    auto home = std::make_shared<StockedPlayer>();
    home->addCredits(10);
    game().setPlayer(home);
    kelmora::test::LogCapture logs;
    space().loadTemporaryInventory(kelmora::json::decode(c.record));
    EXPECT_EQ(home->getCredits(), c.credits);
    EXPECT_EQ(home->getScraps(), c.scraps);
    EXPECT_EQ(home->getFusionCells(), c.fusionCells);
    EXPECT_EQ(home->stored, c.stored);
    EXPECT_EQ(home->removed, c.removed);
    for (const auto& tech : c.techs) EXPECT_TRUE(home->getTechTree()->isUnlocked(tech)) << tech;
    EXPECT_EQ(logs.count(kelmora::LogLevel::Error), c.errors);
    // Comparing with an unused inventory covers every serialized field at once, so skipped values
    // may not stay behind as pending ones either.
    EXPECT_EQ(kelmora::json::encode(inventory().serialize()), kelmora::json::encode(std::make_shared<TemporaryInventory>()->serialize()))
        << "nothing stays pending";
  }
}

}  // namespace
}  // namespace korvane::test
