// The designer's actions that spend or earn: part and hull upgrades (with the not-enough popups
// that buy what is missing), scrapping a part, finishing a repair at once, and the selection that
// a part's not-enough popup leaves to be restored. Nothing here saves: the designer saves when it
// closes.
#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/StoryRequests.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ShipDesigner.h"
#include "game/space/ShipDesignerAdapter.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/ui/nui/panels/ListView.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::PanelPtr;

// The pointer is borrowed from the world and is null while there is no world or player. The popup
// callbacks call this again when they run instead of capturing a pointer, because the world can be
// gone by then.
Player* owner() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getPlayer().get();
}

EconomyData* economyOf(Player* p) { return p ? p->getEconomy().get() : nullptr; }

// A copy of a shared result map, so the next economy call cannot change it under us.
Value copyOf(const Value& map) {
  // Anything but a table gives an empty table, so callers can index the result without testing it.
  Value out = Value::table();
  if (const auto* t = map.tablePtr()) t->forEach([&](const Value& k, const Value& v) { out.set(k, v); });
  return out;
}

// For every material of the cost, what the player holds toward it (the cost less the shortfall).
Value heldToward(EconomyData& economy, const Value& cost) {
  const Value missing = copyOf(economy.getMissingMaterials(cost).first);
  Value held = Value::table();
  if (const auto* t = cost.tablePtr()) {
    t->forEach([&](const Value& type, const Value& amount) {
      // A cost of 10 with 4 missing gives 6. A material the player has none of comes to 0 and is
      // left out, so the result can be an empty table, which the upgrade methods still accept as a
      // cost.
      const double n = amount.asNumber(0) - missing[type].asNumber(0);
      if (n > 0) held.set(type, n);
    });
  }
  return held;
}

void sendAnalytics(const char* entry, const char* label, const Value& value) {
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"][entry],
                                              Value::record({{"label", label}, {"value", value}}));
}

std::shared_ptr<NotEnoughPopup> notEnoughResourcesPopup(double missingScrap, NotEnoughPopup::Callback buy,
                                                        NotEnoughPopup::CancelCallback cancel = {}) {
  auto popup = std::make_shared<NotEnoughPopup>();
  popup->initialize(kelmora::_T("NOT_ENOUGH_RESOURCES", "Not enough resources"), missingScrap, 0,
                    kelmora::_T("PURCHASE", "Purchase"), false, std::move(buy), std::move(cancel), Value(),
                    "state_not_enough_resources");
  return popup;
}

void fillResourceTexts(NotEnoughPopup& popup) {
  popup.createHorizontalScroller();
  popup.setTopText(Value(kelmora::_T("PURCHASE_MISSING_RESOURCES", "Purchase missing resources for")),
                   Value(kelmora::_T("CREDITS", "credits?")));
  popup.setMissingResourcesText(Value(kelmora::_T("YOU_ARE_MISSING_RESOURCES", "You are missing upgrade resources.")));
}

}  // namespace

Value ShipDesigner::ONE_TIME_NOT_ENOUGH_RESOURCES_POPUP() {
  return Value::list({Value::record(
      {{"actor", "Info"},
       {"confirm", true},
       {"spine", "left"},
       {"content", Value(kelmora::_T("SHIP_DESIGNER_ONE_TIME_NOT_ENOUGH_POPUP1",
                                     "If you're trying to upgrade a ship or a part and you're missing some resources, you "
                                     "can either wait until you have the resources required, or you can buy the missing "
                                     "resources with credits."))}})});
}

std::shared_ptr<ShipInfoHolder> ShipDesigner::_getCurrentShipInfoHolder() const {
  Player* p = owner();
  if (!p) return nullptr;
  // The holder follows the hull being designed, so a repair acts on the station while the station
  // is open and on the ship otherwise.
  return _currentShip == TYPE::SpaceStation ? p->getSpaceStation() : p->getShip();
}

// --- the part ---------------------------------------------------------------------------------------

