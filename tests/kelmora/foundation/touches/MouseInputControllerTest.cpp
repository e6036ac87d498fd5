// The pointer as fingers: left button, moves and hover, the wheel, and the TAB pinch, fed as SDL
// events through the platform input source on a 1024 × 768 window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/touches/TouchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Window.h"

namespace kelmora {
namespace {

using test::Offer;
using test::RecordingReceiver;
using T = Touch::TYPE;

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::gfx::Window::get().open("pointer", 1024, 768));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ui = std::make_shared<RecordingReceiver>("ui", &log);
    map = std::make_shared<RecordingReceiver>("map", &log);
    service().addTouchReceiver(ui);
    service().addTouchReceiver(map);
    service().start();
  }
  static TouchInputService& service() { return TouchInputService::instance(); }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void key(int sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    push(e);
  }
  static void button(bool down, int x, int y, int which = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(which);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  static void wheel(int step) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = step;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
  }
  // Runs one frame, which pumps the pushed events; gives the touch offers of the ui receiver.
  std::vector<Offer> frame() {
    log.clear();
    Engine::get().step(1.0 / 60);
    std::vector<Offer> out;
    for (auto& o : log) {
      if (o.receiver == "ui") out.push_back(o);
    }
    return out;
  }
  static void expectOffer(const Offer& o, int type, double id, TouchPoint at, bool mouse = false) {
    EXPECT_EQ(o.type, type);
    // Hover offers carry the shared hover touch, wheel offers the shared wheel touch.
    if (mouse) {
      EXPECT_EQ(o.id, Value("mousemove"));
    } else if (type == T::WheelMove) {
      EXPECT_EQ(o.id, Value("wheelmove"));
    } else {
      EXPECT_EQ(o.id, Value(id));
    }
    EXPECT_EQ(o.position, at);
    EXPECT_EQ(o.mouse, mouse);
  }

  std::vector<Offer> log;
  std::shared_ptr<RecordingReceiver> ui, map;
};

TEST_F(Pointer, LeftButtonIsFingerZero) {
  auto* controller = service().getMouseInputController().get();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getMultiTouchCenter(), (TouchPoint{512, 384}));
  button(true, 100, 200);
  auto offers = frame();
  ASSERT_EQ(offers.size(), 1u);
  expectOffer(offers[0], T::Down, 0, {100, 200});
  EXPECT_EQ(service().getMousePos(), (TouchPoint{100, 200}));
  EXPECT_EQ(service().getTouchCount(), 1);

  // A drag: hover first, then the finger's Move.
  move(110, 205);
  offers = frame();
  ASSERT_EQ(offers.size(), 2u);
  expectOffer(offers[0], T::Move, 0, {110, 205}, true);
  expectOffer(offers[1], T::Move, 0, {110, 205});
  EXPECT_EQ(service().getTouch(Value(0))->getDistance(), (TouchPoint{10, 5}));

  // Other buttons are not fingers.
  button(true, 110, 205, SDL_BUTTON_RIGHT);
  EXPECT_TRUE(frame().empty());
  button(false, 120, 205);
  offers = frame();
  ASSERT_EQ(offers.size(), 1u);
  expectOffer(offers[0], T::Up, 0, {120, 205});
  EXPECT_TRUE(offers[0].dismissed);
  EXPECT_EQ(service().getTouchCount(), 0);
}

TEST_F(Pointer, MovesWithTheButtonUpReachOnlyHover) {
  ui->consumeMouse = true;
  move(300, 300);
  auto offers = frame();
  ASSERT_EQ(offers.size(), 1u);
  expectOffer(offers[0], T::Move, 0, {300, 300}, true);
  EXPECT_TRUE(test::names(log, true) == std::vector<std::string>{"ui"});  // consumed hover ends its walk
  const TouchPtr& hover = service().getMouseInputController()->getMouseMoveTouch();
  EXPECT_EQ(hover->getId(), Value("mousemove"));
  EXPECT_TRUE(hover->isMouse());
  EXPECT_EQ(hover->getScreenPosition(), (TouchPoint{300, 300}));
  EXPECT_EQ(hover->getInitialPosition(), (TouchPoint{300, 300}));
  EXPECT_EQ(service().getTouchCount(), 0);

  // onMoveMouse resets the hover touch without offering it.
  hover->setHandled(true);
  service().onMoveMouse({5, 6});
  EXPECT_EQ(hover->getScreenPosition(), (TouchPoint{5, 6}));
  EXPECT_FALSE(hover->isHandled());
}

