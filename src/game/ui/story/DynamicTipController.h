#pragma once
// The short advice texts at the top right of the colony screen. The configuration
// `dynamic_tips` lists the tips in order, each with a condition weighed from the colony's figures;
// every 20 s the check shows a queued instant tip, or else one drawn among the tips whose
// condition holds (at most one every TIP_TIME, and only once the story has set the trigger
// "can_show_dynamic_hints"). Quick tips show at once, as a reaction to a refused action. One tip
// shows at a time, and only on a free colony screen. A requirement's `weight_adjust` names a rule
// registered here.
//
// Owned by the game root and built with it, before the environment is picked: it reads the
// top-level `config`, never `config.game`. Its record is "tips" of the game controller's.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/StoryRequests.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::nui {
class Panel;
}

namespace korvane {

class DynamicTipController : public kelmora::Object, public kelmora::TouchReceiver, public TipRequests {
  KEL_CLASS(DynamicTipController, "solvenark.game.DynamicTipController", kelmora::Object)
 public:
  static constexpr double TIP_TIME = 180;
  static constexpr const char* PERMANENT_TRIGGER_CAN_SHOW_DYNAMIC_HINTS = "can_show_dynamic_hints";
  static constexpr double TIP_SECONDS = 6;
  static constexpr double QUICK_TIP_SECONDS = 3;
  static constexpr const char* SKELETON = "ui/main_screen/tip.json";

  // A rule gets the requirement record and the weight so far, and returns the weight that counts.
  using WeightRule = std::function<double(const kelmora::Value& requirement, double weight)>;
  static void registerWeightRule(const std::string& name, WeightRule rule);
  static const WeightRule* findWeightRule(const std::string& name);

  DynamicTipController() { initialize(); }
  ~DynamicTipController() override;

  void initialize();
  // The check; the delta is not used.
  void update(double delta);
  void queueInstantTip(const kelmora::Value& id);
  // A tip record or id; an id the configuration lacks is logged and nothing shows.
  void showQuickTip(const kelmora::Value& tip) override;
  void showTipElement(const kelmora::Value& tip);
  bool attemptShowTipElement(const kelmora::Value& tip);
  bool passesRequirements(const kelmora::Value& requirement) const;
  // Hides the tip on screen, adding to its shown count when `count` is set.
  void hideTipElement(bool count = false);
  kelmora::Value findTipData(const std::string& id) const;
  // A panel exists: showing, or still disappearing.
  bool isTipBeingShown() const { return _panel != nullptr; }
  bool isScreenValidForTip() const;
  void setCanShow(bool allowed) { _canShow = allowed; }
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;
  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& record);

  // The record of the tip on screen (nil once it is hidden) and its text.
  const kelmora::Value& getShownTip() const { return _shownTip; }
  std::string getShownTipId() const { return _shownTip["id"].asString(""); }
  const kelmora::Value& getShownTipText() const { return _shownText; }
  // The id and text of a quick tip on screen ("" when none).
  std::string getQuickTip() const { return _quick ? getShownTipId() : std::string(); }
  std::string getQuickTipText() const;
  // As a tap on a quick tip: it goes without counting.
  void closeQuickTip() {
    if (_quick) hideTipElement(false);
  }
  const std::shared_ptr<kelmora::nui::Panel>& getPanel() const { return _panel; }
  const kelmora::Value& getShownHints() const { return _shownHints; }
  const std::vector<kelmora::Value>& getInstantQueue() const { return _queuedInstantTips; }
  const std::vector<kelmora::Value>& getDisplayableTips() const { return _displayableTips; }
  double getNextTipTime() const { return _nextTipTime; }
  // The checks so far, for the loop tests.
  int getUpdateCount() const { return _updates; }

 private:
  kelmora::Value resolve(const kelmora::Value& tip) const;
  void show(const kelmora::Value& tip, bool quick);
  void rebuildDisplayable();
  double shownCount(const kelmora::Value& id) const { return _shownHints[id].asNumber(0); }
  void onTipTapped();

  kelmora::Value _shownHints = kelmora::Value::table();
  std::vector<kelmora::Value> _queuedInstantTips;
  std::vector<kelmora::Value> _displayableTips;
  std::map<std::string, double> _earliestNextTimes;
  double _nextTipTime = 0;
  bool _canShow = true;
  kelmora::Value _shownTip;
  kelmora::Value _shownText;
  bool _quick = false;
  std::shared_ptr<kelmora::nui::Panel> _panel;
  kelmora::TimerPtr _closeTimer;
  bool _inTouchChain = false;
  int _updates = 0;
};

}  // namespace korvane
