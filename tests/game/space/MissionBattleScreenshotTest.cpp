// A mission-like battle on the bundle's catalogues and art, drawn headless with its HUD: the
// player's ship with an ally and its station against two raiders, and a trigger that brings two
// more when the raiders' leader is hurt. Pictures at the countdown, in the thick of the fight and
// at the end (build/screenshots/space/mission_countdown.png, mission_fight.png, mission_end.png),
// each beside the battle's state that a player reads from it. Run twice from one seed, the
// battle records the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatController.h"
#include "game/space/CombatHud.h"
#include "game/space/CombatTriggers.h"
#include "game/space/LaserProjectile.h"
#include "game/space/Projectile.h"
#include "game/space/ReplayController.h"
#include "game/space/SpaceTestSupport.h"
#include "game/space/ScreenTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "support/BundleFonts.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;

constexpr const char* MISSION = R"({
  "time": 40, "player_pos": [-450, -120], "player_rot": 10, "player_no_anim": true,
  "player_space_station": [-950, 250], "cam_zoom": 0.3, "cam_time": 0.1,
  "enemies": [
    {"shipId": "enemy_marauder", "id": "leader", "pos": [420, 120], "rot": 190, "max_health": 1600,
     "items": [{"id": "plasma_cannon", "level": 6}, {"id": "plasma_beam", "level": 6}, {"id": "protector", "level": 3}]},
    {"shipId": "enemy_interceptor", "pos": [560, -380], "rot": 160, "max_health": 700,
     "items": [{"id": "plasma_cannon", "level": 5}, {"id": "transam", "level": 5}]}],
  "friends": [
    {"shipId": "adventurer_5", "pos": [-600, -520], "rot": 20,
     "items": {"4": {"id": "plasma_cannon", "level": 5}, "5": {"id": "plasma_beam", "level": 5}}}],
  "triggers": [
    {"type": "ship_health", "requirements": {"health": 0.8, "id": "leader"},
     "consequences": {"spawn_enemies": [
       {"shipId": "enemy_adventurer", "pos": [2600, 1500], "rot": 200, "max_health": 800,
        "items": [{"id": "plasma_cannon", "level": 5}, {"id": "plasma_beam", "level": 5}]},
       {"shipId": "enemy_interceptor", "pos": [2400, -1700], "rot": 150, "max_health": 600,
        "items": [{"id": "plasma_cannon", "level": 5}]}]}}]})";

// What the battle shows a player at one moment.
struct Snapshot {
  int alivePlayerSide = 0, aliveEnemies = 0;
  int bullets = 0, beams = 0;
  int pointersShown = 0;
  bool triggerFired = false;
  int markers = 0;
  std::string clock;
};

// Each destroyed ship and each ship that warps in, with the battle's time and its place in order.
struct BattleLog {
  BattleLog() {
    handler = kelmora::SingleEventHandler::create(
        Value::list({CombatController::EVENTS::ShipDestroyed, CombatController::EVENTS::SpaceStationDestroyed,
                     Ship::EVENTS::EnemyWarpedIn, CombatController::EVENTS::CombatBegins}),
        [this](const std::string& event, const kelmora::Args&) {
          lines.push_back(event + " at " + std::to_string(combat ? combat->getCombatTime() : 0));
          return true;
        });
  }
  ~BattleLog() { kelmora::Events::instance().removeEventHandler(handler); }
  std::shared_ptr<CombatController> combat;
  std::vector<std::string> lines;
  std::shared_ptr<kelmora::SingleEventHandler> handler;
};

struct MissionBattle : ::testing::Test {
  static constexpr int W = 1136, H = 640;
  void SetUp() override {
    if (!kelmora::test::bundleHas("spacecrafts/weapons.json")) GTEST_SKIP() << "the bundle is not assembled";
    useBundledSpaceScreens(W, H);
    kelmora::config().set("gfx", kelmora::test::bundleConfig("gfx"));
    kelmora::config().set("space_qualities", kelmora::test::bundleConfig("settings/collectables")["space_qualities"]);
    kelmora::test::useBundleFonts();
  }
  void TearDown() override {
    for (const char* key : {"ships", "space_items", "space_map", "gfx", "space_qualities"}) kelmora::config().set(key, Value());
    kelmora::test::dropBundleFonts();
  }

