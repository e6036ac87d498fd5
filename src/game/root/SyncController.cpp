#include "game/root/SyncController.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "game/core/config/ConfigHelper.h"
#include "game/root/ColonySync.h"
#include "game/root/MarketSync.h"
#include "game/root/GameController.h"
#include "game/root/LoginController.h"
#include "kelmora/foundation/tools/DocumentWriter.h"
#include "game/root/PvpSync.h"
#include "game/core/AdsController.h"
#include "game/core/Player.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/Market.h"
#include "game/ui/popups/DailyRewardPopup.h"
#include "game/ui/WindowController.h"
#include "game/battle/BattleController.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/player/Credentials.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/space/SpaceMap.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"

namespace korvane {

using kelmora::FileHandler;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.SyncController");

constexpr const char* kAchievements = "achievements";
}  // namespace

const std::vector<std::string>& SyncController::DeserializerOrder() {
  static const std::vector<std::string> order = {"gameController", "battleController", "achievements",
                                                 "timestamp",      "temporaryInventory", "override_key"};
  return order;
}

std::shared_ptr<kelmora::AchievementService> SyncController::questService() {
  return kelmora::Services::get().instance<kelmora::AchievementService>();
}

SyncController::SyncController(GameController& gameController)
    : _gameController(&gameController),
      _pvpSync(std::make_unique<PvpSync>(*this)),
      _colonySync(std::make_unique<ColonySync>(*this)),
      _marketSync(std::make_unique<MarketSync>(*this)),
      _client(std::make_shared<kelmora::GameClient>(this)),
      _credentials(std::make_shared<Credentials>()),
      _login(std::make_shared<LoginController>(*this, gameController, _client)),
      _saveWriter(std::make_unique<kelmora::DocumentWriter>()) {}

SyncController::~SyncController() {
  if (_saveTimer) _saveTimer->stop();
  stopFallbackTimer();
}

// --- the marketplace and the colony boards ---

void SyncController::logColonyGoods(const Value& colonyName, double monthPeriod, double weekPeriod, double total,
                                    double month, double week, const Value& city, const Value& country) {
  _colonySync->logColonyGoods(colonyName, monthPeriod, weekPeriod, total, month, week, city, country);
}
void SyncController::onMarketplaceList(const Value& answer) { _marketSync->onMarketplaceList(answer); }
void SyncController::onMarketplaceSlotSubmitted(const Value& answer) { _marketSync->onMarketplaceSlotSubmitted(answer); }
void SyncController::onMarketplaceSlotBought(const Value& answer) { _marketSync->onMarketplaceSlotBought(answer); }
void SyncController::onMarketplaceSlotSold(const Value& answer) { _marketSync->onMarketplaceSlotSold(answer); }
void SyncController::onMarketplaceSlotCleaned(const Value& answer) { _marketSync->onMarketplaceSlotCleaned(answer); }
void SyncController::onColonyLeaderboards(const Value& answer) { _colonySync->onColonyLeaderboards(answer); }
void SyncController::setPvpReady(bool ready) {
  _pvpSync->setPvpReady(ready);
}
void SyncController::saveBattle(const Value& battleId, const Value& result, const Value& data) {
  _pvpSync->saveBattle(battleId, result, data);
}
void SyncController::onEnemies(const Value& answer) { _pvpSync->onEnemies(answer); }
void SyncController::onBattleSaved(const Value& answer) { _pvpSync->onBattleSaved(answer); }
void SyncController::onBattleStarted(const Value& answer) { _pvpSync->onBattleStarted(answer); }
void SyncController::onBattles(const Value& answer) { _pvpSync->onBattles(answer); }
void SyncController::onPlayerShips(const Value& answer) { _pvpSync->onPlayerShips(answer); }
void SyncController::onPvpReady(const Value& answer) { _pvpSync->onPvpReady(answer); }
void SyncController::onLeaderboards(const Value& answer) { _pvpSync->onLeaderboards(answer); }
void SyncController::queryLeaderboards(const Value& position, const Value& limit, const std::string& tab) {
  _pvpSync->queryLeaderboards(position, limit, tab);
}
void SyncController::queryColonyLeaderboards(const Value& position, const Value& limit, const Value& period,
                                             const Value& locationType, const Value& locationName) {
  _colonySync->queryColonyLeaderboards(position, limit, period, locationType, locationName);
}
void SyncController::onLogColonyGoods(const Value& answer) { _colonySync->onLogColonyGoods(answer); }

