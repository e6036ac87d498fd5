#include "game/ui/popups/PopupMissingCollectibles.h"

#include "game/core/GameWorld.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/shop/ShopController.h"

namespace korvane {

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
  if (const auto& shop = menu->getShopController()) shop->setLastSavedTab(kelmora::Value("crates"));
  menu->rolloutAppear();
}

}  // namespace korvane
