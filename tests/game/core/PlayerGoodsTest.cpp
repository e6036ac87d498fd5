// The player's mine production bonus: the chosen type at 1.5 and the other two at 0.75, written
// into the catalogue and onto the standing mines, and drawn from the configured sets at a load.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "fakes/FakeBuildings.h"
#include "game/core/CoreTestSupport.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/core/EconomyData.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/core/UiHooks.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;

// The chest claim popup as the crates fill it: the pages' entries in order, each page's first skin.
class ChestClaimPopup : public kelmora::Object, public ChestClaimView {
 public:
  // What one page has collected: an ordered list of entries, and a skin that stays nil until one
  // is given.
  struct Page {
    Value entries = Value::table();
    Value skin;
  };
  void addToPage(int page, const Value& entries, const Value& skin) override {
    Page& p = _pages[page];
    // Later calls for the same page add entries but do not change a skin already set.
    if (p.skin.isNil()) p.skin = skin;
    for (std::size_t i = 1; i <= entries.len(); ++i) p.entries.append(entries[static_cast<int>(i)]);
  }
  void claim() override { ++claims; }
  void setSkin(const Value&) override {}
  void setIsLocked(bool, double) override {}
  void setPack(const std::shared_ptr<ChestPack>&) override {}
  // Keyed by page number, counted from 1 as the player passes them; a page exists once something
  // was added to it.
  const std::map<int, Page>& getPages() const { return _pages; }
  int claims = 0;

 private:
  std::map<int, Page> _pages;
};

// A mine spot not yet built, under a mine's id.
class MineSpot : public UnbuiltMine {
  KEL_CLASS(MineSpot, "tests.game.MineSpot", UnbuiltMine)
 public:
  // Takes the id and cell that place() hands on, and brings its own render layer, which
  // UnbuiltMine needs at construction.
  MineSpot(const std::string& id, MapPair cell) : UnbuiltMine(kelmora::RenderService::instance().createLayer()) {
    _id = id;
    setCellPos(cell);
    setCellSize({1, 1});
  }
};

struct ProductionBonusTest : WorldTest {
  ProductionBonusTest() {
    // Empty entries for the three mines, for the bonus to be written into.
    config().set("buildings", Value::record({{"copper_mine", Value::table()},
                                             {"silicon_mine", Value::table()},
                                             {"titanium_mine", Value::table()}}));
  }
  std::shared_ptr<fakes::FakeBuilding> mine(const char* id, MapPair cell) { return place<fakes::FakeBuilding>(id, cell); }
};

TEST_F(ProductionBonusTest, AChoiceGoesIntoTheCatalogueAndOntoStandingMinesButNotUnbuiltOnes) {
  auto copper = mine("copper_mine", {2, 2});
  auto titanium = mine("titanium_mine", {3, 3});
  auto farm = mine("farm", {5, 5});
  auto spot = place<MineSpot>("silicon_mine", {7, 7});
  // Nil means that no choice was made yet, which differs from any number chosen.
  EXPECT_TRUE(player()->hasSetProductionBonusConfig().isNil());
  struct Case {
    int config;
    double copper, silicon, titanium;
  };
  // Choices 1, 2 and 3 raise copper, silicon and titanium in turn. 7 names no mine: it is
  // remembered as the choice, but the bonuses stay as choice 3 left them.
  for (const auto& c : {Case{1, 1.5, 0.75, 0.75}, Case{2, 0.75, 1.5, 0.75}, Case{3, 0.75, 0.75, 1.5}, Case{7, 0.75, 0.75, 1.5}}) {
    player()->setProductionBonusConfig(c.config);
    EXPECT_EQ(player()->hasSetProductionBonusConfig(), Value(c.config));
    EXPECT_EQ(copper->getBonus(), c.copper) << c.config;
    EXPECT_EQ(titanium->getBonus(), c.titanium) << c.config;
    // Silicon is read from the catalogue because its only place on the map is the unbuilt spot,
    // which carries the mine's id but must be passed over.
    EXPECT_EQ(config()["buildings"]["silicon_mine"]["bonus"], Value(c.silicon));
  }
  // A building that is no mine keeps its bonus of 1 through all the choices.
  EXPECT_EQ(farm->getBonus(), 1);
}