std::string SyncController::userDataName() {
  return kelmora::config()["data"]["user_data"].asString("user_data.json");
}

std::string SyncController::defaultSavePath() {
  return kelmora::config()["game"]["default_path"].asString("default/") + userDataName();
}

void SyncController::showLoadingScreen() {
  auto& render = kelmora::RenderService::instance();
  render.showLoadingScreen(kelmora::config()["game"]["loading_texture"].asString("loading.png"));
  const Value code = _credentials->getUserCode();
  Value settings = kelmora::config()["loading_text_settings"];
  if (!code.isNil() && settings.isTable()) {
    Value text = kelmora::_::deepcopy(settings);
    text.set("text", code.isString() ? code : Value(code.toString()));
    render.showText(text);
  }
}

void SyncController::start() {
  if (_saveTimer) _saveTimer->stop();
  _credentials->load();
  showLoadingScreen();
  double interval = kelmora::config()["misc"]["sync_time"].asNumber(60);
  if (!(interval > 0)) interval = 60;
  _saveTimer = kelmora::GameLoop::create(interval, [this](double) { saveTick(); }, false, "_saveTimer");
  // Every login settles the default-save mark anew.
  _defaultSaveSettled = false;
  const Value url = kelmora::config()["game"]["server"]["url"];
  if (url.isString() && !url.asString().empty()) _login->login();
}

void SyncController::stop() {
  if (_saveTimer) _saveTimer->stop();
  _saveTimer.reset();
  showLoadingScreen();
  _login->stop();
  // A pending push keeps the connection: the next login goes out on it.
  if (!_pushPending && _client) _client->disconnect();
}

void SyncController::saveTick() {
  saveColony(true);
  // Without a callback: an old one waiting for a server time is dropped here.
  queryServerTimestamp();
}

// --- saving ---------------------------------------------------------------------------------------

void SyncController::save() { saveColony(false); }

void SyncController::saveColony(bool inBackground) {
  // Nothing loaded yet (or the last load found no record): the stored document must not be
  // overwritten with a state that was never loaded.
  if (refusesSave()) return;
  if (_client && _client->isOffline() &&
      !FileHandler::instance().fileExists(userDataName(), FileHandler::PATH_TYPE::Documents)) {
    log->info("Can't save without setting proper configs");
    return;
  }
  GameController& game = *_gameController;
  if (const auto& social = game.getSocialController()) {
    social->saveSocialInfo();
    social->reportFriends();
  }
  // The colony is not in memory during a space stay: only the space records are patched.
  if (game.getSpaceMap()->isShowing()) {
    game.getSpaceMap()->saveSpaceMap();
    return;
  }
  // Whatever the worker still writes goes before this save, on the disk and on the server.
  if (!inBackground) _saveWriter->finish();
  kelmora::Serializer serializer;
  serializer.setSerializationTable(Value::record({{"gameController", Value(GameController::shared())},
                                                  {"battleController", Value(game.getBattleController())},
                                                  {kAchievements, Value(questService())}}));
  // The objects' record is written straight from the objects; the plain entry that follows it
  // is written as encoding the record with it set last would write it.
  std::string text = serializer.serializeToJson(std::move(_saveText));
  text.pop_back();  // the closing brace
  kelmora::json::Writer rest;
  auto add = [&](const char* key, const Value& value) {
    if (text.size() + rest.size() > 1) rest.put(',');
    rest.key(Value(key));
    rest.value(value, 1);
  };
  add("timestamp", _gameController->getTime());
  if (_defaultSaveFallback) add(DEFAULT_SAVE_FALLBACK, true);
  rest.put('}');
  text += rest.take();
  if (inBackground) {
    storeDocumentInBackground(std::move(text));
    return;
  }
  storeDocument(text);
  _saveText = std::move(text);
}

bool SyncController::refusesSave() const { return _isLoading || !_lockReload || !_loadedRecord || !_canSave; }

bool SyncController::showNotConnectedPopup(const Value& text) {
  if (_client && !_client->isOffline()) return false;
  auto content = kelmora::_T("POPUP_NOT_CONNECTED_CONTENT", "Please check your internet connection and try again.");
  if (text.isString()) content = std::make_shared<kelmora::LocalizedString>(text.asString(), std::string());
  auto popup = std::make_shared<Popup>(kelmora::_T("POPUP_NOT_CONNECTED_TITLE", "Not connected"), content,
                                       std::vector<Popup::Button>{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), {}}});
  popup->setAutoDismiss(5);
  popup->show();
  return true;
}

