#pragma once
// A scripted event of a campaign battle, made from one record of its `triggers`. Until the
// triggers arrive it keeps its record, waits for nothing and is never done.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatTrigger : public kelmora::Object {
  KEL_CLASS(CombatTrigger, "korvane.game.space.CombatTrigger", kelmora::Object)
 public:
  explicit CombatTrigger(kelmora::Value record) : _record(std::move(record)) {}
  const kelmora::Value& getRecord() const { return _record; }
  bool isDone() const { return false; }
  // Stops listening for its events.
  void unregister() {}

 private:
  kelmora::Value _record;
};

}  // namespace korvane
