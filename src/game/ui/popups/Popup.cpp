/*
 * Builds the message popup's panel tree from its texts and buttons, puts it on a window stack or
 * into another panel, and routes taps back into it. The constructor builds the layout; taps are
 * bound on the first show, because they need a popup already owned by a shared_ptr. Real taps and
 * the press methods meet in tapButton and runCancel, whose default action is close(). The `_open`
 * flag and the shared shown() list change together in show, showOn and hide.
 */
#include "game/ui/popups/Popup.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "game/ui/WindowController.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;

kelmora::LoggerHandle plog("korvane.ui.popups.Popup");

// Going through unsigned char matters: std::tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A null string becomes empty text, so a popup without a title or content still gets a valid value
// for its tag.
Value text(const kelmora::LocalizedStringPtr& s) { return s ? Value(s) : Value(""); }

Value pressAction(const char* region, const char* highlight, const char* sound) {
  return Value::record({{region, Value::record({{"alpha", highlight},
                                                {"expand", Value::list({region, highlight})},
                                                {"sound", sound}})}});
}

}  // namespace

// The list holds strong references, so an open popup stays alive even if its opener drops it.
// hide() erases from this same vector, so a loop that may close popups has to run over a copy.
std::vector<std::shared_ptr<Popup>>& Popup::shown() {
  static std::vector<std::shared_ptr<Popup>> list;
  return list;
}

Popup::Popup(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr content, std::vector<Button> buttons,
             bool removeCancelButton, bool smallerText, std::string id, std::optional<double> lineSpacing)
    : _title(std::move(title)), _content(std::move(content)), _buttons(std::move(buttons)),
      _removeCancelButton(removeCancelButton), _smallerText(smallerText), _id(id.empty() ? "main_popup" : std::move(id)),
      _lineSpacing(lineSpacing) {
  if (!_title || !_content) plog->warn("A popup without title or content");
  // Ids must be filled in before the layout is built, since _wire later finds each button's panel
  // by this id. With ids {"", "buy", ""} the result is "button_1", "buy", "button_3": the number
  // is the place in the list, not a count of unnamed buttons.
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    if (_buttons[i].id.empty()) _buttons[i].id = "button_" + std::to_string(i + 1);
  }
  // Called from a constructor, this runs Popup's own _setupLayout and _createLayout even for a
  // subclass. A subclass with another layout therefore uses the OwnLayout constructor and builds
  // the layout itself.
  _setupLayout();
  makePopup();
}

// _setupLayout does not run on this path, so the default cancel action is set here. `_view` stays
// null until the subclass builds it.
Popup::Popup(OwnLayout) : _removeCancelButton(false), _smallerText(false), _id("main_popup") {
  _onCancelCallback = [this] { close(); };
  makePopup();
}

Popup::~Popup() {
  if (_timer) _timer->cancel();
}

