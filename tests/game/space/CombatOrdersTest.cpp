// The player's orders in a battle: which taps give orders, the markers that follow and leave
// them, the pointers to ships off screen and the tutorial's fly-here marker.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/space/CombatController.h"
#include "game/space/FlyHereIcon.h"
#include "game/space/ReplayController.h"
#include "game/space/SpaceTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Engine.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Plays taps and flights against a live battle and checks the orders, markers, pointers and events
// that come of them. A test loads a battle, runs out the countdown with start(), then gives orders
// through tap(), which turns a world point into a screen point and hands a release to the
// controller. An event handler notes what is fired, and count() reads from those notes. The touch
// service, the camera and the config are shared with other tests, so held fingers, the camera's
// finger count and the marker config are reset around each fixture.
struct Orders : SpaceTest {
  Orders() {
    // Gives the move marker a picture, the test ship's skeleton, so that a move order has
    // something to load.
    kelmora::config().set("space_map", kelmora::json::decode(R"({"spines": {"move_marker": {"layers": [
      {"name": "spine", "spine": {"file": "spacecrafts/test_ship.json", "runtime": "extended"}}]}}})"));
    // The camera remembers the most fingers seen in a gesture. A two left over from earlier would
    // make the battle refuse the taps of this test.
    kelmora::Nikon::instance().resetMaxTouchCount();
    // A screen-sized view through the battle camera, so taps land where the test points.
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(1024, 768));
    layer->setCamera(kelmora::Nikon::instance().getCamera());
    listener = kelmora::SingleEventHandler::create(Value(), [this](const std::string& e, const kelmora::Args& args) {
      events.push_back(e);
      // Keeps the first argument of the latest event of that name. An event without arguments
      // leaves the older entry as it is.
      if (!args.empty()) lastArgs[e] = args[0];
      return true;
    });
  }
  ~Orders() override {
    // The touch service outlives the fixture, and a finger left down would turn the next test's
    // tap into a second finger.
    for (const auto& id : fingers) kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(id), {0, 0});
    if (combat->isLoaded()) combat->close();
    // The handler's lambda holds this fixture's pointer, so it has to go before the members do. It
    // is removed after the close, so events fired by closing still find a live list.
    kelmora::Events::instance().removeEventHandler(listener);
    kelmora::config().set("space_map", Value());
  }
  // The player's scout at the origin and an enemy scout at (600, 0), both shown at once.
  void campaign(const char* more = "{}") {
    // The extra config is read first and the fixed keys are written over it, so `more` cannot
    // change the time or the player's place. Its enemies, if given, replace the single default
    // scout.
    Value cfg = kelmora::json::decode(more);
    cfg.set("time", 120);
    cfg.set("player_pos", Value::list({0, 0}));
    cfg.set("player_no_anim", true);
    if (cfg["enemies"].isNil()) cfg.set("enemies", kelmora::json::decode(R"([{"shipId": "scout", "pos": [600, 0]}])"));
    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), cfg, "Mission: test");
  }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      kelmora::Engine::get().step(dt);
      combat->update(dt);
    }
  }
  void start() {
    frames(4 * 60);
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would go on
    // from here.
    ASSERT_TRUE(combat->isInCombat());
  }
  // A finger held down elsewhere on the screen.
  void holdFinger(const std::string& id) {
    // Sends no release. The id is kept so that the table test or the destructor can lift the
    // finger later.
    fingers.push_back(id);
    kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Down, Value(id), {5, 5});
  }
  // One finger's release over the world point, offered to the battle; its answer.
  bool tap(double x, double y, bool moved = false, bool camera = false) {
    auto& touches = kelmora::TouchInputService::instance();
    // The conversion goes through the battle camera as it stands now, so the same world point may
    // land elsewhere on the screen in another call.
    const auto screen = layer->worldToWnd(x, y);
    touches.onTouch(kelmora::Touch::TYPE::Down, Value("tap"), screen);
    // The release is made by hand, since the moved and camera flags have to be set before the
    // battle sees it.
    auto release = std::make_shared<kelmora::Touch>(Value("tap"), screen, kelmora::Touch::TYPE::Release);
    release->setMoved(moved);
    release->setCamera(camera);
    const bool taken = combat->handleTouch(release);
    // The finger is lifted after the battle has answered. While it decides, the service therefore
    // counts the tap itself as one finger, and one from holdFinger() makes two.
    touches.onTouch(kelmora::Touch::TYPE::Up, Value("tap"), screen);
    return taken;
  }
  // Gives the first ship that is not on the player's team, or null when there is none. With
  // several enemies the later ones are not reached.
  std::shared_ptr<Ship> enemy() const {
    for (const auto& s : combat->getObjects()) {
      if (s->getTeam() != CombatController::TEAMS::PLAYER) return s;
    }
    return nullptr;
  }
  std::size_t count(const std::string& e) const { return static_cast<std::size_t>(std::count(events.begin(), events.end(), e)); }

  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
  std::shared_ptr<kelmora::SingleEventHandler> listener;
  std::vector<std::string> events;
  std::map<std::string, Value> lastArgs;
  std::vector<std::string> fingers;
  // Fingers given straight to the camera, kept so that their release can be sent to it after the
  // case.
  std::vector<kelmora::TouchPtr> cameraTouches;
};

