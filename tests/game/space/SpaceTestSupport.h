#pragma once
// A battle controller on a layer of its own, with a small ship catalogue whose ships draw the
// skeletons of tests/game/space/fixtures: "scout" (mass 100, thrust 500, lateral thrust 90: a top
// speed of 500 and a turn rate of 90; one collision circle of radius 50 and one of 30 at (60, 0)),
// "shielded" (the scout with a shield of 100), "outpost" (a station, one circle of radius 100),
// "small" (the scout at overall scale 0.5 with three slots) and "bare" (no look at all). The root's
// loops are counted stops and starts.

#include <gtest/gtest.h>

#include <memory>

#include "game/colony/MapController.h"
#include "game/core/CallLog.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/player/Credentials.h"
#include "game/core/space/PvpController.h"
#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "game/ui/WindowController.h"
#include "game/space/Ship.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Json.h"
#include "support/TestFolders.h"

namespace korvane::test {

inline kelmora::Value testShipLayers() {
  return kelmora::json::decode(R"([
    {"name": "spine", "spine": {"file": "spacecrafts/test_ship.json", "runtime": "extended",
      "animations": {"show": ["warp_in"], "show_instant": ["appear"], "warp_out": ["warp_out"], "glow": "glow",
                     "warp_out_space_map": ["warp_out"]}}},
    {"name": "thrusters", "spine": {"file": "spacecrafts/test_thrusters.json", "runtime": "extended"}}])");
}

inline kelmora::Value testShipCatalogue() {
  auto scout = [](double shield) {
    kelmora::Value record = kelmora::json::decode(R"({"type": "adventurer", "mass": 100, "thrust": 500,
      "lateral_thrust": 90, "health": 1000, "collision_circles": [[0, 0, 50], [60, 0, 30]],
      "slots": [[50, 20, 90], [-40, 0], [0, -20, -90]]})");
    record.set("layers", testShipLayers());
    if (shield > 0) record.set("shield", shield);
    return record;
  };
  kelmora::Value small = scout(0);
  small.set("overall_scale", 0.5);
  kelmora::Value outpost = kelmora::json::decode(R"({"type": "base_station", "space_station": true, "mass": 500,
    "thrust": 0, "lateral_thrust": 60, "health": 500, "shield": 50, "collision_circles": [[0, 0, 100]], "slots": []})");
  outpost.set("layers", testShipLayers());
  kelmora::Value bare = kelmora::json::decode(R"({"mass": 100, "thrust": 500, "lateral_thrust": 90, "health": 300,
    "collision_circles": [[0, 0, 40]]})");
  return kelmora::Value::record(
      {{"scout", scout(0)}, {"shielded", scout(100)}, {"small", small}, {"outpost", outpost}, {"bare", bare}});
}

// The account's answers a battle asks for: the player's user id.
struct AccountOnly : SyncRequests {
  void save() override {}
  bool showNotConnectedPopup(const kelmora::Value& = {}) override { return false; }
  void setPvpReady(bool) override {}
  void logColonyGoods(const kelmora::Value&, double, double, double, double, double, const kelmora::Value&,
                      const kelmora::Value&) override {}
  void socialLogin(const std::string&, const kelmora::Value&, const kelmora::Value&, bool,
                   const kelmora::Value&) override {}
  void reportSocFriends(const std::string&, const kelmora::Value&) override {}
  std::optional<double> getLastServerTimestamp() const override { return std::nullopt; }
  const std::shared_ptr<kelmora::GameClient>& getClient() const override { return client; }
  const std::shared_ptr<Credentials>& getCredentials() const override { return credentials; }
  std::shared_ptr<kelmora::GameClient> client;
  std::shared_ptr<Credentials> credentials = std::make_shared<Credentials>();
};

// The PvP side a battle hands over to, keeping the hand-overs so the tests can see them.
struct RecordingPvp : PvpController, CallLog {
  void onCombatFinished() override { record("onCombatFinished"); }
  void onReplayFinished() override { record("onReplayFinished"); }
  void setReplayEvents(const kelmora::Value& events) override { record("setReplayEvents", {events}); }
};