Value SyncController::readUserData() {
  // The document read is the one the worker's saves leave.
  _saveWriter->finish();
  auto stored = FileHandler::instance().readFile(userDataName(), FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  Value data = stored ? kelmora::json::decode(*stored) : Value();
  return ConfigHelper::isRecord(data) ? data : Value();
}

void SyncController::saveToUserData(Value data) {
  if (!data.isTable()) return;
  data.set("timestamp", _gameController->getTime());
  data.set(DEFAULT_SAVE_FALLBACK, _defaultSaveFallback ? Value(true) : Value());
  storeDocument(kelmora::json::encode(data));
}

void SyncController::storeDocument(const std::string& text) {
  _saveWriter->finish();
  auto& files = FileHandler::instance();
  log->info("Game save start...");
  // The write tells whether the document's checksum moved: no second hashing of the old and the
  // new document to compare them.
  afterDocumentWrite(files.writeDocument(userDataName(), text, FileHandler::ARGS::Base64, std::move(_storedText)),
                     _defaultSaveFallback);
}

void SyncController::storeDocumentInBackground(std::string text) {
  log->info("Game save start...");
  _saveWriter->write(userDataName(), std::move(text), FileHandler::ARGS::Base64, std::move(_storedText),
                     [this, fallback = _defaultSaveFallback](std::optional<FileHandler::DocumentWrite> written,
                                                             std::string savedText) {
                       // The text's bytes serve the next save's record.
                       if (_saveText.empty()) _saveText = std::move(savedText);
                       afterDocumentWrite(std::move(written), fallback, true);
                     });
}

void SyncController::afterDocumentWrite(std::optional<FileHandler::DocumentWrite> written, bool fallback, bool handOver) {
  if (!written) return;
  const std::string name = userDataName();
  _storedText = std::move(written->stored);
  log->info("Game saved into", name);
  if (!written->changed) return;
  // A state the game fell back to must not replace the one on the server.
  if (fallback) return;
  log->info("Checksum different, pushing state to server", written->checksum);
  // Sent also while offline: the connection drops it, and a later save carries the latest state.
  // Off the frame's path the stored text goes with the push: the worker makes the next one anew.
  _client->pushState(handOver ? Value(std::move(_storedText)) : Value(_storedText), Value(written->checksum));
  _pushPending = true;
}

void SyncController::onStatePushed(const Value&) {
  log->info("State Pushed");
  _pushPending = false;
}

// --- loading --------------------------------------------------------------------------------------

bool SyncController::load() {
  // A periodic save still on the worker is written and pushed before the document is read over.
  _saveWriter->finish();
  const std::string name = userDataName();
  // The last load's text is read over: its bytes are the room the document is read into.
  std::string room = _dataText ? std::move(*_dataText) : std::string();
  _dataText.reset();
  auto stored = FileHandler::instance().readFile(name, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64,
                                                 std::move(room));
  Value data = stored ? kelmora::json::decode(*stored) : Value();
  _data = Value();
  if (ConfigHelper::isRecord(data)) {
    // The document's own text stands for the record as read, so the decoded tables are the
    // deserializer's alone and are rebuilt in place.
    _dataText = std::move(stored);
    _defaultSaveFallback = !_defaultSaveSettled && data[DEFAULT_SAVE_FALLBACK] == Value(true);
  } else {
    // A document that is stored but unreadable is not a new game: the server still holds the
    // player's state, and the default save must not replace it there.
    if (stored || FileHandler::instance().fileExists(name, FileHandler::PATH_TYPE::Documents)) {
      log->error("The save document cannot be read; the default save is loaded:", name);
      _defaultSaveFallback = !_defaultSaveSettled;
    }
    data = FileHandler::instance().readJsonFile(defaultSavePath(), FileHandler::PATH_TYPE::Bundle);
    _data = data;
  }
  if (!ConfigHelper::isRecord(data)) {
    log->error("Could not load", name, "from either documents or Bundle/" + kelmora::config()["game"]["default_path"].asString("default/"));
    _loadedRecord = false;
    return false;
  }
  _isLoading = true;
  // Buildings settle their state several times while loading; their icons are made once, at the end.
  colony::BuildingIndicator::Batch heldIcons;
  Value toRestore = std::move(data);
  data = Value();
  GameController& game = *_gameController;
  // Dialogues queued or showing belong to the game being left.
  if (const auto& dialogs = game.getTutorialWrapper()) dialogs->reset();
  // The quest engine is built anew from configuration; its saved record then restores it, after
  // the colony (whose restore tells it the game was loaded).
  auto quests = questService();
  quests->stop();
  quests->abortQuests();
  // The save chooses its quest set before the engine builds a single quest.
  game.getGameVersioningWrapper()->setData(toRestore);
  quests->initConfig(kelmora::config()[kAchievements], kelmora::config()["quests"]);
  kelmora::Deserializer deserializer;
  deserializer.setFillTable(
      Value::list({Value(GameController::shared()), Value(game.getBattleController()), Value(quests)}));
  Value order = Value::table();
  for (const auto& key : DeserializerOrder()) order.append(key);
  deserializer.setInitOrder(order);
  const Value pendingSpaceChanges = toRestore["temporaryInventory"];
  deserializer.deserialize(std::move(toRestore));
  // What the last stay on the space map earned and spent goes to the player, before the quests
  // count anything.
  game.getSpaceMap()->loadTemporaryInventory(pendingSpaceChanges);
  quests->fillQuests();
  // A set that ended while the game was away is replaced before the goals hear any event.
  if (auto* goals = dynamic_cast<DailygoalsController*>(game.getDailygoalsController().get())) goals->checkDailygoals();
  quests->start();
  _isLoading = false;
  heldIcons.apply();
  _loadedRecord = true;
  // From a finished load on, only the objects near the view are shown.
  if (auto* colonyMap = dynamic_cast<BuildingMap*>(game.getColonyMap())) colonyMap->enableObjectCulling();
  kelmora::Events::instance().fire(EVENTS::BASE_LOADED);
  return true;
}

Value SyncController::getData() const { return _dataText ? kelmora::json::decode(*_dataText) : _data; }

void SyncController::_loadGame() {
  // The hand-over to the game, a milestone of every run's log.
  log->info(_lockReload ? "Resuming the game" : "Starting the game");
  stopFallbackTimer();
  auto& analytics = kelmora::Analytics::instance();
  analytics.crashlyticsLog("starting load game");
  GameController& game = *_gameController;
  if (_lockReload) {
    game.startUpdates();
    game.updateUI();
    _registerRemoteNotifications();
    kelmora::RenderService::instance().hideLoadingScreen();
    kelmora::System::instance().enableJit();
    return;
  }
  _mergeConfig();
  if (game.tryToUpdate()) {
    // The forced-update popup shows: nothing is loaded and nothing saved in this run.
    _isLoading = true;
    return;
  }
  // The login stops the loops before it pulls the server's state; the map is cleared only then.
  game.stopUpdates();
  game.clearMap();
  const bool loaded = load();
  if (const auto& ads = game.getAdsController()) ads->setup(getData());
  kelmora::AudioService::instance().playBGM();
  game.startUpdates();
  game.updateUI();
  getNotifications();
  _registerRemoteNotifications();
  kelmora::RenderService::instance().hideLoadingScreen();
  // Without a loaded record the mark stays clear: no save may overwrite the stored document with
  // a state that was never loaded, and the next login loads again instead of resuming.
  if (loaded) _lockReload = true;
  if (const auto& social = game.getSocialController()) social->attemptReportLoginEvent();
  if (loaded) _giveDailyReward();
  // The state just loaded is written at once (a default save becomes the player's document).
  save();
  if (loaded) _client->getMarketplaceList(Market::TYPES::ME, Value(), _credentials->getUserId());
  analytics.crashlyticsLog("finished loading");
  analytics.enableCrashlyticsLogging(kelmora::config()["misc"]["crashlytics_logging"].truthy());
  kelmora::System::instance().enableJit();
  kelmora::Events::instance().fire(EVENTS::GAME_LOADED);
}

void SyncController::_mergeConfig() {
  Value name = kelmora::config()["data"]["config"];
  if (!name.isString()) return;
  auto stored = kelmora::FileHandler::instance().readFile(name.asString(), kelmora::FileHandler::PATH_TYPE::Documents,
                                                          kelmora::FileHandler::ARGS::Base64);
  if (!stored) return;
  Value document = kelmora::json::decode(*stored);
  if (!ConfigHelper::isRecord(document)) return;
  log->info("Merging config with online config");
  ConfigHelper::mergeIntoConfig(document);
}

}  // namespace korvane

