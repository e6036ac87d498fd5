#pragma once
// A fresh game on the game root, for the tests of the layers that may reach it: the game
// controller on demand, a colony map controller whose map takes objects on free cells, and the
// helpers of CoreTestSupport.h (typed map objects, recording platform bridges, an event recorder).

#include <gtest/gtest.h>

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
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Clock.h"
#include "platform/os/DeviceFacts.h"

namespace korvane::test {

struct GameTest : ClockedTest {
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
};

}  // namespace korvane::test
