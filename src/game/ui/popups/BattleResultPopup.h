#pragma once
// The window that closes a ground battle: victory or defeat, and the battle's figures read from
// the battle controller when it is made (workers lost, aliens killed, the time it took, weapons
// used up, everyone who joined). Until its own layout arrives it is a message popup on the popup
// stack, the rows in its text, closed by its cancel control.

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

  bool _victory;
  std::vector<std::pair<std::string, std::string>> _rows;
};

}  // namespace korvane
