// Speech dialogues on the real panels: the dialogue queue's one-second tick and waits, and the pages
// of the dialogue box through taps as a finger gives them, the letter reveal on the frame clock.
#include <gtest/gtest.h>

#include "game/ui/story/TutorialWrapper.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Json.h"
#include "game/ui/DialogTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/DialogBox.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/RedeemPopup.h"
#include "game/ui/popups/ShipNamingPopup.h"

namespace korvane::test {
namespace {

// Three taps carry a dialogue of two pages to its end: the first reveals, the second moves on to
// the next page, and the third ends it, because the view that both pages share gives away its
// revealing tap only once.
TEST_F(DialogTest, AFirstTapRevealsTheTextAndTheNextPageBySameSpeakerChangesInPlace) {
  queue().addDialog(Value::list({page("Captain", "We have landed. Look around."), page("Captain", "Now build.")}));
  // addDialog only puts the pages in the queue; the tick takes them out and shows them.
  tick();
  ASSERT_TRUE(queue().isShowingDialog());
  const auto& stack = game().getPopupController()->getWindows();
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.back(), Value(queue().getView()).asObject());
  EXPECT_EQ(queue().getView()->getLayer(), kelmora::RenderService::instance().getSystemLayer()) << "above every layer";
  EXPECT_EQ(speech()->getCurrentAnimation(1), "appear_sw") << "no side: the left one";
  EXPECT_EQ(name("NAME_AND_TITLE_SW"), "Captain Jack");
  EXPECT_EQ(count("cancel_area"), 1u);
  EXPECT_EQ(count("tap"), 1u);
  EXPECT_EQ(count("animated_character"), 1u);
  EXPECT_EQ(speech()->getSkin(), "empty") << "a figure stands in for the picture";

  // A tap during the entry animation shows the whole text at once; the page stays.
  tapAt(0, 0);
  EXPECT_EQ(speech()->getCurrentAnimation(1), "idle_sw");
  EXPECT_EQ(text(), "We have landed. Look around.");
  EXPECT_TRUE(speech()->isTextRevealed(DialogBox::TEXT_TAG));
  // The current dialogue holds the pages still to be finished, the shown one included: two while
  // the first page stands, one after it closes.
  EXPECT_EQ(queue().getCurrentDialog().size(), 2u);
  EXPECT_EQ(completions(), 0u);

  // The second tap closes it; the next page by the same speaker on the same side goes into the view.
  const auto view = box().getView();
  tapAt(0, 0);
  EXPECT_EQ(queue().getCurrentDialog().size(), 1u);
  EXPECT_EQ(box().getView(), view);
  EXPECT_EQ(count("cancel_area"), 1u);
  ASSERT_EQ(count("tap"), 1u);
  EXPECT_TRUE(box().find("tap")->isShowing()) << "hidden and shown again";
  EXPECT_EQ(speech()->getCurrentAnimation(1), "text_disappear_sw");
  // The change of text in place takes two animations, which must finish in this order: the end of
  // the disappearing one on track 1 clears the text and starts the appearing one on track 2, whose
  // end sets the new text and starts the letter reveal.
  speech()->finishAnimation(1);
  EXPECT_EQ(text(), "") << "cleared between the pages";
  EXPECT_EQ(speech()->getCurrentAnimation(2), "text_appear_sw");
  speech()->finishAnimation(2);
  EXPECT_EQ(text(), "Now build.");
  EXPECT_FALSE(speech()->isTextRevealed(DialogBox::TEXT_TAG)) << "spooling";
  // "Now build." has ten characters, about a sixth of a second at that speed, so 40 frames leave
  // ample room.
  step(40);
  EXPECT_TRUE(speech()->isTextRevealed(DialogBox::TEXT_TAG)) << "60 letters a second";

