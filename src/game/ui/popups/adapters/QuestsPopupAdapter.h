#pragma once
// The rows of the missions popup over the panel kit's recycling list: two headers, the current
// storyline quests and every achievement, each quest or achievement row with its progress, reward,
// stars and claim button. The row list is the popup's; the popup refills it and reports the change.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelmora/achievements/Achievement.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class QuestsPopup;

class QuestsPopupAdapter : public kelmora::nui::Adapter {
  KEL_CLASS(QuestsPopupAdapter, "kelmora.nui.panels.ListView.Adapter", kelmora::nui::Adapter)
 public:
  struct TYPES {
    static constexpr const char* StorylineHeader = "storyline";
    static constexpr const char* AchievementsHeader = "achievements";
    static constexpr const char* StoryItem = "storyitem";
    static constexpr const char* AchievementItem = "achievementitem";
  };
  static constexpr const char* HEADER_SKELETON = "ui/popups/popup_missions_header.json";
  static constexpr const char* ITEM_SKELETON = "ui/popups/popup_missions_item.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/popup_missions_item_button.json";
  static constexpr const char* NO_ICON = "ui/icons/aliens.png";
  static constexpr const char* CREDITS_ICON = "ui/resources/resource_credits.png";
  static constexpr double WIDTH = 700, HEADER_HEIGHT = 100, ROW_HEIGHT = 200;
  // Rows are made outside the popup's tree, and their skeletons keep the priority they are made
  // with: above the popup's background (its root stands at 4000).
  static constexpr double ROW_PRIORITY = 4010;

  QuestsPopupAdapter(std::weak_ptr<QuestsPopup> popup, std::shared_ptr<std::vector<kelmora::Value>> rows)
      : _popup(std::move(popup)), _rows(std::move(rows)) {}

  kelmora::Value getType(int index) override;
  std::pair<double, double> getSize(const kelmora::Value& type) override;
  int getCount() override { return _rows ? static_cast<int>(_rows->size()) : 0; }
  kelmora::nui::PanelPtr getPanel(int index, const kelmora::nui::PanelPtr& panel) override;
  // The row's entrance: its skeleton appears, its button appears in its state.
  void showItem(int index, const kelmora::nui::PanelPtr& panel);
  // Refreshes a quest or achievement row's button.
  void updateItem(const kelmora::nui::PanelPtr& panel, int index);

  // The quest or achievement a row entry names; none for a header or a gone quest.
  static kelmora::AchievementPtr achievementOf(const kelmora::Value& entry);
  // What a row shows of the current level's reward: its icon (none: empty) and count text.
  struct RewardLook {
    kelmora::Value icon;
    std::string count;
  };
  static RewardLook rewardLook(const kelmora::AchievementRewardPtr& reward);
  // Gold stars shown for a level progress.
  static int litStars(const kelmora::Achievement& achievement);
  static std::shared_ptr<kelmora::spine::SpineObject> skeletonIn(const kelmora::nui::PanelPtr& row, const char* id);
  // The state a button last showed ("claim" or "unclickable"); empty before its first.
  std::string shownState(const kelmora::nui::PanelPtr& row) const;

 private:
  kelmora::nui::PanelPtr build(const kelmora::Value& type) const;
  void fill(const kelmora::nui::PanelPtr& panel, int index);
  void refreshButton(const kelmora::nui::PanelPtr& row, const kelmora::Value& entry, bool quest);

  std::weak_ptr<QuestsPopup> _popup;
  std::shared_ptr<std::vector<kelmora::Value>> _rows;
  std::unordered_map<const kelmora::nui::Panel*, std::string> _states;
};

}  // namespace korvane
