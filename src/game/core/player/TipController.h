#pragma once
// Picks the one-line tips at the bottom of the building information popups and of the quests
// popup. The game controller owns one for the whole run; it keeps no state and is not saved.
//
// The tip lists are class-wide. The demolition tip's amount (the share of its construction cost
// that a demolished building gives back) is filled when the controller is made: the main entry
// makes the one controller of the run right after the game configuration has loaded.

#include <vector>

#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Object.h"

namespace korvane {

class TipController : public kelmora::Object {
  KEL_CLASS(TipController, "korvane.game.player.TipController", kelmora::Object)
 public:
  using Tips = std::vector<kelmora::LocalizedStringPtr>;
  // The chance that a residence or production popup shows a building tip instead of its own.
  static constexpr double BUILDING_TIP_CHANCE = 0.2;

  TipController();

  static const Tips& BUILDING_TIPS();
  static const Tips& RESIDENCE_TIPS();
  static const Tips& PRODUCTION_TIPS();
  static const Tips& MISSION_TIPS();

  // Uniform picks from the lists; residence and production tips are building tips about one time
  // in five.
  kelmora::LocalizedStringPtr getBuildingTip() const;
  kelmora::LocalizedStringPtr getResidenceTip() const;
  kelmora::LocalizedStringPtr getProductionTip() const;
  kelmora::LocalizedStringPtr getMissionTip() const;
};

}  // namespace korvane
