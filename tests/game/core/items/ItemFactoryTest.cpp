// Items and the item factory: the kind made for an id, texts of an id, piles, collectables by tier
// and the two tier draws on the seeded random.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "game/core/items/Exoskeleton.h"
#include "kelmora/foundation/localization/Localization.h"
#include "game/core/items/Vehicle.h"
#include "game/core/items/Weapon.h"
#include "game/core/items/ItemFixture.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

// Runs one id through each branch of the choice, then checks that each new item starts with the
// full amounts of its record.
TEST_F(ItemWorldTest, TheFactoryPicksTheKindByIdThenByCategory) {
  struct Case {
    const char* id;
    // Compared by address below, so the item must be of exactly this class; a Weapon would not
    // pass for an Item.
    const kelmora::ClassInfo& cls;
    // The animation controller's name; nullopt means the item has none, as for plain dust.
    std::optional<std::string> look;
  };
  const Case cases[] = {
      {"exoskeleton", Exoskeleton::staticClass(), "builder_bot"},  // category "special": the id decides
      {"blaster", Weapon::staticClass(), "weapon"},
      {"car", Vehicle::staticClass(), "car"},
      {"dust", Item::staticClass(), std::nullopt},
  };
  for (const Case& c : cases) {
    ItemPtr item = ItemFactory().create(c.id);
    EXPECT_EQ(&item->getClass(), &c.cls) << c.id;
    EXPECT_EQ(item->getType(), c.id);
    EXPECT_EQ(item->getAnimController(), c.look) << c.id;
    EXPECT_EQ(item->getCategory(), Item::record(c.id)["category"].asString());
  }
  // The three numbers come from the fixture catalogue: `max_power` 17, `max_charge` 500 and
  // `bullets` 3.
  EXPECT_EQ(make<Exoskeleton>("exoskeleton")->getPower(), 17) << "a new exoskeleton is full";
  EXPECT_EQ(make<Vehicle>("car")->getCharge(), 500);
  EXPECT_EQ(make<Weapon>("blaster")->getBullets(), 3);
}

TEST_F(ItemWorldTest, TheNextItemOfAnIdFollowsItsRecordWhereverItWasChanged) {
  struct Case {
    const char* name;
    // Run in the middle of the case, between items made from the old record and the one that is
    // checked.
    std::function<void()> change;
    const kelmora::ClassInfo& cls;
    const char* category;
    const char* texture;
  };
  // The texture path is composed from the category only when itemRecord builds a record. So
  // writing the category in place turns dust into a Weapon but leaves resource_raw.png, while a
  // replaced record brings the path of its new category. A category of 7 is no text: it reads as
  // empty and the item is a plain Item.
  const Case cases[] = {
      {"the texture written in place", [] { Item::record("dust").set("texture", "dust_2.png"); }, Item::staticClass(),
       "raw", "dust_2.png"},
      {"the category written in place", [] { Item::record("dust").set("category", "weapon"); }, Weapon::staticClass(),
       "weapon", "ui/resources/resource_raw.png"},
      {"the record replaced", [] { kelmora::config()["items"].set("dust", itemRecord("food")); }, Item::staticClass(),
       "food", "ui/resources/resource_food.png"},
      {"the catalogue replaced", [] {
         kelmora::config().set("items", Value::record({{"dust", itemRecord("transport", Value::record({{"data", Value::record({{"max_charge", 5}})}}))}}));
       }, Vehicle::staticClass(), "transport", "ui/resources/resource_transport.png"},
      {"a category that is no text", [] { Item::record("dust").set("category", 7); }, Item::staticClass(), "",
       "ui/resources/resource_raw.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases edit the global configuration, so each starts from a new catalogue. Otherwise the
    // one-item catalogue of the fourth case would still be there for the fifth.
    kelmora::config().set("items", fixtureCatalogue());
    // Items are made before the change on purpose: anything kept from an earlier creation of this
    // id would be stale afterwards and show in the checks below.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(&ItemFactory().create("dust")->getClass(), &Item::staticClass());
    c.change();
    ItemPtr item = ItemFactory().create("dust");
    EXPECT_EQ(&item->getClass(), &c.cls);
    EXPECT_EQ(item->getType(), "dust");
    EXPECT_EQ(item->getCategory(), c.category);
    EXPECT_EQ(item->getTexture(), c.texture);
  }
}

// Items made in bulk share what they read of the catalogue: a later change of the record reaches
// the items made after it, never the ones made before, and an item never initialised reads empty.
TEST_F(ItemWorldTest, ItemsKeepTheCatalogueTextsTheyWereMadeWith) {
  // createInto appends to the vector, so creation order is index order: 0 to 3 before any change,
  // 4 and 5 after the first texture and category change, 6 after the second texture change.
  std::vector<kelmora::ObjectPtr> made;
  ItemFactory().createInto("dust", 3, made);
  made.push_back(ItemFactory().create("dust"));
  Item::record("dust").set("texture", "dust_2.png");
  Item::record("dust").set("category", "food");
  ItemFactory().createInto("dust", 2, made);
  Item::record("dust").set("texture", "dust_3.png");
  made.push_back(ItemFactory().create("dust"));
  const char* textures[] = {"ui/resources/resource_raw.png", "ui/resources/resource_raw.png",
                            "ui/resources/resource_raw.png", "ui/resources/resource_raw.png",
                            "dust_2.png",                    "dust_2.png",
                            "dust_3.png"};
  // Stops the test on a wrong count, since the loop indexes `textures` by position in `made`.
  ASSERT_EQ(made.size(), std::size(textures));
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    auto item = std::dynamic_pointer_cast<Item>(made[i]);
    ASSERT_TRUE(item);
    EXPECT_EQ(&item->getClass(), &Item::staticClass());
    EXPECT_EQ(item->getType(), "dust");
    EXPECT_EQ(item->getTexture(), textures[i]);
    // The category changed once, before item 4, so items 4 to 6 share it although their textures
    // differ.
    EXPECT_EQ(item->getCategory(), i < 4 ? "raw" : "food");
  }
  const Item blank;
  EXPECT_EQ(blank.getType(), "");
  EXPECT_EQ(blank.getCategory(), "");
  EXPECT_EQ(blank.getTexture(), "");
}