TEST_F(ProductionBonusTest, ALoadWithoutSavedBonusesDrawsThemFromTheConfiguredSets) {
  // A single set leaves no doubt about which one is drawn.
  config().set("misc", Value::record({{"production_bonuses",
                                       Value::list({Value::record({{"bonuses", Value::list({0.75, 0.75, 1.5})},
                                                                   {"list", Value::list({"silicon_mine", "copper_mine", "titanium_mine"})}})})}}));
  auto copper = mine("copper_mine", {2, 2});
  recordEvents();
  // A multiset, because which mine gets the 1.5 is left open while 0.75 must turn up twice.
  std::multiset<double> seen;
  player()->onDeserialized();
  for (const char* id : {"copper_mine", "silicon_mine", "titanium_mine"}) {
    seen.insert(player()->getProductionBonuses()[id].asNumber());
    // The player's record, the catalogue and the standing mine must agree after the draw, and the
    // change is announced once.
    EXPECT_EQ(config()["buildings"][id]["bonus"], player()->getProductionBonuses()[id]);
  }
  EXPECT_EQ(seen, (std::multiset<double>{0.75, 0.75, 1.5}));
  EXPECT_EQ(copper->getBonus(), player()->getProductionBonuses()["copper_mine"].asNumber());
  EXPECT_EQ(events->count("boost_productivity_changed"), 1u);
}

struct GoodsTest : WorldTest {
  GoodsTest() {
    config().set("items", Value::record({{"wheat", Value::record({{"category", "food"}})},
                                         {"meat", Value::record({{"category", "food"}})}}));
    // Lower than the 200 space food stored in a later test, which shows that the limit is not
    // applied there.
    config().set("max_space_food", 150);
  }
  // The room counts for each item type separately, and tests change it later through
  // maxItemsPerType.
  std::shared_ptr<fakes::FakeWarehouse> depot(const char* id, MapPair cell, int room) {
    auto w = place<fakes::FakeWarehouse>(id, cell);
    w->maxItemsPerType = room;
    return w;
  }
  std::shared_ptr<fakes::FakeMainWarehouse> mainDepot(int room) {
    auto w = place<fakes::FakeMainWarehouse>("main_warehouse", {9, 9});
    w->maxItemsPerType = room;
    return w;
  }
  template <typename W>
  static int held(const W& w, const char* type) {
    // A type that was never stored has no slot, and that counts as 0.
    auto slot = w->find(type);
    return slot ? slot->getNumExistingContent() : 0;
  }
  template <typename W>
  static void fill(W& w, const char* type, int n) {
    // Reserves a slot before placing each item, going straight to the warehouse, so a test decides
    // which one holds what instead of leaving it to the player.
    for (int i = 0; i < n; ++i) w->placeItem(w->reserveInputSlot(type, true), ItemFactory().create(type));
  }
  // The next whole number from 1 to n that the shared source gives, the source left as it was.
  static std::int64_t nextWhole(std::uint64_t seed, std::int64_t n) {
    // Seeded again after the draw, so the code under test gets the same number from its first
    // draw. It must not draw anything else before that.
    kelmora::Random::seed(seed);
    auto d = kelmora::Random::nextInt(1, n);
    kelmora::Random::seed(seed);
    return d;
  }
};

