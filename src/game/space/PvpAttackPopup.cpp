/*
 * Leads the player from a tapped opponent to a started battle. updateEnemySelection selects the
 * opponent and shows the tooltip, whose button calls attack; that checks Fusion Cells and ship
 * health, then sends the request or puts a popup in its way. Sent requests wait in _pending until
 * onAnswer takes them off in order, and a battle starts when the accepted one still matches the
 * selected opponent. The refill offer, the shortage notice and the refusal share one message slot.
 * Callbacks hold weak pointers and do nothing once this object is gone.
 */
#include "game/space/PvpAttackPopup.h"

#include <cmath>
#include <map>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/space/Enemy.h"
#include "game/space/EnemyController.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/space/PvpBattles.h"
#include "game/space/SpaceMap.h"
#include "game/space/CombatHud.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/notifications/SpinnerNotification.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

kelmora::LoggerHandle log("korvane.game.space.PvpAttackPopup");

// Settings are read at each use; a missing, non-numeric or infinite value gives the fallback.
double configNumber(const char* key, double fallback) {
  const Value v = kelmora::config()["misc"][key];
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// Ids may come as text or as numbers; both become text here, so onAnswer can compare them with the
// stored request. An empty result means the record has no usable id.
std::string userIdOf(const Value& record) {
  const Value id = record["userId"];
  return id.isString() ? id.asString() : id.isNumber() ? id.toString() : std::string();
}

}  // namespace

// The reference is to one shared function object, so assigning to it replaces the warning for all
// users of this class. An empty function is allowed: attack then logs and sends nothing.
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
  // Removed by raw pointer, because shared_from_this no longer works inside a destructor.
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

// Looked up anew at each call, so attack and onAnswer see the present selection and not the one at
// the time of the tap. Null without a world or a space map.
std::shared_ptr<Enemy> PvpAttackPopup::selected() const {
  if (!GameWorld::exists()) return nullptr;
  const auto& map = GameWorld::instance().getSpaceMap();
  return map ? map->getEnemyController()->getSelectedEnemy() : nullptr;
}

// Shows a message in the single slot, or with Message::None just closes what is there.
void PvpAttackPopup::open(Message message, std::string text, Value values) {
  if (_popup) {
    // One message at a time: a new one replaces what is left of the last.
    auto old = std::move(_popup);
    // The slot is emptied before close() runs. Should closing call the cancel callback, that comes
    // back here through closeMessage and finds no popup left to close a second time.
    _popup.reset();
    if (old->isOpen()) old->close();
  }
  // Stored before the return for None, so closing also resets _message; acceptRefill relies on
  // that to tell whether an offer is still open.
  _message = message;
  _messageText = std::move(text);
  _messageValues = std::move(values);
  if (message == Message::None) return;

  std::weak_ptr<PvpAttackPopup> weak = std::static_pointer_cast<PvpAttackPopup>(shared_from_this());
  auto closing = [weak] {
    if (auto self = weak.lock()) self->closeMessage();
    return true;
  };
  kelmora::LocalizedStringPtr content;
  std::vector<PopupButton> buttons;
  // The title both Fusion Cell messages share; a refusal replaces it below.
  kelmora::LocalizedStringPtr title = kelmora::_T("POPUP_NOT_ENOUGH_FUSION_CELLS", "Not enough Fusion Cells");
  bool withClose = false;
  switch (message) {
    case Message::RefillOffer:
      content = kelmora::_T("POPUP_PAY_CREDITS_INSTEAD_DESCRIPTION",
                            "You're out of Fusion Cells, would you like to spend ${required_credits} credits to refill them and attack this player?");
      buttons = {{"", Popup::Style::RED, kelmora::_T("NO", "No"), closing},
                 {"", Popup::Style::GREEN, kelmora::_T("YES", "Yes"), [weak] {
                    if (auto self = weak.lock()) self->acceptRefill();
                    return true;
                  }}};
      break;
    case Message::Shortage:
      content = kelmora::_T("POPUP_NOT_ENOUGH_FUSION_CELLS_DESCRIPTION",
                            "This attack requires ${required_cells} Fusion Cell, while you have ${owned_cells}.");
      buttons = {{"", Popup::Style::GREEN, kelmora::_T("OK", "OK"), closing}};
      break;
    case Message::Refusal:
    default: {
      // Fallback texts by localization key, covering the five keys that refusalText can return.
      // Another key gets an empty fallback.
      static const std::map<std::string, const char*> refusals = {
          {"PVP_ATTACK_STATUS_1", "Enemy is already in battle, we should not engage!\n[Enemy is being attacked]"},
          {"PVP_ATTACK_STATUS_2", "Enemy ship is targetting us, we can't attack now!\n[You are attacked now]"},
          {"PVP_ATTACK_STATUS_3", "Your ships are already in combat, need to wait!\n[Already attacking someone]"},
          {"PVP_ATTACK_STATUS_4", "Enemy ship has moved away, we need to wait and ambush it!\n[Enemy ship is attacking]"},
          {"PVP_ATTACK_STATUS_5", "Enemy ship is moving to fast, keeps disappearing from radar!\n[Enemy is online]"}};
      auto found = refusals.find(_messageText);
      content = kelmora::_T(_messageText, found == refusals.end() ? "" : found->second);
      title = kelmora::_T("PVP_ATTACK_STATUS_TITLE", "Enemy evaded!");
      buttons = {{"", Popup::Style::GREEN, kelmora::_T("YES", "Yes"), closing}};
      withClose = true;
      break;
    }
  }
  // Fills the placeholders: with a refill cost of 5, ${required_credits} becomes 5.
  if (_messageValues.isTable()) kelmora::_format(content, _messageValues);
  _popup = std::make_shared<Popup>(title, content, buttons, !withClose);
  _popup->makePopup();
  // Dismissing the popup takes the same way out as its closing buttons, so _message does not stay
  // set after the popup has gone.
  _popup->setOnCancelCallback([weak] {
    if (auto self = weak.lock()) self->closeMessage();
  });
  _popup->show();
}