  // The view took its revealing tap already: this one ends the dialogue.
  tapAt(0, 0);
  EXPECT_EQ(completions(), 1u);
  EXPECT_FALSE(queue().isShowingDialog());
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  EXPECT_FALSE(box().getView());
  EXPECT_TRUE(kelmora::nui::NUI::Globals()["cancel_area"].isNil()) << "its indexed panels left with the view";
}

// Each page change alters one thing only: from the first page to the second the side changes and
// the speaker stays, from the second to the third the speaker changes and the side stays. Either
// one alone is enough to replace the view.
TEST_F(DialogTest, AnotherSpeakerOrSideOpensAFreshBoxWithItsOwnEntry) {
  queue().addDialog(Value::list({page("Captain", "Hello."), page("Captain", "Over here.", "right"), page("RogueAI", "Obey.", "right")}));
  tick();
  enter();
  // The frames let the short text spool out by itself. Without them the tap below would only
  // reveal the text and the page would stay.
  step(30);
  // Held across the tap, so that the old view can still be compared and asked whether it was
  // destroyed.
  const auto first = box().getView();
  tapAt(0, 0);  // revealed already: closes
  ASSERT_TRUE(box().getView());
  EXPECT_NE(box().getView(), first) << "the other side needs a fresh view";
  EXPECT_TRUE(first->isDestroyedPanel());
  EXPECT_EQ(speech()->getCurrentAnimation(1), "appear_se");
  EXPECT_EQ(name("NAME_AND_TITLE_SE"), "Captain Jack");
  enter();
  step(30);
  const auto second = box().getView();
  tapAt(0, 0);
  EXPECT_NE(box().getView(), second) << "another speaker needs a fresh view";
  EXPECT_EQ(speech()->getSkin(), "robot") << "a speaker without a figure shows a picture";
  EXPECT_EQ(count("animated_character"), 0u);
  EXPECT_EQ(name("NAME_AND_TITLE_SE"), "Rogue AI");
  // Three box views have been opened by now, so one left behind would raise this count.
  EXPECT_EQ(queue().getView()->getChildren().size(), 2u) << "the blur and one box view";
}

// Here startDialog shows the pages without a tick. A page whose speaker is unknown is removed from
// the current dialogue, which is why one page is left right after the start.
TEST_F(DialogTest, APageOfAnUnknownSpeakerIsPassedOver) {
  queue().startDialog(Value::list({page("Nobody", "Lost."), page("Cook", "Found.")}));
  ASSERT_TRUE(queue().isShowingDialog());
  EXPECT_EQ(queue().getCurrentDialog().size(), 1u);
  EXPECT_EQ(name("NAME_AND_TITLE_SW"), "Cook Billy");
  // Hiding fires no completion, so the single one counted below comes from the dialogue that has
  // only a bad page.
  queue().hideDialogs();
  queue().startDialog(Value::list({page("Nobody", "Lost.")}));
  EXPECT_FALSE(queue().isShowingDialog());
  EXPECT_EQ(completions(), 1u) << "a dialogue of bad pages ends as any other";
}

TEST_F(DialogTest, AGotItPageClosesOnlyThroughItsButton) {
  queue().addDialog(Value::list({page("Engineer", "Careful.", nullptr, true), page("Engineer", "Tap on.")}));
  tick();
  enter();
  step(30);
  auto confirm = box().find("cancel_area");
  ASSERT_TRUE(confirm) << "the button carries the cancel area's id";
  EXPECT_EQ(count("tap"), 0u);
  EXPECT_EQ(kelmora::nui::NUI::Globals()["cancel_area"], Value()) << "the button is not indexed";
  // On a page without the button, taps at such places would reveal the text or close the page.
  tapAt(-500, 250);
  tapAt(0, 250);
  EXPECT_EQ(queue().getCurrentDialog().size(), 2u) << "taps outside the button do nothing";
  tap(confirm, "confirm_click");
  ASSERT_EQ(queue().getCurrentDialog().size(), 1u);
  // The tap page that follows in place swaps the button for one cancel area and one tap text.
  EXPECT_EQ(count("cancel_area"), 1u);
  EXPECT_EQ(count("tap"), 1u);
  // Both panels answer to the same id, so only comparing the objects shows that the button was
  // replaced.
  EXPECT_NE(box().find("cancel_area"), confirm);
  // The first page closed without a revealing tap, so this page may take one.
  tapAt(0, 0);
  EXPECT_EQ(text(), "Tap on.");
  EXPECT_EQ(completions(), 0u);
  tapAt(0, 0);
  EXPECT_EQ(completions(), 1u);
}

// The Got it button lies wholly on the screen, under the speech bubble, for either speaker's side.
TEST_F(DialogTest, TheGotItButtonStandsOnTheScreenUnderTheSpeechBubble) {
  const auto& screen = kelmora::System::instance().getScreenSize();
  for (const char* side : {"left", "right"}) {
    SCOPED_TRACE(side);
    queue().addDialog(Value::list({page("Engineer", "Careful.", side, true)}));
    tick();
    enter();
    step(30);
    auto button = skeletonOf(box().find("cancel_area"));
    ASSERT_TRUE(button);
    auto glow = button->getInternalAttachment("confirm_glow", std::nullopt, true);
    auto bubble = speech()->getInternalAttachment("speech_bubble", std::nullopt, true);
    ASSERT_TRUE(glow && bubble);
    // How far from an attachment's middle its picture reaches along (dx, dy), in pixels.
    auto reach = [](const std::shared_ptr<kelmora::spine::SpineObject>& s, const kelmora::spine::NativeAttachmentPtr& a,
                    double dx, double dy) {
      // Walks outwards pixel by pixel while the next point is still inside the attachment. A
      // picture that extends 80 pixels to the right gives 80 for (1, 0), and one whose first step
      // is already outside gives 0. The limit of 4000 ends the walk in any case.
      const auto c = a->worldLocation();
      double d = 0;
      while (d < 4000 && s->isPointInAttachment(a, c.x + dx * (d + 1), c.y + dy * (d + 1))) ++d;
      return d;
    };
    const auto at = glow->worldLocation();
    // World coordinates have their origin in the middle of the screen, so its edges lie at plus
    // and minus half its size.
    EXPECT_GT(at.x - reach(button, glow, -1, 0), -screen.width / 2.0);
    EXPECT_LT(at.x + reach(button, glow, 1, 0), screen.width / 2.0);
    EXPECT_GT(at.y - reach(button, glow, 0, -1), -screen.height / 2.0);
    // The y axis points up: the top of the glow has to stay below the lower edge of the bubble.
    EXPECT_LT(at.y + reach(button, glow, 0, 1), bubble->worldLocation().y - reach(speech(), bubble, 0, -1))
        << "the button overlaps the speech bubble";
    // Ends this dialogue so that the other side's turn starts with nothing showing.
    tap(box().find("cancel_area"), "confirm_click");
    ASSERT_FALSE(queue().isShowingDialog());
  }
}

TEST_F(DialogTest, TheTickWaitsScenesAndHeldBackPopups) {
  // The last argument ties the entry to the space scene. The tick passes over it and takes the
  // later entry, so an entry whose scene is absent does not block those behind it.
  queue().addDialog(Value::list({page("Captain", "In space.")}), {}, true);
  queue().addDialog(Value::list({page("Cook", "On the colony.")}));
  tick();
  ASSERT_TRUE(queue().isShowingDialog());
  EXPECT_EQ(queue().getCurrentDialog()[0]["actor"], Value("Cook")) << "the space entry waits for its scene";
  ASSERT_EQ(queue().getDialogQueue().size(), 1u);
  queue().hideDialogs();
  EXPECT_EQ(completions(), 0u) << "hiding fires nothing";
  tick(3);
  EXPECT_FALSE(queue().isShowingDialog());
  game().fakeSpaceScreens()->showSpaceMap();
  tick();
  ASSERT_TRUE(queue().isShowingDialog());
  EXPECT_EQ(queue().getCurrentDialog()[0]["actor"], Value("Captain"));
  queue().hideDialogs();
  game().fakeSpaceScreens()->hideSpaceMap();

  // A wait counts down only while nothing shows, also while showing is held back.
  queue().setTimer(2);
  queue().addDialog(Value::list({page("Cook", "Later.")}));
  auto chest = std::make_shared<ChestClaimPopup>(Value(ChestClaimPopup::CHEST_TYPE::HiveReward), Value(), true, nullptr);
  chest->show(game().getPopupController()->getLayer());
  EXPECT_FALSE(queue().canShow());
  // Two ticks use up the wait of 2, and the third would show the dialogue if the chest were not
  // open.
  tick(3);
  EXPECT_FALSE(queue().isShowingDialog()) << "held back by the open chest";
  EXPECT_LE(queue().getTimer(), 0);
  chest->hide();
  EXPECT_TRUE(queue().canShow());
  for (const auto& popup : std::vector<std::shared_ptr<InputPopup>>{ShipNamingPopup::create(), RedeemPopup::create()}) {
    popup->show(game().getPopupController()->getLayer());
    EXPECT_FALSE(queue().canShow());
    popup->hide();
    EXPECT_TRUE(queue().canShow());
  }
  // The wait ran out behind the chest, so a single tick is enough now.
  tick();
  EXPECT_TRUE(queue().isShowingDialog());
}

TEST_F(DialogTest, ADialogWhoseTurnComesWhileAnotherShowsGoesBackUntaggedBehindTheDelay) {
  kelmora::config().set("dialog_delay", 5);
  queue().startDialog(Value::list({page("Captain", "First.")}));
  queue().addDialog(Value::list({page("Cook", "Second.")}));
  // The tick takes the second dialogue out while the first still shows, so it is put back in the
  // queue and the timer is set to the configured delay of 5.
  tick();
  ASSERT_EQ(queue().getDialogQueue().size(), 1u);
  EXPECT_TRUE(queue().getDialogQueue()[0]["text"].isNil()) << "a plain page list, without a scene";
  EXPECT_EQ(queue().getTimer(), 5);
  tick(3);
  EXPECT_EQ(queue().getTimer(), 5) << "no count-down while one shows";
  queue().hideDialogs();
  // Five ticks bring the timer from 5 to 0 without showing anything; the sixth shows the dialogue.
  tick(5);
  EXPECT_FALSE(queue().isShowingDialog());
  tick();
  ASSERT_TRUE(queue().isShowingDialog());
  EXPECT_EQ(queue().getCurrentDialog()[0]["actor"], Value("Cook"));

  // Stashed entries come back behind what was queued meanwhile.
  queue().hideDialogs();
  queue().addDialog(Value::list({page("Cook", "Stashed.")}));
  queue().stashDialogs();
  queue().addDialog(Value::list({page("Captain", "During.")}), Value(1));
  queue().unstashDialogs();
  ASSERT_EQ(queue().getDialogQueue().size(), 2u);
  // The queue itself counts from 0, while the page list inside an entry counts from 1, so this is
  // the first page of the first entry.
  EXPECT_EQ(queue().getDialogQueue()[0]["text"][1]["content"], Value("During."));
  EXPECT_TRUE(queue().getStash().empty());

  // After a reset the first dialogue starts at once whatever the wait.
  queue().reset();
  // The reset drops both entries that the stash step left in the queue.
  EXPECT_TRUE(queue().getDialogQueue().empty());
  queue().startDialog(Value::table());
  EXPECT_FALSE(queue().isShowingDialog()) << "no pages, nothing shown";
}

}  // namespace
}  // namespace korvane::test
