#pragma once
// The shared message popup: a title, a text, a row of styled buttons and a cancel control in the
// corner. A button without callback, or whose callback does not answer true, runs the cancel
// action, which by default hides the popup. It goes on the popup stack unless makeWindow() sends
// it to the window stack, or into another panel with showOn.
//
// The popup is also a Window: pushed on a stack itself, it pushes its root panel on its own
// target stack, on the layer the outer stack passes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "game/ui/Window.h"

namespace korvane {

class WindowController;

// One button of a popup.
struct PopupButton {
  // The panel id; empty: "button_" and the button's place in the list, from 1.
  std::string id;
  // One of Popup::Style.
  std::string skin;
  kelmora::LocalizedStringPtr title;
  // True keeps the popup open; anything else, or no callback, runs the cancel action.
  std::function<bool()> callback;
};

// Something a popup can be added to, found again by id while it shows there.
class PopupView {
 public:
  virtual ~PopupView() = default;
  std::shared_ptr<class Popup> find(const std::string& id) const;
  void add(std::shared_ptr<class Popup> popup) { _children.push_back(std::move(popup)); }
  // The panel that holds the popups' root panels; none keeps them off screen.
  kelmora::nui::PanelPtr container;

 private:
  std::vector<std::shared_ptr<class Popup>> _children;
};

class Popup : public kelmora::Object, public Window {
  KEL_CLASS(Popup, "korvane.ui.popups.Popup", kelmora::Object)
 public:
  // The button skins.
  struct Style {
    static constexpr const char* GREEN = "GREEN";
    static constexpr const char* RED = "RED";
    static constexpr const char* SAND = "SAND";
  };
  using Button = PopupButton;

  Popup(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr content, std::vector<Button> buttons = {},
        bool removeCancelButton = false, bool smallerText = false, std::string id = {},
        std::optional<double> lineSpacing = std::nullopt);
  ~Popup() override;

  // Target the window stack, or the popup stack; both return the popup.
  Popup& makeWindow();
  Popup& makePopup();

  // Pushes the root panel on the target stack (on `layer` when given) and plays "popup_open".
  void show(const kelmora::platform::gfx::LayerPtr& layer = nullptr, const kelmora::Value& args = {}) override;
  // The same on a named layer: "system" is the renderer's system layer, above everything.
  void show(const std::string& layerName);
  // Adds the root panel to another panel instead of a stack.
  void showOn(PopupView& view);
  // Takes the root panel off its stack or container; the popup can show again.
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  virtual void update(double) {}

  void setOnCancelCallback(std::function<void()> callback) { _onCancelCallback = std::move(callback); }
  // On the first call only: after that many seconds the cancel action runs if the popup still shows.
  void setAutoDismiss(double seconds);

  // Taps the button of that id as the player would. False for an unknown button or a closed popup.
  bool press(const std::string& buttonId);
  // Taps the cancel control as the player would (nothing when it was removed).
  bool pressCancel();
  // The default cancel action: hides the popup, and takes it off its target stack when it was
  // pushed there itself.
  void close();
  // Binds the controls' taps now, for an owner that shows the root panel itself.
  void bindControls() { _wire(); }

  bool isOpen() const { return _open; }
  const std::string& getPopupId() const { return _id; }
  // The layer name given to show, if any.
  const std::string& getLayer() const { return _layerName; }
  const kelmora::LocalizedStringPtr& getTitle() const { return _title; }
  const kelmora::LocalizedStringPtr& getContent() const { return _content; }
  const std::vector<Button>& getButtons() const { return _buttons; }
  bool hasCancelButton() const { return !_removeCancelButton; }
  bool hasSmallerText() const { return _smallerText; }
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  // The body, the panel of id `_id`.
  kelmora::nui::PanelPtr getBody() const;

  // The open popups, oldest first.
  static std::vector<std::shared_ptr<Popup>>& shown();

 protected:
  // For a subclass that builds its own layout and wiring: nothing is built yet, the popup stack
  // is the target.
  struct OwnLayout {};
  explicit Popup(OwnLayout);

  // Builds `_view`; subclasses that replace the layout replace both.
  virtual void _createLayout();
  virtual void _setupLayout();
  // Binds the controls' taps to this popup once it is owned (the taps hold it weakly).
  virtual void _wire();
  void runCancel();
  bool onStack(const WindowController& controller) const;
  void tapButton(std::size_t index);

  kelmora::LocalizedStringPtr _title;
  kelmora::LocalizedStringPtr _content;
  std::vector<Button> _buttons;
  bool _removeCancelButton;
  bool _smallerText;
  std::string _id;
  std::optional<double> _lineSpacing;
  std::weak_ptr<WindowController> _controller;
  bool _targetsWindows = false;
  kelmora::nui::PanelPtr _container;
  std::function<void()> _onCancelCallback;
  kelmora::TimerPtr _timer;
  bool _autoDismissSet = false;
  std::string _layerName;
  bool _open = false;
  bool _wired = false;
};

inline std::shared_ptr<Popup> PopupView::find(const std::string& id) const {
  for (const auto& p : _children) {
    if (p->isOpen() && p->getPopupId() == id) return p;
  }
  return nullptr;
}

}  // namespace korvane
