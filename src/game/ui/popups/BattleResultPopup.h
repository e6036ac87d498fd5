#pragma once
// The window that closes a ground battle: victory or defeat, and the battle's figures read from
// the battle controller when it is made (workers lost, aliens killed, the time it took, weapons
// used up, everyone who joined), as seven stat rows beside the result skeleton in the skin of the
// outcome. It goes on the popup stack as the shared popup does (makePopup, show) and closes from
// the skeleton's cancel control. The content text repeats the rows for readers without a screen.

#include <string>
#include <utility>
#include <vector>

#include "game/ui/popups/Popup.h"

namespace korvane {

class BattleResultPopup : public Popup {
  KEL_CLASS(BattleResultPopup, "korvane.ui.popup.BattleResultPopup", Popup)
 public:
  // The rows, in the order they are shown.
  enum STATS { CitizensLost = 1, CreepsKilled, BattleTime, BlastersUsed, TotalParticipants, WasItFun, DidYouWin };

  static constexpr const char* SKELETON = "ui/popups/popup_battle_results.json";
  static constexpr const char* STATS_LIST = "stats_list_left";

  explicit BattleResultPopup(bool victory);

  bool isVictory() const { return _victory; }
  // (label, value) of each row, in STATS order.
  const std::vector<std::pair<std::string, std::string>>& getRows() const { return _rows; }
  // Whole seconds as minutes and seconds, neither padded: 65 s is "1:5".
  static std::string battleTime(double seconds);

 private:
  BattleResultPopup(bool victory, std::vector<std::pair<std::string, std::string>> rows);
  static std::vector<std::pair<std::string, std::string>> readRows(bool victory);
  static std::string text(bool victory, const std::vector<std::pair<std::string, std::string>>& rows);
  void _createLayout() override;

  bool _victory;
  std::vector<std::pair<std::string, std::string>> _rows;
};

}  // namespace korvane