void PvpAttackPopup::closeMessage() { open(Message::None, {}); }

// Decides what a tap on the attack button leads to. Fusion Cells are checked first: with enough of
// them, a healthy ship sends the request and a damaged one gets the warning. Without enough, the
// player is offered a refill if the credits suffice, and is otherwise told what is missing. While
// a popup is current, the paths that would open another one stop.
void PvpAttackPopup::attack() {
  auto enemy = selected();
  if (!enemy || !GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  const auto& player = world.getPlayer();
  const auto& map = world.getSpaceMap();
  if (!player || !map) return;
  if (map->hasEnoughFusionCells()) {
    // Health is compared as a fraction, and a player without a ship counts as full health. With
    // the default limit 0.6, a ship at exactly 0.6 is warned about and one at 0.61 attacks
    // directly.
    const double health = player->getShip() ? player->getShip()->getShipHealth() : 1;
    if (health <= configNumber("low_ship_health_percentage", 0.6)) {
      if (hasCurrentPopup()) return;
      std::weak_ptr<PvpAttackPopup> weak = std::static_pointer_cast<PvpAttackPopup>(shared_from_this());
      std::weak_ptr<Enemy> target = enemy;
      // Calls requestAttack and not attack, since attack would check the health again and bring
      // the same warning back. The opponent is the one selected when the warning opened; if the
      // selection has changed by the time the server accepts, onAnswer starts nothing.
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
  if (hasCurrentPopup()) return;
  const double refillCost = configNumber("fusion_cell_refill_credit_cost", 5);
  if (player->hasCredits(refillCost)) {
    open(Message::RefillOffer, "POPUP_PAY_CREDITS_INSTEAD_DESCRIPTION", Value::record({{"required_credits", refillCost}}));
    return;
  }
  // Reached with too few Fusion Cells and too few credits. Needing 1 and owning 0, the text says
  // the attack requires 1 Fusion Cell while you have 0.
  open(Message::Shortage, "POPUP_NOT_ENOUGH_FUSION_CELLS_DESCRIPTION",
       Value::record({{"required_cells", configNumber("fusion_cells_for_pvp", 1)}, {"owned_cells", player->getFusionCells()}}));
}

// Pays for the refill and goes on with the attack.
void PvpAttackPopup::acceptRefill() {
  if (_message != Message::RefillOffer || !GameWorld::exists()) return;
  // Resets _message before anything is paid, so a second tap on Yes fails the check above and
  // cannot charge twice. It also clears the offer out of the way of the popups that attack may
  // open.
  closeMessage();
  const auto& player = GameWorld::instance().getPlayer();
  if (!player) return;
  const double cost = configNumber("fusion_cell_refill_credit_cost", 5);
  // Checked again: the purse may have changed while the offer was open.
  if (!player->hasCredits(cost)) return;
  player->deductCredits(cost, Value(REFILL_PURCHASE_ID));
  player->addFusionCells(configNumber("max_fusion_cells", 5));
  // Starts over from the top, so the refilled cells are counted and a damaged ship still gets its
  // warning.
  attack();
}

// Sends the request for one opponent. Both checks come before the queue is touched: an entry that
// no answer will follow would shift the pairing of later answers with their requests.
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
  // Queued before the call, so an answer that arrives while startBattle is still running finds its
  // request.
  _pending.push_back(user);
  // Made here if the tooltip, which normally creates it, has not been built yet.
  if (!_spinner) {
    _spinner = std::make_shared<SpinnerNotification>(nullptr, SpinnerNotification::AUTO_HIDE);
    _spinner->setTouchBlock(true);
  }
  _spinner->queue();
  sync->getClient()->startBattle(Value(user));
}

std::string PvpAttackPopup::refusalText(const Value& reason) {
  const double r = reason.isNumber() ? reason.asNumber() : 0;
  for (int known = 1; known <= 4; ++known) {
    // Compared as a number without rounding: reason 2 gives PVP_ATTACK_STATUS_2, while 2.5, 9,
    // text or a missing reason fall through to PVP_ATTACK_STATUS_5.
    if (r == known) return "PVP_ATTACK_STATUS_" + std::to_string(known);
  }
  return "PVP_ATTACK_STATUS_5";
}

void PvpAttackPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != BATTLE_STARTED_EVENT) return;
  // An event without arguments goes on as a nil answer, which cannot count as accepted.
  onAnswer(args.empty() ? Value() : args[0]);
}

