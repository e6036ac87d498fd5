/*
 * Takes a typed ship name, checks it and writes it to the player's ship. create() builds the
 * skeleton view and wires its three touch slots to the action methods, which look the text field
 * up through the view each time instead of keeping a pointer to it. A confirm either stops at
 * showError() with the popup still open and the text kept, or runs through in order: end typing,
 * store, close, announce.
 */
#include "game/ui/popups/ShipNamingPopup.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/ui/popups/TextEntryFields.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

std::shared_ptr<ShipNamingPopup> ShipNamingPopup::create() {
  auto popup = std::make_shared<ShipNamingPopup>();
  popup->_holdsDialogsBack = true;
  // initialize() comes before wire(), since wire() returns without registering a handler when the
  // view has no skeleton yet.
  popup->initialize(POPUP_ID);
  popup->wire();
  return popup;
}

void ShipNamingPopup::_createLayout(const std::string& id) {
  // "confirm_click" yields the alpha slot "confirm_click_additive" and an expand list of both
  // names.
  auto region = [](const std::string& name) {
    return Value::record({{"alpha", name + "_additive"}, {"expand", Value::list({name, name + "_additive"})}, {"sound", "click"}});
  };
  const Value entry = Value::record({{"ghostText", kelmora::_T("ENTER_SHIP_NAME", "Enter ship name")->get()},
                                     {"ghostTextColor", "6e5744"},
                                     {"textColor", "ffffff"},
                                     {"maintainText", true},
                                     {"maxSymbols", kelmora::config()["max_ship_name_symbols"].asNumber(20)}});
  const Value tags = Value::record({{"DESCRIPTION", Value::record({{"string", kelmora::_T("SHIP_NAME", "Ship name")->get()}})},
                                    {"ERROR_MESSAGE", Value::record({{"string", ""}})},
                                    {FIELD, Value::record({{"string", ""}, {"textEntry", entry}})}});
  _view = NUI::create(Value::record(
      {{"id", id},
       {"scaler", NUI::Scaler::Popups},
       {"size", Value::list({900, 600})},
       {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", SKELETON},
                                {"scale", 1},
                                {"tags", tags},
                                {"touch", Value::record({{"confirm_click", region("confirm_click")},
                                                         {"cancel_click", region("cancel_click")},
                                                         {"input_click", Value::record({{"sound", "click"}})}})}})}}));
}

void ShipNamingPopup::wire() {
  auto s = _view ? _view->getSpine() : nullptr;
  if (!s) return;
  // Weak, because the view's skeleton keeps these callbacks while the popup holds the view.
  std::weak_ptr<ShipNamingPopup> weak = std::static_pointer_cast<ShipNamingPopup>(sharedFrom(this));
  auto on = [&](const char* slot, void (ShipNamingPopup::*action)()) {
    s->onTouch(slot, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) ((*self).*action)();
      return Value(true);
    });
  };
  on("input_click", &ShipNamingPopup::onInput);
  on("confirm_click", &ShipNamingPopup::onConfirm);
  on("cancel_click", &ShipNamingPopup::onCancel);
}

std::string ShipNamingPopup::getEnteredText() const { return textentry::entered(_view, FIELD); }

void ShipNamingPopup::onInput() {
  auto field = textentry::fieldOf(_view, FIELD);
  if (!field) return;
  if (!textentry::hasOnScreenKeyboard()) {
    field->setEnteredText(DEFAULT_DEV_SHIP_NAME, true);
    return;
  }
  auto begin = _beginTextEntryCallback;
  auto finish = _finishTextEntryCallback;
  field->begin([begin](const std::string&) { if (begin) begin(); },
               [finish](const std::string&) { if (finish) finish(); });
}

void ShipNamingPopup::showError(const std::string& text) {
  auto s = textentry::skeletonOf(_view);
  if (!s) return;
  s->setString("ERROR_MESSAGE", Value(text));
  s->setAnimation("error", false, 2);
}

void ShipNamingPopup::onConfirm() {
  const std::string name = getEnteredText();
  // Tested before the length so a blank name gets its own message instead of "too short".
  if (name.empty()) {
    showError(kelmora::_T("NAME_IS_BLANK", "Ship name can't be blank")->get());
    return;
  }
  // Bytes, not letters: with the fallback minimum of 5, "Zoé" is 4 in UTF-8 and refused, while
  // "Zoéy" is 5 and passes.
  if (double(name.size()) < kelmora::config()["min_ship_name_symbols"].asNumber(5)) {
    showError(kelmora::_T("NAME_TOO_SHORT", "Name too short")->get());
    return;
  }
  // The name was read above, so ending a running entry here can't change what is stored.
  if (auto field = textentry::fieldOf(_view, FIELD); field && field->isWriting()) field->finish();
  if (GameWorld::exists()) {
    if (const auto& player = GameWorld::instance().getPlayer(); player && player->getShip()) {
      // The record is read, changed in one key and set back whole, so the ship's other settings go
      // back with it.
      Value ship = player->getShip()->getConfig();
      ship.set("name", name);
      player->getShip()->setConfig(ship);
    }
  }
  // close() may release the last other owner; this pointer keeps the popup alive until the event
  // has carried it to the listeners.
  auto self = sharedFrom(this);
  close();
  // Fired after close(), so listeners run once the popup has been closed.
  kelmora::Events::instance().fire(EVENTS::NameApplied, kelmora::Args{Value(std::static_pointer_cast<kelmora::Object>(self))});
}

void ShipNamingPopup::onCancel() {
  if (auto field = textentry::fieldOf(_view, FIELD)) field->clearEnteredText();
}

}  // namespace korvane