  // One whole battle from the seed; with pictures, they are kept at the three moments.
  struct Run {
    Snapshot countdown, fight, end;
    Value recording;
    std::vector<std::string> log;
    std::vector<double> finalHealth;
  };
  Run play(std::uint64_t seed, bool pictures) {
    Run run;
    kelmora::Random::seed(seed);
    auto world = std::make_shared<BattleWorld>();
    world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, true);
    world->getPlayer()->getShip()->initialize(kelmora::json::decode(R"({"shipId": "adventurer_10", "level": 10, "items": {
      "4": {"id": "plasma_cannon", "level": 10, "quality": "rare"}, "5": {"id": "plasma_beam", "level": 10, "quality": "epic"},
      "6": {"id": "protector", "level": 5}, "1": {"id": "transam", "level": 5}}})"), 1);
    world->getPlayer()->getSpaceStation()->initialize(kelmora::json::decode(R"({"shipId": "space_station_1", "level": 1,
      "items": {"1": {"id": "plasma_cannon", "level": 5, "quality": "elite"}, "2": {"id": "plasma_beam", "level": 5}}})"), 1);
    auto hud = std::make_shared<CombatHud>();
    world->setCombatHud(hud);
    const auto hudLayer = hud->getLayers().front();
    hudLayer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    auto layer = kelmora::RenderService::instance().createLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    layer->setCamera(kelmora::Nikon::instance().getCamera());
    auto combat = std::make_shared<CombatController>();
    world->setCombat(combat);
    combat->setLayer(layer);
    combat->setHost({[] {}, [] {}});
    // Every order, shot and loss of the battle, as a PvP battle records them.
    auto recorder = std::make_shared<ReplayController>();
    combat->setReplayControllerForTest(recorder);
    recorder->setCombatController(combat);
    recorder->startRecording();
    BattleLog log;
    log.combat = combat;

    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(MISSION), "Mission: Frontier");
    const auto trigger = combat->getTriggers().empty() ? nullptr : combat->getTriggers().front();
    const double dt = 1.0 / 30;
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        kelmora::Engine::get().step(dt);
        combat->update(dt);
      }
    };
    auto look = [&] {
      Snapshot s;
      for (const auto& ship : combat->getObjects()) {
        if (!ship->isAlive()) continue;
        (ship->getTeam() == CombatController::TEAMS::PLAYER ? s.alivePlayerSide : s.aliveEnemies) += 1;
      }
      for (const auto& shot : combat->getProjectiles()) {
        if (auto beam = std::dynamic_pointer_cast<LaserProjectile>(shot)) {
          s.beams += !beam->isRemoved();
        } else if (auto bullet = std::dynamic_pointer_cast<Projectile>(shot)) {
          s.bullets += !bullet->isRemoved();
        }
      }
      for (const auto& p : combat->getShipPointers()) s.pointersShown += p.object && p.object->isVisible();
      s.triggerFired = trigger && trigger->isDone();
      s.clock = combat->getTimeText();
      return s;
    };
    auto picture = [&](const char* file) {
      if (!pictures) return;
      for (const auto& ship : combat->getObjects()) {
        if (const auto& bars = ship->getStatusDisplay()) bars->updatePos();
      }
      kelmora::test::drawOnce({layer, hudLayer}, {0.02f, 0.03f, 0.08f, 1});
      EXPECT_TRUE(kelmora::test::keepScreenshot("space", file));
    };

    frames(40);
    run.countdown = look();
    picture("mission_countdown.png");

    // The fight, until the reinforcements are on their way and both kinds of shot are in the air.
    frames(4 * 30);
    EXPECT_TRUE(combat->isInCombat());
    for (int i = 0; i < 20 * 30; ++i) {
      frames(1);
      const Snapshot s = look();
      if (s.triggerFired && s.bullets > 0 && s.beams > 0) break;
    }
    // The player marks the nearest enemy and sends its ship beside it.
    std::shared_ptr<Ship> target;
    double best = 0;
    const auto me = combat->getPlayer()->getPosition();
    for (const auto& ship : combat->getObjects()) {
      if (ship->getTeam() != CombatController::TEAMS::ENEMY || !ship->isAlive()) continue;
      const auto at = ship->getPosition();
      const double d = (at.x - me.x) * (at.x - me.x) + (at.y - me.y) * (at.y - me.y);
      if (!target || d < best) target = ship, best = d;
    }
    EXPECT_TRUE(target) << "an enemy to mark";
    if (target) {
      const auto at = target->getPosition();
      combat->giveOrder(at.x, at.y);
      combat->giveOrder((at.x + me.x) / 2, (at.y + me.y) / 2 - 150);
    }
    frames(8);
    run.fight = look();
    run.fight.markers = (combat->getAttackMarker() ? 1 : 0) + (combat->getMoveMarker() ? 1 : 0);
    picture("mission_fight.png");

    // To the end of the battle's time; the hand-over has no owner here.
    for (int i = 0; i < 60 * 30 && combat->isInCombat(); ++i) frames(1);
    frames(30);
    run.end = look();
    picture("mission_end.png");
    EXPECT_FALSE(combat->isInCombat());

    run.recording = recorder->getRecording();
    run.log = log.lines;
    for (const auto& ship : combat->getObjects()) run.finalHealth.push_back(ship->getHealth());
    combat->close();
    world->setCombatHud(nullptr);
    return run;
  }
};