void Popup::_createLayout() {
  // The content goes to exactly one of two tags and the other gets an empty string: with
  // `_smallerText` set, SMALLER_TEXT carries it and POPUP_BIG_CONTENT is blank.
  Value contentTag = Value::record({{"string", _smallerText ? Value("") : text(_content)}, {"scale", Value::list({1, 2})}});
  if (_lineSpacing) contentTag.set("lineSpacing", *_lineSpacing);
  Value tags = Value::record({{"POPUP_BIG_TITLE", Value::record({{"string", text(_title)}})},
                              {"POPUP_BIG_CONTENT", contentTag},
                              {"SMALLER_TEXT", Value::record({{"string", _smallerText ? text(_content) : Value("")},
                                                              {"scale", Value::list({1, 2})}})}});
  Value buttons = Value::table();
  for (const auto& b : _buttons) {
    // The skin name is used in both cases: GREEN selects the skeleton skin "green" but fills the
    // tag "BUTTON_GREEN". A new style needs both names in the button skeleton.
    const std::string skin = lower(b.skin);
    buttons.append(Value::record(
        {{"id", b.id},
         {"size", Value::list({600, 300})},
         {"spine", Value::record({{"file", "ui/popups/popup_general_button.json"},
                                  {"skin", skin},
                                  {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                  {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                  {"tags", Value::record({{"BUTTON_" + b.skin, Value::record({{"string", text(b.title)}})}})},
                                  {"touch", pressAction("button", "button_additive", "click")}})}}));
  }
  Value list = Value::record({{"id", "button_list"},
                              {"type", "List"},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right},
                              {"align", NUI::Align::Bottom},
                              {"pos", Value::list({25, 0})},
                              {"children", buttons}});
  Value body = Value::record({{"id", _id},
                              {"size", Value::list({1600, 900})},
                              {"flags", NUI::Flags::TouchBlock},
                              {"spine", Value::record({{"file", "ui/popups/popup_general_big.json"},
                                                       {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                                       {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                                       {"tags", tags},
                                                       {"touch", pressAction("cancel", "cancel_additive", "cancel")}})},
                              {"children", Value::list({list})}});
  _view = NUI::create(Value::record({{"priority", 50},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({body})}}));
}

void Popup::_setupLayout() {
  _createLayout();
  // Removing the control takes two halves: its picture is cleared here, and _wire and pressCancel
  // test the same flag so that it cannot be tapped either.
  if (_removeCancelButton) {
    auto body = getBody();
    if (auto s = body ? kelmora::nui::extendedSkeleton(body->getSpine()) : nullptr) s->setAttachment("cancel", Value(""));
  }
  // The action lives in the popup and runs only through it, so it may name the popup itself.
  _onCancelCallback = [this] { close(); };
}

kelmora::nui::PanelPtr Popup::getBody() const { return _view ? _view->find(Value(_id)).first : nullptr; }

// Runs its body once, however often the popup is shown, so a tap never has two handlers. The
// handlers hold the popup weakly because the popup owns the panels that own them; a strong
// reference would form a cycle. The lock also keeps the popup alive while its action runs.
void Popup::_wire() {
  if (_wired) return;
  _wired = true;
  std::weak_ptr<Popup> weak = sharedFrom(this);
  auto body = getBody();
  if (!_removeCancelButton && body && body->getSpine()) {
    body->getSpine()->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->runCancel();
      return Value(true);
    });
  }
  // The handler keeps the button's index, not the button, so `_buttons` must keep its order after
  // wiring. A button whose panel or spine is missing is skipped and the others are still bound.
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    auto panel = _view ? _view->find(Value(_buttons[i].id)).first : nullptr;
    if (!panel || !panel->getSpine()) continue;
    panel->getSpine()->onTouch("button", Value(), Value(), [weak, i](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->tapButton(i);
      return Value(true);
    });
  }
}

// Only records the target and moves nothing, so choose it before showing: hide() asks the
// controller stored here to remove the panel. The controller is held weakly, and show() looks it
// up again when it is gone.
Popup& Popup::makeWindow() {
  _targetsWindows = true;
  _controller = GameWorld::instance().getWindowController();
  return *this;
}

Popup& Popup::makePopup() {
  _targetsWindows = false;
  _controller = GameWorld::instance().getPopupController();
  return *this;
}

void Popup::show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value&) {
  _wire();
  // The stacks may have been built after the popup.
  auto controller = _controller.lock();
  if (!controller) {
    if (_targetsWindows) makeWindow(); else makePopup();
    controller = _controller.lock();
  }
  if (controller && _view) {
    // Pushed on its own target stack, the popup is the stack's window already: pushing its panel
    // there too would hide the popup, which would take the panel off again, without end.
    if (onStack(*controller)) {
      _view->show(layer ? layer : controller->getLayer());
    } else {
      // A popup pushed on a stack is reported by the stack; one that shows itself, here.
      if (!_open) plog->info("Shown:", className());
      controller->push(_view, layer);
    }
  }
  // The check keeps a popup that is shown twice from being listed twice. Without a controller or
  // view nothing is pushed, yet the popup still counts as open.
  if (!_open) shown().push_back(sharedFrom(this));
  _open = true;
  kelmora::AudioService::instance().playSound("popup_open");
}