TEST_F(ItemWorldTest, TextsOfAnIdFallBackToTheReadableId) {
  // With no `singular` in the record, the id itself is made readable: the underscore becomes a
  // space and the first letter a capital.
  EXPECT_EQ(Item::getName("power_tool"), "Power tool");
  EXPECT_EQ(Item::getDescription("power_tool"), "Power tool");
  EXPECT_EQ(Item::getName("sun"), "Sun");
  // The group of sun comes from its `category_name`, that of pump from its `tier_name`; both are
  // shown with a capital.
  EXPECT_EQ(Item::getGroup("sun"), "Global");
  EXPECT_EQ(Item::getGroup("pump"), "Rare") << "a collectable is grouped by its tier";
  Item::record("dust").set("singular", Value(kelmora::_T("ITEM_SINGULAR_Dust", "Dust")));
  EXPECT_EQ(Item::getName("dust"), "Dust");
  using Color = std::array<double, 3>;
  EXPECT_EQ(Item::getFloatColor("dust"), (Color{1, 1, 1})) << "no colour: white";
  // The record holds 254, 186, 0 and each part is divided by 255, giving about 0.996, 0.729 and 0.
  // The factor 1.0 keeps the division from being done in integers, which would give 0.
  EXPECT_EQ(Item::getFloatColor("power_tool"), (Color{1.0 * 254 / 255, 186.0 / 255, 0}));
}

TEST_F(ItemWorldTest, PilesCoverTheDropRangeAndNothingWithoutOne) {
  std::map<std::size_t, int> sizes;
  // The map is sorted by pile size, so its first and last keys are the smallest and largest piles
  // seen. 400 draws are ample for each of the six sizes to turn up.
  for (int i = 0; i < 400; ++i) sizes[ItemFactory().createBulk("dust").size()]++;
  EXPECT_EQ(sizes.begin()->first, 5u);
  EXPECT_EQ(sizes.rbegin()->first, 10u);
  EXPECT_EQ(sizes.size(), 6u) << "every size from 5 to 10";
  // The titanium record has no `drop_range`.
  EXPECT_TRUE(ItemFactory().createBulk("titanium").empty());
}

