#pragma once
// The base of the popups in which the player types a text. While the on-screen keyboard is open
// the popup rides up to VERTICAL_OFFSET_AMOUNT so the text field stays in view, and it slides back
// to where it was last shown when text entry ends. It ends with close(), which takes it off the
// popup stack once its "disappear" has played.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/gfx/Action.h"
#include "game/ui/Window.h"

namespace korvane {

class InputPopup : public kelmora::Object, public Window {
  KEL_CLASS(InputPopup, "korvane.ui.popups.InputPopup", kelmora::Object)
 public:
  // 175 "popups" units, the first time it is asked.
  static double VERTICAL_OFFSET_AMOUNT();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  virtual void close();

  // Handed to the text box: text entry begins, text entry ends.
  const std::function<void()>& getBeginTextEntryCallback() const { return _beginTextEntryCallback; }
  const std::function<void()>& getFinishTextEntryCallback() const { return _finishTextEntryCallback; }
  const kelmora::nui::PanelPtr& getView() const { return _view; }

 protected:
  InputPopup() = default;
  // Builds the layout through _createLayout and binds the keyboard moves; a subclass calls it
  // from its constructor.
  void initialize(const std::string& id);
  // Builds `_view` with the panel id `id` and wires its text box to the two callbacks.
  virtual void _createLayout(const std::string& id) = 0;
  void _displacePopup(bool upwards);

  // No dialogue starts while it shows.
  bool _holdsDialogsBack = false;
  std::function<void()> _beginTextEntryCallback;
  std::function<void()> _finishTextEntryCallback;
  kelmora::platform::gfx::ActionPtr _action;
  double _homeX = 0, _homeY = 0;
};

}  // namespace korvane