void ShipDesigner::_upgradeItem(const Value& part, const Value& costs) {
  // This can run in two passes. Without a cost table the price comes from the part's id, level and
  // quality. A purchase in the popup calls back in with a table of what the player holds, and that
  // table replaces the price.
  Player* p = owner();
  EconomyData* economy = economyOf(p);
  if (!part.isTable() || !economy) return;
  // Kept in a local because the part itself is written below, while the analytics text still needs
  // level + 1 to mean the new level.
  const double level = part["level"].asNumber(0);
  // Only a part below the hull's level can rise; the panel's locked state offers nothing to pay.
  if (level >= hullLevel()) return;
  _costs = Value::table();
  Value cost = costs;
  if (!cost.isTable()) {
    cost = ShipInfoHelper::getUpgradeCost(part["id"], level, part["quality"], _costs);
    if (!cost.isTable()) return;
  }
  const auto [shortfall, anyMissing] = economy->getMissingMaterials(cost);
  const Value missing = copyOf(shortfall);
  if (!anyMissing) {
    economy->payMaterials(cost);
    // The write goes through the handle into the shared part table, so nothing has to be stored
    // back. Under a hull at level 5, a part at 4 rises to 5 and the next call stops at the level
    // test.
    part.set("level", level + 1);
    _updateInfo();
    // The element is held weakly and may be gone, and the selection may have moved on while a
    // popup was open. Without both tests this part could be drawn into another part's cell.
    if (auto element = _selectedElement.lock(); element && part == _selectedItem) {
      _updateItem(element, part, _selectedSource == Source::Ship ? "item_on_ship" : "item", _selectedSource);
    }
    _playSound("upgrade_ship_part");
    const bool station = _currentShip == TYPE::SpaceStation;
    sendAnalytics(station ? "spacestation_item_upgrade" : "ship_item_upgrade",
                  station ? "Spacestation Item Upgrade" : "Ship Item Upgrade",
                  Value(part["id"].toString() + " " + Value(level + 1).toString()));
    // A pass started by the popup's purchase still has a pending restore, so success must clear it
    // just as cancelling does.
    _clearRestoreItem();
    return;
  }
  // Remembers the current selection, not the `part` argument, before the popup opens.
  _setRestoreItem(_selectedItem, _selectedIndex, _selectedSource);
  auto self = weak();
  // The purchase pays the price of what is missing then, and the held part in materials.
  const Value fullCost = copyOf(cost);
  auto popup = notEnoughResourcesPopup(
      0,
      [self, part, fullCost](const std::shared_ptr<NotEnoughPopup>& shown) {
        // The designer can be closed while the popup is up. It is held weakly, and nothing is
        // charged once it is gone.
        auto d = self.lock();
        Player* pl = owner();
        EconomyData* eco = economyOf(pl);
        if (!d || !eco) return true;
        const double price = shown->getCreditsToSpend();
        // Tested before anything is taken, so a player short of credits loses neither credits nor
        // materials.
        if (!pl->hasCredits(price)) return false;
        // With a cost of 10 and 6 held, the credits stand for the missing 4, which never enter the
        // inventory. The second pass gets a cost of 6, finds nothing missing and pays it. Given
        // the full 10, it would find 4 missing again and open another popup after the credits were
        // spent.
        const Value spend = heldToward(*eco, fullCost);
        pl->deductCredits(price, Value("upgrade_ship_item"));
        d->_upgradeItem(part, spend);
        return true;
      },
      [self](const std::shared_ptr<NotEnoughPopup>&) {
        if (auto d = self.lock()) d->_clearRestoreItem();
      });
  _showFirstTimeNotEnoughTip();
  fillResourceTexts(*popup);
  if (const auto* t = cost.tablePtr()) {
    t->forEach([&](const Value& type, const Value&) {
      // The walk covers the whole cost, but a material the player has enough of reads as 0 here
      // and gets no element.
      const double amount = missing[type].asNumber(0);
      if (amount > 0) popup->createMissingMaterialElement(type.toString(), amount, fullCost);
    });
  }
  popup->show();
}

// --- the hull ---------------------------------------------------------------------------------------

