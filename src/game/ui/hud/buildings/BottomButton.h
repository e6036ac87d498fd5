#pragma once
// One button of a bottom row: a skeleton in a skin with a label, a timer or bonus text and one
// touch region, "button_bottom", whose release runs the button's callback. It can carry a
// tutorial arrow pointing down at it while it shows (a building's hint at its button): the arrow
// rides on the button's panel and goes for good once the button is hidden or its panel stops
// showing.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/buildings/MapObjectHooks.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class BottomButton : public kelmora::Object, public ArrowTarget {
  KEL_CLASS(BottomButton, "korvane.ui.hud.buildings.BottomButton", kelmora::Object)
 public:
  using Callback = std::function<void()>;
  static constexpr const char* SKELETON = "ui/main_screen/building_selection_button.json";
  static constexpr const char* ARROW_SKELETON = "ui/ftue/ftue_arrow.json";
  static constexpr const char* LABEL = "BOTTOM_HUD_ITEM";
  static constexpr const char* TIMER = "TIMER";
  // The panel id of buttons without an id of their own.
  static constexpr const char* DEFAULT_PANEL_ID = "bottom_selection_button";
  // The skin of an Extend button by its extension's catalogue id.
  static const std::map<std::string, std::string, std::less<>>& EXTEND_BUTTON_SKIN_MAP();
  // "+40" for the power extension (its bonus times the generator's energy), "+3" for the oxygen
  // extension, "" for another additive one, else the bonus as a percentage ("+10%").
  static std::string extensionBonusText(const std::string& extensionId);

  // Builds the button and binds its touch region (the binding holds the button weakly).
  static std::shared_ptr<BottomButton> create(double depth, std::string text, std::string skin, Callback callback,
                                              std::string uniqueId = {}, std::string scaler = "ui");
  BottomButton(double depth, std::string text, std::string skin, Callback callback, std::string uniqueId,
               std::string scaler);

  const std::string& getId() const { return _uniqueID; }
  const std::string& getText() const { return _text; }
  const std::string& getSkin() const { return _skin; }
  double getDepth() const { return _depth; }
  const kelmora::nui::PanelPtr& getLayout() const { return _view; }

  void show(const kelmora::platform::gfx::LayerPtr& layer);
  // Marks it not showing and removes its arrow; the panel goes with its row.
  void hide();
  bool isShowing() const { return _showing; }

  void setSkin(const std::string& skin);
  // Writes a text slot: LABEL or TIMER.
  void setString(const std::string& tag, const std::string& text);
  // The timer of the station countdown and the recharge button, the label of every other.
  void setText(const std::string& text);
  // What a text slot was last given ("" when never).
  std::string getString(const std::string& tag) const;

  // Runs the callback as a finger lifted on the button would.
  void press();
  void setCallback(Callback callback) { _onClickCallback = std::move(callback); }

  // The tutorial's south-pointing arrow 200 "ui" units above the button, kept in step with the
  // button's panel by a task resumed once a frame.
  void createArrowPointer() override;
  // Stops the arrow's task and destroys the arrow; nothing without one.
  void removeArrowPointer();
  bool hasArrowPointer() const { return _arrowTask && _arrowTask->isAlive(); }
  const kelmora::nui::PanelPtr& getArrow() const { return _arrowUIElement; }

 private:
  void _createLayout();

  double _depth;
  std::string _text;
  std::string _skin;
  Callback _onClickCallback;
  std::string _uniqueID;
  std::string _scaler;
  std::map<std::string, std::string> _strings;
  kelmora::nui::PanelPtr _view;
  bool _showing = false;
  kelmora::nui::PanelPtr _arrowUIElement;
  kelmora::TaskPtr _arrowTask;
};

using BottomButtonPtr = std::shared_ptr<BottomButton>;

}  // namespace korvane