TEST_F(Orders, TapsGiveOrdersOnlyWhenTheyAreSingleStillTapsInCombatAndInBounds) {
  // Nothing means that the battle leaves the tap to others. Consumed means that it takes the tap
  // but gives no order. The other three take it and act on it.
  enum class Then { Nothing, Move, Mark, Unmark, Consumed };
  struct Case {
    const char* name;
    std::function<void(Orders&)> before;
    double x, y;
    bool moved = false, camera = false;
    Then then;
  };
  // The enemy stands at (600, 0): a tap 75 to its right still hits the nose circle, while one 60
  // above misses and becomes a move. The target area is measured as |dx| + |dy| around (-400,
  // 900). The tap at (-330, 960) gives 130 and is refused, though its straight distance of about
  // 92 would fit a circle of 100. The tap at (-350, 940) gives 90 and is taken.
  const std::vector<Case> cases = {
      {"a tap on empty space", [](Orders&) {}, 300, 200, false, false, Then::Move},
      {"a tap on an enemy ship", [](Orders&) {}, 610, 5, false, false, Then::Mark},
      {"a tap on the marked ship", [](Orders& t) { t.combat->getPlayer()->setAttackTarget(t.enemy()); }, 610, 5, false,
       false, Then::Unmark},
      {"a tap on the enemy's nose circle, beside its hull", [](Orders&) {}, 675, 0, false, false, Then::Mark},
      {"a tap just past the enemy's circles", [](Orders&) {}, 600, 60, false, false, Then::Move},
      {"a tap on the player's own ship", [](Orders&) {}, 10, 10, false, false, Then::Move},
      {"a ship that may not be clicked", [](Orders& t) { t.combat->setClickableShip(t.combat->getPlayer()); }, 610, 5,
       false, false, Then::Move},
      {"a tap that moved", [](Orders&) {}, 300, 200, true, false, Then::Nothing},
      {"a camera touch", [](Orders&) {}, 300, 200, false, true, Then::Nothing},
      {"a second finger down", [](Orders& t) { t.holdFinger("other"); }, 300, 200, false, false, Then::Nothing},
      {"the camera saw two fingers in this gesture",
       [](Orders& t) {
         // These two fingers go to the camera and not to the touch service, which still sees a
         // single tap. The refusal must therefore come from the camera's count.
         auto& camera = kelmora::Nikon::instance();
         for (const char* id : {"a", "b"}) {
           t.cameraTouches.push_back(std::make_shared<kelmora::Touch>(Value(id), kelmora::TouchPoint{1, 1}, 0));
           camera.addTouch(t.cameraTouches.back());
         }
         camera.updateMaxTouchCount();
       },
       300, 200, false, false, Then::Nothing},
      {"player input off", [](Orders& t) { t.combat->setPlayerInputEnabled(false); }, 300, 200, false, false,
       Then::Nothing},
      {"outside the fighting area", [](Orders&) {}, 5200, 0, false, false, Then::Nothing},
      {"outside the target area's diamond (70 + 60 > 100)",
       [](Orders& t) { t.combat->setTargetShipPosition(-400, 900, 100, true); }, -330, 960, false, false, Then::Nothing},
      {"inside the target area's diamond (50 + 40)",
       [](Orders& t) { t.combat->setTargetShipPosition(-400, 900, 100, true); }, -350, 940, false, false, Then::Move},
      {"the player's ship warping out", [](Orders& t) { t.combat->getPlayer()->warpOut(false, false); }, 300, 200, false,
       false, Then::Consumed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    campaign();
    start();
    // Runs once the fight is on, so the special condition meets a battle that would otherwise take
    // orders.
    c.before(*this);
    // Cleared after the preparation, which may fire events of its own, so the counts below belong
    // to the tap.
    events.clear();
    auto player = combat->getPlayer();
    const auto wasTarget = player->getMoveTarget();
    const bool taken = tap(c.x, c.y, c.moved, c.camera);
    EXPECT_EQ(taken, c.then != Then::Nothing);
    // The ship may already have had a move target, so a target counts as new when it is set and
    // differs from the earlier one.
    const bool moved = player->getMoveTarget() && player->getMoveTarget() != wasTarget;
    EXPECT_EQ(moved, c.then == Then::Move);
    EXPECT_EQ(static_cast<bool>(combat->getMoveMarker()), c.then == Then::Move);
    if (c.then == Then::Move) {
      EXPECT_NEAR(player->getMoveTarget()->x, c.x, 0.01);
      EXPECT_NEAR(player->getMoveTarget()->y, c.y, 0.01);
      EXPECT_EQ(combat->getMoveMarker()->getPriority(), CombatController::PRIORITIES::MoveMarker);
    }
    EXPECT_EQ(static_cast<bool>(combat->getAttackMarker()), c.then == Then::Mark);
    EXPECT_EQ(count(CombatController::EVENTS::MarkedEnemyShip), c.then == Then::Mark ? 1u : 0u);
    if (c.then == Then::Mark) {
      EXPECT_EQ(player->getAttackTarget(), enemy());
      EXPECT_EQ(combat->getAttackMarker()->getPriority(), CombatController::PRIORITIES::AttackMarker);
    }
    if (c.then == Then::Unmark) EXPECT_EQ(player->getAttackTarget(), nullptr);
    for (const auto& id : fingers) kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(id), {0, 0});
    fingers.clear();
    for (const auto& touch : cameraTouches) {
      // The touch has to become a release before the camera is handed it, so that the camera can
      // let the finger go.
      touch->update(kelmora::Touch::TYPE::Up, {1, 1});
      kelmora::Nikon::instance().handleTouch(touch);
    }
    cameraTouches.clear();
    // Reset after the fingers are gone, so that the next case starts with a fresh count.
    kelmora::Nikon::instance().resetMaxTouchCount();
    // One controller serves the whole table, so what a case switched off or narrowed is put back
    // before the next battle.
    combat->setPlayerInputEnabled(true);
    combat->setTargetShipPosition(std::nullopt, std::nullopt, std::nullopt);
    combat->setClickableShip(nullptr);
    combat->close();
  }
}

