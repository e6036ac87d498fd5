#pragma once
// An illustrated tutorial page with one text and a close control, on the popup stack. Closing it
// calls the close callback with the popup, takes it off the stack and then fires
// "closed_tutorial_popup", on which tutorial steps wait. It is not reused.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "game/ui/Window.h"

namespace korvane {

class TutorialPopup : public kelmora::Object, public Window {
  KEL_CLASS(TutorialPopup, "korvane.ui.popups.TutorialPopup", kelmora::Object)
 public:
  static constexpr const char* EVENT_CLOSED_TUTORIAL_POPUP = "closed_tutorial_popup";
  using CloseCallback = std::function<void(const std::shared_ptr<TutorialPopup>& popup)>;

  TutorialPopup(std::string popupFile, kelmora::Value text, CloseCallback closeCallback = {});

  // Pushes the page on the popup stack (the layer is not used), plays "appear", then loops
  // "tutorial".
  void show(const kelmora::platform::gfx::LayerPtr& layer = nullptr, const kelmora::Value& args = {}) override;
  // Plays "disappear" (the page is destroyed when it ends) and leaves the popup stack at once.
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  void update(double) {}
  void setCloseCallback(CloseCallback callback) { _closeCallback = std::move(callback); }
  // What a tap on "cancel" does.
  void onCancel();

  const kelmora::nui::PanelPtr& getView() const { return _view; }
  const kelmora::nui::PanelPtr& getMain() const { return _main; }

 private:
  void wire();

  std::string _file;
  kelmora::Value _text;
  CloseCallback _closeCallback;
  kelmora::nui::PanelPtr _main;
  bool _wired = false;
};

}  // namespace korvane
