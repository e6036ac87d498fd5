/*
 * Shows the outcome of a ground battle as a list of labelled figures on the victory or defeat skin
 * of one skeleton. The figures are read once, at construction, into rows of label and value, and
 * later changes in the battle don't reach the popup. The same rows are used twice: joined into one
 * plain text for the base's content, and laid out as stat widgets in the view. The widgets are
 * matched to their rows by position only, so the order of the rows matters.
 */
#include "game/ui/popups/BattleResultPopup.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/GroundBattleRequests.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

namespace {

using kelmora::_T;
using kelmora::Value;
using kelmora::nui::NUI;

std::string number(int n) { return std::to_string(n); }

}  // namespace

// Takes the figures from the running battle; the other constructor accepts ready rows and needs no
// battle for them.
BattleResultPopup::BattleResultPopup(bool victory) : BattleResultPopup(victory, readRows(victory)) {}

BattleResultPopup::BattleResultPopup(bool victory, std::vector<std::pair<std::string, std::string>> rows)
    : Popup(OwnLayout{}), _victory(victory), _rows(std::move(rows)) {
  _title = _T("POPUP_BATTLE_RESULT_TITLE", "Battle result");
  // Reads the members, not the parameter, which was moved from in the initializer list. Title and
  // id likewise have to be set before _createLayout, which puts both into the view.
  _content = std::make_shared<kelmora::LocalizedString>(text(_victory, _rows), "");
  _smallerText = true;
  // The base's cancel wiring finds the skeleton's "cancel" on the panel of this id.
  _id = "result";
  _createLayout();
}

void BattleResultPopup::_createLayout() {
  auto tag = [](const Value& text) { return Value::record({{"string", text}}); };
  const Value tags = Value::record(
      {{"POPUP_BIG_TITLE", tag(Value(_title))},
       {"SUBTITLE_YOU_WON", tag(Value(_victory ? _T("POPUP_BATTLE_RESULT_VICTORY_SUBTITLE", "You just won the battle. Congrats!")
                                               : _T("POPUP_BATTLE_RESULT_DEFEAT_SUBTITLE", "You just lost the battle!")))},
       {"PRODUCTION_DESCRIPTION_3_LINES",
        tag(Value(_victory ? _T("POPUP_BATTLE_VICTORY_RESULT_DESC", "You have destroyed the enemy hive and got access to new resources.")
                           : _T("POPUP_BATTLE_DEFEAT_RESULT_DESC", "You could not defeat an enemy - resources are still unreachable")))},
       {"BOTTOM_TIP_LEFT", tag("")},
       {"BOTTOM_TIP_RIGHT", tag("")}});
  const Value result = Value::record(
      {{"id", _id},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"skin", _victory ? "victory" : "defeat"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", Value::record({{"expand", Value::list({"cancel"})},
                                                                                  {"sound", "click"}})}})}})}});
  // The list is a sibling of the skeleton panel, not its child. It starts empty and is filled
  // below, stacking its rows downwards.
  const Value list = Value::record({{"id", STATS_LIST},
                                    {"type", "List"},
                                    {"priority", 10},
                                    {"pos", Value::list({330, 0})},
                                    {"flow", NUI::Flow::Down},
                                    {"gap", 4}});
  _view = NUI::create(Value::record({{"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({result, list})}}));
  auto stats = _view->find(Value(STATS_LIST)).first;
  // The key at each index belongs to the row at the same index in readRows, so a row added or
  // moved there must be added or moved here too. The loop stops at the shorter of the two: three
  // rows use the first three keys, and an eighth row would get no widget although text() would
  // still print it.
  static constexpr const char* KEYS[] = {"CitizensLost", "CreepsKilled", "BattleTime", "BlastersUsed",
                                         "TotalParticipants", "WasItFun", "DidYouWin"};
  Value recorded = Value::table();
  for (std::size_t i = 0; i < _rows.size() && i < std::size(KEYS); ++i) {
    auto row = UIHelper::instance().addStat(KEYS[i], Value(_rows[i].first), stats, recorded);
    // The value is already formatted text, so it is written directly into the slot of the row's
    // skeleton. A row without a skeleton is left as addStat made it.
    if (auto s = UIHelper::skeletonOf(row)) s->setString("POPUP_SHIP_STAT_VALUE_NUMBER", Value(_rows[i].second));
  }
}

std::string BattleResultPopup::battleTime(double seconds) {
  // Fractions of a second are dropped, and a zero, negative or NaN duration counts as 0. Minutes
  // aren't carried into hours: 754.9 becomes 754 and gives "12:34", while 3675 gives "61:15".
  const long d = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  return std::to_string(d / 60) + ":" + std::to_string(d % 60);
}

std::vector<std::pair<std::string, std::string>> BattleResultPopup::readRows(bool victory) {
  // These zeros stand when there is no world or no ground battle, so the popup still gets its full
  // set of rows.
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
  // The order must match KEYS in _createLayout. The last two rows don't come from the battle: the
  // answer about fun is fixed, and the one about winning follows the victory argument.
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

// Depends on its arguments alone: the subtitle, the description, then the rows. Seven rows fill
// four lines, which makes six with the two above them, before any wrapping.
std::string BattleResultPopup::text(bool victory, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = victory ? _T("POPUP_BATTLE_RESULT_VICTORY_SUBTITLE", "You just won the battle. Congrats!")->get()
                            : _T("POPUP_BATTLE_RESULT_DEFEAT_SUBTITLE", "You just lost the battle!")->get();
  out += "\n";
  out += victory ? _T("POPUP_BATTLE_VICTORY_RESULT_DESC", "You have destroyed the enemy hive and got access to new resources.")->get()
                 : _T("POPUP_BATTLE_DEFEAT_RESULT_DESC", "You could not defeat an enemy - resources are still unreachable")->get();
  // Two rows a line: the message popup's text slot holds seven lines.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& label = rows[i].first;
    // The empty check has to come first, as back() on an empty string is undefined. A label that
    // already ends in a question mark gets no colon, giving "Was it fun? Yes" but "Citizens lost:
    // 3".
    const bool question = !label.empty() && label.back() == '?';
    // Even indexes open a new line and odd ones continue it after five spaces, so rows 0 and 1
    // share the first line and row 6 stands alone on the fourth.
    out += (i % 2 == 0 ? "\n" : "     ") + label + (question ? " " : ": ") + rows[i].second;
  }
  return out;
}

}  // namespace korvane
