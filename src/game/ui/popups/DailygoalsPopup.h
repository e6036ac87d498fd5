#pragma once
// The daily goals popup: one row per goal of the day with its progress and claim button, and
// below them the guide's main reward, handed out once every goal of the day is claimed. Claims
// open their box in the chest claim popup over this one. The goals and their bookkeeping belong
// to the daily goals controller and the quest engine; the popup reads them and claims. The build
// menu keeps the last one it opened, which the controller refreshes when it makes a new set.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "game/ui/Window.h"
#include "kelmora/achievements/Achievement.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class DailygoalsController;

class DailygoalsPopup : public kelmora::Object, public Window, public Updatable {
  KEL_CLASS(DailygoalsPopup, "korvane.ui.popups.DailygoalsPopup", kelmora::Object)
 public:
  static constexpr const char* OPENED_EVENT = "opened_dailygoals";
  static constexpr const char* SKELETON = "ui/popups/popup_daily_goals.json";
  static constexpr const char* BOB_SKELETON = "ui/popups/popup_daily_goals_bob.json";
  static constexpr const char* ITEM_SKELETON = "ui/popups/popup_daily_goals_item.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/popup_daily_goals_item_button.json";
  static constexpr const char* ROOT_ID = "dailygoals_popup";
  static constexpr const char* BOB_ID = "bob_reward";
  static constexpr const char* LIST_ID = "item_list";

  explicit DailygoalsPopup(const kelmora::Value& args = kelmora::Value::table());
  ~DailygoalsPopup() override;

  // Plays "popup_open" and shows the view; at the first showing of a set of goals marks them seen
  // and asks for the new goals' ad; refreshes the buttons and fires "opened_dailygoals".
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  void update(double) override {}
  // One row per goal of the day again, then the main reward.
  void refresh();
  // Off the popup stack.
  void close();

  // The goal's box, claim, recount and refresh; only while the goal is claimable.
  void claimGoal(std::size_t index);
  // The guide's reward, once every goal is claimed.
  void claimMainReward();

  // The chest a reward collectable opens as: ship parts for a "parts" crate, else resources.
  static kelmora::Value chestTypeOf(const kelmora::Value& collectableId);
  int getFinishedCount() const { return _finished; }
  const std::vector<kelmora::nui::PanelPtr>& getRows() const { return _rows; }
  kelmora::nui::PanelPtr getPanel(const std::string& id) const;
  static std::shared_ptr<kelmora::spine::SpineObject> skeletonIn(const kelmora::nui::PanelPtr& row, const char* id);

 private:
  void buildLayout();
  void fillRows();
  void refreshButtons();
  void refreshButton(std::size_t index);
  void refreshMainReward();
  void wire();
  static DailygoalsController* controller();
  static std::vector<kelmora::AchievementPtr> goals();
  static int requiredCount();

  std::vector<kelmora::nui::PanelPtr> _rows;
  int _finished = 0;
  bool _showing = false;
  bool _wired = false;
};

}  // namespace korvane
