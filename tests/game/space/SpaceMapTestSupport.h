/*
 * Prepares what a marker or HUD test needs and reads back what is drawn. SetUp puts the window,
 * the bundle, the unpacker's functions and the configuration in place before it builds the world,
 * since the player's ship is initialized from the catalogue just set. Tests then feed in opponent
 * records, let frames pass and read a marker's text through its skeleton. The configuration is
 * shared by the whole process, so TearDown clears the keys set here once the world is gone.
 */
#pragma once
// The space map's HUD and opponent markers on the bundle's placeholder skeletons and its ship
// catalogue: a battle world with the space map's stand-in, the popup stack and a HUD controller,
// a small fake space map for the markers (whether it shows, its objects, the selection clears it
// was asked for), opponent records, and frames on the manual clocks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AdsController.h"
#include "game/core/Tapjoy.h"
#include "game/space/SpaceMap.h"
#include "game/space/Enemy.h"
#include "game/space/EnemyController.h"
#include "game/space/OpponentMap.h"
#include "game/space/SpaceTestSupport.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/ui/hud/HudController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/NetSync.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Engine.h"
#include "support/TestFolders.h"

namespace korvane::test {

// A battle world that also has the space map's stand-in, a HUD and the space game's screens.
class SpaceMapWorld : public BattleWorld {
 public:
  SpaceMapWorld() {
    _spaceMap = std::make_shared<SpaceMap>();
    _hudController = std::make_shared<HudController>();
  }
  void setScreens(std::shared_ptr<SpaceScreens> screens) { _spaceScreens = std::move(screens); }
  void setSync(std::shared_ptr<SyncRequests> sync) { _syncRequests = std::move(sync); }
  // This replaces the controller the world uses, but pvp() still returns the recording one, which
  // then no longer sees hand-overs made through the world. In the same way, account stays the old
  // object after setSync.
  void setPvp(std::shared_ptr<PvpController> pvp) { _pvpController = std::move(pvp); }
  // The advertising controller and the offer wall it asks.
  void useAds() {
    _tapjoy = std::make_shared<Tapjoy>();
    _adsController = std::make_shared<AdsController>();
  }
};

struct FakeOpponentMap : OpponentMap {
  bool showing = true;
  kelmora::platform::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer();
  std::vector<std::shared_ptr<kelmora::GameObject>> objects;
  int selectionClears = 0;
  bool isShowing() const override { return showing; }
  kelmora::platform::gfx::LayerPtr getObjectLayer() const override { return layer; }
  void insertObject(const std::shared_ptr<kelmora::GameObject>& o) override { objects.push_back(o); }
  // Drops every entry for the object, as insertObject does not check for duplicates; an object not
  // in the list changes nothing.
  void removeObject(const std::shared_ptr<kelmora::GameObject>& o) override {
    objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end());
  }
  void updateEnemySelection() override { ++selectionClears; }
};

struct SpaceMapFixture : ::testing::Test {
  static constexpr int W = 1136, H = 640;
  void SetUp() override {
    // The skip leaves world null, which TearDown copes with; a derived SetUp must check IsSkipped
    // before using it.
    if (!kelmora::test::bundleHas("ui/multiplayer/space_map_enemy.json")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    kelmora::test::useGeneratedBundle();
    auto half = kelmora::Value::function([](const kelmora::Args&) { return kelmora::Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(
        kelmora::Value::record({{"default", half}, {"ui", half}, {"popups", half}, {"vertical_ui", half}}));
    kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
    kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
    kelmora::config().set("space_map", kelmora::test::bundleConfig("space_map"));
    world = std::make_shared<SpaceMapWorld>();
    // The base world starts the player in a "scout", an id of the small test catalogue, so the
    // ship is set again with one from the bundle.
    world->getPlayer()->getShip()->initialize(kelmora::Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
  }
  void TearDown() override {
    // The world goes first because its destructor still destroys the player.
    world.reset();
    for (const char* key : {"ships", "space_items", "space_map"}) kelmora::config().set(key, kelmora::Value());
  }

  // An opponent flying a level-5 adventurer.
  static kelmora::Value opponent(const std::string& user, kelmora::Value rank = kelmora::Value(3),
                                 const std::string& name = "") {
    // An empty name means the default, so user "u1" flies as "Pilot u1".
    kelmora::Value ship = kelmora::Value::record(
        {{"shipId", "adventurer_5"}, {"level", 5}, {"name", name.empty() ? "Pilot " + user : name}, {"items", kelmora::Value::table()}});
    return kelmora::Value::record({{"ship", ship},
                                   {"station", kelmora::Value::record({{"shipId", "space_station_1"}, {"level", 1}})},
                                   {"userId", user},
                                   {"elo", 1000},
                                   {"elo_win", 12},
                                   {"elo_lose", -8},
                                   {"leaderboard", rank},
                                   {"wins", 4}});
  }
  static kelmora::Value opponents(const std::vector<std::string>& users) {
    kelmora::Value list = kelmora::Value::table();
    // The records are keyed by user id, so a repeated id leaves one entry.
    for (const auto& u : users) list.set(u, opponent(u));
    return list;
  }
  // Seconds of frames on the manual clocks.
  static void wait(double seconds) {
    // Rounds to the nearest frame: 0.51 s is 30.6 frames and runs 31.
    const int n = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < n; ++i) kelmora::Engine::get().step(1.0 / 60);
  }
  static std::shared_ptr<kelmora::spine::SpineObject> labelOf(const std::shared_ptr<kelmora::GameObject>& o) {
    auto p = o ? o->getPropByName("spine") : nullptr;
    // A null object gets an empty list, so the loop is passed over and the result is null.
    for (const auto& child : o ? o->getChildren() : std::vector<kelmora::GameObject::Child>{}) {
      if (child.prop == p && child.animated) return child.animated->spineObject();
    }
    return nullptr;
  }
  static std::string text(const std::shared_ptr<kelmora::spine::SpineObject>& s, const char* tag) {
    auto box = s ? s->getTextbox(tag) : nullptr;
    return box ? box->getString().toString() : "<none>";
  }

  // The account's client connected to a scripted server side, which records what is sent.
  std::shared_ptr<kelmora::ScriptedSocketClient> online() {
    // The client keeps a pointer to this, so it is static and outlives every client made here.
    static kelmora::NetSync quiet;
    auto socket = std::make_shared<kelmora::ScriptedSocketClient>();
    kelmora::config()["game"].set("server", kelmora::Value::record({{"url", "wss://game.example:8001"}, {"connect_timeout", 10}}));
    world->account->client = std::make_shared<kelmora::GameClient>(&quiet);
    // The factory hands out the same socket the caller gets back, so the test sees what the client
    // sends.
    world->account->client->setSocketFactory([socket] { return socket; });
    world->account->client->connect();
    socket->acceptConnection();
    kelmora::Engine::get().step(1.0 / 60);
    // Forgets what was sent while connecting, so a test finds only its own messages.
    socket->sent.clear();
    return socket;
  }

  std::shared_ptr<SpaceMapWorld> world;
};

}  // namespace korvane::test
