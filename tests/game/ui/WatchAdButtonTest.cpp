// The watch-ad button the popups get from the ad controller.
#include "game/ui/popups/WatchAdButton.h"

#include <gtest/gtest.h>

#include "game/core/AdsController.h"
#include "game/ui/ShellHooks.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/localization/Localization.h"

namespace korvane {
namespace {

using kelmora::Value;
using test::ShellTest;

// Has the ads controller make the button once the shell hooks are installed, pushes it on the
// popup stack as a window, and taps its slot to see the callback run once.
TEST_F(ShellTest, TheWatchAdButtonShowsItsLabelAndATouchOfItsSlotCallsBack) {
  installShellHooks();
  int taps = 0;
  AdsController ads;
  auto button = ads.createButton(kelmora::_T("WATCH_AD", "Watch ad"), [&taps] { ++taps; });
  // The button is dereferenced next, so a null one ends the test.
  ASSERT_TRUE(button);
  EXPECT_EQ(button->getId(), Value(WatchAdButton::ID));
  game().getPopupController()->push(button);
  step(2);
  EXPECT_EQ(text(skeletonOf(button), "COST"), "Watch ad");
  tap(button, "refresh_click");
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace korvane