// An empty name passes a null layer, which leaves the choice to the stack. The call goes through
// the virtual show, so a subclass's override runs here too.
void Popup::show(const std::string& layerName) {
  _layerName = layerName;
  show(layerName == "system" ? kelmora::RenderService::instance().getSystemLayer()
                             : layerName.empty() ? nullptr : kelmora::RenderService::instance().getLayer(layerName));
}

// Once `_container` is set, hide() takes the panel from there and leaves the stacks alone. With no
// container the popup is open and can be found by id, but its panel is attached to nothing.
void Popup::showOn(PopupView& view) {
  _wire();
  _container = view.container;
  if (_container && _view) _container->add(_view);
  view.add(sharedFrom(this));
  if (!_open) {
    plog->info("Shown:", className());
    shown().push_back(sharedFrom(this));
  }
  _open = true;
  kelmora::AudioService::instance().playSound("popup_open");
}

void Popup::hide() {
  if (_container) {
    if (_view) {
      _view->hide();
      _container->remove(_view);
    }
    // Forgetting the container lets a later hide() go to the stack again, should the popup next be
    // shown with show().
    _container.reset();
  } else if (auto controller = _controller.lock()) {
    if (onStack(*controller)) {
      if (_view) _view->hide();
    } else {
      controller->remove(_view);
    }
  }
  // The panel is taken off before this test, so a repeated hide() may ask for the removal again
  // but leaves the list of open popups alone.
  if (!_open) return;
  _open = false;
  auto& list = shown();
  list.erase(std::remove(list.begin(), list.end(), sharedFrom(this)), list.end());
}

// Compares by identity and tells whether the popup itself was pushed, as opposed to just its root
// panel, which show() pushes.
bool Popup::onStack(const WindowController& controller) const {
  for (const auto& w : controller.getWindows()) {
    if (w.get() == this) return true;
  }
  return false;
}

void Popup::close() {
  // Held until it returns: the list of shown popups may hold the popup's last reference, which
  // hiding drops.
  const auto self = sharedFrom(this);
  auto controller = _controller.lock();
  if (controller && onStack(*controller)) {
    controller->remove(sharedFrom(this));
  } else {
    hide();
  }
}

bool Popup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void Popup::runCancel() {
  // The action may replace itself.
  auto action = _onCancelCallback;
  if (action) action();
}

// The callback is copied, so it stays valid if it changes the button list while running. Only an
// answer of true stops here: a callback that returns false runs first and the cancel action
// follows.
void Popup::tapButton(std::size_t index) {
  if (index >= _buttons.size()) return;
  auto callback = _buttons[index].callback;
  if (callback && callback()) return;
  runCancel();
}

// Works from the button list without touching the panels. True means that the button was found,
// whatever its callback answered.
bool Popup::press(const std::string& buttonId) {
  if (!_open) return false;
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    if (_buttons[i].id != buttonId) continue;
    tapButton(i);
    return true;
  }
  return false;
}

bool Popup::pressCancel() {
  if (!_open || _removeCancelButton) return false;
  runCancel();
  return true;
}

void Popup::setAutoDismiss(double seconds) {
  if (_autoDismissSet) return;
  _autoDismissSet = true;
  std::weak_ptr<Popup> weak = sharedFrom(this);
  // The delay counts from this call, not from show(). If the popup is not showing when it ends,
  // nothing happens, and later calls start no new timer.
  _timer = kelmora::_::performAfterDelay(seconds, [weak] {
    auto self = weak.lock();
    if (self && self->_view && self->_view->isShowing()) self->runCancel();
  });
}

}  // namespace korvane
