/*
 * Builds a self-contained button panel: the label goes into a skeleton tag, and a tap on the
 * skeleton's touch region runs the callback. No object stays behind to manage it; the touch
 * handler owns the callback, and the caller owns the panel.
 */
#include "game/ui/popups/WatchAdButton.h"

#include "game/ui/hud/UIHelper.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

kelmora::nui::PanelPtr WatchAdButton::create(const kelmora::LocalizedStringPtr& text, std::function<void()> callback,
                                             const std::string& animation) {
  // A null text pointer is replaced by a plain string, so the tag is given a string value either
  // way.
  const Value label = text ? Value(text) : Value("");
  Value touch = Value::record({{"refresh_click", Value::record({{"sound", "click"},
                                                                {"expand", Value::list({"play_icon", "tapjoy_additive"})},
                                                                {"alpha", "tapjoy_additive"}})}});
  auto panel = NUI::create(Value::record(
      {{"id", ID},
       {"size", Value::list({280, 100})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", SKELETON},
                                {"scale", 0.7},
                                {"animations", Value::record({{"show", "appear"},
                                                              {"hide", "disappear"},
                                                              {"idle", animation.empty() ? "idle" : animation}})},
                                {"tags", Value::record({{"COST", Value::record({{"string", label},
                                                                                {"scale", Value::list({1, 4})}})}})},
                                {"touch", touch}})}}));
  // Callers have to check for null, which is passed on when no panel could be made.
  if (!panel) return nullptr;
  if (auto spine = panel->getSpine()) {
    // The callback is moved into the handler, so what it captures lives as long as the handler
    // does. An empty callback is skipped, but the tap is still answered with true.
    spine->onTouch("refresh_click", Value(), Value(), [callback = std::move(callback)](const kelmora::TouchPtr&) {
      if (callback) callback();
      return Value(true);
    });
  }
  // With no name given, track 1 is left alone and the layout's "idle" entry is all there is.
  if (!animation.empty()) {
    if (auto skeleton = UIHelper::skeletonOf(panel)) skeleton->setAnimation(animation, true, 1);
  }
  return panel;
}

}  // namespace korvane