namespace korvane {

namespace {
// Counts a value's entries, all levels down, stopping once past the limit.
int entriesOf(const kelmora::Value& value, int limit) {
  const auto* table = value.tablePtr();
  if (!table) return 0;
  int n = 0;
  table->forEach([&](const kelmora::Value&, const kelmora::Value& entry) {
    if (n > limit) return;
    n += 1 + entriesOf(entry, limit - n);
  });
  return n;
}
}  // namespace

void SyncController::onNotifications(const kelmora::Value& answer) {
  static const std::vector<std::string> known = {NOTIFICATIONS::GiftSent};
  // The game client hands over the whole answer ({list}); a bare list is taken as well.
  const kelmora::Value notifications = answer["list"].isTable() ? answer["list"] : answer;
  kelmora::Value fired = kelmora::Value::table();
  const std::size_t n = notifications.isTable() ? notifications.len() : 0;
  if (!notifications.isTable() && !notifications.isNil()) log->warn("The server's notifications are no list; dropped");
  for (std::size_t i = 1; i <= n; ++i) {
    const kelmora::Value notification = notifications[static_cast<int>(i)];
    const kelmora::Value type = notification["type"];
    if (!notification.isTable() || !type.isString() ||
        std::find(known.begin(), known.end(), type.asString()) == known.end()) {
      log->warn("A server notification of an unknown type is dropped:", type);
      continue;
    }
    if (entriesOf(notification, MAX_NOTIFICATION_ENTRIES) > MAX_NOTIFICATION_ENTRIES) {
      log->warn("A server notification of the type", type, "is too large and is dropped");
      continue;
    }
    kelmora::Events::instance().fire(type.asString(), notification);
    fired.append(notification);
  }
  kelmora::Events::instance().fire(RECEIVED_NOTIFICATIONS, fired);
}

}  // namespace korvane

