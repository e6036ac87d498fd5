#pragma once
// The local notifications that bring the player back; owned by GameController. Until the
// online services arrive, the queue is kept and scheduling is recorded.

#include <string>
#include <vector>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ReengagementController : public kelmora::Object, public CallLog {
  KEL_CLASS(ReengagementController, "korvane.ReengagementController", kelmora::Object)
 public:
  struct Entry {
    double delay = 0;
    std::string category;
    int priority = 0;
    kelmora::Value message;
  };

  void addToQueue(double delay, const std::string& category, int priority, const kelmora::Value& message) {
    _queue.push_back({delay, category, priority, message});
    record("addToQueue", {delay, category, priority, message});
  }
  void scheduleReengagements() { record("scheduleReengagements"); }
  void clearQueue() {
    _queue.clear();
    record("clearQueue");
  }
  const std::vector<Entry>& getQueue() const { return _queue; }

 private:
  std::vector<Entry> _queue;
};

}  // namespace korvane
