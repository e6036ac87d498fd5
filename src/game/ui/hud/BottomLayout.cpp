/*
 * Keeps a row of buttons in step with the panel that lays them out. The constructor builds the
 * view with its background and list; addButton puts a button both in _buttons and in the list
 * panel, show brings the view up before it plays the background and the buttons, and clear empties
 * both again. The view itself outlives clear, so the row can be filled and shown anew.
 */
#include "game/ui/hud/BottomLayout.h"

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "game/ui/hud/HudController.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

BottomLayout::BottomLayout(kelmora::platform::gfx::LayerPtr layer, kelmora::nui::PanelPtr viewToManage)
    : _layer(std::move(layer)), _viewToManage(std::move(viewToManage)) {
  _createLayout();
}

void BottomLayout::_createLayout() {
  Value background = Value::record({{"id", "background"},
                                    {"align", NUI::Align::Bottom},
                                    {"size", Value::list({1136, 300})},
                                    {"spine", Value::record({{"file", BACKGROUND}, {"align", NUI::Align::Bottom}})}});
  Value list = Value::record({{"id", "button_list"},
                              {"type", "List"},
                              {"size", Value::list({500, 300})},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right},
                              {"align", NUI::Align::Bottom}});
  _view = NUI::create(Value::record({{"scaler", NUI::Scaler::UI},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({background, list})}}));
  _buttonList = _view->find(Value("button_list")).first;
}

BottomButtonPtr BottomLayout::addButton(double depth, const std::string& text, const std::string& skin,
                                        BottomButton::Callback callback, const std::string& uniqueId) {
  auto button = BottomButton::create(depth, text, skin, std::move(callback), uniqueId);
  _buttons.push_back(button);
  // A button without a layout panel is still kept and returned, but takes no place in the row.
  if (_buttonList && button->getLayout()) _buttonList->add(button->getLayout());
  return button;
}

void BottomLayout::show(const kelmora::platform::gfx::LayerPtr& layer, HudController* hud) {
  if (_buttons.empty()) return;
  const auto& target = layer ? layer : _layer;
  if (hud) {
    hud->pushBottomHud(_view);
  } else if (target && !_view->isShowing()) {
    _view->show(target);
  }
  // The animation is picked by button count, so three buttons ask for "appear_3"; a background
  // without that animation stays as it is, though the name is still recorded.
  _appearAnimation = "appear_" + std::to_string(_buttons.size());
  auto background = _view->find(Value("background")).first;
  if (auto s = background ? kelmora::nui::extendedSkeleton(background->getSpine()) : nullptr) {
    if (s->hasAnimation(_appearAnimation)) s->setAnimation(_appearAnimation, false);
  }
  for (const auto& b : _buttons) b->show(target);
}

void BottomLayout::clear() {
  // The buttons are moved out first, so _buttons is already empty while they are hidden and
  // destroyed.
  auto buttons = std::move(_buttons);
  _buttons.clear();
  for (const auto& b : buttons) {
    b->hide();
    if (_buttonList && b->getLayout()) {
      b->getLayout()->hide();
      _buttonList->remove(b->getLayout());
    }
    if (b->getLayout()) b->getLayout()->destroy();
  }
}

bool BottomLayout::handleTouch(const kelmora::TouchPtr& touch) {
  // With a managed panel its answer is final; the row's own view is asked only when there is none.
  if (_viewToManage) return _viewToManage->handleTouch(touch);
  return _view && _view->handleTouch(touch);
}

BottomButtonPtr BottomLayout::getButtonById(const std::string& id) const {
  for (const auto& b : _buttons) {
    if (b->getId() == id) return b;
  }
  return nullptr;
}

}  // namespace korvane
