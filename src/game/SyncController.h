#pragma once
// Saves the game locally, mirrors it to the server and logs in; owned by GameController, which
// hands itself over at construction because its instance is not reachable yet. Until the online
// services arrive, its operations are recorded; the game start (_loadGame) runs its local steps:
// the stored server configuration merged, the forced-update check, and the colony loaded.

#include <optional>

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class GameController;

class SyncController : public kelmora::Object, public CallLog {
  KEL_CLASS(SyncController, "korvane.game.SyncController", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* TIMESTAMP_UPDATED = "timestamp_updated";
  };

  explicit SyncController(GameController& gameController) : _gameController(&gameController) {}

  // Loads the credentials, shows the loading screen, logs in and starts the periodic save.
  void start() { record("start"); }
  // Stops the login, the save timer and the connection.
  void stop() { record("stop"); }
  void save() { record("save"); }
  void load() { record("load"); }
  // The end of every game start. With the reload lock set it only restarts the loops; otherwise
  // it merges the stored server configuration, stops when tryToUpdate answers true, else clears
  // the map, loads the save, plays the music, starts the loops, refreshes the UI, switches the
  // crash reporter's breadcrumbs with misc.crashlytics_logging and sets the lock.
  void _loadGame();
  // The stored server configuration document (config.data.config, Base64 with its checksum)
  // merged into the configuration when it decodes to a record; nothing otherwise.
  void _mergeConfig();
  // Asks the server to open PvP to the player.
  void setPvpReady(bool ready) { record("setPvpReady", {ready}); }
  std::optional<double> getLastServerTimestamp() const { return _lastServerTimestamp; }
  GameController* getGameController() const { return _gameController; }

  // While set, the next game start only restarts the loops; cleared, it reads the save again.
  bool _lockReload = false;
  std::optional<double> _lastServerTimestamp;

 private:
  GameController* _gameController;
};

}  // namespace korvane
