#pragma once
// The game's bridge to the offer-wall and video-ad service (PlatformBridges::TAPJOY); owned by the
// game root. It starts the service with the platform's key, gives it the player's colony code as
// the user id, keeps asking which user-initiated placements have content (one query at a time,
// 0.1 s apart, worked off from the end of the list), shows placements while the game is silent,
// and after every ad applies the pending ad reward and collects a risen balance as credits.
//
// Without the service's bridge (the desktop) it never becomes ready: every request is a logged
// no-op and no status is ever true.
//
// The game is silenced through the audio service, not the player's saved switches: a save while
// an ad shows writes the switches the player has, and the close gives the audio back what those
// switches say.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Tapjoy : public kelmora::Object {
  KEL_CLASS(Tapjoy, "korvane.game.Tapjoy", kelmora::Object)
 public:
  static constexpr const char* STATUS_CHANGED = "tapjoy_status_changed";
  // Between an answered status query and the next one.
  static constexpr double STATUS_QUERY_GAP = 0.1;
  // The status queries start at the latest this long after the first start.
  static constexpr double FIRST_QUERIES_AFTER = 5;
  // The balance is asked this long after the service has started.
  static constexpr double BALANCE_DELAY = 3;

  // Whether a save document's achievements record (plain, or in the one-element list of a save
  // written on the space map) has completed the quest.
  static bool hasCompletedQuest(const kelmora::Value& data, const std::string& quest);

  // Starts the service with the loaded save document; the advertising controller calls it once per
  // run.
  void setup(const kelmora::Value& data);
  // The unlocking quest is done: the user-initiated placements are queued again and queried.
  void unlock();
  bool isReady() const { return _ready; }
  // Ready, and ads are allowed (AdsController::isAvailable).
  bool isAvailable() const;
  // Whether the placement has content to show (true with the debug switch _UNLOCKED).
  kelmora::Value getStatus(const kelmora::Value& placement) const;
  // Shows the placement when available; otherwise logs and calls nothing back.
  void requestAd(const kelmora::Value& placement, std::function<void(const kelmora::Value&)> onClose = {},
                 std::function<void(bool)> onResult = {});
  // Asks the placement's status when ready; the answer fires "tapjoy_status_changed".
  void queryAd(const kelmora::Value& placement);
  void trackEvent(const kelmora::Value& event, const kelmora::Value& p1, const kelmora::Value& p2,
                  const kelmora::Value& p3, const kelmora::Value& value);
  // Empties the status list.
  void refresh() { _statusList.clear(); }
  // Asks the service's virtual-currency balance (when ready); the answer comes later.
  void queryBalance(std::function<void(double balance)> answer);

  // The placements waiting for a status query; the last goes first.
  const std::vector<std::string>& getStatusList() const { return _statusList; }
  bool isQuestCompleted() const { return _questCompleted; }

 private:
  void start();
  void onStarted();
  void queueUserInitiatedPlacements();
  void processStatusList();
  std::weak_ptr<Tapjoy> weakSelf() { return std::static_pointer_cast<Tapjoy>(shared_from_this()); }

  bool _ready = false;
  std::vector<std::string> _statusList;
  bool _soundEnabled = true;
  bool _musicEnabled = true;
  // An ad's request has silenced the game and its close has not come yet.
  bool _silenced = false;
  bool _eventCausedProcessing = false;
  bool _alreadyLoaded = false;
  bool _questCompleted = false;
  // A status query is out: another chain of queries must not start beside it.
  bool _querying = false;
  kelmora::TimerPtr _firstQueriesTimer;
};

}  // namespace korvane
