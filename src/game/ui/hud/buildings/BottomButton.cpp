/*
 * Builds a skeleton button from a nested description and keeps the texts and skin it was last
 * given beside the panel, so they can be read back without asking the skeleton. create() runs the
 * constructor, which settles skin and texts before laying out the panel, and then binds the touch
 * region to press(). The tutorial arrow is a second panel, driven by a task that compares it with
 * the button's panel on each resume. Task and touch handler hold the button weakly, while press()
 * and createArrowPointer() need it to be owned by a shared_ptr.
 */
#include "game/ui/hud/buildings/BottomButton.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingStatus.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Engine.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;

// Null for a missing panel, which lets setSkin() and setString() record their value and skip the
// drawing part.
std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// The selected object's extension id, nil when nothing is selected or it has none.
Value selectedExtensionId() {
  if (!GameWorld::exists()) return {};
  const auto& map = GameWorld::instance().getMapController();
  auto selected = map && map->getBuildingSelector() ? map->getBuildingSelector()->getSelectedBuilding() : nullptr;
  // The cast gives null both for no selection and for an object without PlayerControls, so one
  // test below covers the two.
  auto* controls = dynamic_cast<colony::PlayerControls*>(selected.get());
  return controls ? controls->getExtensionId() : Value();
}

}  // namespace

// Built on the first call and shared afterwards. An id that is not listed leaves the constructor's
// "extend" skin in place.
const std::map<std::string, std::string, std::less<>>& BottomButton::EXTEND_BUTTON_SKIN_MAP() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"butchery_extension", "extend_meat"},   {"coffee_extension", "extend_coffee"}, {"fruit_extension", "extend_fruit"},
      {"grain_extension", "extend_grain"},     {"oxygen_extension", "extend_oxygen"}, {"power_extension", "extend_energy"},
      {"veggie_extension", "extend_veggies"}, {"water_extension", "extend_water"},
  };
  return table;
}

std::string BottomButton::extensionBonusText(const std::string& extensionId) {
  const Value buildings = kelmora::config()["buildings"];
  const Value record = buildings[extensionId];
  const double bonus = record["bonus"].asNumber(0);
  if (record["bonus_type"] == Value("additive")) {
    // The bonus is a factor on the generator's energy: 0.5 with an energy of 80 gives "+40".
    if (extensionId == "power_extension") return "+" + kelmora::formatNumber(bonus * buildings["power_generator"]["energy"].asNumber(0));
    if (extensionId == "oxygen_extension") return "+" + kelmora::formatNumber(bonus);
    return "";
  }
  // Rounding to six decimals removes floating-point noise from the product: 0.07 * 100 is
  // 7.000000000000001 in doubles and becomes 7, giving "+7%".
  return "+" + kelmora::formatNumber(std::round(bonus * 100 * 1e6) / 1e6) + "%";
}

std::shared_ptr<BottomButton> BottomButton::create(double depth, std::string text, std::string skin, Callback callback,
                                                   std::string uniqueId, std::string scaler) {
  auto button = std::make_shared<BottomButton>(depth, std::move(text), std::move(skin), std::move(callback),
                                               std::move(uniqueId), std::move(scaler));
  if (auto spine = button->_view ? button->_view->getSpine() : nullptr) {
    // Binding waits until the shared_ptr exists, as a weak pointer cannot be had inside the
    // constructor. A strong capture would form a cycle from button to panel to skeleton to handler
    // and back, and the button would never be freed.
    std::weak_ptr<BottomButton> weak = button;
    spine->onTouch("button_bottom", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->press();
      return Value(true);
    });
  }
  return button;
}

BottomButton::BottomButton(double depth, std::string text, std::string skin, Callback callback, std::string uniqueId,
                           std::string scaler)
    : _depth(depth), _text(std::move(text)), _skin(std::move(skin)), _onClickCallback(std::move(callback)),
      _uniqueID(std::move(uniqueId)), _scaler(scaler.empty() ? "ui" : std::move(scaler)) {
  // The texts and the final skin must be in place before _createLayout(), which reads them into
  // the panel's description.
  _strings[LABEL] = _text;
  _strings[TIMER] = "";
  // An Extend button wears its extension's skin and shows its bonus.
  if (_skin == "extend") {
    // The selection is read once, here; selecting another building later changes neither the skin
    // nor the bonus of this button.
    const Value extension = selectedExtensionId();
    if (extension.isString()) {
      _strings[TIMER] = extensionBonusText(extension.asString());
      auto skin = EXTEND_BUTTON_SKIN_MAP().find(extension.asString());
      if (skin != EXTEND_BUTTON_SKIN_MAP().end()) _skin = skin->second;
    }
  }
  _createLayout();
}

