#pragma once
// Saves the game locally, mirrors it to the server and logs in; owned by GameController, which
// hands itself over at construction because its instance is not reachable yet. Until the online
// services arrive, the server calls are recorded; the local part is real: the save document
// "user_data.json" among the documents (Base64 of the JSON record, with its checksum sidecar),
// read back at every load, with the bundle's default save (plain JSON under default/) when the
// document is missing or fails its checksum; the save timer; and the game start (_loadGame).
//
// The document's top-level "achievements" is the quest engine's own record, restored after the
// colony's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CallLog.h"
#include "game/core/SyncRequests.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameLoop;
class AchievementService;
class GameClient;
class NetSync;
}

namespace korvane {

class GameController;
class Credentials;

class SyncController : public kelmora::Object, public CallLog, public SyncRequests {
  KEL_CLASS(SyncController, "korvane.game.SyncController", kelmora::Object)
 public:
  // TIMESTAMP_UPDATED is the requests' (SyncRequests::EVENTS).
  struct EVENTS : SyncRequests::EVENTS {
    // Fired at the end of every load that found a save record.
    static constexpr const char* BASE_LOADED = "asteroid_loaded";
  };
  // The server notification types fired as events; any other type is dropped.
  struct NOTIFICATIONS {
    static constexpr const char* GiftSent = "Gift";
  };
  static constexpr const char* RECEIVED_NOTIFICATIONS = "receivedNotifications";
  // The most entries, all levels counted, of a notification taken as an event.
  static constexpr int MAX_NOTIFICATION_ENTRIES = 64;
  // The top-level keys of the save document, restored in this order before any other key.
  static const std::vector<std::string>& DeserializerOrder();

  explicit SyncController(GameController& gameController);
  ~SyncController() override;

  // Loads the credentials, shows the loading screen, logs in, and (re)starts the save timer,
  // which saves every misc.sync_time seconds.
  void start();
  // Stops the login, the save timer and the connection.
  void stop();
  // Saves now, unless a load runs, nothing was loaded in this run (or a reload is due), the last
  // load found no record, or saving is switched off. While the space map shows, only the colony
  // record's space-related keys of the stored record are rewritten.
  void save() override;
  // Stamps the record's "timestamp" with the game time, writes it as the save document, and
  // pushes the stored text when the document's checksum changed.
  void saveToUserData(kelmora::Value data);
  // Rewrites, in the stored record, the colony record's `campaign`, `uiState` and
  // `deviceTimeAtThisSave` (the game time now), and saves it. The space map's save.
  void saveSpaceMap() override;
  // Offline (the game client is not connected) shows "Not connected" with the given or the
  // default text and an OK button, closes it after 5 s, and answers true; online answers false.
  bool showNotConnectedPopup(const kelmora::Value& text = {}) override;
  void setCanSave(bool allowed) { _canSave = allowed; }
  bool canSave() const { return _canSave; }
  // Asks the server for the player's notifications; the answer comes back through onNotifications.
  void getNotifications() { record("getNotifications"); }
  // Rebuilds the game from the save document, or from the default save when the document is
  // missing, fails its checksum or is no JSON record; false (logged) when neither can be read.
  bool load();
  // The end of every game start. With the reload lock set it only restarts the loops and hides
  // the loading screen; otherwise it merges the stored server configuration, stops when
  // tryToUpdate answers true, else clears the map, loads the save, plays the music, starts the
  // loops, refreshes the UI, hides the loading screen, sets the lock, saves, and switches the
  // crash reporter's breadcrumbs with misc.crashlytics_logging.
  void _loadGame();
  // The stored server configuration document (config.data.config, Base64 with its checksum)
  // merged into the configuration when it decodes to a record; nothing otherwise.
  void _mergeConfig();
  // The server's notification list: each notification of a known type, a small record, is fired
  // as an event named by its type with the notification; then "receivedNotifications" with the
  // ones fired. Another type (another player chose it) or another payload is logged and dropped.
  void onNotifications(const kelmora::Value& notifications);
  // Asks the server to open PvP to the player.
  void setPvpReady(bool ready) override { record("setPvpReady", {ready}); }
  // Sends the colony's goods to the colony leaderboard (absent city and country as empty texts).
  void logColonyGoods(const kelmora::Value& colonyName, double monthPeriod, double weekPeriod, double total,
                      double month, double week, const kelmora::Value& city, const kelmora::Value& country) override {
    record("logColonyGoods", {colonyName, monthPeriod, weekPeriod, total, month, week, city.isNil() ? kelmora::Value("") : city,
                              country.isNil() ? kelmora::Value("") : country});
  }
  std::optional<double> getLastServerTimestamp() const override { return _lastServerTimestamp; }
  GameController* getGameController() const { return _gameController; }
  // The game client, through which the game reaches the server, and the player's account.
  const std::shared_ptr<kelmora::GameClient>& getClient() const override { return _client; }
  const std::shared_ptr<Credentials>& getCredentials() const override { return _credentials; }
  // The record of the last load, as read (a document's record decoded anew from its text).
  kelmora::Value getData() const;
  bool isLoading() const { return _isLoading; }
  bool isPushPending() const { return _pushPending; }
  // The save document's name among the documents, and the default save's in the bundle.
  static std::string userDataName();
  static std::string defaultSavePath();

  // While set, the next game start only restarts the loops; cleared, it reads the save again.
  bool _lockReload = false;
  std::optional<double> _lastServerTimestamp;

 private:
  void saveTick();
  static std::shared_ptr<kelmora::AchievementService> questService();
  // Writes the save document's text and pushes it when its checksum changed.
  void storeDocument(const std::string& text);

  GameController* _gameController;
  // Hears the server's events until the sync controller handles them itself.
  std::unique_ptr<kelmora::NetSync> _eventSink;
  std::shared_ptr<kelmora::GameClient> _client;
  std::shared_ptr<Credentials> _credentials;
  // The record of the last load: the document's text, or the default save's record.
  std::optional<std::string> _dataText;
  kelmora::Value _data;
  bool _isLoading = false;
  bool _canSave = true;
  bool _loadedRecord = false;
  bool _pushPending = false;
  std::shared_ptr<kelmora::GameLoop> _saveTimer;
  // The last save's document text and its stored (Base64) form, whose bytes the next save writes
  // into: a save of megabytes then neither allocates nor clears them anew.
  std::string _saveText;
  std::string _storedText;
};

}  // namespace korvane