void PvpAttackPopup::onAnswer(const Value& answer) {
  if (_spinner) _spinner->hide();
  if (_pending.empty()) {
    log->warn("Battle answer without a request: ignored");
    return;
  }
  // The user is not read from the answer; requests and answers are paired by order, oldest first.
  // After attacks on A and then B, the first answer is taken for A and the second for B.
  const std::string requested = _pending.front();
  _pending.pop_front();
  const Value battleId = answer["battleid"];
  // Status 1 alone is not enough: without a battle id in text form the answer is handled as a
  // refusal.
  const bool accepted = answer["status"] == Value(1) && battleId.isString() && !battleId.asString().empty();
  if (!accepted) {
    open(Message::Refusal, refusalText(answer["reason"]));
    kelmora::Events::instance().fire(EnemyController::ATTACK_ERROR_EVENT);
    return;
  }
  auto enemy = selected();
  // An accepted battle starts if no later request is waiting and its opponent is still selected.
  // With A and B requested, an acceptance for A finds B waiting and starts nothing; B's own
  // acceptance then starts if B is selected.
  if (!_pending.empty() || !enemy || userIdOf(enemy->getCfg()) != requested) {
    log->warn("Battle accepted for", requested, "but that attack is no longer the current one: nothing starts");
    return;
  }
  // A selected enemy implies that the world exists, so it needs no check of its own here.
  const auto& pvp = GameWorld::instance().getPvpController();
  if (auto battles = std::dynamic_pointer_cast<PvpBattles>(pvp)) battles->startPvp(enemy->getCfg(), battleId);
  else log->error("No PvP battles to start");
}

// --- the tooltip ---------------------------------------------------------------------------------

void PvpAttackPopup::createTooltip() {
  // The tags begin empty; fillTooltip writes to them by these same names, so a name changed here
  // must change there too.
  const Value tags = Value::record({{"XP", Value::record({{"string", ""}})},
                                    {"XP_VALUE", Value::record({{"string", ""}})},
                                    {"ATTACK", Value::record({{"string", ""}})},
                                    {"DESCRIPTION", Value::record({{"string", ""}})},
                                    {"FUSION_CELLS", Value::record({{"string", ""}})},
                                    {"SCRAP", Value::record({{"string", ""}})},
                                    {"CRATE_NUMBER", Value::record({{"string", ""}})}});
  const Value background = Value::record(
      {{"id", "background"},
       {"size", Value::list({450, 250})},
       {"align", NUI::Align::Right},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", Value::record({{"animation", "appear"}, {"setup", true}})},
                                                              {"idle", "animation"},
                                                              {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{ATTACK, Value::record({{"alpha", "attack_additive"},
                                                                                 {"expand", Value::list({ATTACK, "attack_additive"})},
                                                                                 {"sound", "click"}})}})}})}});
  _tooltip = NUI::create(Value::record({{"id", "enemy_info"},
                                        {"priority", 1000},
                                        {"pos", Value::list({300, -25})},
                                        {"size", Value::list({600, 250})},
                                        {"children", Value::list({background})}}));
  // The tooltip belongs to this object and keeps the touch callback. A strong pointer in it would
  // form a cycle, and the destructor that removes the event handler would not run.
  std::weak_ptr<PvpAttackPopup> weak = std::static_pointer_cast<PvpAttackPopup>(shared_from_this());
  if (auto panel = _tooltip->find(Value("background")).first; panel && panel->getSpine()) {
    panel->getSpine()->onTouch(ATTACK, Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->attack();
      return Value(true);
    });
  }
  if (!_spinner) {
    _spinner = std::make_shared<SpinnerNotification>(nullptr, SpinnerNotification::AUTO_HIDE);
    _spinner->setTouchBlock(true);
  }
}

