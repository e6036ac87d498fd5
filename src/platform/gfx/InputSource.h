#pragma once
// The desktop's input: SDL's mouse, wheel, touch-finger, key and text events turned into plain
// records for the framework's input services.
//
// Pending SDL events are read once per frame (an engine frame callback installed when the source
// is first requested) and handed, in arrival order, to every listener. The source also keeps what
// the input devices are asked for between events: the pointer's current location and which keys
// are held. Tests push SDL events (SDL_PushEvent) and step frames, or deliver records directly.
//
// Positions are window pixels from the top left. Keys are SDL key codes, which for printable keys
// and TAB (9), RETURN (13) and BACKSPACE (8) are the characters themselves.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/gfx/Math.h"

namespace kelmora::platform {

struct InputEvent {
  enum class Kind {
    PointerMove,    // x, y
    PointerButton,  // button (1 left, 2 middle, 3 right), pressed, x, y
    Wheel,          // wheel (positive away from the user), x, y (the pointer's location)
    FingerDown,     // finger, x, y, pressure
    FingerMove,
    FingerUp,
    FingerCancel,
    KeyDown,        // key, repeat
    KeyUp,          // key
    TextInput,      // text (UTF-8)
    Quit,           // the window was asked to close
  };
  Kind kind = Kind::PointerMove;
  double x = 0, y = 0;
  int button = 0;
  bool pressed = false;
  double wheel = 0;
  std::int64_t finger = 0;
  // A finger's pressure from 0 to 1, where the screen measures it.
  std::optional<double> pressure;
  int taps = 0;
  int key = 0;
  bool repeat = false;
  std::string text;
};

class InputSource : public Object, public Singleton<InputSource> {
  KEL_CLASS(InputSource, "kelmora.platform.gfx.InputSource", Object)
 public:
  static constexpr int BUTTON_LEFT = 1;
  static constexpr int KEY_BACKSPACE = 8;
  static constexpr int KEY_TAB = 9;
  static constexpr int KEY_RETURN = 13;

  // The input devices of the platform. Desktops have all three; phones and tablets (by the
  // device's brand) have only their touch sensor.
  struct Devices {
    bool pointer = false;
    bool wheel = false;
    bool keyboard = false;
  };

  using Listener = std::function<void(const InputEvent&)>;

  InputSource();
  ~InputSource() override;

  // Reads every pending SDL event and delivers it. Runs once per frame by itself.
  void pump();
  // Updates the device state from the record and hands it to every listener (registration order;
  // listeners added or removed meanwhile take effect from the next record).
  void deliver(const InputEvent& event);

  int addListener(Listener listener);
  void removeListener(int id);

  const Devices& devices() const { return devices_; }
  // Test seam: pose as a platform with other devices.
  void setDevices(const Devices& devices) { devices_ = devices; }

  // The pointer's location as of the latest pointer record.
  gfx::Vec2 pointerLocation() const { return pointer_; }
  bool isKeyDown(int key) const { return keysDown_.count(key) > 0; }
  bool quitRequested() const { return quit_; }
  // The program asks to end, as if the platform had sent its quit event.
  void requestQuit() { quit_ = true; }

  // The platform's text input (on phones SDL shows the on-screen keyboard with it).
  void startTextInput();
  void stopTextInput();
  bool textInputActive() const { return textInput_; }
  // Whether the platform can show an on-screen keyboard at all.
  static bool hasScreenKeyboard();

 private:
  static std::optional<InputEvent> convert(const void* sdlEvent);

  Devices devices_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  int frameCallback_ = 0;
  gfx::Vec2 pointer_;
  std::set<int> keysDown_;
  bool quit_ = false;
  bool textInput_ = false;
  bool sdlEvents_ = false;
};

}  // namespace kelmora::platform
