#include "ui/popups/PopupMissingCollectibles.h"

#include "game/GameController.h"
#include "game/map/MapController.h"
#include "game/map/manipulators/BuildingBuyer.h"

namespace korvane {

void PopupMissingCollectibles::abortPlacement() {
  if (!GameController::exists()) return;
  const auto& map = GameController::instance().getMapController();
  const auto& buyer = map ? map->getBuildingBuyer() : nullptr;
  if (buyer && buyer->isBuying()) buyer->abort();
}

}  // namespace korvane
