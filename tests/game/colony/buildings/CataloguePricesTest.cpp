// The colony's building prices and construction times on the bundled catalogue: the count rules
// give the listed prices, and a first-time price stands without a count rule.
#include <gtest/gtest.h>

#include "game/colony/buildings/BuildingUtil.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/config/GameConfig.h"
#include "game/core/config/ListedPrices.h"
#include "platform/core/Json.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

std::string text(const Value& v) { return kelmora::json::encode(v); }

struct BuildingCatalogueTest : WorldTest {
  BuildingCatalogueTest() {
    loadGameConfiguration(kelmora::test::sourceBundle());
    player();
  }
};

TEST_F(BuildingCatalogueTest, CountRulesGiveTheListedPrices) {
  std::vector<ListedPrice> cases = listedPrices();
  // A first-time price without a count rule.
  cases.push_back({"veggie_farm", 0, R"({"building_block":2})"});
  cases.push_back({"veggie_farm", 1, R"({"building_block":30,"graphene":2})"});
  for (const auto& c : cases) {
    EXPECT_EQ(text(colony::BuildingUtil::getBuildingCost(c.id, true, c.count)), c.price) << c.id << " n=" << c.count;
  }
  EXPECT_EQ(colony::BuildingUtil::getConstructionTime("fruit_farm", 1), Value(3000));
  EXPECT_EQ(colony::BuildingUtil::getConstructionTime("main_warehouse", 0), Value(0));
}

}  // namespace
}  // namespace korvane::test
