/*
 * Turns SDL events into plain input records and hands them to listeners. The constructor hooks
 * pump() into the engine's frames; pump() drains SDL's queue, convert() translates each event or
 * drops it, and deliver() updates the pointer, held keys and quit flag before calling the
 * listeners. Records given straight to deliver() take the same path from there on, so they work
 * even when SDL events could not be started.
 */
#include "platform/gfx/InputSource.h"

#include <cmath>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/core/CoreLog.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Window.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora::platform {

namespace {
bool isPhoneBrand(const std::optional<std::string>& brand) {
  // An unknown brand counts as no phone, so such a device gets pointer, wheel and keyboard.
  return brand && (*brand == kBrandIOS || *brand == kBrandAndroid);
}
}  // namespace

InputSource::InputSource() {
  bool phone = isPhoneBrand(device().osBrand());
  devices_ = Devices{!phone, !phone, !phone};
  sdlEvents_ = SDL_WasInit(SDL_INIT_EVENTS) != 0 || SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (!sdlEvents_) coreLog(LogLevel::Error, "kelmora.platform.gfx.InputSource", std::string("no SDL events: ") + SDL_GetError());
  // The callback holds a bare this, so the destructor has to remove it before the object goes.
  frameCallback_ = Engine::get().addFrameCallback([this](double) { pump(); });
}

InputSource::~InputSource() {
  Engine::get().removeFrameCallback(frameCallback_);
  if (textInput_) SDL_StopTextInput();
}

void InputSource::pump() {
  if (!sdlEvents_) return;
  SDL_Event e;
  // Runs until the queue is empty, so an event that a listener pushes while handling a record is
  // still read in this same pump. Events that convert() does not know are taken off the queue and
  // lost.
  while (SDL_PollEvent(&e)) {
    if (auto record = convert(&e)) deliver(*record);
  }
}

std::optional<InputEvent> InputSource::convert(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  InputEvent r;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      r.kind = InputEvent::Kind::PointerMove;
      r.x = e.motion.x;
      r.y = e.motion.y;
      return r;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      r.kind = InputEvent::Kind::PointerButton;
      r.button = e.button.button;
      r.pressed = e.type == SDL_MOUSEBUTTONDOWN;
      r.x = e.button.x;
      r.y = e.button.y;
      return r;
    case SDL_MOUSEWHEEL: {
      r.kind = InputEvent::Kind::Wheel;
      double step = e.wheel.y;
      // SDL reports a flipped wheel with the opposite sign; negating it keeps positive meaning
      // away from the user.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) step = -step;
      r.wheel = step;
      // The wheel event carries no location; deliver() fills in the pointer's.
      return r;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      r.kind = e.type == SDL_FINGERDOWN   ? InputEvent::Kind::FingerDown
               : e.type == SDL_FINGERUP   ? InputEvent::Kind::FingerUp
                                          : InputEvent::Kind::FingerMove;
      // Finger positions come normalised to the window.
      auto& w = gfx::Window::get();
      // On a window 1280 wide, a finger at 0.5 becomes x = 640.
      r.x = e.tfinger.x * w.width();
      r.y = e.tfinger.y * w.height();
      r.finger = static_cast<std::int64_t>(e.tfinger.fingerId);
      // A pressure that is not finite or lies outside 0 to 1 is left unset, so listeners can tell
      // it from a real 0.
      if (std::isfinite(e.tfinger.pressure) && e.tfinger.pressure >= 0 && e.tfinger.pressure <= 1) {
        r.pressure = e.tfinger.pressure;
      }
      return r;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      r.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      r.key = e.key.keysym.sym;
      r.repeat = e.key.repeat != 0;
      return r;
    case SDL_TEXTINPUT:
      r.kind = InputEvent::Kind::TextInput;
      // The length is bounded by SDL's fixed array, so the copy cannot run past it.
      r.text.assign(e.text.text, strnlen(e.text.text, sizeof(e.text.text)));
      return r;
    case SDL_QUIT:
      r.kind = InputEvent::Kind::Quit;
      return r;
    default:
      return std::nullopt;
  }
}

void InputSource::deliver(const InputEvent& event) {
  // Works on a copy because a wheel record gets its location filled in here. State changes come
  // before the listeners run, so a listener handling a KeyDown already sees isKeyDown() return
  // true for that key.
  InputEvent r = event;
  switch (r.kind) {
    case InputEvent::Kind::PointerMove:
    case InputEvent::Kind::PointerButton:
      pointer_ = {r.x, r.y};
      break;
    case InputEvent::Kind::Wheel:
      r.x = pointer_.x;
      r.y = pointer_.y;
      break;
    case InputEvent::Kind::KeyDown:
      keysDown_.insert(r.key);
      break;
    case InputEvent::Kind::KeyUp:
      keysDown_.erase(r.key);
      break;
    case InputEvent::Kind::Quit:
      quit_ = true;
      break;
    default:
      break;
  }
  // Calling from a copy lets listeners add or remove others without upsetting the loop. One
  // removed during a record may still be called for that record, so what it captures must last
  // until deliver() returns. The map's rising ids give registration order.
  std::vector<Listener> snapshot;
  snapshot.reserve(listeners_.size());
  for (auto& [id, fn] : listeners_) snapshot.push_back(fn);
  for (auto& fn : snapshot) fn(r);
}

int InputSource::addListener(Listener listener) {
  // Ids start at 1 and are not reused after a removal.
  int id = nextListener_++;
  listeners_[id] = std::move(listener);
  return id;
}

void InputSource::removeListener(int id) { listeners_.erase(id); }

void InputSource::startTextInput() {
  // The flag follows the request even without SDL events, so textInputActive() tells what was
  // asked for, not what SDL did.
  textInput_ = true;
  if (sdlEvents_) SDL_StartTextInput();
}

void InputSource::stopTextInput() {
  textInput_ = false;
  if (sdlEvents_) SDL_StopTextInput();
}

bool InputSource::hasScreenKeyboard() { return SDL_HasScreenKeyboardSupport() == SDL_TRUE; }

}  // namespace kelmora::platform