// --- the server's time, the daily reward and the other requests -----------------------------------

namespace korvane {

void SyncController::getNotifications() {
  _client->getNotifications();
}

void SyncController::queryServerTimestamp(Callback callback) {
  _serverTimestampCallback = std::move(callback);
  _client->getServerTimestamp();
}

void SyncController::onServerTimestamp(const Value& answer) {
  const Value ts = answer["date_ts"];
  if (!ts.isNumber() || !std::isfinite(ts.asNumber())) {
    log->warn("A server time without a number is dropped");
    return;
  }
  _lastServerTimestamp = ts.asNumber();
  if (const auto& player = _gameController->getPlayer()) player->setTimeAdjustment(ts.asNumber());
  // A copy: the callback may query again and replace itself.
  if (Callback kept = _serverTimestampCallback) kept(answer);
  kelmora::Events::instance().fire(EVENTS::TIMESTAMP_UPDATED, answer);
}

Value SyncController::calendarDay(double time) {
  auto local = static_cast<std::time_t>(std::floor(time + kelmora::Clocks::timeZoneOffset()));
  std::tm parts{};
  gmtime_r(&local, &parts);
  return Value::record({{"year", parts.tm_year + 1900}, {"yday", parts.tm_yday + 1}});
}

std::optional<double> SyncController::_getDailyRewardDay(const Value& reward, const Value& date) {
  auto same = [&](const Value& day) {
    return day["year"] == date["year"] && day["yday"] == date["yday"] && !date["year"].isNil();
  };
  if (same(reward["currentTime"])) return std::nullopt;
  if (same(reward["nextTime"])) return reward["reward"].asNumber(0) + 1;
  return 1;
}

void SyncController::_giveDailyReward() {
  std::weak_ptr<kelmora::Object> weakPlayer = _gameController->getPlayer();
  queryServerTimestamp([this, weakPlayer](const Value&) {
    auto player = std::dynamic_pointer_cast<Player>(weakPlayer.lock());
    if (!player || !_lastServerTimestamp) return;
    const double time = *_lastServerTimestamp;
    const Value reward = player->getDailyReward();
    if (reward["reward"].isNil()) {
      player->setDailyReward(0, time);
      return;
    }
    const auto day = _getDailyRewardDay(reward, calendarDay(time));
    if (!day || !player->getPermanentTrigger("shipyard_built").truthy()) return;
    auto popup = std::make_shared<DailyRewardPopup>(Value::list({*day}));
    if (const auto& popups = _gameController->getPopupController()) popups->push(popup);
  });
}

void SyncController::dismissNotifications(const Value& ids) { _client->dismissNotifications(ids); }

void SyncController::postNotification(const Value& type, const Value& receiverid, const Value& payload) {
  _client->postNotification(type, receiverid, payload);
}

bool SyncController::isOnline() const { return _client && !_client->isOffline(); }

void SyncController::getFriends(Callback callback) {
  if (!callback) return;
  _friendCallback = std::move(callback);
  _client->getFriends();
}

namespace {
std::string idsKey(const Value& sorted) { return kelmora::json::encode(sorted); }
}  // namespace

bool SyncController::getPlayerStates(Value players, const Value& filters, Callback callback) {
  if (!players.isTable() || players.len() == 0) return false;
  const Value sorted = kelmora::GameClient::sortedIds(players);
  auto& waiting = _playerStatesCallbacks[idsKey(sorted)];
  waiting.push_back(std::move(callback));
  _client->getPlayerStates(sorted, filters);
  return true;
}

void SyncController::onPlayerStates(const Value& answer) {
  if (!answer.isTable()) {
    log->warn("The players' states are no record; dropped");
    return;
  }
  Value ids = Value::table();
  answer.tablePtr()->forEach([&](const Value& id, const Value& entry) {
    ids.append(id);
    Value data = entry["data"];
    if (!entry.isTable()) return;
    Value decoded;
    if (data.isString()) {
      if (auto text = kelmora::platform::base64Decode(data.asString())) decoded = kelmora::json::decode(*text);
    }
    if (decoded.isNil()) log->warn("A player's state does not decode:", id);
    Value target = entry;
    target.set("data", decoded);
  });
  auto found = _playerStatesCallbacks.find(idsKey(kelmora::GameClient::sortedIds(ids)));
  if (found == _playerStatesCallbacks.end()) return;
  auto callbacks = std::move(found->second);
  _playerStatesCallbacks.erase(found);
  for (const auto& callback : callbacks) {
    if (callback) callback(answer);
  }
}

void SyncController::sendRedeemCode(const Value& code, Callback callback) {
  _redeemCodeCallback = std::move(callback);
  _client->sendRedeemCode(code);
}

void SyncController::codeRedeemed(const Value& payload) {
  if (_gameController) _gameController->codeRedeemed(payload);
}

void SyncController::forceReload() {
  if (!_gameController) return;
  _gameController->stop();
  _lockReload = false;
  _gameController->start(true);
}

void SyncController::onFriends(const Value& list) {
  if (Callback kept = _friendCallback) kept(list);
}

void SyncController::onRedeemCode(const Value& answer) {
  if (Callback kept = _redeemCodeCallback) kept(answer);
}

void SyncController::onNotificationPosted(const Value& answer) { log->debug("posted", answer); }
void SyncController::onNotificationsDismissed(const Value& answer) { log->debug("dismissed", answer); }
void SyncController::onSocFriendsReported(const Value& answer) { log->debug("Soc friends reported", answer); }
void SyncController::onFriendAdded(const Value& answer) { log->debug("Added friend", answer); }
void SyncController::onFriendRemoved(const Value& answer) { log->debug("Removed friend", answer); }

void SyncController::onError(const Value& error) {
  // Calls that went out before the login was answered, and calls of features this server does
  // not offer, are answered so; they are expected, change nothing and fault nothing.
  const Value type = error["type"];
  if (_pvpSync->onSaveBattleError(error)) return;
  if (_marketSync->onSubmitError(error)) return;
  if (type == Value("NotLoggedIn") || type == Value("UnknownCall")) {
    log->info("Connection error: ", error);
    return;
  }
  log->error("Connection error: ", error);
}

void SyncController::_registerRemoteNotifications() {
  if (!_remoteNotifications) return;
  std::weak_ptr<kelmora::GameClient> weak = _client;
  _remoteNotifications([weak](const Value& token) {
    auto client = weak.lock();
    if (!client || !token.isString() || token.asString().empty()) return;
    log->debug("Registering remote notification token");
    client->registerRemoteNotification(token);
  });
}

void SyncController::onLoggedInOtherDevice(const Value&) {
  stop();
  std::weak_ptr<kelmora::GameClient> weakClient = _client;
  auto popup = std::make_shared<Popup>(
      kelmora::_T("POPUP_LOGIN_OTHERDEVICE_TITLE", "Logged in"),
      kelmora::_T("POPUP_LOGIN_OTHERDEVICE_DESC",
                  "This account was logged in from another device. Do you want to reconnect to the server and kick the "
                  "other player?"),
      std::vector<Popup::Button>{{"reconnect", Popup::Style::GREEN,
                                  kelmora::_T("POPUP_LOGIN_OTHERDEVICE_RECONNECT", "Reconnect"),
                                  [this, weakClient] {
                                    // The client lives exactly as long as this controller.
                                    if (auto client = weakClient.lock()) {
                                      client->disconnect();
                                      start();
                                    }
                                    return false;
                                  }}},
      true, false, RECONNECT_POPUP);
  popup->show("system");
  log->info("Showing", RECONNECT_POPUP);
}

void SyncController::socialLogin(const std::string& network, const kelmora::Value& uid, const kelmora::Value& uname,
                                 bool force, const kelmora::Value& proof) {
  if (!_client) return;
  _client->connectSocnet(network, uid, uname, force, proof);
  _waitingForSocialLoginResponse = true;
}

void SyncController::reportSocFriends(const std::string& network, const kelmora::Value& uids) {
  if (_client) _client->reportSocFriends(network, uids);
}

}  // namespace korvane