// What counts is how much of the remaining goods a warehouse can take. Of 30 wheat, b and c could
// take 25 and b comes first. Of the 5 left, a and c can both take all, so a gets them as the
// earlier one, although c has more room.
TEST_F(GoodsTest, GoodsFillTheWarehouseThatTakesMostThenTheMainWarehouseBeyondItsRoom) {
  auto main = mainDepot(0);
  auto a = depot("a", {1, 1}, 10);
  auto b = depot("b", {3, 3}, 25);
  auto c = depot("c", {5, 5}, 25);
  EXPECT_TRUE(player()->storeMaximumToWarehouse("wheat", 30));
  EXPECT_EQ(held(a, "wheat"), 5);
  EXPECT_EQ(held(b, "wheat"), 25);
  EXPECT_EQ(held(c, "wheat"), 0);
  EXPECT_EQ(held(main, "wheat"), 0);
  EXPECT_EQ(player()->getEconomy()->getItemCount("wheat"), 30);

  // With every room at 0 the 12 meat still go into the main warehouse, whose own limit is 0 too:
  // as the last resort it is filled past its limit.
  a->maxItemsPerType = b->maxItemsPerType = c->maxItemsPerType = 0;
  EXPECT_TRUE(player()->storeMaximumToWarehouse("meat", 12));
  EXPECT_EQ(held(main, "meat"), 12) << "nothing is lost";
}

TEST_F(GoodsTest, OnTheSpaceMapGoodsWaitInTheTemporaryInventory) {
  auto a = depot("a", {1, 1}, 10);
  // While the space map is open the goods go to the inventory of the space screens, and the
  // warehouse stays untouched despite its room for 10.
  game().setSpaceMapOpen(true);
  ASSERT_TRUE(game().isSpaceMapOpen());
  EXPECT_TRUE(player()->storeMaximumToWarehouse("wheat", 4));
  EXPECT_EQ(held(a, "wheat"), 0);
  EXPECT_EQ(game().fakeSpaceScreens()->inventory->getItemCount("wheat"), 4);
}

TEST_F(GoodsTest, StoringWithoutAMainWarehouseStoresWhatFitsAndReportsTheRest) {
  kelmora::test::LogCapture logs;
  auto a = depot("a", {1, 1}, 3);
  // Of 5 wheat 3 fit. They stay stored although the call returns false, and the log tells of the 2
  // that found no place.
  EXPECT_FALSE(player()->storeMaximumToWarehouse("wheat", 5));
  EXPECT_EQ(held(a, "wheat"), 3);
  EXPECT_TRUE(logs.contains("no warehouse takes"));
  a->maxItemsPerType = 0;
  EXPECT_FALSE(player()->storeMaximumToWarehouse("meat", 2)) << "no room anywhere does not crash either";
  EXPECT_EQ(held(a, "meat"), 0);
}

TEST_F(GoodsTest, RemovingTakesFromTheLastWarehouseFirstAndReportsAShortfall) {
  auto main = mainDepot(100);
  auto a = depot("a", {1, 1}, 100);
  auto b = depot("b", {3, 3}, 100);
  fill(a, "wheat", 10);
  fill(b, "wheat", 4);
  // The sign does not matter: -7 takes 7 out. The 4 in b, placed last, go first, then 3 of the 10
  // in a.
  EXPECT_TRUE(player()->removeItemFromWarehouses("wheat", -7));
  EXPECT_EQ(held(b, "wheat"), 0);
  EXPECT_EQ(held(a, "wheat"), 7);
  fill(main, "meat", 2);
  fill(b, "meat", 3);
  // 2 + 3 = 5 pieces cannot cover 7. The call takes them all the same and returns false, so a
  // caller that needs all or nothing must count the stock beforehand.
  EXPECT_FALSE(player()->removeItemFromWarehouses("meat", 7));
  EXPECT_EQ(held(main, "meat") + held(b, "meat"), 0) << "what they held is gone";
}