void BottomButton::_createLayout() {
  // The recharge button carries its price and the station button its time under the label.
  double w = 175, h = 300, labelY = 0;
  // The size is picked by the button's id, not its skin, so it stays fixed through later setSkin()
  // calls.
  if (_uniqueID == "recharge_bots") {
    w = 300;
    h = 335;
    labelY = 5;
  } else if (_uniqueID == "spacestation_timer") {
    w = 275;
  }
  Value touch = Value::record(
      {{"button_bottom", Value::record({{"alpha", "button_bottom_additive"},
                                        {"expand", Value::list({"button_bottom", "button_bottom_additive", "icon", LABEL})},
                                        {"sound", "click"}})}});
  Value tags = Value::record({{LABEL, Value::record({{"string", _text},
                                                     {"scale", Value::list({2, 1})},
                                                     {"pos", Value::list({0, labelY})}})},
                              {TIMER, Value::record({{"string", _strings[TIMER]}, {"size", 50}})}});
  Value spine = Value::record({{"file", SKELETON},
                               {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                               {"align", NUI::Align::Bottom},
                               {"animations", Value::record({{"show", "animation"}})},
                               {"tags", tags},
                               {"touch", touch}});
  // Without a skin the key is left out altogether instead of being passed as an empty name.
  if (!_skin.empty()) spine.set("skin", _skin);
  _view = NUI::create(Value::record({{"id", _uniqueID.empty() ? std::string(DEFAULT_PANEL_ID) : _uniqueID},
                                     {"scaler", _scaler},
                                     {"size", Value::list({w, h})},
                                     {"flags", NUI::Flags::GlobalIndex},
                                     {"spine", spine}}));
}

void BottomButton::show(const kelmora::platform::gfx::LayerPtr& layer) {
  if (_view) _view->show(layer);
  _showing = true;
}

void BottomButton::hide() {
  // The flag falls first, so the arrow's task would end at its own check even if it were resumed
  // again.
  _showing = false;
  removeArrowPointer();
}

void BottomButton::setSkin(const std::string& skin) {
  // Stored even when there is no skeleton, since getSkin() and setText() work from this field.
  _skin = skin;
  if (auto s = skeletonOf(_view)) s->setSkin(skin);
}

void BottomButton::setString(const std::string& tag, const std::string& text) {
  _strings[tag] = text;
  // Keeps getText() equal to getString(LABEL) whichever setter was used.
  if (tag == LABEL) _text = text;
  if (auto s = skeletonOf(_view)) s->setString(tag, Value(text));
}

void BottomButton::setText(const std::string& text) {
  // The slot is chosen anew on each call from the current skin, so a setSkin() to or from
  // "station_timer" also redirects later texts.
  setString(_skin == "station_timer" || _uniqueID == "recharge_bots" ? TIMER : LABEL, text);
}

std::string BottomButton::getString(const std::string& tag) const {
  // A lookup with find() adds no entry for an unknown tag, which operator[] would do and a const
  // method cannot.
  auto it = _strings.find(tag);
  return it == _strings.end() ? std::string() : it->second;
}

void BottomButton::press() {
  // The callback may clear the row that holds this button.
  auto keep = sharedFrom(this);
  // Running a copy lets the callback call setCallback() on this button without destroying the
  // function that is still executing.
  auto callback = _onClickCallback;
  if (callback) callback();
}

void BottomButton::createArrowPointer() {
  // Ends an earlier arrow and its task first, so that the button never has two.
  removeArrowPointer();
  // The tutorial's arrow pointing south, appearing and idling turned by its "180".
  Value spine = Value::record({{"file", ARROW_SKELETON},
                               {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                               {"animations", Value::record({{"show", Value::list({"appear", "180"})},
                                                             {"idle", Value::list({"idle", "180"})}})}});
  _arrowUIElement = NUI::create(Value::record({{"id", "ftue_arrow_s"},
                                               {"scaler", "ui"},
                                               {"priority", 100},
                                               {"pos", Value::list({0, 200})},
                                               {"spine", spine}}));
  std::weak_ptr<BottomButton> weak = sharedFrom(this);
  _arrowTask = kelmora::Engine::startTask(
      [weak] {
        bool initialised = false;
        for (;;) {
          {
            // The strong reference lives in this inner block and is dropped before the yield. Held
            // across it, the sleeping task would keep the button alive.
            auto self = weak.lock();
            // Ends the task when the button is gone, hidden, or has lost its arrow.
            if (!self || !self->_showing || !self->_arrowUIElement) return;
            const auto& view = self->_view;
            auto& arrow = self->_arrowUIElement;
            const bool buttonShows = view && view->isShowing();
            // Brings back an arrow that was hidden by something else while the button's panel
            // still shows; the first showing is handled further down.
            if (buttonShows && !arrow->isShowing() && initialised) arrow->show(view->getLayer());
            // Once shown, the arrow does not survive its panel's disappearance. Before the first
            // showing this test fails, so the task simply waits for the panel to appear.
            if (!buttonShows && arrow->isShowing()) {
              arrow->destroy();
              arrow.reset();
              return;
            }
            // The arrow may be created before the button's panel shows. On the first frame that it
            // does, the arrow joins the panel's layer and hangs on its prop, so its position of
            // 200 counts from the button.
            if (!initialised && buttonShows) {
              arrow->show(view->getLayer());
              arrow->setPropParent(view->getProp());
              initialised = true;
            }
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.ui.hud.buildings.BottomButton.arrow");
}

void BottomButton::removeArrowPointer() {
  // Arrow and task are created together, so without a task there is nothing to remove.
  if (!_arrowTask) return;
  _arrowTask->stop();
  _arrowTask.reset();
  // The task may already have destroyed and cleared the arrow itself, hence the check.
  if (_arrowUIElement) _arrowUIElement->destroy();
  _arrowUIElement.reset();
}

}  // namespace korvane
