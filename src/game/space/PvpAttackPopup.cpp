#include "game/space/PvpAttackPopup.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/space/Enemy.h"
#include "game/space/EnemyController.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/space/PvpBattles.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.space.PvpAttackPopup");

double configNumber(const char* key, double fallback) {
  const Value v = kelmora::config()["misc"][key];
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

std::string userIdOf(const Value& record) {
  const Value id = record["userId"];
  return id.isString() ? id.asString() : id.isNumber() ? id.toString() : std::string();
}

}  // namespace

PvpAttackPopup::DamagedShipWarning& PvpAttackPopup::damagedShipWarning() {
  // The damaged-ship warning offers its paid repair, then launches the attack.
  static DamagedShipWarning warning = [](std::function<void()> launch) { ShipDamagedPopup::open(std::move(launch)); };
  return warning;
}

std::shared_ptr<PvpAttackPopup> PvpAttackPopup::create() {
  auto popup = std::make_shared<PvpAttackPopup>();
  popup->_registered = kelmora::Events::instance().addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(popup),
                                                                  {BATTLE_STARTED_EVENT});
  return popup;
}

PvpAttackPopup::~PvpAttackPopup() {
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

std::shared_ptr<Enemy> PvpAttackPopup::selected() const {
  if (!GameWorld::exists()) return nullptr;
  const auto& map = GameWorld::instance().getSpaceMap();
  return map ? map->getEnemyController()->getSelectedEnemy() : nullptr;
}

void PvpAttackPopup::open(Message message, std::string text, Value values) {
  _message = message;
  _messageText = std::move(text);
  _messageValues = std::move(values);
}

void PvpAttackPopup::closeMessage() { open(Message::None, {}); }

void PvpAttackPopup::attack() {
  auto enemy = selected();
  if (!enemy || !GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  const auto& player = world.getPlayer();
  const auto& map = world.getSpaceMap();
  if (!player || !map) return;
  if (map->hasEnoughFusionCells()) {
    const double health = player->getShip() ? player->getShip()->getShipHealth() : 1;
    if (health <= configNumber("low_ship_health_percentage", 0.6)) {
      if (_message != Message::None) return;
      std::weak_ptr<PvpAttackPopup> weak = std::static_pointer_cast<PvpAttackPopup>(shared_from_this());
      std::weak_ptr<Enemy> target = enemy;
      auto launch = [weak, target] {
        auto self = weak.lock();
        auto e = target.lock();
        if (self && e) self->requestAttack(e);
      };
      if (const auto& warning = damagedShipWarning()) warning(launch);
      else log->warn("No damaged-ship warning to show; the attack waits");
      return;
    }
    requestAttack(enemy);
    return;
  }
  if (_message != Message::None) return;
  const double refillCost = configNumber("fusion_cell_refill_credit_cost", 5);
  if (player->hasCredits(refillCost)) {
    open(Message::RefillOffer, "POPUP_PAY_CREDITS_INSTEAD_DESCRIPTION", Value::record({{"required_credits", refillCost}}));
    return;
  }
  open(Message::Shortage, "POPUP_NOT_ENOUGH_FUSION_CELLS_DESCRIPTION",
       Value::record({{"required_cells", configNumber("fusion_cells_for_pvp", 1)}, {"owned_cells", player->getFusionCells()}}));
}

void PvpAttackPopup::acceptRefill() {
  if (_message != Message::RefillOffer || !GameWorld::exists()) return;
  closeMessage();
  const auto& player = GameWorld::instance().getPlayer();
  if (!player) return;
  const double cost = configNumber("fusion_cell_refill_credit_cost", 5);
  // Checked again: the purse may have changed while the offer was open.
  if (!player->hasCredits(cost)) return;
  player->deductCredits(cost, Value(REFILL_PURCHASE_ID));
  player->addFusionCells(configNumber("max_fusion_cells", 5));
  attack();
}

void PvpAttackPopup::requestAttack(const std::shared_ptr<Enemy>& enemy) {
  const std::string user = userIdOf(enemy->getCfg());
  if (user.empty()) {
    log->error("Opponent without a user id: no attack");
    return;
  }
  auto* sync = GameWorld::exists() ? GameWorld::instance().getSyncRequests() : nullptr;
  if (!sync || !sync->getClient()) {
    log->info("Offline: no attack");
    return;
  }
  _pending.push_back(user);
  sync->getClient()->startBattle(Value(user));
}

std::string PvpAttackPopup::refusalText(const Value& reason) {
  const double r = reason.isNumber() ? reason.asNumber() : 0;
  for (int known = 1; known <= 4; ++known) {
    if (r == known) return "PVP_ATTACK_STATUS_" + std::to_string(known);
  }
  return "PVP_ATTACK_STATUS_5";
}

void PvpAttackPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != BATTLE_STARTED_EVENT) return;
  onAnswer(args.empty() ? Value() : args[0]);
}

void PvpAttackPopup::onAnswer(const Value& answer) {
  if (_pending.empty()) {
    log->warn("Battle answer without a request: ignored");
    return;
  }
  const std::string requested = _pending.front();
  _pending.pop_front();
  const Value battleId = answer["battleid"];
  const bool accepted = answer["status"] == Value(1) && battleId.isString() && !battleId.asString().empty();
  if (!accepted) {
    open(Message::Refusal, refusalText(answer["reason"]));
    kelmora::Events::instance().fire(EnemyController::ATTACK_ERROR_EVENT);
    return;
  }
  auto enemy = selected();
  if (!_pending.empty() || !enemy || userIdOf(enemy->getCfg()) != requested) {
    log->warn("Battle accepted for", requested, "but that attack is no longer the current one: nothing starts");
    return;
  }
  const auto& pvp = GameWorld::instance().getPvpController();
  if (auto battles = std::dynamic_pointer_cast<PvpBattles>(pvp)) battles->startPvp(enemy->getCfg(), battleId);
  else log->error("No PvP battles to start");
}

}  // namespace korvane