void ShipDesigner::_upgradeShip(const Value& resources) {
  // Moves the hull to the entry that its current catalogue entry names under `upgrade`. It uses
  // the same two passes as _upgradeItem, with one difference: bought scrap is really added to the
  // player, while bought materials are only left out of the cost.
  Player* p = owner();
  EconomyData* economy = economyOf(p);
  if (!p || !economy) return;
  const Value current = shipcatalogue::entry(_shipConfig["shipId"]);
  const Value nextId = current["upgrade"];
  const Value next = shipcatalogue::entry(nextId);
  if (!next.isTable()) return;
  const double level = hullLevel();
  const double maxLevel = kelmora::config()["max_ship_level"].asNumber(50);
  // The panel's blueprint state offers no upgrade: the campaign's cap or the last level.
  if (level >= getMaximumUpgradeLevel() || level >= maxLevel) return;
  const int target = static_cast<int>(level) + 1;
  const bool ship = _currentShip == TYPE::Ship;
  const Value catalogue = kelmora::config()["ships"];
  // Costs are indexed by the level being reached, so going from 3 to 4 reads entry 4.
  const double scrapCost = catalogue[ship ? "ship_upgrade_cost" : "space_station_upgrade_cost"][target].asNumber(0);
  Value required;
  // A table passed in replaces the catalogue's materials even when it is empty, which lets a
  // purchase go through for a player who held none of them. A station has no material cost here
  // and ignores `resources`.
  if (ship) required = resources.isTable() ? resources : catalogue["ship_upgrade_resources"][target];
  if (!required.isTable()) required = Value();
  Value missing = Value::table();
  bool anyMissing = false;
  if (required.isTable()) {
    const auto [shortfall, any] = economy->getMissingMaterials(required);
    missing = copyOf(shortfall);
    anyMissing = any;
  }
  // Scrap and materials must both suffice before either is taken, so falling short of one leaves
  // the other untouched.
  if (p->hasScraps(scrapCost) && !anyMissing) {
    p->deductScraps(scrapCost);
    if (required.isTable()) economy->payMaterials(required);
    // Stripping happens while _shipConfig still names the old hull, and only when the two entries
    // differ in type.
    if (next["type"] != current["type"]) _stripShip();
    _shipConfig.set("shipId", nextId);
    _shipConfig.set("level", target);
    _createHull();
    _switchTab(std::nullopt);
    _playSound("upgrade_ship");
    sendAnalytics(ship ? "ship_upgrade" : "spacestation_upgrade", ship ? "Ship Upgrade" : "Spacestation Upgrade",
                  Value(target));
    kelmora::Events::instance().fire(EVENTS::ShipUpgraded, nextId, Value(target));
    return;
  }
  // With a cost of 500 and 350 held this is 150. It is 0 when only materials are short, and then
  // the popup gets no scrap element.
  const double missingScrap = std::max(0.0, scrapCost - p->getScraps());
  const Value requiredNow = required.isTable() ? copyOf(required) : Value();
  auto self = weak();
  auto popup = notEnoughResourcesPopup(missingScrap, [self, requiredNow, missingScrap](const std::shared_ptr<NotEnoughPopup>& shown) {
    auto d = self.lock();
    Player* pl = owner();
    EconomyData* eco = economyOf(pl);
    if (!d || !eco) return true;
    const double price = shown->getCreditsToSpend();
    if (!pl->hasCredits(price)) return false;
    // Stays nil when the level asks for no materials. The second pass then consults the catalogue
    // again and again finds none.
    const Value kept = requiredNow.isTable() ? heldToward(*eco, requiredNow) : Value();
    // The scrap must arrive before _upgradeShip runs again, or hasScraps would fail and reopen the
    // popup. With 350 held and 150 added, the second pass finds 500 and deducts all of it.
    pl->addScraps(missingScrap);
    pl->deductCredits(price, Value("upgrade_ship"));
    d->_upgradeShip(kept);
    return true;
  });
  _showFirstTimeNotEnoughTip();
  fillResourceTexts(*popup);
  if (requiredNow.isTable()) {
    requiredNow.tablePtr()->forEach([&](const Value& type, const Value&) {
      const double amount = missing[type].asNumber(0);
      if (amount > 0) popup->createMissingMaterialElement(type.toString(), amount, requiredNow);
    });
  }
  if (missingScrap > 0) popup->createMissingScrapsElement(missingScrap);
  popup->show();
}

void ShipDesigner::_showFirstTimeNotEnoughTip() {
  Player* p = owner();
  // Part and hull upgrades share this one trigger, so a player who got the tip from either does
  // not get it from the other.
  if (!p || p->getPermanentTrigger(PERMANENT_TRIGGER_FIRST_NOT_ENOUGH_POPUP).truthy()) return;
  if (auto* dialogs = GameWorld::instance().getDialogRequests()) dialogs->addDialog(ONE_TIME_NOT_ENOUGH_RESOURCES_POPUP());
  p->setPermanentTrigger(PERMANENT_TRIGGER_FIRST_NOT_ENOUGH_POPUP);
}

// --- scrapping and repair ---------------------------------------------------------------------------

