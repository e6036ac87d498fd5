// The loading screen (events, touch lock, cover fill, spinner) and the system text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora {
namespace {

// Keeps the names of the events in the order they arrive, so tests can compare whole sequences,
// repeats included.
struct Recorder : EventHandler {
  std::vector<std::string> seen;
  void handleEvent(const std::string& event, const Args&) override { seen.push_back(event); }
};

class RenderServiceLoadingTest : public ::testing::Test {
 protected:
  // Sets up the services and the window, then puts in a lock callback that only writes down its
  // calls. Pictures are written before this in the tests, and the recorder sees only the two
  // loading events.
  void open(double w, double h) {
    DeckService::instance().initService();
    rs().createWindow({w, h});
    rs().setLoadingLock([this](bool locked) { locks.push_back(locked); });
    Events::instance().addEventHandler(recorder, {"start_loading", "finish_loading"});
  }
  RenderService& rs() { return RenderService::instance(); }
  // Without a loading layer this gives an empty list, so callers need no null check.
  std::vector<platform::gfx::PropPtr> loadingProps() { return rs().getLoadingLayer() ? rs().getLoadingLayer()->props() : std::vector<platform::gfx::PropPtr>{}; }

  test::TestBundle bundle;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<bool> locks;
};

// The larger of the two ratios is used, so the picture fills the window on both axes. Here 1136 ×
// 2.4 = 2726.4, which leaves about 339 units beyond the window on the left and on the right.
TEST_F(RenderServiceLoadingTest, TheImageCoversTheWindowAndIsCutOnOneAxis) {
  bundle.flat("loading.jpg", 1136, 640, {40, 60, 90, 255});
  open(2048, 1536);
  rs().showLoadingScreen("loading.jpg");
  auto bg = rs().getLoadingLayer()->fields()["bg"].as<platform::gfx::Prop>();
  ASSERT_TRUE(bg);
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(bg->getDeck());
  // m = max(2048 / 1136, 1536 / 640) = 2.4: 1536 high, wider than the window.
  EXPECT_NEAR(deck->rect().xMax - deck->rect().xMin, 1136 * 2.4, 1e-9);
  EXPECT_NEAR(deck->rect().yMax, 768, 1e-9);
  EXPECT_EQ(bg->getPriority(), 0);
  // The enlargement is in the deck's rectangle, so the prop's own scale stays 1.
  EXPECT_EQ(bg->getScl().x, 1);
  platform::gfx::Stage::instance().render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Opposite corners both show the picture's colour, so no edge of the window is left uncovered.
  EXPECT_NEAR(img.at(0, 0).b, 90.0 / 255, 0.02);
  EXPECT_NEAR(img.at(2047, 1535).g, 60.0 / 255, 0.02);
}

TEST_F(RenderServiceLoadingTest, ShowAndHideFireTheirEventsAndHoldTheTouchLock) {
  bundle.flat("loading.jpg", 16, 16, {255, 0, 0, 255});
  bundle.flat("other.png", 16, 16, {0, 255, 0, 255});
  open(32, 32);
  EXPECT_TRUE(rs().isLoading());  // the empty layer the start-up shows its splash on
  rs().showLoadingScreen("loading.jpg", std::nullopt, 2);
  auto first = rs().getLoadingLayer();
  // Shown again without hiding first: the new screen replaces the old one in a new layer, and the
  // event and the lock are both sent again.
  rs().showLoadingScreen("other.png");
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"start_loading", "start_loading"}));
  EXPECT_NE(rs().getLoadingLayer(), first);
  ASSERT_EQ(loadingProps().size(), 1u);  // one screen: the second
  EXPECT_EQ(loadingProps()[0]->getDeck()->texture()->name(), "other.png");
  EXPECT_EQ(locks, (std::vector<bool>{true, true}));
  // The system layer stays last in the table, so it is drawn over the loading screen.
  EXPECT_EQ(platform::gfx::Stage::instance().renderTable().back(), rs().getSystemLayer());
  EXPECT_EQ(platform::gfx::Stage::instance().renderTable()[0], rs().getLoadingLayer());

  rs().hideLoadingScreen();
  // One hide is enough after two shows; the calls are not counted against each other.
  EXPECT_FALSE(rs().isLoading());
  EXPECT_EQ(platform::gfx::Stage::instance().renderTable(), (std::vector<platform::gfx::LayerPtr>{rs().getSystemLayer()}));
  // Hiding again, with nothing up, still unlocks and announces.
  rs().hideLoadingScreen();
  EXPECT_EQ(recorder->seen,
            (std::vector<std::string>{"start_loading", "start_loading", "finish_loading", "finish_loading"}));
  // Every show sends true and every hide sends false, so a lock callback has to treat the value as
  // a state and not as a counter.
  EXPECT_EQ(locks, (std::vector<bool>{true, true, false, false}));
}

// The shared open() is not used, because its callback would only record the calls, while this test
// looks at the touch service itself. No loading.jpg is written either, so the lock does not depend
// on the picture being found.
TEST_F(RenderServiceLoadingTest, TheTouchServiceIsLockedWhileTheScreenShows) {
  DeckService::instance().initService();
  rs().createWindow({32, 32});
  auto& touches = TouchInputService::instance();
  rs().showLoadingScreen("loading.jpg");
  EXPECT_TRUE(touches.isDisabledForLoading());
  rs().hideLoadingScreen();
  EXPECT_FALSE(touches.isDisabledForLoading());
}