// The world a battle runs in without the game root: the campaign's and PvP's stand-ins that the
// battle hands over to, the popup stack, the account and a player whose ship is a scout.
class BattleWorld : public GameWorld {
 public:
  BattleWorld() {
    _campaignMissionController = std::make_shared<CampaignMissionController>();
    _pvpController = pvpSide;
    _popupController = std::make_shared<WindowController>("DIALOG");
    account = std::make_shared<AccountOnly>();
    account->credentials->setUserId("me");
    _syncRequests = account;
    setPlayer(std::make_shared<Player>());
    _player->getShip()->initialize(kelmora::Value::record({{"shipId", "scout"}, {"level", 1}}), 1);
  }
  ~BattleWorld() override {
    if (_player) _player->destroy();
    _player.reset();
  }
  CampaignMissionController& campaign() { return *_campaignMissionController; }
  // A window stack, on which the results and briefing windows show.
  void useWindowStack() { _windowController = std::make_shared<WindowController>("WINDOWS"); }
  // The battle the campaign judges and rates.
  void setCombat(std::shared_ptr<CombatController> combat) { _combatController = std::move(combat); }
  // A colony map controller in the touch chain, as the start-up registers it.
  const std::shared_ptr<MapController>& colonyTouches() {
    _mapController = std::make_shared<MapController>();
    kelmora::TouchInputService::instance().addTouchReceiver(_mapController);
    return _mapController;
  }
  RecordingPvp& pvp() { return *pvpSide; }
  std::shared_ptr<RecordingPvp> pvpSide = std::make_shared<RecordingPvp>();
  std::shared_ptr<AccountOnly> account;
};

struct SpaceTest : ::testing::Test {
  SpaceTest() {
    skeletons = kelmora::spinetest::useTestSkeletons();
    const std::string fixtures = kelmora::test::sourceDir() + "/tests/game/space/fixtures/";
    skeletons->paths["spacecrafts/test_ship.json"] = fixtures + "ship.json";
    skeletons->paths["spacecrafts/test_thrusters.json"] = fixtures + "thrusters.json";
    kelmora::config().set("ships", testShipCatalogue());
    kelmora::config().set("space_items", kelmora::json::decode(R"({
      "transam": {"type": "engine", "mass": 20, "thrust": 200, "lateral_thrust": 40},
      "titanium_plates": {"type": "hull", "mass": 25, "health": 375},
      "protector": {"type": "shield", "mass": 15, "shield": 275},
      "plasma_cannon": {"type": "weapon", "mass": 10},
      "odd": {"type": "toaster", "mass": 5}})"));
    layer = kelmora::RenderService::instance().createLayer();
    combat = std::make_shared<CombatController>();
    combat->setLayer(layer);
    combat->setHost({[this] { ++stops; }, [this] { ++starts; }});
  }
  ~SpaceTest() override {
    if (combat->isLoaded()) combat->close();
    kelmora::config().set("ships", kelmora::Value());
    kelmora::config().set("space_items", kelmora::Value());
  }

  // A ship of the catalogue id, shown at once (warped in), at the place and heading.
  std::shared_ptr<Ship> ship(const char* id, double x = 0, double y = 0, double heading = 0, int team = 1) {
    return combat->createShip(kelmora::Value::record({{"shipId", id}}), team, Ship::Point{x, y}, heading, true);
  }
  // Every ship's update, n frames of dt.
  void fly(int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) {
      for (const auto& s : std::vector<std::shared_ptr<Ship>>(combat->getObjects())) s->update(dt);
    }
  }

  std::shared_ptr<kelmora::spinetest::DataSource> skeletons;
  kelmora::platform::gfx::LayerPtr layer;
  std::shared_ptr<CombatController> combat;
  int stops = 0, starts = 0;
};

}  // namespace korvane::test
