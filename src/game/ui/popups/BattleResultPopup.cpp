#include "game/ui/popups/BattleResultPopup.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/GroundBattleRequests.h"

namespace korvane {

namespace {

using kelmora::_T;

std::string number(int n) { return std::to_string(n); }

}  // namespace

BattleResultPopup::BattleResultPopup(bool victory) : BattleResultPopup(victory, readRows(victory)) {}

BattleResultPopup::BattleResultPopup(bool victory, std::vector<std::pair<std::string, std::string>> rows)
    : Popup(_T("POPUP_BATTLE_RESULT_TITLE", "Battle result"),
            std::make_shared<kelmora::LocalizedString>(text(victory, rows), ""), {}, false,
            true),
      _victory(victory),
      _rows(std::move(rows)) {}

std::string BattleResultPopup::battleTime(double seconds) {
  const long d = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  return std::to_string(d / 60) + ":" + std::to_string(d % 60);
}

std::vector<std::pair<std::string, std::string>> BattleResultPopup::readRows(bool victory) {
  int lost = 0, killed = 0, used = 0, participants = 0;
  double duration = 0;
  if (auto* battle = GameWorld::exists() ? GameWorld::instance().getGroundBattle() : nullptr) {
    const auto figures = battle->getBattleFigures();
    lost = figures.peepsKilled;
    killed = figures.aliensKilled;
    used = figures.weaponsUsed;
    participants = figures.participants;
    duration = figures.duration;
  }
  return {
      {_T("POPUP_BATTLE_CITIZENS_LOST", "Citizens lost")->get(), number(lost)},
      {_T("POPUP_BATTLE_CREEPS_KILLED", "Creeps killed")->get(), number(killed)},
      {_T("POPUP_BATTLE_BATTLE_TIME", "Battle time")->get(), battleTime(duration)},
      {_T("POPUP_BATTLE_BLASTERS_USED", "Blasters used")->get(), number(used)},
      {_T("POPUP_BATTLE_TOTAL_PARTICIPANTS", "Total participants")->get(), number(participants)},
      {_T("POPUP_BATTLE_WAS_IT_FUN", "Was it fun?")->get(), _T("POPUP_BATTLE_WAS_IT_FUN_YES", "Yes")->get()},
      {_T("POPUP_BATTLE_DID_YOU_WIN", "Did you win?")->get(),
       victory ? _T("POPUP_BATTLE_DID_YOU_WIN_YES", "Hell Yeah")->get() : _T("POPUP_BATTLE_DID_YOU_WIN_NO", "Hell No")->get()},
  };
}

std::string BattleResultPopup::text(bool victory, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = victory ? _T("POPUP_BATTLE_RESULT_VICTORY_SUBTITLE", "You just won the battle. Congrats!")->get()
                            : _T("POPUP_BATTLE_RESULT_DEFEAT_SUBTITLE", "You just lost the battle!")->get();
  out += "\n";
  out += victory ? _T("POPUP_BATTLE_VICTORY_RESULT_DESC", "You have destroyed the enemy hive and got access to new resources.")->get()
                 : _T("POPUP_BATTLE_DEFEAT_RESULT_DESC", "You could not defeat an enemy - resources are still unreachable")->get();
  // Two rows a line: the message popup's text slot holds seven lines.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& label = rows[i].first;
    const bool question = !label.empty() && label.back() == '?';
    out += (i % 2 == 0 ? "\n" : "     ") + label + (question ? " " : ": ") + rows[i].second;
  }
  return out;
}

}  // namespace korvane