TEST_F(Orders, NoTapIsTakenDuringTheCountdownOrInAReplay) {
  campaign();
  // No frame has run since the battle was loaded, so the countdown is still on.
  EXPECT_FALSE(tap(300, 200));
  EXPECT_FALSE(combat->getMoveMarker());
  combat->close();
  Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true, "replay": [], "ships": [
    {"shipId": "scout", "team": 1, "pos": [0, 0], "userId": "me", "defender": true},
    {"shipId": "scout", "team": 2, "pos": [600, 0], "defender": true}]})");
  combat->loadConfig(Value(), cfg);
  // Plays past the countdown, so that the refusals below can be laid to the replay.
  start();
  EXPECT_FALSE(tap(300, 200));
  EXPECT_FALSE(tap(610, 5));
  EXPECT_FALSE(combat->getMoveMarker());
  EXPECT_FALSE(combat->getAttackMarker());
}

TEST_F(Orders, TheMoveMarkerLeavesOnArrivalAndTheAttackMarkerFollowsItsTargetUntilItDies) {
  // PvP, so the orders are recorded.
  Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true, "ships": [
    {"shipId": "scout", "team": 1, "pos": [0, 0], "userId": "me", "defender": true},
    {"shipId": "scout", "team": 2, "pos": [900, 0], "defender": true}]})");
  combat->loadConfig(Value(), cfg);
  start();
  auto target = enemy();
  ASSERT_TRUE(tap(0, 400));
  ASSERT_TRUE(combat->getMoveMarker());
  // Steps frame by frame, for 20 seconds at most, and stops as soon as the move target is gone.
  // The marker is thus checked on the very frame of arrival.
  for (int f = 0; f < 20 * 60 && combat->getPlayer()->getMoveTarget(); ++f) frames(1);
  ASSERT_FALSE(combat->getPlayer()->getMoveTarget()) << "the ship arrives";
  EXPECT_FALSE(combat->getMoveMarker());

  // Read anew, as the enemy may have moved while the player's ship was flying.
  const auto [ex, ey] = target->getPosition();
  // The tap is 5 units off the ship's centre on both axes, which tells a marker placed at the tap
  // from one placed on the ship.
  ASSERT_TRUE(tap(ex + 5, ey + 5));
  ASSERT_TRUE(combat->getAttackMarker());
  EXPECT_NEAR(combat->getAttackMarker()->prop->getLoc().x, ex + 5, 1e-6) << "made at the tap";
  frames(30);
  const auto [nx, ny] = target->getPosition();
  EXPECT_NEAR(combat->getAttackMarker()->prop->getLoc().x, nx, 1e-6) << "then on the target";
  EXPECT_NEAR(combat->getAttackMarker()->prop->getLoc().y, ny, 1e-6);
  // The marker is scaled with the camera's zoom, so it keeps its size on the screen as the view
  // widens.
  EXPECT_NEAR(combat->getAttackMarker()->prop->getScl().x, kelmora::Nikon::instance().getTrueZoom(), 1e-9);

  // Far more damage than a scout can take, so one hit destroys it. The next frame must then drop
  // both the marker and the target.
  target->onHit(1e9, nullptr, nx, ny);
  frames(1);
  EXPECT_FALSE(combat->getAttackMarker());
  EXPECT_EQ(combat->getPlayer()->getAttackTarget(), nullptr);
  int cleared = 0, set = 0;
  const Value list = combat->getReplayController()->getRecording();
  // These lists count from 1. Entry 1 of a record is its kind, and entry 4 is false when the
  // target was cleared. One record of each sort is expected: the tap, then the death, with nothing
  // added by the 30 frames between.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value e = list[static_cast<int>(i)];
    if (e[1] != Value(ReplayController::EVENTS::SetTarget)) continue;
    (e[4] == Value(false) ? cleared : set)++;
  }
  EXPECT_EQ(set, 1);
  EXPECT_EQ(cleared, 1);
}