TEST_F(MissionBattle, ItsCountdownFightAndEndShowTheBattlesStateAndOneSeedPlaysItTheSameWay) {
  const Run first = play(20261230, true);
  // The countdown: everyone in place, nothing fired, the clock counting down, no reinforcements.
  EXPECT_EQ(first.countdown.alivePlayerSide, 3) << "the player's ship, its ally and its station";
  EXPECT_EQ(first.countdown.aliveEnemies, 2);
  EXPECT_EQ(first.countdown.bullets + first.countdown.beams, 0);
  EXPECT_FALSE(first.countdown.triggerFired);
  EXPECT_EQ(first.countdown.clock, "2");
  // The fight: shots of both kinds in the air, the trigger's two ships arrived, pointers to the
  // ships off screen, the clock running.
  EXPECT_TRUE(first.fight.triggerFired) << "the leader was hurt";
  EXPECT_GT(first.fight.bullets, 0);
  EXPECT_GT(first.fight.beams, 0);
  EXPECT_GE(first.fight.aliveEnemies + static_cast<int>(std::count_if(first.log.begin(), first.log.end(), [](const auto& l) {
              return l.rfind(CombatController::EVENTS::ShipDestroyed, 0) == 0;
            })),
            4)
      << "two at the start and two spawned";
  EXPECT_GT(first.fight.pointersShown, 0) << "the reinforcements are pointed at";
  EXPECT_EQ(first.fight.clock.size(), 5u) << first.fight.clock;
  EXPECT_EQ(first.fight.markers, 2) << "the attack and move markers of the player's orders";
  // The end: the time ran out with both sides still flying; nothing comes back to life.
  EXPECT_EQ(first.end.clock, "00:00");
  EXPECT_TRUE(first.end.triggerFired);
  EXPECT_GT(first.end.alivePlayerSide, 0);
  EXPECT_LE(first.end.alivePlayerSide, first.fight.alivePlayerSide);
  EXPECT_LE(first.end.aliveEnemies, first.fight.aliveEnemies);

  // The same seed again: the same orders, shots and losses at the same times.
  const Run second = play(20261230, false);
  ASSERT_TRUE(first.recording.isTable());
  EXPECT_GT(first.recording.len(), 50u) << "orders and shots were recorded";
  EXPECT_EQ(kelmora::json::encode(second.recording), kelmora::json::encode(first.recording));
  EXPECT_EQ(second.log, first.log);
  EXPECT_EQ(second.finalHealth, first.finalHealth);
  EXPECT_EQ(second.end.alivePlayerSide, first.end.alivePlayerSide);
  EXPECT_EQ(second.end.aliveEnemies, first.end.aliveEnemies);
}

}  // namespace
}  // namespace korvane::test
