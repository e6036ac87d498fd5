/*
 * Builds the row of buttons for the selected map object and keeps it on the HUD's bottom stack
 * while it holds any. A table shared by all controllers maps a class string to the function that
 * adds its buttons. `show` takes the selection, looks up that function and runs it, and the
 * function calls back into the add methods here. `_pushed` remembers whether the row is on the
 * stack, so that pops stay matched to pushes and touches reach the row only while it is there.
 */
#include "ui/hud/SelectionController.h"

#include <mutex>

#include "game/MapObjectHooks.h"
#include "kelmora/log/Logging.h"
#include "ui/hud/HudController.h"
#include "ui/hud/SelectionButtons.h"

namespace korvane {

namespace {

// The table is created on first use, so registering works even during static initialisation.
std::map<std::string, SelectionController::ButtonProvider>& providers() {
  static std::map<std::string, SelectionController::ButtonProvider> table;
  return table;
}

}  // namespace

void SelectionController::registerButtons(const std::string& classString, ButtonProvider provider) {
  providers()[classString] = std::move(provider);
}

void SelectionController::unregisterButtons(const std::string& classString) { providers().erase(classString); }

bool SelectionController::hasButtons(const std::string& classString) { return providers().count(classString) > 0; }

SelectionController::SelectionController(kelmora::gfx::LayerPtr layer, HudController* hud)
    : _layer(std::move(layer)), _hud(hud), _bottomLayout(std::make_shared<BottomLayout>(_layer)) {
  // Filing happens once per process, so building a second controller doesn't undo later
  // registrations or removals.
  static std::once_flag filed;
  std::call_once(filed, registerSelectionButtons);
}

SelectionController::ObjectRef SelectionController::getSelected() const {
  auto selector = _buildingSelector.lock();
  return selector ? selector->getSelectedBuilding() : nullptr;
}

void SelectionController::show() {
  record("show");
  auto object = getSelected();
  if (!object) return;
  // The old row leaves the stack before the new one is built; otherwise a repeated `show` would
  // push it twice.
  if (_pushed && _hud) _hud->popBottomHud();
  _pushed = false;
  _populateLayout(object);
  if (!_bottomLayout->getButtons().empty()) {
    _bottomLayout->show(_layer, _hud);
    _pushed = _hud != nullptr;
  }
}

void SelectionController::hide() {
  record("hide");
  // A row still on the stack is taken off even when the selection is already gone.
  if (!getSelected() && !_pushed) return;
  _bottomLayout->clear();
  if (_pushed && _hud) _hud->popBottomHud();
  _pushed = false;
}

void SelectionController::_populateLayout(const ObjectRef& object) {
  _bottomLayout->clear();
  _toggleEnableButton.reset();
  auto it = providers().find(object->className());
  // A class without a function leaves the row empty, so `show` pushes nothing.
  if (it == providers().end()) return;
  _building = object;
  // The provider may select again, which rebuilds the row; it works on its own copy.
  auto provider = it->second;
  provider(*this, object);
  _building.reset();
}

BottomButtonPtr SelectionController::addButton(int buttonType, const std::string& text, const std::string& skin,
                                               BottomButton::Callback callback, bool disabled,
                                               const std::string& uniqueId) {
  BottomButton::Callback action = disabled ? BottomButton::Callback([] {}) : std::move(callback);
  auto button = _bottomLayout->addButton(BUTTON_DEPTH, text, skin, std::move(action), uniqueId);
  // Remains report their clean-up as a demolition.
  const int reported = buttonType == BUTTON_TYPES::Cleanup ? BUTTON_TYPES::Destroy : buttonType;
  if (auto* hook = dynamic_cast<Selectable*>(_building.get())) hook->onCreateSelectionButton(kelmora::Value(button), reported);
  // Set after the hook has run, so "off" replaces a skin the hook may have chosen.
  if (disabled) button->setSkin("off");
  return button;
}

BottomButtonPtr SelectionController::addInfoButton() {
  // The callback holds the controller weakly, so a button doesn't keep its controller alive.
  std::weak_ptr<SelectionController> weak = sharedFrom(this);
  return addButton(BUTTON_TYPES::Info, "Info", "info", [weak] {
    if (auto self = weak.lock()) self->_onInfoButton();
  });
}

BottomButtonPtr SelectionController::addDestroyButton(int buttonType) {
  // `_building` is set only while a row is being built, so a call at another time adds nothing.
  if (!_building || _restrictionsEnabled) return nullptr;
  if (_building->getId().asString("") == "shipyard") return nullptr;
  const auto& record = _building->getConfig();
  if (!record.isTable() || record["mine"].truthy()) return nullptr;
  const bool cleanup = buttonType == BUTTON_TYPES::Cleanup;
  std::weak_ptr<SelectionController> weak = sharedFrom(this);
  return addButton(buttonType, cleanup ? "Cleanup" : "Destroy", cleanup ? "clean_up" : "destroy", [weak] {
    if (auto self = weak.lock()) self->_onDestroyButton();
  });
}

bool SelectionController::handleTouch(const kelmora::TouchPtr& touch) {
  record("handleTouch");
  return _pushed && _bottomLayout->handleTouch(touch);
}

}  // namespace korvane