TEST_F(Orders, PointersStandOnTheRectanglesEdgeAndFadeInOverFiftyPixels) {
  constexpr double hw = 400, hh = 300;
  struct Case {
    const char* name;
    double ox, oy;
    bool shown;
    double x, y, alpha;
  };
  // A pointer is pulled toward the centre by the larger of |ox| / 400 and |oy| / 300. For (200,
  // -325) that is 325 / 300, giving about (184.6, -300). For (410, 900) it is 3, against 1.025 for
  // the side, giving about (136.7, 300). Opacity grows over 50 pixels, so 25 past the edge gives
  // 0.5. A ship exactly on the edge counts as inside.
  const std::vector<Case> cases = {
      {"inside", 100, -50, false, 0, 0, 0},
      {"exactly on the right edge", hw, 0, false, 0, 0, 0},
      {"exactly on a corner", -hw, hh, false, 0, 0, 0},
      {"25 pixels right of the edge", hw + 25, 0, true, hw, 0, 0.5},
      {"25 pixels below the edge, off centre", 200, -(hh + 25), true, 200 * hh / (hh + 25), -hh, 0.5},
      {"far out on a diagonal", 2 * hw, 2 * hh, true, hw, hh, 1},
      {"beyond the top edge more than the side", hw + 10, 3 * hh, true, (hw + 10) / 3, hh, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pointer for each case, so that no visibility or place is carried over from the one
    // before.
    kelmora::GameObject pointer(layer);
    pointer.loadConfig("ship_pointer", CombatController::ENEMY_SHIP_POINTER());
    CombatController::placePointer(pointer, c.ox, c.oy, hw, hh);
    EXPECT_EQ(pointer.isVisible(), c.shown);
    if (!c.shown) continue;
    EXPECT_NEAR(pointer.prop->getLoc().x, c.x, 1e-6);
    EXPECT_NEAR(pointer.prop->getLoc().y, c.y, 1e-6);
    EXPECT_NEAR(pointer.prop->getColor().a, c.alpha, 1e-6);
    // Red falls together with the alpha, so the colour is faded as premultiplied blending needs.
    EXPECT_NEAR(pointer.prop->getColor().r, c.alpha, 1e-6);
    // The angle is that of the ship's true offset, in degrees: (800, 600) gives about 36.87.
    EXPECT_NEAR(pointer.prop->getRot(), std::atan2(c.oy, c.ox) * 180 / M_PI, 1e-6);
  }
}

TEST_F(Orders, TheBattleGivesPointersToThePlayersShipAndEnemiesAndDropsThoseOfDestroyedShips) {
  campaign(R"({"enemies": [{"shipId": "scout", "pos": [600, 0]}, {"shipId": "scout", "pos": [-4000, 0]}],
    "friends": [{"shipId": "scout", "pos": [0, 500], "warp_in": true}]})");
  ASSERT_EQ(combat->getShipPointers().size(), 3u) << "the player's ship and the two enemies; no friend";
  EXPECT_EQ(combat->getShipPointers()[0].ship.lock(), combat->getPlayer());
  for (const auto& p : combat->getShipPointers()) {
    EXPECT_FALSE(p.object->isVisible()) << "hidden until placed";
    EXPECT_EQ(p.object->getPriority(), CombatController::PRIORITIES::ShipPointer);
  }
  start();
  frames(1);
  auto& camera = kelmora::Nikon::instance();
  const double zoom = camera.getZoomValue();
  const auto half = camera.getHalfScreen();
  const auto at = camera.getCameraPosition();
  for (const auto& p : combat->getShipPointers()) {
    auto s = p.ship.lock();
    const auto [sx, sy] = s->getPosition();
    // The rectangle reaches half the screen times 2 / 2.2 from the centre, so a half width of 550
    // would give 500. Ships inside it need no pointer.
    const bool outside = std::abs(sx - at[0]) / zoom > half[0] * 2 / 2.2 || std::abs(sy - at[1]) / zoom > half[1] * 2 / 2.2;
    EXPECT_EQ(p.object->isVisible(), outside);
  }
  auto far = combat->getObjects()[2];
  // Makes sure that index 2 really is the scout placed at -4000 before it is destroyed.
  ASSERT_LT(far->getPosition().x, -3900);
  far->destroy();
  // The pointer goes in the battle's next update, which brings the three down to two.
  frames(1);
  EXPECT_EQ(combat->getShipPointers().size(), 2u);
  combat->close();
  EXPECT_TRUE(combat->getShipPointers().empty());
}

