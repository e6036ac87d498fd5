#include "game/ui/hud/buildings/PopupWonder.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/colony/buildings/Wonder.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.buildings.PopupWonder");
}

void PopupWonder::claim() {
  auto wonder = std::dynamic_pointer_cast<colony::Wonder>(getBuilding());
  const auto& player = GameWorld::instance().getPlayer();
  if (!wonder || !player || !wonder->canConfirmUpgrade()) return;
  const Value reward = wonder->getConfig()["stages"][wonder->getStage()]["rewards"];
  const Value id = reward["id"];
  const double count = reward["count"].asNumber(0);
  if (id == Value("scraps")) {
    player->addScraps(count);
  } else if (id == Value("credits")) {
    player->addCredits(count);
  } else if (id == Value("ship_box") || id == Value("resource_box")) {
    const Value kind = id == Value("ship_box") ? Value("wonder_item_reward") : Value("wonder_resource_reward");
    player->openCollectableBox(reward["content"], count, kind, kelmora::config()["collectables"][reward["type"]]["skin"]);
  } else if (id == Value("permanent")) {
    if (const auto& tree = player->getTechTree()) tree->unlockFromReward(reward["tech"].asString(""));
  } else {
    log->warn("The stage's reward", id, "is of no known kind; nothing is paid");
  }
  wonder->nextStage();
}

}  // namespace korvane
