#pragma once
// The colony-leaderboard side of the sync controller: the colony boards' answers of the server
// and the calls that go with them. It holds nothing yet; the sync controller still sends the
// colony's goods itself (logColonyGoods).

namespace korvane {

class SyncController;

class ColonySync {
 public:
  explicit ColonySync(SyncController& sync) : _sync(&sync) {}
  SyncController& sync() const { return *_sync; }

 private:
  SyncController* _sync;
};

}  // namespace korvane
