#pragma once
// The tips that the game shows by itself; owned by GameController, its record saved inside the
// game controller's. Until the tips arrive it keeps its lists and records what it is asked.

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class DynamicTipController : public kelmora::Object, public CallLog {
  KEL_CLASS(DynamicTipController, "solvenark.game.DynamicTipController", kelmora::Object)
 public:
  void hideTipElement() { record("hideTipElement"); }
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
  kelmora::Value _shownHints = kelmora::Value::table();
  kelmora::Value _queuedInstantTips = kelmora::Value::table();
  int _updates = 0;
};

}  // namespace korvane
