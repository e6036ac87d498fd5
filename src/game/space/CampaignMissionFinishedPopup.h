#pragma once
// The battle result window, as far as PvP needs it until the campaign's results arrive: a stand-in
// popup that keeps its figures and whose button closes the battle (PvpBattles::closeResultsWindow).
// In its PvP form it reads the PvP side's attack record, or its replay record when one is set:
// the outcome, the opponent's level and rank, the viewer's rank, the battle points (the attacker's
// `elo_win` after a win and `elo_lose` after a loss; a defender watching a replay sees the
// attacker's `elo_lose` negated after its own win and `elo_win` negated after its loss) with
// their colour, the ship's remaining health and, after a won attack, the scrap reward and one
// crate. Names from the record are shown as plain text. A won campaign mission also loops the
// first-mission hint ("ftue_mission") while the space battle quest of the opening is not done.

#include <cmath>
#include <functional>
#include <utility>
#include <memory>
#include <string>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/PvpBattles.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/ui/popups/StandInPopup.h"
#include "kelmora/achievements/AchievementService.h"
#include "platform/core/Value.h"

namespace korvane {

class CampaignMissionFinishedPopup : public kelmora::Object, public StandInPopup, public CampaignMissionFinished {
  KEL_CLASS(CampaignMissionFinishedPopup, "korvane.game.campaign.CampaignMissionFinishedPopup", kelmora::Object)
 public:
  static constexpr const char* HINT_ANIMATION = "ftue_mission";
  static constexpr const char* HINT_QUEST = "mission_friends_and_neighbours";

  CampaignMissionFinishedPopup(bool victory, bool pvp, double stars, double previousStars, const kelmora::Value& reward,
                               int chapter = 0, int mission = 0)
      : StandInPopup("CampaignMissionFinishedPopup",
                     kelmora::Value::list({victory, pvp, stars, previousStars, reward})),
        _victory(victory), _stars(stars), _previousStars(previousStars), _chapter(chapter), _mission(mission),
        _missionHint(victory && !pvp && !kelmora::AchievementService::instance().isQuestCompleted(HINT_QUEST)) {
    if (pvp) _figures = pvpFigures(victory, reward);
  }

  bool isVictory() const override { return _victory; }
  std::pair<int, int> getMissionData() const override { return {_chapter, _mission}; }
  double getStars() const { return _stars; }
  double getPreviousStars() const { return _previousStars; }
  // Whether the window loops HINT_ANIMATION; decided when it is built.
  bool playsMissionHint() const { return _missionHint; }
  // What leaving the window does (its button and cancel control); leave() runs it.
  void setOnCloseCallback(std::function<void()> callback) {
    _onClose = callback;
    setOnCancelCallback(std::move(callback));
  }
  void leave() {
    if (auto leaveNow = _onClose) leaveNow();
  }
  // What the window's replay button does: the campaign plays the mission again.
  void setOnRestartCallback(std::function<void()> callback) { _onRestart = std::move(callback); }
  void restart() {
    if (auto restartNow = _onRestart) restartNow();
  }

  // The PvP figures of the window: {victory, replay, opponentLevel, opponentRank, ownRank,
  // battlePoints, battlePointsColor, health, scraps, crates}.
  static kelmora::Value pvpFigures(bool victory, const kelmora::Value& reward) {
    auto& world = GameWorld::instance();
    const auto pvp = std::dynamic_pointer_cast<PvpBattles>(world.getPvpController());
    const kelmora::Value replay = pvp ? pvp->getReplayData() : kelmora::Value();
    const bool isReplay = !replay.isNil();
    const kelmora::Value record = isReplay ? replay : (pvp ? pvp->getConfig() : kelmora::Value());
    const kelmora::Value attacker = record["attacker"], defender = record["defender"];
    const kelmora::Value opponent = isReplay ? attacker : defender;
    const kelmora::Value own = isReplay ? defender : attacker;
    double points = 0;
    if (isReplay) {
      points = -(victory ? attacker["elo_lose"] : attacker["elo_win"]).asNumber(0);
    } else {
      points = (victory ? attacker["elo_win"] : attacker["elo_lose"]).asNumber(0);
    }
    if (!std::isfinite(points)) points = 0;
    double health = 0;
    if (world.getPlayer() && world.getPlayer()->getShip()) health = world.getPlayer()->getShip()->getShipHealth();
    const bool wonAttack = victory && !isReplay;
    return kelmora::Value::record({{"victory", victory},
                                   {"replay", isReplay},
                                   {"opponentName", kelmora::Value(PvpBattles::sanitizeName(opponent["name"]))},
                                   {"opponentLevel", opponent["level"]},
                                   {"opponentRank", opponent["leaderboard"]},
                                   {"ownRank", own["leaderboard"]},
                                   {"battlePoints", points},
                                   {"battlePointsColor", kelmora::Value(ShipInfoHelper::getStatValueColor(points, "BattlePoints", true))},
                                   {"health", health},
                                   {"scraps", wonAttack ? reward["scraps"].asNumber(0) : 0.0},
                                   {"crates", wonAttack ? 1 : 0}});
  }
  const kelmora::Value& getFigures() const { return _figures; }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  kelmora::Value _figures;
  bool _victory;
  double _stars;
  double _previousStars;
  int _chapter;
  int _mission;
  bool _missionHint;
  std::function<void()> _onRestart;
  std::function<void()> _onClose;
};

}  // namespace korvane
