#include "game/root/SyncController.h"

#include <algorithm>
#include <utility>

#include "game/core/config/ConfigHelper.h"
#include "game/root/GameController.h"
#include "game/battle/BattleController.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/core/campaign/CampaignMissionController.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/player/Credentials.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/core/spacemap/SpaceMap.h"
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
#include "platform/core/Json.h"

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
      _eventSink(std::make_unique<kelmora::NetSync>()),
      _client(std::make_shared<kelmora::GameClient>(_eventSink.get())),
      _credentials(std::make_shared<Credentials>()) {}

SyncController::~SyncController() {
  if (_saveTimer) _saveTimer->stop();
}

std::string SyncController::userDataName() {
  return kelmora::config()["data"]["user_data"].asString("user_data.json");
}

std::string SyncController::defaultSavePath() {
  return kelmora::config()["game"]["default_path"].asString("default/") + userDataName();
}

void SyncController::start() {
  record("start");
  if (_saveTimer) _saveTimer->stop();
  double interval = kelmora::config()["misc"]["sync_time"].asNumber(60);
  if (!(interval > 0)) interval = 60;
  _saveTimer = kelmora::GameLoop::create(interval, [this](double) { saveTick(); }, false, "_saveTimer");
}

void SyncController::stop() {
  record("stop");
  if (_saveTimer) _saveTimer->stop();
  _saveTimer.reset();
}

void SyncController::saveTick() {
  save();
  // The server time answer comes with the online services.
  record("getServerTime");
}

// --- saving ---------------------------------------------------------------------------------------

void SyncController::save() {
  // With whether saving was on, so a switched-off save shows as one.
  record("save", {_canSave});
  // Nothing loaded yet (or the last load found no record): the stored document must not be
  // overwritten with a state that was never loaded.
  if (_isLoading || !_lockReload || !_loadedRecord || !_canSave) return;
  GameController& game = *_gameController;
  if (game.getSpaceMap()->isShowing()) {
    saveSpaceMap();
    return;
  }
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
  rest.put('}');
  text += rest.take();
  storeDocument(text);
  _saveText = std::move(text);
}

bool SyncController::showNotConnectedPopup(const Value& text) {
  record("showNotConnectedPopup", {text});
  if (_client && !_client->isOffline()) return false;
  auto content = kelmora::_T("POPUP_NOT_CONNECTED_CONTENT", "Please check your internet connection and try again.");
  if (text.isString()) content = std::make_shared<kelmora::LocalizedString>(text.asString(), std::string());
  auto popup = std::make_shared<Popup>(kelmora::_T("POPUP_NOT_CONNECTED_TITLE", "Not connected"), content,
                                       std::vector<Popup::Button>{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), {}}});
  popup->setAutoDismiss(5);
  popup->show();
  return true;
}

void SyncController::saveSpaceMap() {
  if (_isLoading || !_lockReload || !_loadedRecord || !_canSave) return;
  auto stored = FileHandler::instance().readFile(userDataName(), FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  Value data = stored ? kelmora::json::decode(*stored) : Value();
  if (!ConfigHelper::isRecord(data) || !ConfigHelper::isRecord(data["gameController"])) return;
  GameController& game = *_gameController;
  Value colony = data["gameController"];
  colony.set("campaign", game.getCampaignMissionController()->serialize());
  colony.set("deviceTimeAtThisSave", game.getTime());
  colony.set("uiState", kelmora::_::deepcopy(game.getUIState()));
  saveToUserData(data);
}

void SyncController::saveToUserData(Value data) {
  if (!data.isTable()) return;
  data.set("timestamp", _gameController->getTime());
  storeDocument(kelmora::json::encode(data));
}

void SyncController::storeDocument(const std::string& text) {
  auto& files = FileHandler::instance();
  const std::string name = userDataName();
  log->info("Game save start...");
  // The write tells whether the document's checksum moved: no second hashing of the old and the
  // new document to compare them.
  auto written = files.writeDocument(name, text, FileHandler::ARGS::Base64, std::move(_storedText));
  if (!written) return;
  _storedText = std::move(written->stored);
  log->info("Game saved into", name);
  if (!written->changed) return;
  log->info("Checksum different, pushing state to server", written->checksum);
  record("pushState", {Value(written->checksum)});
  _pushPending = true;
}

// --- loading --------------------------------------------------------------------------------------

bool SyncController::load() {
  record("load");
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
  } else {
    if (stored) log->error("The save document is no record; the default save is loaded:", name);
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
  deserializer.deserialize(std::move(toRestore));
  quests->fillQuests();
  // A set that ended while the game was away is replaced before the goals hear any event.
  if (auto* goals = dynamic_cast<DailygoalsController*>(game.getDailygoalsController().get())) goals->checkDailygoals();
  quests->start();
  // What the last stay on the space map earned and spent goes to the player.
  game.getSpaceMap()->getTemporaryInventory()->transferToPlayer();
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
  record("_loadGame");
  GameController& game = *_gameController;
  if (_lockReload) {
    game.startUpdates();
    game.updateUI();
    kelmora::RenderService::instance().hideLoadingScreen();
    return;
  }
  _mergeConfig();
  if (game.tryToUpdate()) return;
  // The login stops the loops before it pulls the server's state; the map is cleared only then.
  game.stopUpdates();
  game.clearMap();
  load();
  kelmora::AudioService::instance().playBGM();
  game.startUpdates();
  game.updateUI();
  kelmora::RenderService::instance().hideLoadingScreen();
  _lockReload = true;
  // The state just loaded is written at once (a default save becomes the player's document).
  save();
  kelmora::Analytics::instance().enableCrashlyticsLogging(
      kelmora::config()["misc"]["crashlytics_logging"].truthy());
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

void SyncController::onNotifications(const kelmora::Value& notifications) {
  static const std::vector<std::string> known = {NOTIFICATIONS::GiftSent};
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
