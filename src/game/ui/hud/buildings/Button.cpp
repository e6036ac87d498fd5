/*
 * Wraps one skeleton element made by the UI factory from a description. The constructor sets its
 * skin, label and touch handlers; show() and handleTouch() then forward to the element and do
 * nothing useful without one.
 */
#include "game/ui/hud/buildings/Button.h"

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/ui/UIFactory.h"

namespace korvane {

namespace {

using kelmora::Value;

// A plain four-argument function whose address show() can hand over as the easing.
double elasticOut(double t, double b, double c, double d) { return kelmora::math::easing::outElastic(t, b, c, d); }

}  // namespace

Button::Button(const Value& text, const std::string& skin, std::function<void()> callback)
    : _text(text), _skin(skin), _callback(std::move(callback)) {
  _description = Value::record(
      {{"typeId", kelmora::ui::Spine::NAME},
       {"size", Value::list({80, 50})},
       {"method", kelmora::nui::NUI::Scaler::UI},
       {"spine", Value::record({{"file", SKELETON},
                                {"scale", 0.5},
                                {"skin", skin},
                                {"animations", Value::record({{"idle", "idle"}, {"show", "animation"}})},
                                {"strings", Value::record({{"BOTTOM_HUD_ITEM", text}})}})}});
  _element = std::dynamic_pointer_cast<kelmora::ui::Spine>(kelmora::ui::UIFactory::Instance().createUI(_description));
  // If the factory yields no such element, the button stays empty: show() returns at once and
  // handleTouch() answers false.
  if (!_element) return;
  _element->setSkin(skin);
  _element->setString("BOTTOM_HUD_ITEM", text);
  _element->addTouchCallback("button_bottom", kelmora::Touch::TYPE::Down,
                             [](const kelmora::TouchPtr&, kelmora::ui::Spine&) { return true; });
  // The handler owns a copy of the callback and no pointer to the button, so it does not depend on
  // the button's lifetime.
  _element->addTouchCallback("button_bottom", kelmora::Touch::TYPE::Up,
                             [callback = _callback](const kelmora::TouchPtr&, kelmora::ui::Spine&) {
                               if (callback) callback();
                               return true;
                             });
}

void Button::show(const kelmora::platform::gfx::LayerPtr& layer) {
  if (!_element) return;
  _element->show(layer);
  _element->animateToTime(1, SHOW_TIME, &elasticOut);
}

bool Button::handleTouch(const kelmora::TouchPtr& touch) { return _element && _element->handleTouch(touch); }

}  // namespace korvane
