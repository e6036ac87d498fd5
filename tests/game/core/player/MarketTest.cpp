// The player's market through the save document: the bought slots and the known own offers come
// back from the written record, and a later own listing still recognises the saved offers.
#include "game/core/player/Market.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::json::decode;
using kelmora::json::encode;

struct MarketTest : WorldTest {
  static Value listing(const char* list) { return Value::record({{"type", Market::TYPES::ME}, {"list", decode(list)}}); }
};

TEST_F(MarketTest, SlotsAndKnownOffersSurviveTheSaveDocument) {
  struct Case {
    const char* name;
    const char* first;  // the listing before the save
    const char* later;  // the listing after the load
    int sold;
  };
  const Case cases[] = {
      {"numbered slot ids from 1", R"([{"slotid": 1, "position": 1}, {"slotid": 2, "position": 2}])",
       R"([{"slotid": 2, "position": 2}])", 1},
      {"a numbered slot id far from 1", R"([{"slotid": 7001, "position": 4}])", R"([{"slotid": 7001, "position": 4}])", 0},
      {"text slot ids", R"([{"slotid": "a9", "position": 3}, {"slotid": "b2", "position": 5}])", "[]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Market before;
    before.addSlot();
    before.setShelf(listing(c.first));
    Market after;
    after.deserialize(decode(encode(before.serialize())));
    EXPECT_EQ(after.getSlots(), before.getSlots());
    after.setShelf(listing(c.later));
    EXPECT_EQ(after.getNotificationCount(), c.sold);
    EXPECT_EQ(after.getItems().asTable()->count(), before.getItems().asTable()->count()) << "no offer saved twice";
  }
  Market fresh;
  fresh.deserialize(decode(R"({"slots": {}, "items": "x"})"));
  EXPECT_EQ(fresh.getSlots(), 3) << "a malformed record keeps a new market's values";
  EXPECT_FALSE(fresh.existsMarketplacePos(1));
}

}  // namespace
}  // namespace korvane::test
