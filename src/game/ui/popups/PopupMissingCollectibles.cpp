/*
 * Builds the missing-collectibles popup on a skeleton of its own and gives it two choices and a
 * cancel. The constructor prepares the texts and actions, then builds the layout from them; _wire
 * later binds three regions of the one body spine. Both choices answer true, which keeps the
 * shared tap path from running the cancel action after them. The crates choice ends in
 * abortPlacement, which works on the game world and not on the popup.
 */
#include "game/ui/popups/PopupMissingCollectibles.h"

#include <utility>

#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/shop/ShopController.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

// The base constructor builds nothing here, so the order is this constructor's to keep:
// _createLayout reads `_itemType`, `_title` and `_missingText` and must come last.
PopupMissingCollectibles::PopupMissingCollectibles(std::string itemType, const std::string& itemName,
                                                   const std::string& buildingName, std::function<void()> construct,
                                                   std::function<void()> cancel)
    : Popup(OwnLayout{}), _itemType(std::move(itemType)) {
  auto missing = kelmora::_T("POPUP_MISSING_COLLECTIBLES_1",
                             "You're missing <c:954219>${collectible}</c> to build <c:954219>${building}</c>");
  // The names are put in before get() is called, so `_missingText` holds the finished sentence as
  // plain text in the current language.
  missing->format(Value::record({{"collectible", itemName}, {"building", buildingName}}));
  _missingText = missing->get();
  _title = kelmora::_T("POPUP_MISSING_COLLECTIBLES_TITLE", "Missing collectibles");
  // `_content` joins both sentences for getContent(), while the skeleton shows them under two
  // separate tags. The second sentence is therefore written here and in _createLayout, and the two
  // have to stay alike.
  _content = std::make_shared<kelmora::LocalizedString>(
      _missingText + "\n" +
          kelmora::_T("POPUP_MISSING_COLLECTIBLES_2", "You can find them in expeditions, resource crates and in space.")->get(),
      "");
  // Cancelling hides first, then tells the opener.
  _onCancelCallback = [this, cancel] {
    close();
    if (cancel) cancel();
  };
  // The choices live in the popup and run only through it, so they may name it.
  _buttons = {{CONSTRUCT, Style::GREEN, kelmora::_T("CONSTRUCT_ANYWAY", "Construct anyway"),
               [this, construct] {
                 // close() can drop the last outside reference to the popup, and this lambda is
                 // stored in the popup. The local reference keeps both alive until the return. The
                 // opener's action runs while the popup is still open.
                 const auto self = kelmora::sharedFrom(this);
                 if (construct) construct();
                 close();
                 return true;
               }},
              {CRATES, Style::SAND, kelmora::_T("CRATES", "Crates"), [this] {
                 const auto self = kelmora::sharedFrom(this);
                 close();
                 abortPlacement();
                 return true;
               }}};
  _createLayout();
}

// All the controls are regions of one spine, so there are no button panels as in the shared
// layout. The region names are the same constants that serve as button ids.
void PopupMissingCollectibles::_createLayout() {
  auto tag = [](const Value& text) { return Value::record({{"string", text}}); };
  const Value tags = Value::record(
      {{"POPUP_NOT_ENOUGH_TITLE", tag(Value(_title))},
       {"MISSING_COLLECTIBLES", tag(Value(_missingText))},
       {"YOU_CAN_GET_CRATES",
        tag(Value(kelmora::_T("POPUP_MISSING_COLLECTIBLES_2", "You can find them in expeditions, resource crates and in space.")))},
       {"CRATES", tag(Value(kelmora::_T("CRATES", "Crates")))},
       {"CONSTRUCT_ANYWAY", tag(Value(kelmora::_T("CONSTRUCT_ANYWAY", "Construct anyway")))}});
  auto region = [](const char* slot, const char* sound) {
    return Value::record({{"expand", Value::list({slot})}, {"sound", sound}});
  };
  const Value body = Value::record(
      {{"id", _id},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{CANCEL, region(CANCEL, "cancel")},
                                                         {CRATES, region(CRATES, "crates_click")},
                                                         {CONSTRUCT, region(CONSTRUCT, "construct_click")}})}})}});
  _view = NUI::create(Value::record({{"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({body, UIHelper::underlayer()})}}));
  if (auto s = UIHelper::skeletonOf(getBody())) {
    s->setAnimation("collectible_1", true, 2);
    // The item's record supplies the picture. If its texture is not a string, the attachment is
    // left as the skeleton has it.
    const Value texture = Item::record(_itemType)["texture"];
    if (texture.isString()) s->setAttachment("collectible_icon_1", texture);
  }
}

// Replaces the shared wiring, which would look for a panel per button and find none here. The flag
// is set before the body is checked, so a popup first shown without a body is not wired later.
void PopupMissingCollectibles::_wire() {
  if (_wired) return;
  _wired = true;
  auto body = getBody();
  if (!body || !body->getSpine()) return;
  std::weak_ptr<Popup> weak = kelmora::sharedFrom(static_cast<Popup*>(this));
  body->getSpine()->onTouch(CANCEL, Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = std::static_pointer_cast<PopupMissingCollectibles>(weak.lock())) self->runCancel();
    return Value(true);
  });
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    // The button's id is also its region name, so a further choice needs an entry in `_buttons`
    // and a region of that name in the layout.
    body->getSpine()->onTouch(_buttons[i].id, Value(), Value(), [weak, i](const kelmora::TouchPtr&) {
      if (auto self = std::static_pointer_cast<PopupMissingCollectibles>(weak.lock())) self->tapButton(i);
      return Value(true);
    });
  }
}

// Each step tolerates a missing controller: without a map the placement step is skipped, and
// without the build menu the method ends there.
void PopupMissingCollectibles::abortPlacement() {
  if (!GameWorld::exists()) return;
  const auto& map = GameWorld::instance().getMapController();
  const auto& buyer = map ? map->getBuildingBuyer() : nullptr;
  if (buyer && buyer->isBuying()) buyer->abort();
  // Then the shop rolls out on its crates.
  const auto& hud = GameWorld::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr;
  if (!menu) return;
  // The tab is saved before the menu rolls out, so that it is already set when the shop appears.
  // The rollout happens even when there is no shop controller to take the tab.
  if (const auto& shop = menu->getShopController()) shop->setLastSavedTab(kelmora::Value("crates"));
  menu->rolloutAppear();
}

}  // namespace korvane
