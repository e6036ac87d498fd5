// Slots: the two-phase transfer protocol, keyed takes, what clearing counts, and save records.
#include <gtest/gtest.h>

#include "game/core/CoreClasses.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Slot.h"
#include "game/core/items/ItemFixture.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Assert.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

// Gives each test an empty slot for dust, a helper that fills it and one that saves and reloads
// it. A test that needs another type has to empty the slot and initialize it again.
struct SlotTest : ItemWorldTest {
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
  SlotTest() { slot->initialize("dust"); }
  // The reservation comes first because placing fulfils it. The item is returned so that tests can
  // check which object a later take gives back.
  ItemPtr place(const std::string& type = "dust") {
    ItemPtr item = ItemFactory().create(type);
    slot->reservePlacing();
    slot->placeContent(item);
    return item;
  }
  // A save of the slot read back through the save reader.
  std::shared_ptr<Slot> roundTrip(const std::string& expectedJson = {}) {
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"slot", Value(slot)}}));
    Value record = writer.serialize();
    std::string text = kelmora::json::encode(record);
    // Without an expected text the comparison is skipped and the slot is just read back.
    if (!expectedJson.empty()) {
      EXPECT_EQ(text, expectedJson);
    }
    kelmora::ClassRegistry table;
    registerCoreClasses(table);
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(table));
    auto loaded = reader.deserialize(kelmora::json::decode(text))["slot"].as<Slot>();
    // The loaded slot is completed here, as a separate step after reading. A failed load is
    // returned as null for the caller to assert on.
    if (loaded) {
      loaded->onDeserialized();
    }
    return loaded;
  }
};

TEST_F(SlotTest, TakesFollowTheProtocol) {
  // Without keys a take returns the most recently placed item.
  auto a = place();
  auto b = place();
  slot->reserveTaking();
  EXPECT_EQ(slot->takeContent(), b);
  slot->reserveTaking();
  EXPECT_EQ(slot->takeContent(), a);

  // With a key, a plain take skips the keyed item and returns the oldest one no key holds.
  a = place();
  b = place();
  auto c = place();
  // The key is the address of this variable; its value plays no part.
  int peep = 0;
  ASSERT_GT(slot->getNumUnreservedContent(), 0);
  auto any = [](const Slot::Content&) { return true; };
  EXPECT_EQ(slot->findUnreservedUnique(any), a) << "the oldest item not under a key";
  // Now a is under a key while b and c are free. One plain promise leaves 3 - 1 - 1 = 1 item
  // unreserved, and the take gives b, the older of the two, where a slot without keys would give
  // c.
  slot->reserveTakingUnique(&peep, a);
  EXPECT_EQ(slot->findUnreservedUnique(any), b);
  slot->reserveTaking();
  EXPECT_EQ(slot->getNumUnreservedContent(), 1);
  EXPECT_EQ(slot->takeContent(), b);
  EXPECT_EQ(slot->takeContentUnique(&peep), a);
  // Each take used up its own promise, so c remains and is free again.
  EXPECT_EQ(slot->getContent(), std::vector<Slot::Content>{c});
  EXPECT_EQ(slot->getNumUnreservedContent(), 1);
}

TEST_F(SlotTest, CountsSeparateHeldPromisedAndFreeItems) {
  struct Counts {
    bool occupied;
    bool empty;
    int numOccupied;
    int existing;
    int unreserved;
    int reservedPlacing;
  };
  auto counts = [&] {
    // The last figure counts places promised to arriving items, not items promised to takers,
    // which show as a lower unreserved count.
    return Counts{slot->isOccupied(), slot->isEmpty(), slot->getNumOccupiedSlots(), slot->getNumExistingContent(),
                  slot->getNumUnreservedContent(), slot->getNumReservedContent()};
  };
  auto expect = [&](Counts want, const char* when) {
    Counts got = counts();
    EXPECT_EQ(got.occupied, want.occupied) << when;
    EXPECT_EQ(got.empty, want.empty) << when;
    EXPECT_EQ(got.numOccupied, want.numOccupied) << when;
    EXPECT_EQ(got.existing, want.existing) << when;
    EXPECT_EQ(got.unreserved, want.unreserved) << when;
    EXPECT_EQ(got.reservedPlacing, want.reservedPlacing) << when;
  };
  expect({false, true, 0, 0, 0, 0}, "new");
  slot->reservePlacing();
  // A promised place makes the slot occupied while it is still empty, so the two flags are not
  // opposites.
  expect({true, true, 1, 0, 0, 1}, "a place promised to an item on its way");
  // Given back because place() makes its own reservation; a leftover one would show in the later
  // counts.
  slot->cancelPlacingReservation();
  place();
  place();
  slot->reserveTaking();
  expect({true, false, 2, 2, 1, 0}, "one of two promised to a taker");
  slot->cancelTakingReservation();
  int peep = 0;
  slot->reserveTakingUnique(&peep, slot->getContent().front());
  expect({true, false, 2, 2, 1, 0}, "one of two promised to one taker");
  slot->cancelTakingUniqueReservation(&peep);
  expect({true, false, 2, 2, 2, 0}, "the keyed promise given back");
}