TEST_F(GoodsTest, ScrapsAndDropRangesDrawWithBothEndsIncluded) {
  mainDepot(100);
  std::set<double> scraps;
  // 10 to 20 holds 11 whole numbers, and 300 even draws leave one out with next to no chance, so
  // the set must show both ends and all between.
  for (int i = 0; i < 300; ++i) {
    Value granted = player()->grantCollectables(Value::record({{"scraps", Value::list({10, 20})}}));
    scraps.insert(granted[1]["num"].asNumber());
    EXPECT_EQ(granted[1]["scraps"], Value(true));
  }
  EXPECT_EQ(*scraps.begin(), 10);
  EXPECT_EQ(*scraps.rbegin(), 20);
  EXPECT_EQ(scraps.size(), 11u);

  // Spans 1 to 8 and 8 to 11: 8 belongs to the first entry.
  Value content = Value::record({{"item_drop_range",
                                  Value::record({{"items", Value::record({{"wheat", Value::record({{"range", 7}, {"amount", 1}})},
                                                                          {"meat", Value::record({{"range", 3}, {"amount", 2}})}})},
                                                 {"items_given", 1}})}});
  // The spans meet at 8 because each starts where the one before it ended: 1 + 7 = 8, then 8 + 3 =
  // 11. The draw is known beforehand from the seed, so each pick can be checked exactly.
  for (std::uint64_t seed = 1; seed < 60; ++seed) {
    auto draw = nextWhole(seed, 11);
    Value granted = player()->grantCollectables(content);
    EXPECT_EQ(granted[1]["type"], Value(draw <= 8 ? "wheat" : "meat")) << draw;
  }
}

TEST_F(GoodsTest, ProcessionPicksRepeatNoTypeUntilTheLevelRunsOutAndPagesGoToThePopupOnly) {
  mainDepot(100);
  // Level 1 has three candidates; wine belongs to level 2 and must not be picked.
  config().set("items", Value::record({{"wheat", Value::record({{"procession", 1}})},
                                       {"meat", Value::record({{"procession", 1}})},
                                       {"bread", Value::record({{"procession", 1}})},
                                       {"wine", Value::record({{"procession", 2}})}}));
  for (int round = 0; round < 20; ++round) {
    Value granted = player()->grantCollectables(
        Value::record({{"procession", Value::record({{"level", 1}, {"items", 2}, {"amount", 1}})}}), 3);
    // Three boxes of two items make six picks, two full runs through the three candidates. The
    // third pick already falls in the second box, so a box that started with fresh candidates
    // could repeat a type there.
    ASSERT_EQ(granted.len(), 6u);
    std::set<std::string> firstThree, lastThree;
    for (int i = 1; i <= 3; ++i) firstThree.insert(granted[i]["type"].asString());
    for (int i = 4; i <= 6; ++i) lastThree.insert(granted[i]["type"].asString());
    EXPECT_EQ(firstThree, (std::set<std::string>{"wheat", "meat", "bread"})) << "the boxes of one grant share the candidates";
    EXPECT_EQ(lastThree, firstThree);
  }
  ChestClaimPopup popup;
  Value granted = player()->grantCollectables(
      Value::record({{"pages", Value::list({Value::record({{"items", Value::record({{"scraps", 5}})}, {"skin", "one"}}),
                                            Value::record({{"items", Value::record({{"scraps", 7}})}, {"skin", "two"}})})}}),
      2, Value(), &popup);
  // The pages' entries go to the popup, so a caller that needs them cannot rely on the return
  // value.
  EXPECT_EQ(granted.len(), 0u) << "the returned list does not hold the pages";
  ASSERT_EQ(popup.getPages().size(), 2u);
  EXPECT_EQ(kelmora::json::encode(popup.getPages().at(2).entries), R"([{"scraps":true,"num":7}])");
  EXPECT_EQ(popup.getPages().at(2).skin, Value("two"));
  // 5 + 7 = 12 and not 24, although the box count passed is 2.
  EXPECT_EQ(player()->getScraps(), 12) << "pages are granted once, whatever the box count";
}

