#pragma once
// The rows of one column of the colony leaderboards: the same kinds as the PvP board's, on the
// narrower production-item skeleton, each showing "rank. colony" shortened and the goods.

#include "game/ui/popups/adapters/LeaderboardsPopupAdapter.h"

namespace korvane {

class ColonyAdapter : public LeaderboardsPopupAdapter {
  KEL_CLASS(ColonyAdapter, "korvane.ui.popups.adapters.ColonyAdapter", LeaderboardsPopupAdapter)
 public:
  static constexpr const char* ITEM_SKELETON = "ui/popups/leaderboards_pruction_item.json";
  static constexpr double WIDTH = 300, HEIGHT = 100;

  std::pair<double, double> getSize(const kelmora::Value& type) override;
  // "rank. name", shortened; the colony's name, or the player's name when it has none.
  static std::string rowText(const kelmora::Value& row);
  // The production-item panel of a row or of the own row: "idle" on track 1 and `state` on 2.
  static kelmora::nui::PanelPtr createItemPanel(const std::string& id, const char* state, bool showHide, int align = 0);

 protected:
  void _updateItem(const kelmora::nui::PanelPtr& panel, const kelmora::Value& row, const std::string& kind) override;
  kelmora::nui::PanelPtr _createItem(const kelmora::Value& row, int index) override;
};

}  // namespace korvane