std::shared_ptr<kelmora::spine::SpineObject> PvpAttackPopup::getTooltipSkeleton() const {
  return _tooltip ? UIHelper::skeletonOf(_tooltip->find(Value("background")).first) : nullptr;
}

bool PvpAttackPopup::isTooltipShowing() const { return _tooltip && _tooltip->isShowing(); }

// Writes one opponent's record into the tooltip's tags. Does nothing before createTooltip has
// built the skeleton.
void PvpAttackPopup::fillTooltip(const Value& record) {
  auto s = getTooltipSkeleton();
  if (!s) return;
  const Value ship = record["ship"];
  const Value eloWin = kelmora::toNumber(record["elo_win"]);
  const Value elo = kelmora::toNumber(record["elo"]);
  // Without a player or ship the reward is worked out for level 1, and without a usable rating for
  // an own rating of 0.
  double level = 1, own = 0;
  if (GameWorld::exists()) {
    if (const auto& player = GameWorld::instance().getPlayer()) {
      if (player->getShip()) level = player->getShip()->getLevel();
      const Value rating = kelmora::toNumber(player->getPvpStats()["elo"]);
      if (rating.isNumber()) own = rating.asNumber();
    }
  }
  s->setString("XP", Value(kelmora::_T("BATTLE_POINTS", "BP")));
  s->setString("XP_VALUE", Value(eloWin.isNumber() ? eloWin.toString() : std::string("0")));
  s->setString("ATTACK", Value(kelmora::_T("PVP_ATTACK", "Attack!")));
  // The ship's name comes from the opponent's device: cut, and shown as typed.
  s->setString("DESCRIPTION", Value(ship["name"].isString() ? CombatHud::plainText(PvpBattles::sanitizeName(ship["name"])) : std::string()));
  s->setString("FUSION_CELLS", Value(Value(configNumber("fusion_cells_for_pvp", 1)).toString()));
  // An opponent record without a usable rating counts as 0 here, just as a missing elo_win is
  // shown as 0 above.
  const double scrap = PvpBattles::getScrapRewardForCombat(level, Value(own), elo.isNumber() ? elo : Value(0));
  s->setString("SCRAP", Value(Value(scrap).toString()));
  s->setString("CRATE_NUMBER", Value("1"));
}

void PvpAttackPopup::hideTooltip() {
  if (_tooltip && _tooltip->isShowing()) _tooltip->hide();
}

// Handles a tap on the map, with enemy null when it met none. A newly selected opponent gets the
// tooltip; a second tap on the selected one, a tap on nothing or a selection that selectEnemy
// turns down clears the selection and hides it.
void PvpAttackPopup::updateEnemySelection(EnemyController& enemies, const std::shared_ptr<Enemy>& enemy,
                                          const kelmora::TouchPtr& touch, const kelmora::platform::gfx::LayerPtr& layer) {
  if (!_tooltip) createTooltip();
  // Detached from the previous opponent first, so the tooltip does not keep following a ship that
  // is no longer selected.
  _tooltip->setPropParent(nullptr);
  if (enemy && enemies.getSelectedEnemy() != enemy && enemies.selectEnemy(enemy)) {
    fillTooltip(enemy->getCfg());
    // Remembered, so a later call without a layer shows the tooltip on the last one used.
    if (layer) _tooltipLayer = layer;
    // Hidden first if it is still open for another opponent, so that show begins afresh with the
    // new content.
    if (_tooltip->isShowing()) _tooltip->hide();
    if (_tooltipLayer) _tooltip->show(_tooltipLayer);
    // Logged as the popup stacks log theirs, so a run's log tells the player saw the tooltip.
    log->info("Shown:", className());
    if (enemy->prop) _tooltip->setPropParent(enemy->prop);
    if (touch) _tooltip->handleTouch(touch);
    return;
  }
  enemies.clearSelection();
  // Passed on while the tooltip is still showing; hideTooltip comes after it for that reason.
  if (touch) _tooltip->handleTouch(touch);
  hideTooltip();
}

bool PvpAttackPopup::handleTouch(const kelmora::TouchPtr& touch) {
  // The tooltip gets the touch first. What it leaves is still reported as handled while a message
  // popup is current.
  if (touch && isTooltipShowing() && _tooltip->handleTouch(touch)) return true;
  return hasCurrentPopup();
}

}  // namespace korvane
