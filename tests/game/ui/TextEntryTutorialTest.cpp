// The text-entry popup's rides with the keyboard and its close, and the tutorial page's close
// control with its callback and event, on the bundle's placeholder skeletons.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/NUI.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/InputPopup.h"
#include "game/ui/popups/TutorialPopup.h"

namespace korvane::test {
namespace {

// A text-entry popup on the message popup's skeleton.
class NamePopup : public InputPopup {
  KEL_CLASS(NamePopup, "tests.ui.NamePopup", InputPopup)
 public:
  NamePopup() = default;
  // Initialization is a separate step on the finished object, where a virtual such as
  // _createLayout reaches this class's override. During a base constructor it would not.
  static std::shared_ptr<NamePopup> make() {
    auto p = std::make_shared<NamePopup>();
    p->initialize("name_window");
    return p;
  }

 protected:
  void _createLayout(const std::string& id) override {
    // The closing test ends disappear on this skeleton, so another file put here needs that
    // animation too.
    _view = kelmora::nui::NUI::create(Value::record(
        {{"id", id}, {"size", Value::list({1600, 900})}, {"spine", Value::record({{"file", "ui/popups/popup_general_big.json"}})}}));
  }
};

struct TextEntryTest : ShellTest {};

TEST_F(TextEntryTest, TheKeyboardLiftsThePopupOnceAndEndingEntryBringsItHome) {
  auto popup = NamePopup::make();
  game().getPopupController()->push(popup);
  // Read before text entry begins, because the lift changes the location.
  auto home = popup->getView()->getProp()->getLoc();
  popup->getBeginTextEntryCallback()();
  step(10);
  // A second begin, ten steps after the first, must not start another lift on top of it.
  popup->getBeginTextEntryCallback()();
  step(60);
  // The expected height is the offset itself, not home.y plus the offset, so a lift applied twice
  // would miss it.
  EXPECT_NEAR(popup->getView()->getProp()->getLoc().y, InputPopup::VERTICAL_OFFSET_AMOUNT(), 1e-6);
  EXPECT_NEAR(popup->getView()->getProp()->getLoc().x, home.x, 1e-6);
  popup->getFinishTextEntryCallback()();
  step(60);
  EXPECT_NEAR(popup->getView()->getProp()->getLoc().y, home.y, 1e-6);
}

TEST_F(TextEntryTest, ClosingDestroysAtTheEndOfDisappearAndLeavesTheStack) {
  auto popup = NamePopup::make();
  auto below = std::make_shared<LoggedWindow>("below", std::make_shared<Log>());
  game().getPopupController()->push(below);
  game().getPopupController()->push(popup);
  popup->getBeginTextEntryCallback()();
  // Closes with no step since text entry began, so the lift has had no time to finish.
  popup->close();
  ASSERT_TRUE(popup->getView()) << "kept until disappear ends";
  skeletonOf(popup->getView())->finishAnimation();
  EXPECT_FALSE(popup->getView());
  EXPECT_EQ(game().getPopupController()->getWindows().size(), 1u);
  EXPECT_TRUE(below->showing) << "the window below shows again";
  // The test still owns the popup, so its callback can be fetched and called although the view is
  // gone.
  popup->getFinishTextEntryCallback()();
  step(5);  // a late keyboard event finds no view
}

struct TutorialPopupTest : ShellTest {};

TEST_F(TutorialPopupTest, ClosingCallsTheCallbackBeforeTheEventAndLeavesTheStack) {
  // The second pass leaves the callback empty: closing must then skip it and still send the event.
  for (bool withCallback : {true, false}) {
    SCOPED_TRACE(withCallback ? "with a close callback" : "without one");
    // Without this the second pass would count the first pass's event too, and the check for
    // exactly one would fail.
    events->fired.clear();
    std::vector<std::string> order;
    std::shared_ptr<TutorialPopup> closedWith;
    TutorialPopup::CloseCallback callback;
    if (withCallback) {
      callback = [&](const std::shared_ptr<TutorialPopup>& p) {
        closedWith = p;
        // Records the event count at the moment of the call. A 0 proves the callback came first; a
        // 1 would mean the event had already been sent.
        order.push_back("callback, events so far: " + std::to_string(events->count("closed_tutorial_popup")));
      };
    }
    auto popup = std::make_shared<TutorialPopup>("ui/popups/popup_tutorial_oxygen.json",
                                                 Value("Oxygen Generators allow more population."), callback);
    popup->show();
    ASSERT_EQ(game().getPopupController()->getWindows().size(), 1u);
    // Held from before the close, because the same skeleton is needed at the end to finish
    // disappear.
    auto body = skeletonOf(popup->getMain());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getCurrentAnimation(1), "appear");
    body->finishAnimation();
    // Ending appear must lead straight on to the tutorial animation on the same track.
    EXPECT_EQ(body->getCurrentAnimation(1), "tutorial");
    EXPECT_EQ(kelmora::nui::NUI::Globals()["main_popup"], Value(popup->getMain()));
    step(30);
    tap(popup->getMain(), "cancel");
    if (withCallback) {
      EXPECT_EQ(order, (std::vector<std::string>{"callback, events so far: 0"}));
      EXPECT_EQ(closedWith, popup);
    }
    // An ASSERT, since the next line indexes the arguments and needs the event to have been sent.
    ASSERT_EQ(events->count("closed_tutorial_popup"), 1u);
    EXPECT_EQ(events->argsOf("closed_tutorial_popup")[0], Value(popup));
    // The popup leaves the stack at the tap, while its view lives on until disappear ends.
    EXPECT_TRUE(game().getPopupController()->getWindows().empty());
    body->finishAnimation();
    // Unlike the text-entry popup, whose view becomes null, this one keeps its pointer to a panel
    // marked destroyed.
    EXPECT_TRUE(popup->getView()->isDestroyedPanel()) << "destroyed once disappear ends";
  }
}

}  // namespace
}  // namespace korvane::test
