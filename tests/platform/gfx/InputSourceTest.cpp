// The platform input source: SDL events pumped once per frame into plain records, and the device
// state kept between them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/core/Engine.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Window.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora::platform {
namespace {

using K = InputEvent::Kind;

// Drives InputSource from both ends: synthetic SDL events go into SDL's queue, and the tests read
// the records a listener gets and the state the source holds afterwards. The fixture opens a 400 ×
// 200 window and collects records in seen, which fills only when an engine step pumps the queue or
// a test calls deliver directly. The device test needs no fixture, as it swaps the device facts
// instead.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::gfx::Window::get().open("input", 400, 200));
    // Opening the window can queue events of its own. They are dropped here, after the open,
    // because the tests count records exactly.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    listener = InputSource::instance().addListener([this](const InputEvent& e) { seen.push_back(e); });
  }
  // A failed ASSERT leaves only this helper, so the calling test runs on.
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  std::vector<InputEvent> seen;
  int listener = 0;
};

TEST_F(Input, SdlEventsBecomeRecordsAtTheNextFrame) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  e.motion.y = 40;
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 31;
  e.button.y = 41;
  push(e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  // No position is set here. The record's (31, 41) comes from the button press, the latest pointer
  // event before it.
  e.wheel.y = 2;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  push(e);
  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  // SDL gives finger positions as fractions of the window: 0.25 × 400 = 100 and 0.5 × 200 = 100.
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  e.tfinger.pressure = 0.5f;
  push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_TAB;
  push(e);
  e = {};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "é");
  push(e);
  e = {};
  e.type = SDL_QUIT;
  push(e);

  EXPECT_TRUE(seen.empty());  // nothing before the frame
  Engine::get().step(1.0 / 60);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].kind, K::PointerMove);
  EXPECT_EQ(seen[0].x, 30);
  EXPECT_EQ(seen[0].y, 40);
  EXPECT_EQ(seen[1].kind, K::PointerButton);
  EXPECT_EQ(seen[1].button, InputSource::BUTTON_LEFT);
  EXPECT_TRUE(seen[1].pressed);
  // The wheel: the direction is normalised and the pointer's location filled in.
  EXPECT_EQ(seen[2].kind, K::Wheel);
  EXPECT_EQ(seen[2].wheel, -2);
  EXPECT_EQ(seen[2].x, 31);
  EXPECT_EQ(seen[2].y, 41);
  // Fingers come in window pixels.
  EXPECT_EQ(seen[3].kind, K::FingerDown);
  EXPECT_EQ(seen[3].finger, 7);
  EXPECT_EQ(seen[3].x, 100);
  EXPECT_EQ(seen[3].y, 100);
  EXPECT_EQ(seen[3].pressure, 0.5) << "as the screen measured it";
  EXPECT_FALSE(seen[1].pressure) << "the mouse measures none";
  EXPECT_EQ(seen[4].kind, K::KeyDown);
  EXPECT_EQ(seen[4].key, InputSource::KEY_TAB);
  EXPECT_EQ(seen[5].kind, K::TextInput);
  EXPECT_EQ(seen[5].text, "é");
  EXPECT_EQ(seen[6].kind, K::Quit);

  auto& input = InputSource::instance();
  // The later finger at (100, 100) has not moved the pointer.
  EXPECT_EQ(input.pointerLocation(), (platform::gfx::Vec2{31, 41}));
  EXPECT_TRUE(input.isKeyDown(InputSource::KEY_TAB));
  EXPECT_TRUE(input.quitRequested());

  e = {};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_TAB;
  push(e);
  Engine::get().step(1.0 / 60);
  EXPECT_FALSE(input.isKeyDown(InputSource::KEY_TAB));
}

TEST_F(Input, RemovedListenersHearNothingMore) {
  InputSource::instance().removeListener(listener);
  InputEvent e;
  e.kind = K::KeyDown;
  e.key = 'a';
  // Skips the SDL queue, so no step is needed. Key state changes even with this listener gone.
  InputSource::instance().deliver(e);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(InputSource::instance().isKeyDown('a'));
}

TEST(InputDevices, PhonesHaveOnlyTheirTouchSensor) {
  {
    ScopedDeviceFacts desktop(std::make_shared<FakeDeviceFacts>());
    auto d = InputSource::instance().devices();
    EXPECT_TRUE(d.pointer && d.wheel && d.keyboard);
  }
  Services::get().resetAll();
  ScopedDeviceFacts phone(FakeDeviceFacts::asAndroid());
  auto d = InputSource::instance().devices();
  // Fails if even one of the three is reported.
  EXPECT_FALSE(d.pointer || d.wheel || d.keyboard);
}

}  // namespace
}  // namespace kelmora::platform