void ShipDesigner::_scrap(const Value& part) {
  if (!part.isTable()) return;
  auto self = weak();
  // Index and source are captured now because the answer comes later, when the selection fields
  // may hold something else.
  const int index = _selectedIndex;
  const int source = _selectedSource;
  Popup::Button yes{"", Popup::Style::GREEN, kelmora::_T("YES", "Yes"), [self, part, index, source] {
                      auto d = self.lock();
                      Player* p = owner();
                      if (!d || !p) return false;
                      p->addScraps(ShipInfoHelper::calculateScrapForItem(part).value_or(0));
                      const Value owned = p->getShipParts();
                      bool taken = false;
                      // Positions count from 1. The loop ends at the first match, so a removal
                      // never shifts an entry still to be visited, and one part at most is taken.
                      for (std::size_t i = 1; i <= owned.len() && !taken; ++i) {
                        if (owned[static_cast<int>(i)] == part) {
                          owned.tablePtr()->remove(i);
                          taken = true;
                        }
                      }
                      // A part that was not among the owned ones is looked for at its remembered
                      // position in the designer's items. The comparison there keeps a different
                      // part, put in that position since, from being cleared.
                      if (taken) {
                        d->_updateList();
                      } else if (index > 0 && d->_items()[index] == part) {
                        d->_items().set(index, Value());
                      }
                      if (source == Source::Ship) d->_createShipSlots();
                      d->_clear();
                      d->_updateInfo();
                      d->_previewTooltip(d->_items());
                      d->_playSound("scrap_ship_part");
                      return false;
                    }};
  auto popup = std::make_shared<Popup>(kelmora::_T("SHIP_UPGRADE_INFO_SCRAP_TITLE", ""),
                                       kelmora::_T("SHIP_UPGRADE_INFO_SCRAP", "Are you sure you want to scrap this item?"),
                                       std::vector<Popup::Button>{yes});
  popup->makePopup().show();
}

void ShipDesigner::_repair() {
  auto holder = _getCurrentShipInfoHolder();
  if (!holder) return;
  // A false result is treated as a lack of credits and leads to the popup. Only a successful
  // repair refreshes the panel and fires the event.
  if (holder->attemptManualShipRepair()) {
    _updateInfo();
    kelmora::Events::instance().fire(EVENTS::SpedUpRepair);
    return;
  }
  auto popup = std::make_shared<NotEnoughPopup>();
  popup->initialize(kelmora::_T("NOT_ENOUGH_CREDITS_FOR_REPAIR", "Not enough Credits for repair"), 0, 0,
                    kelmora::_T("GET_MORE", "Get more"), false,
                    [](const std::shared_ptr<NotEnoughPopup>&) {
                      if (GameWorld::exists()) {
                        const auto& hud = GameWorld::instance().getHudController();
                        // Each link of the HUD chain may be absent. The null then passes down and
                        // the menu is simply not opened.
                        const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
                        if (const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr) menu->rolloutAppear();
                      }
                      return true;
                    },
                    {}, Value(), "state_not_enough_credits");
  popup->show(_layer);
}

// --- the pending restore ------------------------------------------------------------------------------

void ShipDesigner::_setRestoreItem(const Value& part, int index, int source) {
  _restoreConfig = part;
  _restoreIndex = index;
  _restoreSource = source;
}

void ShipDesigner::_clearRestoreItem() {
  // The nil config is what marks that nothing is pending, since _restoreSelectedItem tests only
  // that field.
  _restoreConfig = Value();
  _restoreIndex = 0;
  _restoreSource = Source::Inventory;
}

PanelPtr ShipDesigner::_findUIElementByItemConfig(const Value& part) const {
  if (!part.isTable()) return nullptr;
  // The list is searched before the slots. List entry i belongs to grid child i, both counted from
  // 1, and an entry without a cell is passed over so that the search goes on.
  if (auto grid = getGrid()) {
    for (std::size_t i = 1; i <= _list.len(); ++i) {
      if (_list[static_cast<int>(i)] != part) continue;
      if (auto cell = grid->getChild(static_cast<int>(i))) return cell;
    }
  }
  for (const auto& [index, slot] : _slots) {
    for (const auto& child : slot->getChildren()) {
      if (child->fields()["itemConfig"] == part) return child;
    }
  }
  return nullptr;
}

void ShipDesigner::_restoreSelectedItem() {
  if (!_restoreConfig.isTable()) return;
  auto element = _findUIElementByItemConfig(_restoreConfig);
  // When no element shows the part, the restore stays pending and a later call can still succeed.
  // This method does not clear it after a success either; that is left to _clearRestoreItem.
  if (!element) return;
  _setSelectedItem(element, _restoreConfig, _restoreIndex, _restoreSource);
  _updateInfo();
}

}  // namespace korvane
