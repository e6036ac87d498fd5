// The missing-collectibles notice: its three choices, each closing the notice before its action.
#include <gtest/gtest.h>

#include <functional>

#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/buildings/PopupWarehouse.h"
#include "game/ui/popups/PopupMissingCollectibles.h"

namespace korvane::test {
namespace {

// Shows one notice three times, taps a different control each time, and checks which callback ran
// and that the notice closed.
struct PopupMissingCollectiblesTest : ShellTest {};

TEST_F(PopupMissingCollectiblesTest, TheMissingCollectiblesNoticeBuildsOrCancelsAndTheTextEntriesClose) {
  int built = 0, cancelled = 0;
  auto notice = std::make_shared<PopupMissingCollectibles>("onyx", "Onyx", "Wonder", [&] { ++built; }, [&] {
    // Checked inside the callback, as afterwards the stack would be empty in either order.
    EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "closed before the callback";
    ++cancelled;
  });
  EXPECT_EQ(notice->getContent()->get(),
            "You're missing <c:954219>Onyx</c> to build <c:954219>Wonder</c>\n"
            "You can find them in expeditions, resource crates and in space.");
  struct Case {
    const char* control;
    int built, cancelled;
  };
  // The counters run on through the cases: construct makes 1 and 0, crates adds nothing, cancel
  // makes 1 and 1. The order of the cases therefore matters.
  for (const Case& c : {Case{"construct_click", 1, 0}, Case{"crates_click", 1, 0}, Case{"cancel_click", 1, 1}}) {
    SCOPED_TRACE(c.control);
    notice->show();
    step(30);
    tap(notice->getBody(), c.control);
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_FALSE(notice->isOpen());
  }
}

}  // namespace
}  // namespace korvane::test
