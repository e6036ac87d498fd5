// The exoskeletons' recharge notice, which the root schedules as the app stops.
#include <gtest/gtest.h>

#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/core/ReengagementController.h"
#include "game/core/items/Exoskeleton.h"
#include "game/root/ItemTestSupport.h"
#include "game/core/items/Slot.h"
#include "game/root/GameController.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/os/DeviceFacts.h"

namespace korvane::test {
namespace {

using fakes::FakeMainWarehouse;

TEST_F(ItemTest, TheRechargeNoticeWaitsForTheEmptiestExoskeleton) {
  // A phone, whose platform schedules local notifications.
  kelmora::platform::ScopedDeviceFacts android{kelmora::platform::FakeDeviceFacts::asAndroid()};
  // The bridge stands in for the platform's notification service and has to be there before the
  // game stops and schedules.
  offer("NotificationsBridge.android");
  kelmora::config().set("reengagement", Value::record({}));
  auto warehouse = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  // Runs one start and stop and returns the delays of the exoskeleton entries alone. The start
  // clears what an earlier round queued, so the rounds do not add up.
  auto notices = [&] {
    game().start(true);
    game().stop();
    std::vector<double> delays;
    for (const auto& e : game().reengagementController()->getQueue()) {
      if (e.category == "EXOSKELETON_FULL") delays.push_back(e.time);
    }
    return delays;
  };
  EXPECT_TRUE(notices().empty()) << "no exoskeleton at all";
  SlotPtr slot = warehouse->reserveInputSlot(Exoskeleton::TYPE);
  warehouse->placeItem(slot, make("exoskeleton"));
  EXPECT_TRUE(notices().empty()) << "every exoskeleton full";
  auto low = make<Exoskeleton>("exoskeleton");
  // A power of 16 is one short of full. At 0.00236 per second the missing unit takes 1 / 0.00236,
  // or about 424 s.
  low->deserialize(Value::record({{"power", 16}}), {});
  // A second slot is reserved so that the full exoskeleton stays in the warehouse. The delay must
  // then come from the emptier one, and there must be one notice, not two.
  slot = warehouse->reserveInputSlot(Exoskeleton::TYPE);
  warehouse->placeItem(slot, low);
  auto delays = notices();
  ASSERT_EQ(delays.size(), 1u);
  EXPECT_NEAR(delays[0], 1 / 0.002361111111111111, 1e-6) << "about 424 s";
}

}  // namespace
}  // namespace korvane::test