TEST_F(SlotTest, AKeyedOnlySlotYieldsNoItemAndReleaseBuildsGoOn) {
  auto a = place();
  int peep = 0;
  slot->reserveTakingUnique(&peep, a);
  // The one item is already under a key, so this plain promise has no item to draw on.
  slot->reserveTaking();
  // Has to run before the take, which would otherwise stop at an assertion instead of returning
  // null.
  kelmora::Assertions::installSwitch();  // as the loader does: assertions off without _DEBUG
  EXPECT_EQ(slot->takeContent(), nullptr) << "every held item is under a key";
  EXPECT_EQ(slot->getContent().size(), 1u);
}

TEST_F(SlotTest, ConsumingCountsTheItemsAndClearingDoesNot) {
  for (int i = 0; i < 4; ++i) place();
  // One item goes here and the other three below, with today's consumption still 0, so the 4
  // counted at the end come from consumeAllContent alone.
  slot->clearNumContent(1);
  EXPECT_EQ(slot->getNumExistingContent(), 3);
  slot->clearAllContent();
  EXPECT_TRUE(slot->isEmpty());
  EXPECT_EQ(economy().getConsumedToday("dust"), 0);
  for (int i = 0; i < 4; ++i) place();
  slot->consumeAllContent();
  EXPECT_TRUE(slot->isEmpty());
  EXPECT_EQ(economy().getConsumedToday("dust"), 4);
}

TEST_F(SlotTest, PlainItemsSaveAsACountAndToolsAsTheirRecords) {
  for (int i = 0; i < 3; ++i) place();
  // Compared as exact text, so class names, field names and their order are all part of the save
  // format here.
  auto loaded = roundTrip(R"({"slot":{"__id":"class korvane.game.items.Slot","contentType":"dust","numContent":3}})");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->getType(), "dust");
  ASSERT_EQ(loaded->getNumExistingContent(), 3);
  EXPECT_NE(loaded->getContent()[0], slot->getContent()[0]) << "new items";
  EXPECT_EQ(loaded->getNumReservedContent(), 0);

  // Emptied first, so that no dust is left in a slot that now holds another type.
  slot->clearAllContent();
  slot->initialize("exoskeleton");
  auto drained = std::dynamic_pointer_cast<Exoskeleton>(place("exoskeleton"));
  place("exoskeleton");
  // Reading a record with just the power drains this one tool to 5.5 and leaves the other at 17,
  // so the two can be told apart after loading.
  drained->deserialize(Value::record({{"power", 5.5}}), {});
  loaded = roundTrip(
      R"({"slot":{"__id":"class korvane.game.items.Slot","contentType":"exoskeleton","numContent":2,)"
      R"("content":[{"__id":"class korvane.game.items.Exoskeleton","power":5.5},)"
      R"({"__id":"class korvane.game.items.Exoskeleton","power":17}]}})");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->getNumExistingContent(), 2);
  // Tools come back in the order they were placed, each with its own power.
  EXPECT_EQ(std::dynamic_pointer_cast<Exoskeleton>(loaded->getContent()[0])->getPower(), 5.5);
  EXPECT_EQ(std::dynamic_pointer_cast<Exoskeleton>(loaded->getContent()[1])->getPower(), 17);
}

TEST_F(SlotTest, ASavedSlotOfAnUnknownTypeLoadsEmpty) {
  kelmora::test::LogCapture capture;
  auto loaded = std::make_shared<Slot>();
  loaded->deserialize(Value::record({{"contentType", "unobtainium"}, {"numContent", 3}}), {});
  EXPECT_TRUE(loaded->isEmpty());
  EXPECT_TRUE(capture.contains("Can't find content of type:", kelmora::LogLevel::Error));
  // The type is known this time, so the count alone makes the slot load empty; 1e12 is also far
  // beyond what a 32-bit int can hold.
  loaded->deserialize(Value::record({{"contentType", "dust"}, {"numContent", 1e12}}), {});
  EXPECT_TRUE(loaded->isEmpty()) << "a count no holder has room for is a damaged record";
}

}  // namespace
}  // namespace korvane::test