TEST_F(Orders, TheFlyHereMarkerFiresOnceWhenThePlayersShipComesWithinItsRadiusInAStraightLine) {
  campaign(R"({"enemies": [{"shipId": "scout", "pos": [4000, -4000]}]})");
  start();
  // Straight ahead of the ship, which is sent past the point and crosses the circle on its way.
  combat->setTargetShipPosition(1500, 0, 100);
  ASSERT_TRUE(combat->getTargetShipPosition());
  // The goal lies 1000 units past the point, so the ship is still under way when it enters the
  // circle.
  combat->getPlayer()->moveTo(2500, 0);
  for (int f = 0; f < 20 * 60 && count(FlyHereIcon::EVENT_REACHED) == 0; ++f) frames(1);
  ASSERT_EQ(count(FlyHereIcon::EVENT_REACHED), 1u);
  const auto [x, y] = combat->getPlayer()->getPosition();
  EXPECT_LE(std::hypot(x - 1500, y), 100);
  // Coming from the origin, the ship enters the circle at about x = 1400. A distance between 80
  // and 100 shows that the event came near the rim and did not wait for the centre.
  EXPECT_GT(std::hypot(x - 1500, y), 80) << "it fired as the ship crossed, not later";
  // Five more seconds of flight, in which being inside the circle or leaving it must not fire the
  // event again.
  frames(5 * 60);
  EXPECT_EQ(count(FlyHereIcon::EVENT_REACHED), 1u) << "once";
  // With the skip flag only the area is set: no marker fires.
  combat->setTargetShipPosition(3000, 0, 100, true);
  combat->getPlayer()->moveTo(3000, 0);
  frames(10 * 60);
  EXPECT_EQ(count(FlyHereIcon::EVENT_REACHED), 1u);
  // Removing the area leaves a marker standing, and it still fires.
  combat->setTargetShipPosition(4000, 0, 100);
  // Three empty values take away the area that limits taps, but not the marker made by the call
  // before.
  combat->setTargetShipPosition(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(combat->getTargetShipPosition());
  combat->getPlayer()->moveTo(4000, 0);
  frames(10 * 60);
  // The total goes from 1 to 2, so the marker left standing fired exactly once.
  EXPECT_EQ(count(FlyHereIcon::EVENT_REACHED), 2u);
}

}  // namespace
}  // namespace korvane::test