TEST_F(RenderServiceLoadingTest, TheSpinnerTurnsEveryFrameUntilTheScreenGoes) {
  bundle.flat("loading.jpg", 100, 50, {255, 0, 0, 255});
  bundle.flat("spinner.png", 8, 8, {255, 255, 255, 255});
  open(200, 200);  // m = 4
  // Picture, size, offset from the centre and turn per frame. The factor m = max(200 / 100, 200 /
  // 50) = 4 enlarges size and offset but not the turn.
  RenderService::SpinnerSettings s{"spinner.png", {10, 10}, {5, -5}, 3};
  rs().showLoadingScreen("loading.jpg", s);
  auto spinner = rs().getLoadingLayer()->fields()["spinner"].as<platform::gfx::Prop>();
  ASSERT_TRUE(spinner);
  // Above the background's priority of 0, so the spinner is drawn over the picture.
  EXPECT_EQ(spinner->getPriority(), 100);
  EXPECT_EQ(spinner->getLoc().x, 20);
  EXPECT_EQ(spinner->getLoc().y, -20);
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(spinner->getDeck());
  // The width 10 × 4 = 40 lies around the centre, so the right edge is at 20.
  EXPECT_EQ(deck->rect().xMax, 20);
  Engine::get().stepFrames(4, 1.0 / 60);
  // Four frames of 3 each. The turn goes by frames, not by elapsed time.
  EXPECT_EQ(spinner->getRot(), 12);
  rs().hideLoadingScreen();
  Engine::get().stepFrames(4, 1.0 / 60);
  // The local pointer keeps the prop alive after its screen is gone, so an action still turning it
  // would show here.
  EXPECT_EQ(spinner->getRot(), 12);
}

TEST_F(RenderServiceLoadingTest, SystemTextSettingsDefaultsAndLifetime) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  std::filesystem::create_directories(bundle.bundle() + "fonts");
  // The bundle path points to the temporary folder, so the real font has to be copied in. The
  // source folder comes from the environment, or else is the current folder.
  std::filesystem::copy_file(std::string(src ? src : ".") + "/bundle/fonts/DejaVuSans.ttf",
                             bundle.bundle() + "fonts/DejaVuSans.ttf");
  config()["fonts"].set("default", "fonts/DejaVuSans.ttf");
  config()["fonts"].set("title", "fonts/DejaVuSans.ttf");
  // The multiplier 0.5 makes the requested size and the shown size differ, so the checks can tell
  // them apart.
  Unpacker::instance().initFunctions(Value::record({{"ui", Value::function([](const Args&) { return Value(0.5); })}}));
  open(400, 300);

  rs().showText(Value());  // nothing
  EXPECT_FALSE(rs().getTextBox());

  rs().showText(Value::record({{"text", "A1B2"}, {"size", Value::list({200, 50})}}));
  auto box = rs().getTextBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(rs().getSystemLayer()->hasProp(box));
  EXPECT_EQ(box->getTextSize(), 20);  // 40 × the "ui" multiplier
  // The font is made at the full 40, and only the box shows it at 20.
  EXPECT_EQ(box->getFont()->size(), 40);
  EXPECT_EQ(box->getRect().xMax, 200);
  // The default place is centred at the window's lower edge: -200 / 2 = -100 across, and -300 / 2
  // = -150 down.
  EXPECT_EQ(box->getLoc().x, -100);
  EXPECT_EQ(box->getLoc().y, -150);
  EXPECT_EQ(box->getColor().a, 1);
  EXPECT_EQ(box->getColor().r, 0);
  EXPECT_EQ(box->getHAlign(), platform::gfx::TextBox::HAlign::Center);
  EXPECT_EQ(box->getVAlign(), platform::gfx::TextBox::VAlign::Top);
  EXPECT_TRUE(box->getYFlip());

  rs().showText(Value::record({{"text", "X"}, {"font", "title"}, {"font_size", 30}, {"size", Value::list({100, 40})},
                               {"pos", Value::list({10, 20})}, {"color", Value::list({1, 0.5, 0, 0.8})}}));
  // The variable still holds the first box, so this has to be checked before it is assigned the
  // new one.
  EXPECT_FALSE(rs().getSystemLayer()->hasProp(box));  // replaced
  box = rs().getTextBox();
  // The multiplier applies to a given size as well: 30 × 0.5 = 15.
  EXPECT_EQ(box->getTextSize(), 15);
  EXPECT_EQ(box->getLoc().x, 10);
  EXPECT_EQ(box->getLoc().y, 20);
  EXPECT_NEAR(box->getColor().g, 0.5, 1e-6);
  EXPECT_NEAR(box->getColor().a, 0.8, 1e-6);

  // The loading screen takes the text down, whether shown or hidden.
  rs().showLoadingScreen("none.png");
  EXPECT_FALSE(rs().getTextBox());
  EXPECT_FALSE(rs().getSystemLayer()->hasProp(box));
  rs().showText(Value::record({{"text", "X"}, {"size", Value::list({100, 40})}}));
  rs().hideLoadingScreen();
  EXPECT_FALSE(rs().getTextBox());

  // Without text or size a debug build stops; otherwise the defaults apply.
  EXPECT_THROW(rs().showText(Value::record({{"size", Value::list({100, 40})}})), ScriptError);
  EXPECT_THROW(rs().showText(Value::record({{"text", "X"}})), ScriptError);
  Assertions::installSwitch();
  rs().showText(Value::record({{"font_size", 20}}));
  box = rs().getTextBox();
  ASSERT_TRUE(box);
  // Without a size the box is 200 × 150 in this 400 × 300 window, and the missing text becomes an
  // empty string.
  EXPECT_EQ(box->getRect().xMax, 200);
  EXPECT_EQ(box->getRect().yMax, 150);
  EXPECT_EQ(box->getString().asString(), "");
  rs().hideText();
  EXPECT_FALSE(rs().getSystemLayer()->hasProp(box));
}

}  // namespace
}  // namespace kelmora
