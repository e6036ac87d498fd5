#pragma once
// The tips that the game shows by itself; owned by GameController, its record saved inside the
// game controller's. Until the tips arrive it keeps its lists and records what it is asked, and
// holds the one short tip that shows at a time.

#include <string>

#include "game/CallLog.h"
#include "kelmora/config/Config.h"
#include "kelmora/tools/ToolHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class DynamicTipController : public kelmora::Object, public CallLog {
  KEL_CLASS(DynamicTipController, "solvenark.game.DynamicTipController", kelmora::Object)
 public:
  // How long a short tip shows unless it is tapped away.
  static constexpr double QUICK_TIP_SECONDS = 3;

  void hideTipElement() { record("hideTipElement"); }
  // Shows the short tip of the id at once, unless one shows already; its text is the
  // `dynamic_tips` entry's, else the colony's own default.
  void showQuickTip(const std::string& id) {
    record("showQuickTip", {id});
    if (!_quickTip.empty()) return;
    _quickTip = id;
    _quickTipText = quickTipText(id);
    if (_quickTipTimer) _quickTipTimer->cancel();
    std::weak_ptr<DynamicTipController> weak = sharedFrom(this);
    _quickTipTimer = kelmora::_::performAfterDelay(QUICK_TIP_SECONDS, [weak] {
      if (auto self = weak.lock()) self->closeQuickTip();
    });
  }
  // A tap on the tip closes it.
  void closeQuickTip() {
    _quickTip.clear();
    _quickTipText.clear();
    if (_quickTipTimer) _quickTipTimer->cancel();
    _quickTipTimer.reset();
  }
  // The id and text of the short tip that shows ("" when none).
  const std::string& getQuickTip() const { return _quickTip; }
  const std::string& getQuickTipText() const { return _quickTipText; }
  void queueInstantTip(const kelmora::Value& id) { record("queueInstantTip", {id}); }
  void update(double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }
  kelmora::Value serialize() const {
    return kelmora::Value::record({{"shownHints", _shownHints}, {"queuedInstantTips", _queuedInstantTips}});
  }
  // An absent record keeps the lists.
  void deserialize(const kelmora::Value& record) {
    if (!record.isTable()) return;
    if (record["shownHints"].isTable()) _shownHints = record["shownHints"];
    if (record["queuedInstantTips"].isTable()) _queuedInstantTips = record["queuedInstantTips"];
  }

 private:
  static std::string quickTipText(const std::string& id) {
    const kelmora::Value entry = kelmora::config()["dynamic_tips"][id];
    if (entry["text"].isString()) return entry["text"].asString();
    if (id == "cant_build_mine") return "Can't build here without nearby logistics support";
    if (id == "not_enough_materials") return "You don't have enough materials to complete this task.";
    return id;
  }

  std::string _quickTip;
  std::string _quickTipText;
  kelmora::TimerPtr _quickTipTimer;
  kelmora::Value _shownHints = kelmora::Value::table();
  kelmora::Value _queuedInstantTips = kelmora::Value::table();
  int _updates = 0;
};

}  // namespace korvane