TEST_F(Pointer, TabHeldAddsAFingerMirroredThroughTheCentre) {
  key(SDLK_TAB, true);
  button(true, 612, 384);
  auto offers = frame();
  ASSERT_EQ(offers.size(), 2u);
  expectOffer(offers[0], T::Down, 0, {612, 384});
  expectOffer(offers[1], T::Down, 1, {412, 384});
  EXPECT_EQ(service().getTouchCount(), 2);

  move(712, 484);
  offers = frame();
  // Hover twice (pointer, then mirrored point), each followed by its finger's Move.
  ASSERT_EQ(offers.size(), 4u);
  expectOffer(offers[0], T::Move, 0, {712, 484}, true);
  expectOffer(offers[1], T::Move, 0, {712, 484});
  expectOffer(offers[2], T::Move, 1, {312, 284}, true);
  expectOffer(offers[3], T::Move, 1, {312, 284});
  EXPECT_EQ(service().getMouseInputController()->getMouseMoveTouch()->getScreenPosition(), (TouchPoint{312, 284}));

  // TAB released with the button held: finger 1 ends where it was, then finger 0 gets the event.
  key(SDLK_TAB, false);
  move(700, 480);
  offers = frame();
  ASSERT_EQ(offers.size(), 3u);
  expectOffer(offers[0], T::Up, 1, {312, 284});
  expectOffer(offers[1], T::Move, 0, {700, 480}, true);
  expectOffer(offers[2], T::Move, 0, {700, 480});
  EXPECT_EQ(service().getTouchCount(), 1);
}

TEST_F(Pointer, PointerAtTheCentreHoldsBothFingersThere) {
  key(SDLK_TAB, true);
  button(true, 512, 384);
  auto offers = frame();
  ASSERT_EQ(offers.size(), 2u);
  expectOffer(offers[0], T::Down, 0, {512, 384});
  expectOffer(offers[1], T::Down, 1, {512, 384});
  button(false, 512, 384);
  offers = frame();
  ASSERT_EQ(offers.size(), 2u);
  expectOffer(offers[0], T::Up, 0, {512, 384});
  expectOffer(offers[1], T::Up, 1, {512, 384});
  EXPECT_EQ(service().getTouchCount(), 0);
}

TEST_F(Pointer, TabPressedMidDragStartsNoPinch) {
  button(true, 600, 300);
  frame();
  key(SDLK_TAB, true);
  move(620, 300);
  auto offers = frame();
  // Finger 1 arrives as a Move without a live record: only its hover is offered.
  ASSERT_EQ(offers.size(), 3u);
  expectOffer(offers[1], T::Move, 0, {620, 300});
  expectOffer(offers[2], T::Move, 1, {404, 468}, true);
  EXPECT_EQ(service().getTouchCount(), 1);
}

TEST_F(Pointer, WheelStepReachesReceiversInvertedOnTheSharedWheelTouch) {
  move(50, 60);
  frame();
  wheel(1);
  auto offers = frame();
  ASSERT_EQ(offers.size(), 1u);
  expectOffer(offers[0], T::WheelMove, 0, {50, 60});
  const TouchPtr& w = service().getMouseInputController()->getWheelMoveTouch();
  EXPECT_EQ(ui->last, w);
  EXPECT_EQ(w->getId(), Value("wheelmove"));
  EXPECT_EQ(w->getWheelDelta(), -1);
  EXPECT_EQ(w->getInitialPosition(), (TouchPoint{50, 60}));
  EXPECT_EQ(service().getTouchCount(), 0);

  // With TAB held the one wheel touch is dispatched twice for one step.
  key(SDLK_TAB, true);
  wheel(-2);
  offers = frame();
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0].type, T::WheelMove);
  EXPECT_EQ(offers[1].type, T::WheelMove);
  EXPECT_EQ(w->getWheelDelta(), 2);
  EXPECT_EQ(w->getScreenPosition(), (TouchPoint{50, 60}));
}

TEST_F(Pointer, MasterSwitchOffDropsPointerEventsBeforeHover) {
  move(10, 10);
  frame();
  service().setHandleTouches(false);
  move(90, 90);
  button(true, 90, 90);
  wheel(1);
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(service().getMouseInputController()->getMouseMoveTouch()->getScreenPosition(), (TouchPoint{10, 10}));
  EXPECT_EQ(service().getTouchCount(), 0);
}

TEST_F(Pointer, LoadingLockAlsoGuardsHover) {
  service().disableForLoading(true);
  map->handleDuringLoading = true;
  move(1, 2);
  frame();
  EXPECT_EQ(test::names(log, true), (std::vector<std::string>{"map"}));
}

TEST(PointerDevices, WithoutWheelOrKeyboardThereIsNoWheelAndNoPinch) {
  ASSERT_TRUE(platform::gfx::Window::get().open("pointer", 1024, 768));
  std::vector<Offer> log;
  auto ui = std::make_shared<RecordingReceiver>("ui", &log);
  auto& service = TouchInputService::instance();
  service.addTouchReceiver(ui);
  platform::InputSource::instance().setDevices({true, false, false});
  service.start();
  using K = platform::InputEvent::Kind;
  auto& input = platform::InputSource::instance();
  platform::InputEvent e;
  e.kind = K::KeyDown;
  e.key = platform::InputSource::KEY_TAB;
  input.deliver(e);
  e = {};
  e.kind = K::Wheel;
  e.wheel = 1;
  input.deliver(e);
  EXPECT_TRUE(log.empty());
  e = {};
  e.kind = K::PointerButton;
  e.button = platform::InputSource::BUTTON_LEFT;
  e.pressed = true;
  e.x = 612;
  e.y = 384;
  input.deliver(e);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, Value(0));
}

}  // namespace
}  // namespace kelmora
