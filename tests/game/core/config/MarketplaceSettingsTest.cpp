// The marketplace's settings as the bundle gives them, read the way their three readers read
// them: slot prices by slot count, credits for missing space cash, sale price ranges and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/core/config/ConfigTestSupport.h"
#include "game/core/config/GameConfig.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Singleton.h"

namespace korvane {
namespace {

using kelmora::config;
using kelmora::Value;

Value marketplace() { return test::loadFresh()["marketplace"]; }

TEST(MarketplaceSettings, SlotsSalesAndSpaceCashFollowTheTable) {
  Value m = marketplace();
  ASSERT_TRUE(m.isTable());
  EXPECT_EQ(m["start_slot_count"], Value(3));
  EXPECT_EQ(m["max_slot_count"], Value(12));
  Value prices = m["slot_expansion_price"];
  EXPECT_EQ(prices.len(), 15u);
  // The price of one more slot is the entry at the slot count + 1.
  EXPECT_EQ(prices[3 + 1], Value(200));
  EXPECT_EQ(prices[11 + 1], Value(600));
  EXPECT_EQ(prices[15], Value(0));
  EXPECT_EQ(std::ceil(50 / m["credits_to_spacecash"].asNumber()), 3);

  Value ranges = m["prices"]["ranges"];
  EXPECT_EQ(ranges.asTable()->count(), 29u);
  EXPECT_EQ(ranges["wheat"][1].asNumber() * 20, 20);
  EXPECT_EQ(ranges["wheat"][2].asNumber() * 20, 40);
  EXPECT_EQ(ranges["computer"][1].asNumber() * 5, 25);
  EXPECT_EQ(ranges["computer"][2].asNumber() * 5, 50);
  // Every item the merchant sells can be priced for sale, and nothing else.
  Value tiers = config()["merchant"]["tiers"];
  std::size_t sold = 0;
  for (int t = 1; t <= 3; ++t) {
    for (std::size_t i = 1; i <= tiers[t].len(); ++i) {
      ++sold;
      EXPECT_TRUE(ranges[tiers[t][static_cast<int>(i)]].isTable()) << tiers[t][static_cast<int>(i)].toString();
    }
  }
  EXPECT_EQ(sold, 29u);

  auto startCount = [&](double stock) { return std::min(stock, m["default_count"].asNumber()); };
  auto limit = [&](double stock) { return std::min(stock, m["slot_limit"].asNumber()); };
  EXPECT_EQ(startCount(7), 7);
  EXPECT_EQ(limit(7), 7);
  EXPECT_EQ(startCount(500), 20);
  EXPECT_EQ(limit(500), 100);
  EXPECT_EQ(m["increment"], Value(0.1));
  EXPECT_EQ(m["ad_cost"], Value(1));
}

}  // namespace
}  // namespace korvane