TEST_F(ItemWorldTest, ATierGivesAPileForResourcesAndOneItemOtherwise) {
  ItemFactory factory;
  // Comes before any draw; an unprepared factory logs an error first, as the next test shows.
  factory.prepareCollectables();
  auto pile = factory.createRandomCollectableFromTier("resource");
  ASSERT_TRUE(std::holds_alternative<std::vector<ItemPtr>>(pile));
  // dust is the only fixture record with a `drop_range`, so a resource pile can hold nothing else.
  for (const ItemPtr& item : std::get<std::vector<ItemPtr>>(pile)) EXPECT_EQ(item->getType(), "dust");
  struct Case {
    const char* tier;
    std::vector<std::string> ids;
  };
  const Case cases[] = {{"common", {"graphene", "air_well"}},
                        {"rare", {"pump"}},
                        {"unique", {"optical_kit"}},
                        {"any", {"graphene", "air_well", "pump", "optical_kit"}}};
  for (const Case& c : cases) {
    // Checks only that no id from outside the tier is drawn; 20 draws do not prove that every id
    // of the tier turns up.
    for (int i = 0; i < 20; ++i) {
      auto drawn = factory.createRandomCollectableFromTier(c.tier);
      ASSERT_TRUE(std::holds_alternative<ItemPtr>(drawn)) << c.tier;
      const std::string type = std::get<ItemPtr>(drawn)->getType();
      EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), type), c.ids.end()) << c.tier << " gave " << type;
    }
  }
}

TEST_F(ItemWorldTest, TierDrawsFollowWeightsAndRarities) {
  ItemFactory factory;
  std::map<std::string, int> byWeight;
  // The weights stand for resource, common, rare and unique in that order. They sum to 4, so
  // common should come up 3/4 of the time and rare 1/4, and a weight of 0 is never drawn.
  for (int i = 0; i < 4000; ++i) byWeight[factory.getRandomTierFromWeights({0, 3, 1, 0})]++;
  // `count` is used here because `operator[]` would insert the missing tier.
  EXPECT_EQ(byWeight.count("resource"), 0u);
  EXPECT_EQ(byWeight.count("unique"), 0u);
  // For 4000 draws at 0.75 the standard deviation is about 0.007, so the tolerance of 0.03 leaves
  // more than four of them.
  EXPECT_NEAR(byWeight["common"] / 4000.0, 0.75, 0.03);
  EXPECT_NEAR(byWeight["rare"] / 4000.0, 0.25, 0.03);

  // A random collectable from an unprepared factory prepares it after an error line.
  kelmora::test::LogCapture capture;
  std::map<std::string, int> byRarity;
  for (int i = 0; i < 4000; ++i) {
    auto drawn = factory.createRandomCollectable();
    // The draw returns an item, not its tier, so the tier is looked up in the item's record.
    byRarity[Item::record(std::get<ItemPtr>(drawn)->getType())["tier"].asString()]++;
  }
  EXPECT_TRUE(capture.contains("Collectables not prepared!", kelmora::LogLevel::Error));
  EXPECT_TRUE(factory.isPrepared());
  EXPECT_NEAR(byRarity["common"] / 4000.0, 0.8, 0.03);
  EXPECT_NEAR(byRarity["rare"] / 4000.0, 0.15, 0.03);
  EXPECT_NEAR(byRarity["unique"] / 4000.0, 0.05, 0.02);

  // Rarities that add up to less than the draw: a warning and the first tier of the walk.
  kelmora::config()["collectables"].set("tiers", Value::record({{"rare", Value::record({{"rarity", 0}})},
                                                                {"common", Value::record({{"rarity", 0}})}}));
  ItemFactory starved;
  starved.prepareCollectables();
  // Drops the lines logged so far, so the warning checked below must come from this draw.
  capture.clear();
  auto drawn = starved.createRandomCollectable();
  // pump is the only rare item, so its id shows that the fallback chose rare, the tier written
  // first above. The common tier would have given graphene or air_well.
  EXPECT_EQ(std::get<ItemPtr>(drawn)->getType(), "pump");
  EXPECT_TRUE(capture.contains("Didn't find a random tier properly", kelmora::LogLevel::Warn));
}

TEST_F(ItemWorldTest, DestroyingAnItemCountsItsConsumptionAndTheSameSeedDrawsTheSame) {
  auto item = make("dust");
  item->destroy();
  item->destroy();
  EXPECT_EQ(economy().getConsumedToday("dust"), 1) << "a second destroy does nothing";
  std::vector<std::string> first;
  std::vector<std::string> second;
  // Seeding comes first in each pass, so any random numbers used in preparing the new factory
  // belong to the repeated sequence as well.
  for (auto* out : {&first, &second}) {
    kelmora::Random::seed(7);
    ItemFactory factory;
    factory.prepareCollectables();
    for (int i = 0; i < 10; ++i) out->push_back(std::get<ItemPtr>(factory.createRandomCollectable())->getType());
  }
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace korvane::test
