/*
 * Holds the shared tip lists and draws from them at random. The building list is empty until a
 * controller is constructed, while the other three are built on the first call that asks for them.
 * Residence and production draws first roll for a building tip, and a draw from an empty list
 * gives null.
 */
#include "game/core/player/TipController.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::_T;
using kelmora::LocalizedStringPtr;
using kelmora::Value;

namespace {

// The list is created on first use, and the constructor fills this same object, so a reference
// taken earlier through BUILDING_TIPS sees the new content.
TipController::Tips& buildingTips() {
  static TipController::Tips tips;
  return tips;
}

LocalizedStringPtr pick(const TipController::Tips& tips) {
  if (tips.empty()) return nullptr;
  auto n = static_cast<std::int64_t>(tips.size());
  // The roll counts from 1 and the vector from 0: with four tips, a roll of 4 takes index 3. The
  // empty check above keeps the range from becoming 1 to 0.
  return tips[static_cast<std::size_t>(kelmora::Random::nextInt(1, n) - 1)];
}

LocalizedStringPtr buildingTipOr(const TipController::Tips& own) {
  // A roll of 0.15 gives a building tip, 0.6 one of the popup's own. If the building list is still
  // empty, the result is null, with no fallback to the own list.
  if (kelmora::Random::next() <= TipController::BUILDING_TIP_CHANCE) return pick(buildingTips());
  return pick(own);
}

}  // namespace

TipController::TipController() {
  // The game makes its one controller right after the configuration loads. The text stays live
  // and keeps the amount when the server's texts replace the default.
  double share = kelmora::config()["wreckage_remains_materials_multiplier"].asNumber(0);
  auto tip = _T("TIP_DESTROY_BUILDING", "Destroying the building will give you ${amount}% of its construction cost.");
  // The configuration holds a fraction and the text shows a percentage: 0.3 becomes 30, and a
  // missing value shows 0.
  tip->format(Value::record({{"amount", share * 100}}));
  // Assigning replaces the list, so constructing a controller again still leaves one building tip.
  buildingTips() = {tip};
}

const TipController::Tips& TipController::BUILDING_TIPS() { return buildingTips(); }

const TipController::Tips& TipController::RESIDENCE_TIPS() {
  static const Tips tips = {
      _T("TIP_MOOD_EFFICIENCY", "Higher mood means better efficiency of your workers."),
      _T("TIP_LACK_OF_OXYGEN", "Lack of oxygen won't allow new residents to populate the house."),
      _T("TIP_NEW_RESIDENTS_APPEAR", "New residents appear in the house gradually - just give them a few minutes."),
      _T("TIP_DONT_RUSH_TO_UPGRADE", "Don't rush to upgrade the houses - they need items you might need elsewhere."),
  };
  return tips;
}

const TipController::Tips& TipController::PRODUCTION_TIPS() {
  static const Tips tips = {
      _T("TIP_DISABLE_BUILDINGS", "Disable buildings to free up some workforce."),
      _T("TIP_EFFICIENCY", "Efficiency determines the speed of production."),
      _T("TIP_RESIDENTS_GO_EAT", "Every once in a while people will leave their workplaces to go eat."),
      _T("TIP_FULL_CREW", "Buildings with full crew will operate more efficiently."),
  };
  return tips;
}

const TipController::Tips& TipController::MISSION_TIPS() {
  static const Tips tips = {
      _T("TIP_CLAIM_REWARDS", "Don't forget to claim rewards for your achievements!"),
      _T("TIP_COMPLETE_STORY_MISSIONS", "Complete storyline missions to progress further and unlock new buildings."),
  };
  return tips;
}

LocalizedStringPtr TipController::getBuildingTip() const { return pick(BUILDING_TIPS()); }
LocalizedStringPtr TipController::getResidenceTip() const { return buildingTipOr(RESIDENCE_TIPS()); }
LocalizedStringPtr TipController::getProductionTip() const { return buildingTipOr(PRODUCTION_TIPS()); }
LocalizedStringPtr TipController::getMissionTip() const { return pick(MISSION_TIPS()); }

}  // namespace korvane
