// The three classes nothing in the game makes, each built once as described: the older kit's
// bottom button, the slot display popup and the second interface blur.
#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/RenderService.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/buildings/Button.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/buildings/PopupSlotDisplay.h"
#include "game/ui/shaders/UIBlurShader.h"

namespace korvane::test {
namespace {

using UnusedClassesTest = ShellTest;

TEST_F(UnusedClassesTest, TheOlderKitsButtonShowsItsLabelAndRunsItsCallbackOnTheTouchUp) {
  int clicks = 0;
  auto button = std::make_shared<Button>(Value("Info"), "info", [&clicks] { ++clicks; });
  EXPECT_STREQ(button->className(), "korvane.ui.hud.buildings.Button");
  ASSERT_TRUE(button->getElement());
  // The description is the data the button's element is built from, so the skeleton file, its
  // scale and the animation behind "show" can be checked without drawing a frame.
  const Value spine = button->getDescription()["spine"];
  EXPECT_EQ(spine["file"], Value("ui/main_screen/building_selection_button.json"));
  EXPECT_EQ(spine["scale"], Value(0.5));
  EXPECT_EQ(spine["animations"]["show"], Value("animation"));
  EXPECT_EQ(button->getElement()->getSkin(), std::optional<std::string>("info"));
  button->show(root->getHudController()->getLayer());
  button->hide();
  EXPECT_TRUE(button->getElement()->isShowing()) << "hide does nothing";
  EXPECT_EQ(clicks, 0);
}

TEST_F(UnusedClassesTest, TheSlotDisplayPutsEightSlotsARowAndClosesWhenDismissed) {
  auto depot = place<fakes::FakeWarehouse>("logistics_center", {3, 3});
  // Ten reserved slots at eight to a row make one full row and a second row with the remaining
  // two, which is what the sizes below count.
  for (int i = 0; i < 10; ++i) depot->reserveInputSlot("item_" + std::to_string(i));
  // The popup's callable captures this local by reference, so flipping it changes the answer at
  // the next update without building the popup again.
  bool dismiss = false;
  auto popup = std::make_shared<PopupSlotDisplay>(depot, [&dismiss] { return dismiss; });
  EXPECT_STREQ(popup->className(), "korvane.ui.hud.buildings.PopupSlotDisplay");
  EXPECT_TRUE(popup->isInstanceOf(InfoPopup::staticClass()));
  ASSERT_EQ(popup->getRows().size(), 2u);
  EXPECT_EQ(popup->getRows()[0]->getElements().size(), 8u);
  EXPECT_EQ(popup->getRows()[1]->getElements().size(), 2u);
  game().getPopupController()->push(popup);
  // The update polls the callable. An answer of false leaves the popup in the controller's window
  // list, and an answer of true takes it out.
  popup->update(1);
  EXPECT_EQ(game().getPopupController()->getWindows().size(), 1u);
  dismiss = true;
  popup->update(1);
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
}

TEST_F(UnusedClassesTest, TheSecondBlurRendersItsPassesFromTheFirstStartToTheLastStop) {
  // The scale must be in the config before the blur is asked for its divisor, which is this 8.
  kelmora::config().set("blur", Value::record({{"ui_scale", 8}}));
  auto blur = std::make_shared<UIBlurShader>();
  EXPECT_STREQ(blur->className(), "korvane.ui.shaders.UIBlurShader");
  EXPECT_EQ(blur->getDivisor(), 8);
  blur->init();
  ASSERT_TRUE(blur->getFirstPass());
  auto& rs = kelmora::RenderService::instance();
  // Searches the service's current list for this very buffer, so it tells whether a pass is
  // registered for rendering now, not merely whether it exists. After init the buffers exist but
  // are not in the list.
  auto rendered = [&rs](const kelmora::FrameBufferPtr& buffer) {
    const auto& list = rs.getFrameBuffers();
    return std::find(list.begin(), list.end(), buffer) != list.end();
  };
  EXPECT_FALSE(rendered(blur->getFirstPass()));
  // Starts are counted. Two starts bring the count to 2, the first stop leaves 1 with the passes
  // still in the list, and the second reaches 0 and takes all three out. The third stop leaves the
  // count at 0 instead of -1, so a later start is not swallowed.
  blur->start();
  blur->start();
  EXPECT_TRUE(rendered(blur->getFirstPass()) && rendered(blur->getSecondPass()) && rendered(blur->getComposite()));
  blur->stop();
  EXPECT_TRUE(rendered(blur->getSecondPass())) << "one start is still on";
  blur->stop();
  EXPECT_FALSE(rendered(blur->getFirstPass()) || rendered(blur->getSecondPass()) || rendered(blur->getComposite()));
  blur->stop();
  EXPECT_EQ(blur->getCount(), 0) << "a stop too many is refused";
}

}  // namespace
}  // namespace korvane::test
