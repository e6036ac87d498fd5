/*
 * Gathers signed changes and passes them on to the player in one go. Each credit, scrap, fusion
 * cell or space food change is added to its total first and announced afterwards through
 * fireCount, while item and tech changes are gathered silently. transferToPlayer empties the
 * pending state as it applies it, so a second call finds nothing left to apply. deserialize checks
 * a saved record, replaces the pending state with what passed, and ends in the same transfer.
 */
#include "game/core/spacemap/TemporaryInventory.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.TemporaryInventory");

std::shared_ptr<Player> player() {
  return GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
}

// Fires a count event with the player's count as it reads with the pending change.
void fireCount(const char* event, double (Player::*getter)() const) {
  auto p = player();
  // Without a world or a player no event goes out, but the caller has already kept its change.
  if (!p) return;
  kelmora::Events::instance().fire(event, Value(((*p).*getter)()));
}
}  // namespace

void TemporaryInventory::addCredits(double amount) {
  // The sum has to be updated before the event fires, because the event's value is read back
  // through the player's getter.
  _credits += amount;
  fireCount(Player::EVENTS::CreditCountChanged, &Player::getCredits);
}

void TemporaryInventory::addScraps(double amount) {
  _scraps += amount;
  fireCount(Player::EVENTS::ScrapCountChanged, &Player::getScraps);
}

void TemporaryInventory::changeFusionCells(double amount) {
  _fusionCellChange += amount;
  fireCount(Player::EVENTS::FusionCellCountChanged, &Player::getFusionCells);
}

void TemporaryInventory::changeSpaceFood(double amount) {
  _spaceFoodChange += amount;
  fireCount(Player::EVENTS::SpaceFoodCountChanged, &Player::getSpaceFood);
}

void TemporaryInventory::addItemType(const std::string& itemType, double amount) {
  // Changes of one type add up in a single entry: 5 followed by -8 leaves -3. The entry may also
  // end at 0, which the transfer passes over.
  _resources.set(itemType, getItemCount(itemType) + amount);
}

double TemporaryInventory::getItemCount(const std::string& itemType) const {
  return _resources[itemType].asNumber(0);
}

void TemporaryInventory::transferToPlayer() {
  auto p = player();
  // Without a player everything stays pending for a later call.
  if (!p) return;
  // Each change is zeroed before the player sees it, so the player's getters (which add the
  // pending change while the space map shows) never count it twice.
  auto hand = [&p](double& change, auto add) {
    if (change == 0) return;
    double v = change;
    change = 0;
    add(*p, v);
  };
  hand(_credits, [](Player& to, double v) { to.addCredits(v); });
  hand(_scraps, [](Player& to, double v) { to.addScraps(v); });
  hand(_spaceFoodChange, [](Player& to, double v) { to.addSpaceFood(v); });
  hand(_fusionCellChange, [](Player& to, double v) { to.addFusionCells(v); });
  Value resources = _resources;
  // A fresh table is put in place before the loop, so an item change arriving while the old
  // entries are applied stays pending instead of mixing with them.
  _resources = Value::table();
  if (const kelmora::Table* t = resources.tablePtr()) {
    for (const auto& [type, amount] : t->entries()) {
      if (!type.isString() || !amount.isNumber()) continue;
      double n = amount.asNumber();
      // The sign picks the direction, and the warehouse calls get a positive amount: -3 removes 3,
      // while 3 stores up to 3.
      if (n < 0) {
        p->removeItemFromWarehouses(type.asString(), -n);
      } else if (n > 0) {
        p->storeMaximumToWarehouse(type.asString(), n);
      }
    }
  }
  std::vector<std::string> techs;
  // Swapping empties the member before the first unlock, so a tech added during the loop waits for
  // the next transfer.
  techs.swap(_tech);
  for (const auto& tech : techs) p->getTechTree()->unlockFromReward(tech);
}

Value TemporaryInventory::serialize() const {
  // The keys written below are the ones deserialize reads, so both have to change together.
  Value tech = Value::table();
  for (const auto& t : _tech) tech.append(t);
  return Value::record({{"credits", _credits},
                        {"scraps", _scraps},
                        {"resources", _resources},
                        {"fusionCellChange", _fusionCellChange},
                        {"spaceFoodChange", _spaceFoodChange},
                        {"tech", tech}});
}

void TemporaryInventory::deserialize(const Value& record) {
  if (!record.isNil() && !record.isTable()) log->error("a temporary inventory record that is no record is ignored:", record);
  // Without a record, nil included, the changes already pending are left as they are and still
  // handed over.
  if (!record.isTable()) {
    transferToPlayer();
    return;
  }
  // A stored document is outside input: what does not read is logged and left out, the rest is
  // handed over.
  auto number = [&](const char* key) {
    const Value v = record[key];
    // A missing number is normal and gives 0 without a log entry; infinity and NaN are logged and
    // also give 0.
    if (v.isNil()) return 0.0;
    if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
    log->error("the temporary inventory's", key, "is no number and counts as 0:", v);
    return 0.0;
  };
  // Plain assignment: the record's numbers replace pending ones, they are not added to them.
  _credits = number("credits");
  _scraps = number("scraps");
  _fusionCellChange = number("fusionCellChange");
  _spaceFoodChange = number("spaceFoodChange");
  _resources = Value::table();
  const Value resources = record["resources"];
  if (const kelmora::Table* t = resources.tablePtr()) {
    for (const auto& [type, amount] : t->entries()) {
      // The finite check has to precede the range check below, since a NaN compares false with the
      // limit and would pass it.
      if (!type.isString() || !amount.isNumber() || !std::isfinite(amount.asNumber())) {
        log->error("a temporary inventory resource entry is skipped:", type, amount);
      } else if (!ItemFactory::names(type.asString())) {
        log->error("a temporary inventory resource of no known item is skipped:", type, amount);
      } else if (std::abs(amount.asNumber()) > Slot::MAX_LOADED_CONTENT) {
        log->error("a temporary inventory resource count out of range is skipped:", type, amount);
      } else {
        _resources.set(type, amount);
      }
    }
  } else if (!resources.isNil()) {
    log->error("the temporary inventory's resources are no record and are skipped:", resources);
  }
  const Value techs = record["tech"];
  if (const kelmora::Table* t = techs.tablePtr()) {
    // The pending techs are dropped only when the record brings a list; otherwise they stay and go
    // out with this transfer.
    _tech.clear();
    for (const auto& tech : t->arrayPart()) {
      if (tech.isString() && !tech.asString().empty()) {
        _tech.push_back(tech.asString());
      } else {
        log->error("a temporary inventory tech that is no tech id is skipped:", tech);
      }
    }
  } else if (!techs.isNil()) {
    log->error("the temporary inventory's techs are no list and are skipped:", techs);
  }
  transferToPlayer();
}

}  // namespace korvane