// --- the login ------------------------------------------------------------------------------------

namespace korvane {

void SyncController::onConnect(bool success) {
  dropPlayerStatesCallbacks();
  kelmora::Analytics::instance().crashlyticsLog(std::string("onConnect: ") + (success ? "true" : "false"));
  _login->onConnect(success);
}

void SyncController::onDisconnect() {
  log->warn("Client disconnected. Trying to reconnect.");
  _marketSync->onDisconnect();
  kelmora::Analytics::instance().crashlyticsLog("onDisconnect");
}

void SyncController::onCreds(const Value& record) { _login->onCreds(record); }

void SyncController::onLoggedIn(const Value& answer) {
  const Value ts = answer["data"]["current_ts"];
  if (ts.isNumber() && std::isfinite(ts.asNumber())) _lastServerTimestamp = ts.asNumber();
  _login->onLoggedIn(answer);
  // An attack that ended offline, or whose answer never came, reaches the server now.
  _pvpSync->resendUnsentBattles();
}

void SyncController::onStatePulled(const Value& answer) { _login->onStatePulled(answer); }

void SyncController::onInvalidLoginData(const Value& error) {
  log->error("Invalid login data! Trying to register again.", error["msg"]);
  _client->registerDevice();
}

void SyncController::onInvalidCreds(const Value&) {
  stop();
  _login->loginAfterRetryDelay();
}

void SyncController::onConnectedSocnet(const Value& answer) {
  _waitingForSocialLoginResponse = false;
  _login->onConnectedSocnet(answer);
}

void SyncController::onReloginSocnet(const Value& answer) {
  _waitingForSocialLoginResponse = false;
  _login->onReloginSocnet(answer);
}

void SyncController::tryToReconnectSocnet() {
  if (!_waitingForSocialLoginResponse) return;
  if (const auto& social = _gameController->getSocialController()) social->sendSocialInfo(false);
}

void SyncController::startGame() {
  if (_login->isSwitchingAccount()) return;
  GameController& game = *_gameController;
  const auto& social = game.getSocialController();
  if (social) social->handleStart();
  const bool restoring = social && social->login(kelmora::SocialController::NETWORKS::Facebook, false);
  if (restoring && !_client->isOffline()) {
    stopFallbackTimer();
    std::weak_ptr<kelmora::Object> weakSocial = social;
    _fallbackTimer = kelmora::_::performAfterDelay(FACEBOOK_FALLBACK, [this, weakSocial] {
      // The timer is cancelled with this controller.
      _fallbackTimer.reset();
      if (_login->isSwitchingAccount()) return;
      if (auto s = std::dynamic_pointer_cast<KorvaneSocialController>(weakSocial.lock()))
        s->logout(kelmora::SocialController::NETWORKS::Facebook);
      _loadGame();
    });
    return;
  }
  _loadGame();
}

void SyncController::stopFallbackTimer() {
  if (_fallbackTimer) _fallbackTimer->cancel();
  _fallbackTimer.reset();
}

bool SyncController::hasFallbackTimer() const { return _fallbackTimer && _fallbackTimer->isActive(); }

}  // namespace korvane
