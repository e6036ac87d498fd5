#pragma once
// A fresh game on the game root, for the tests of the layers that may reach it: the game
// controller on demand, a colony map controller whose map takes objects on free cells, and the
// helpers of CoreTestSupport.h (typed map objects, recording platform bridges, an event recorder).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CoreTestSupport.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/buildings/MapObjectType.h"
#include "game/core/Player.h"
#include "fakes/FakeBuildings.h"
#include "game/colony/MapController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/os/TempFolder.h"
#include "platform/core/Clock.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"

namespace korvane::test {

// What the sync controller did, seen from outside: the loads (each ends in "asteroid_loaded", or in
// the error that no save could be read), the hand-overs to the game (a start or a resume), the full
// game starts ("game_loaded") and the saves begun.
class SyncWatch {
 public:
  SyncWatch() { kelmora::Events::instance().addEventHandler(_events, {SyncController::EVENTS::BASE_LOADED, SyncController::EVENTS::GAME_LOADED}); }
  ~SyncWatch() { kelmora::Events::instance().removeEventHandler(_events); }
  SyncWatch(const SyncWatch&) = delete;
  SyncWatch& operator=(const SyncWatch&) = delete;
  std::size_t loads() const { return _events->count(SyncController::EVENTS::BASE_LOADED) + lines("Could not load"); }
  std::size_t handOvers() const { return lines("Starting the game") + lines("Resuming the game"); }
  std::size_t gameStarts() const { return _events->count(SyncController::EVENTS::GAME_LOADED); }
  std::size_t saves() const { return lines("Game save start..."); }
  void clear() {
    _events->fired.clear();
    _logs.clear();
  }

 private:
  struct Events : kelmora::EventHandler {
    void handleEvent(const std::string& event, const kelmora::Args&) override { fired.push_back(event); }
    std::size_t count(const std::string& event) const {
      return static_cast<std::size_t>(std::count(fired.begin(), fired.end(), event));
    }
    std::vector<std::string> fired;
  };
  std::size_t lines(const std::string& text) const {
    return static_cast<std::size_t>(std::count_if(_logs.lines().begin(), _logs.lines().end(), [&](const auto& line) {
      return line.logger == "korvane.game.SyncController" && line.message.rfind(text, 0) == 0;
    }));
  }
  std::shared_ptr<Events> _events = std::make_shared<Events>();
  kelmora::test::LogCapture _logs;
};

// A game that loaded a stored save, so that its saves are written: the save document in a
// documents folder of its own, which the configuration points back to the old one afterwards.
class LoadedSave {
 public:
  explicit LoadedSave(const std::string& record = R"({"gameController": {"colonyAge": 1}, "timestamp": 1})")
      : _before(kelmora::config()["game"]["documents_path"].asString()) {
    kelmora::config()["game"].set("documents_path", _documents.path());
    kelmora::FileHandler::instance().writeFile(SyncController::userDataName(), record,
                                               kelmora::FileHandler::PATH_TYPE::Documents,
                                               kelmora::FileHandler::ARGS::Base64);
    auto& sync = *GameController::instance().getSyncController();
    sync._lockReload = true;
    _loaded = sync.load();
  }
  ~LoadedSave() { kelmora::config()["game"].set("documents_path", _before); }
  LoadedSave(const LoadedSave&) = delete;
  LoadedSave& operator=(const LoadedSave&) = delete;
  bool loaded() const { return _loaded; }

 private:
  kelmora::test::TempFolder _documents;
  std::string _before;
  bool _loaded = false;
};

struct GameTest : ClockedTest {
  // Every test keeps its documents in a folder of its own: the tests run side by side in
  // processes of their own, and a shared folder let one test's files vanish under another.
  GameTest() : _documentsBefore(kelmora::config()["game"]["documents_path"].asString()) {
    kelmora::config()["game"].set("documents_path", _ownDocuments.path());
  }
  ~GameTest() override { kelmora::config()["game"].set("documents_path", _documentsBefore); }

  GameController& game() { return GameController::instance(); }
  // A player taken by the game controller.
  std::shared_ptr<Player> player() {
    if (!game().getPlayer()) game().setPlayer(std::make_shared<Player>());
    return game().getPlayer();
  }
  // A map controller with a 20 x 20 colony map (it takes objects on free cells).
  std::shared_ptr<MapController> colony() {
    if (!game().getMapController()) {
      auto controller = std::make_shared<MapController>();
      auto& map = *controller->getMap();
      map.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
      map.initGrid();
      game().setMapController(controller);
    }
    return game().getMapController();
  }
  // Connects the sync controller's client to a scripted server side, which it answers from
  // then on (a first save needs the server: offline, a game without a document saves nothing).
  std::shared_ptr<kelmora::ScriptedSocketClient> online() {
    auto socket = std::make_shared<kelmora::ScriptedSocketClient>();
    auto& client = *game().getSyncController()->getClient();
    client.setSocketFactory([socket] { return socket; });
    client.connect();
    socket->acceptConnection();
    kelmora::Engine::get().step(1.0 / 60);
    return socket;
  }
  template <typename T = Thing>
  std::shared_ptr<T> place(const std::string& id, MapPair cell, MapPair root = {}) {
    colony();
    auto object = std::make_shared<T>(id, cell);
    game().addMapObject(object);
    // Placing puts the root prop on the cell; the distance tests want it elsewhere.
    if (root.x != 0 || root.y != 0) object->setRootLocation(root.x, root.y);
    return object;
  }

 private:
  kelmora::test::TempFolder _ownDocuments;
  std::string _documentsBefore;
};

}  // namespace korvane::test
