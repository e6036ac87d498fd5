/*
 * Reads the game's quest rewards from their records and grants them. The initConfig methods only
 * store values; the claim methods change the game, reaching the player or the map objects through
 * GameController at that moment. Rewards that go to the player do nothing when there is none. No
 * claim here remembers that it has run, so claiming once is up to the caller.
 */
#include "game/quests/rewards/GameRewards.h"

#include <algorithm>

#include "game/quests/RecordLists.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ChestClaimPopup.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle rlog("korvane.achievements.rewards");

// Builds a new table on every call, so the reward's own list is not exposed to the receiver.
Value listOf(const std::vector<std::string>& ids) {
  Value list = Value::table();
  for (const auto& id : ids) list.append(id);
  return list;
}

// Null when there is no player, so each claim tests it. The pointer owns nothing and is fetched
// anew for each claim.
Player* player() { return GameController::instance().getPlayer().get(); }

}  // namespace

void CreditsReward::claim() {
  if (auto* p = player()) p->addCredits(_credits);
}

void TechReward::initConfig(const Value& value) {
  // Two forms are accepted. A table with `tech` may carry its own credits: two techs and credits 3
  // give both techs and 3 credits. A bare list of techs brings 1 credit, as does a `credits` that
  // is no number.
  if (value.isTable() && !value["tech"].isNil()) {
    _techs = textList(value["tech"]);
    _credits = value["credits"].isNumber() ? value["credits"].asNumber() : 1;
  } else {
    _techs = textList(value);
    _credits = 1;
  }
  KEL_ASSERT(!_techs.empty(), "Misconfigured tech reward");
}

Value TechReward::getRewards() const { return listOf(_techs); }

void TechReward::claim() {
  auto* p = player();
  if (!p) return;
  for (const auto& tech : _techs) p->getTechTree()->unlockFromReward(tech);
  // Paid once for the whole reward, not once per tech.
  p->addCredits(_credits, true);
}

void MissionTechReward::initConfig(const Value& value) { _techs = textList(value); }
Value MissionTechReward::getRewards() const { return listOf(_techs); }

void MissionTechReward::claim() {
  auto* p = player();
  if (!p) return;
  for (const auto& tech : _techs) p->getTechTree()->unlockMissionTech(tech);
}

void ResourceReward::initConfig(const Value& value) {
  // Starting from a new table keeps a second initConfig from adding to the first. A value that is
  // no table leaves it empty.
  _materials = Value::table();
  if (auto* t = value.tablePtr()) {
    for (const auto& [item, amount] : t->entries()) {
      // Entries with a key that is no text or an amount that is no number are dropped without
      // notice.
      if (item.isString() && amount.isNumber()) _materials.set(item, amount);
    }
  }
}

void ResourceReward::claim() {
  if (auto* p = player()) p->storeMatsWithoutLimits(_materials);
}

void ItemBoxReward::claim() {
  auto* p = player();
  const Value pack = kelmora::config()["collectables"][_pack];
  if (!p || !pack.isTable()) {
    rlog->error("The item box", _pack, "names no collectables pack");
    return;
  }
  // The grant comes first and its result fills the popup, which therefore shows what was returned
  // and not the pack's raw content. Without a popup controller the items are still granted.
  const Value granted = p->grantCollectables(pack["content"]);
  auto popup = std::make_shared<ChestClaimPopup>(Value(ChestClaimPopup::CHEST_TYPE::ShipPartsReward), pack["skin"], true,
                                                 nullptr);
  popup->addToPage(1, granted, pack["skin"]);
  if (const auto& popups = GameController::instance().getPopupController()) popups->push(popup);
}

void EfficiencyBoostReward::claim() {
  const std::vector<std::string> ids = textList(_record["buildings"]);
  double left = _record["num_buildings"].asNumber(0);
  const double amount = _record["boost_amount"].asNumber(0);
  const double seconds = _record["boost_time"].asNumber(0);
  // Needed because the loop tests the count only after a boost: a count of 0, also the default,
  // would otherwise still boost one building.
  if (left <= 0) return;
  for (const auto& object : GameController::instance().getMapObjects()) {
    auto* building = dynamic_cast<Building*>(object.get());
    // A building matches if its id is anywhere in the list. The count is shared by all listed ids:
    // with a count of 2 and three matches, the first two in map object order are boosted.
    if (!building || std::find(ids.begin(), ids.end(), building->getId().asString("")) == ids.end()) continue;
    building->addEfficiencyBoost(amount, seconds);
    if (--left <= 0) break;
  }
}

void ResidenceFoodFillReward::initConfig(const Value& value) { _buildings = textList(value); }
Value ResidenceFoodFillReward::getRewards() const { return listOf(_buildings); }

// No count limits this: every residence with a listed id is filled, wherever it comes in the map
// objects.
void ResidenceFoodFillReward::claim() {
  for (const auto& id : _buildings) {
    for (const auto& object : GameController::instance().getMapObjects()) {
      auto* house = dynamic_cast<colony::Residence*>(object.get());
      if (house && house->getId().asString("") == id) house->fillFood();
    }
  }
}

void TurboMineReward::claim() {
  const std::string mine = _record["mine"].asString("");
  double left = _record["num_mines"].asNumber(0);
  const int boost = _record["boost"].asInt(0);
  if (left <= 0) return;
  for (const auto& object : GameController::instance().getMapObjects()) {
    auto* building = dynamic_cast<colony::ProductionBuilding*>(object.get());
    // Objects that fail any of these tests do not use up the count; a building with the right id
    // must also report itself as a mine.
    if (!building || building->getId().asString("") != mine || !building->isMine()) continue;
    building->injectTurboBoost(boost);
    if (--left <= 0) break;
  }
}

}  // namespace korvane