TEST_F(GoodsTest, TheFirstShipPartCrateGivesTheFirstTimePartsAndEveryOpeningSaves) {
  mainDepot(100);
  config().set("first_time_ship_parts_pack_content", Value::list({"plasma_cannon", "plasma_beam", "transam"}));
  // Common is the one quality and has the whole chance, so the rarity of the parts is certain.
  config().set("space_quality_order", Value::list({"common"}));
  config().set("space_qualities", Value::record({{"common", Value::record({{"chance", 1}})}}));
  std::shared_ptr<kelmora::Object> pushed;
  // Holds the popup after the opening is over, so that its pages can be read.
  UiHooks::get().pushPopup = [&](const std::shared_ptr<kelmora::Object>& popup) { pushed = popup; };
  UiHooks::get().newChestClaimPopup = [](const Value&, const Value&, std::function<void()>) {
    return std::make_shared<ChestClaimPopup>();
  };
  auto& sync = *game().fakeSync();
  player()->openCollectableBox(Value::record({{"scraps", 50}}), 1, "ship_parts_reward", "parts", nullptr, {});
  // The hook deals in plain objects; the cast gets back to the fake and fails if something else
  // was pushed.
  auto popup = std::dynamic_pointer_cast<ChestClaimPopup>(pushed);
  ASSERT_TRUE(popup);
  // The first crate opened for the ship parts reward hands out the configured parts instead of the
  // 50 scraps it was given.
  EXPECT_EQ(player()->getScraps(), 0) << "the content is ignored";
  ASSERT_EQ(popup->getPages().at(1).entries.len(), 3u);
  EXPECT_EQ(kelmora::json::encode(popup->getPages().at(1).entries[1]),
            R"({"level":1,"num":1,"type":"plasma_cannon","rarity":"common"})");
  EXPECT_EQ(player()->getShipParts().len(), 3u);

  // Without a reward name the content counts again, once for each box: 2 x 50 = 100. One save for
  // each of the two openings makes 2.
  player()->openCollectableBox(Value::record({{"scraps", 50}}), 2, Value(), Value(), nullptr, {});
  EXPECT_EQ(player()->getScraps(), 100);
  EXPECT_EQ(sync.count("save"), 2u);
}

TEST_F(GoodsTest, MaterialsWithoutLimitsTakeSpaceFoodOrFusionCellsAlone) {
  auto main = mainDepot(100);
  // Space food in the list is stored and the wheat beside it is dropped. All 200 arrive, above the
  // configured 150.
  player()->storeMatsWithoutLimits(Value::record({{"wheat", 3}, {"space_food", 200}}));
  EXPECT_EQ(player()->getSpaceFood(), 200);
  EXPECT_EQ(held(main, "wheat"), 0);
  // Without such an entry the whole list goes to the warehouses.
  player()->storeMatsWithoutLimits(Value::record({{"wheat", 3}, {"meat", 1}}));
  EXPECT_EQ(held(main, "wheat"), 3);
  EXPECT_EQ(held(main, "meat"), 1);
}

TEST_F(GoodsTest, ABoostFromTheOfferWallStartsTheEconomysBoostAndTheRecordCountsTheStock) {
  auto main = mainDepot(100);
  config().set("tapjoy", Value::record({{"default_boost_productivity_time", 3600}}));
  recordEvents();
  player()->setTapjoyAction("boost");
  player()->setTapjoyReward(2);
  // Carries out the stored action and clears it, so that handling the offer wall again does not
  // start the same boost twice.
  player()->handleTapjoy();
  EXPECT_TRUE(player()->getEconomy()->isProductivityBoosted());
  EXPECT_EQ(events->count("boost_productivity_changed"), 1u);
  EXPECT_TRUE(player()->getTapjoyAction().isNil());
  player()->storeMaximumToWarehouse("wheat", 3);
  player()->storeMaximumToWarehouse("meat", 2);
  // The record adds up the pieces of all types: 3 wheat and 2 meat make 5.
  EXPECT_EQ(player()->serialize()["total_resources"], Value(5));
}

}  // namespace
}  // namespace korvane::test
