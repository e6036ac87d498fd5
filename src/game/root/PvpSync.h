#pragma once
// The PvP side of the sync controller: the PvP answers of the server and the calls that go with
// them. It holds nothing yet; the sync controller still sends the PvP opening itself
// (setPvpReady).

namespace korvane {

class SyncController;

class PvpSync {
 public:
  explicit PvpSync(SyncController& sync) : _sync(&sync) {}
  SyncController& sync() const { return *_sync; }

 private:
  SyncController* _sync;
};

}  // namespace korvane
