/*
 * Cancels a building purchase still being placed, then opens the build menu on the shop's crates
 * tab. The two halves are independent: without a map the abort is skipped and the menu still
 * opens, while a missing HUD part ends the work after the abort.
 */
#include "ui/popups/PopupMissingCollectibles.h"

#include "game/GameController.h"
#include "game/map/MapController.h"
#include "game/map/manipulators/BuildingBuyer.h"
#include "ui/hud/BuildMenuController.h"
#include "ui/hud/HudController.h"
#include "ui/hud/MainBottomHud.h"
#include "ui/hud/shop/ShopController.h"

namespace korvane {

void PopupMissingCollectibles::abortPlacement() {
  if (!GameController::exists()) return;
  const auto& map = GameController::instance().getMapController();
  const auto& buyer = map ? map->getBuildingBuyer() : nullptr;
  if (buyer && buyer->isBuying()) buyer->abort();
  // Then the shop rolls out on its crates.
  const auto& hud = GameController::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr;
  if (!menu) return;
  // The tab is saved before the menu rolls out, so it is already set when the menu appears.
  if (const auto& shop = menu->getShopController()) shop->setLastSavedTab(kelmora::Value("crates"));
  menu->rolloutAppear();
}

}  // namespace korvane
