#include "game/ui/popups/ChestClaimPopup.h"

#include <string>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Value.h"
#include "game/ui/WindowController.h"
#include "kelmora/ui/nui/NUI.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::Value;

namespace {

// One granted-list entry as the player reads it: "12 Veggies", "10 Scraps", "Plasma cannon (rare)".
std::string describe(const Value& entry) {
  const std::string count = kelmora::formatNumber(entry["num"].asNumber(1));
  if (entry["scraps"].truthy()) return count + " " + kelmora::_T("SCRAPS", "Scraps")->get();
  const Value type = entry["type"];
  const Value record = kelmora::config()["items"][type];
  Value name = record["plural"].isNil() ? record["name"] : record["plural"];
  std::string text = name.isNil() ? type.toString() : name.toString();
  if (!entry["rarity"].isNil()) return text + " (" + entry["rarity"].toString() + ")";
  return count + " " + text;
}

}  // namespace

void ChestClaimPopup::addToPage(int page, const Value& entries, const Value& skin) {
  record("addToPage", {page, entries, skin});
  Page& p = _pages[page];
  if (p.skin.isNil()) p.skin = skin;
  for (std::size_t i = 1; i <= entries.len(); ++i) p.entries.append(entries[static_cast<int>(i)]);
  refresh();
}

void ChestClaimPopup::claim() {
  record("claim");
  _claimed = true;
  refresh();
  if (_callbackDone) _callbackDone();
}

void ChestClaimPopup::setSkin(const Value& skin) {
  record("setSkin", {skin});
  _skin = skin;
}

void ChestClaimPopup::setIsLocked(bool locked, double unlockCost) {
  record("setIsLocked", {locked, unlockCost});
  _locked = locked;
  _unlockCost = unlockCost;
  refresh();
}

void ChestClaimPopup::setPack(const std::shared_ptr<ChestPack>& pack) {
  record("setPack");
  _pack = pack;
  if (pack) pack->setIsBeingInteractedWith(true);
}

void ChestClaimPopup::unlock() {
  record("unlock");
  if (auto pack = _pack.lock()) pack->unlock(sharedFrom(this));
}

void ChestClaimPopup::close() {
  record("close");
  if (!GameWorld::exists()) {
    hide();
    return;
  }
  auto& game = GameWorld::instance();
  auto self = sharedFrom(this);
  for (const auto& stack : {game.getPopupController(), game.getWindowController()}) {
    if (stack) stack->remove(self);
  }
  if (_showing) hide();
}

kelmora::LocalizedStringPtr ChestClaimPopup::titleText() const {
  if (_chestType == Value(CHEST_TYPE::ShipPartsReward)) return kelmora::_T("CHEST_SHIP_PARTS_TITLE", "Ship parts crate");
  if (_chestType == Value(CHEST_TYPE::HiveReward)) return kelmora::_T("CHEST_HIVE_REWARD_TITLE", "Hive reward");
  return kelmora::_T("CHEST_RESOURCES_TITLE", "Resource crate");
}

std::string ChestClaimPopup::contentText() const {
  if (_locked) {
    auto text = kelmora::_T("CHEST_LOCKED_CONTENT", "This crate is locked. Unlock it for ${cost} credits?");
    text->format(Value::record({{"cost", _unlockCost}}));
    return text->get();
  }
  std::string out;
  for (const auto& [number, page] : _pages) {
    std::string line;
    for (std::size_t i = 1; i <= page.entries.len(); ++i) {
      if (!line.empty()) line += ", ";
      line += describe(page.entries[static_cast<int>(i)]);
    }
    if (!out.empty()) out += "\n";
    out += _pages.size() > 1 ? std::to_string(number) + ": " + line : line;
  }
  return out;
}

void ChestClaimPopup::refresh() {
  if (!_showing) return;
  if (_popup) _popup->hide();
  std::vector<PopupButton> buttons;
  std::weak_ptr<ChestClaimPopup> weak = sharedFrom(this);
  if (_locked) {
    buttons.push_back({"unlock", Popup::Style::GREEN, kelmora::_T("CHEST_UNLOCK", "Unlock"), [weak] {
                         if (auto self = weak.lock()) self->unlock();
                         return true;
                       }});
  } else {
    buttons.push_back({"claim", Popup::Style::GREEN, kelmora::_T("CHEST_CLAIM", "Claim"), {}});
  }
  _popup = std::make_shared<Popup>(titleText(), std::make_shared<kelmora::LocalizedString>(contentText(), ""),
                                   std::move(buttons));
  _popup->setOnCancelCallback([weak] {
    if (auto self = weak.lock()) self->close();
  });
  _popup->showOn(_host);
}

void ChestClaimPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  record("show");
  // No dialogue starts over the claim.
  TutorialWrapper::allowDialogs(false);
  if (!_view) {
    _view = kelmora::nui::NUI::create(Value::record({{"size", kelmora::nui::NUI::ScreenSize()}}));
    _host.container = _view;
  }
  _view->show(layer);
  _showing = true;
  refresh();
}

void ChestClaimPopup::hide() {
  record("hide");
  _showing = false;
  TutorialWrapper::allowDialogs(true);
  if (_popup) _popup->hide();
  if (_view) _view->hide();
  if (auto pack = _pack.lock()) pack->setIsBeingInteractedWith(false);
  if (GameWorld::exists()) {
    if (const auto& player = GameWorld::instance().getPlayer()) player->setChestTouchOnMap(false);
  }
}

bool ChestClaimPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

}  // namespace korvane
