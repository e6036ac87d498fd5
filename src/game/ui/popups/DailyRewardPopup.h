#pragma once
// The daily login reward: a calendar of the reward days, the days already collected marked, and
// the offered day's two rewards granted when the player touches its cell or closes the popup. The
// day number offered (its first argument) runs on past the calendar: each full pass starts the
// calendar again with every amount multiplied by the number of the pass. The sync controller
// offers it after a load; the claim it records in the player decides the next offer.

#include <memory>
#include <optional>
#include <string>

#include "game/ui/Window.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class DailyRewardPopup : public kelmora::Object, public Window {
  KEL_CLASS(DailyRewardPopup, "korvane.ui.popups.DailyRewardPopup", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_daily_rewards.json";
  static constexpr const char* CELL_SKELETON = "ui/popups/popup_daily_rewards_item.json";
  static constexpr const char* ROOT_ID = "daily_rewards_popup";
  static constexpr const char* WINDOW_ID = "daily";
  static constexpr const char* GRID_ID = "rewards";
  static constexpr int COLUMNS = 5;

  // The day number is the first argument (1 and up; anything else counts as day 1).
  explicit DailyRewardPopup(const kelmora::Value& args = kelmora::Value::table());
  ~DailyRewardPopup() override;

  double getDay() const { return _day; }
  // The calendar day the number falls on and the pass it is in, for a calendar of `days` days.
  static int cycleDayOf(double day, int days);
  static double multiplierOf(double day, int days);
  int getCycleDay() const { return _cycleDay; }
  double getMultiplier() const { return _multiplier; }
  // The configured calendar: one entry per day, each a list of {amount, currency}.
  static kelmora::Value calendar();
  int calendarDays() const { return _days; }

  // Grants the cycle day's rewards times the multiplier and records the day number in the
  // player's daily reward record; only the first call acts.
  void claim();
  // The day number this popup claimed; 0 until then.
  double getClaimedDay() const { return _claimed; }
  // Claims when not yet claimed, then leaves the popup stack.
  void close();

  // Plays "popup_open" and shows the view; the layer is the stack's.
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  // A finger lifted outside the window closes the popup; every touch is taken.
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }

  kelmora::nui::PanelPtr getPanel(const std::string& id) const;
  // The cell of calendar day k (1-based).
  kelmora::nui::PanelPtr getCell(int k) const;
  std::shared_ptr<kelmora::spine::SpineObject> cellSkeleton(int k) const;

 private:
  void buildLayout();
  void fillCell(int k);
  void wire();
  void onReadyCell();

  double _day = 1;
  int _days = 0;
  int _cycleDay = 1;
  double _multiplier = 1;
  double _claimed = 0;
  bool _showing = false;
  bool _wired = false;
  bool _downOutside = false;
};

}  // namespace korvane
