// The combat HUD through synthetic touches on the bundle's placeholder skeletons: the tutorial
// battle's Autocomplete button and the pause button, the replay controls and their speeds, the
// opponent's texts, and the stars of a campaign mission. Last, a headless picture of a battle
// with its HUD, markers and pointers (build/screenshots/space/battle_hud.png).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/space/CombatController.h"
#include "game/space/CombatHud.h"
#include "game/space/SpaceTestSupport.h"
#include "game/core/config/ShipCatalogue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/space/ScreenTestSupport.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Window.h"
#include "kelmora/map/WorldTestSupport.h"
#include "support/BundleFonts.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Runs a real battle and its HUD against one BattleWorld and judges them by what the skeletons
// show: textbox strings, animation tracks and visible panels. Campaign() or pvp() opens the
// battle, frames() carries it through the countdown, and tap() sends a touch at a named slot
// through the HUD's own handler. The world, HUD, layer and controller must be joined up before a
// battle is loaded, so SetUp does that first. The camera, config, fonts and event bus outlive a
// test, and TearDown blanks the config keys and drops the fonts again.
struct Hud : ::testing::Test {
  static constexpr int W = 1136, H = 640;
  void SetUp() override {
    // The skip returns from SetUp at once, but gtest still calls TearDown, where the world and the
    // controller may then be null.
    if (!kelmora::test::bundleHas("ui/multiplayer/replay_controls.json")) GTEST_SKIP() << "the bundle is not assembled";
    useBundledSpaceScreens(W, H);
    kelmora::test::useBundleFonts();
    world = std::make_shared<BattleWorld>();
    world->getPlayer()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
    hud = std::make_shared<CombatHud>();
    world->setCombatHud(hud);
    layer = kelmora::RenderService::instance().createLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    // The layer looks through the shared camera, so the pointer checks can read that camera's
    // position and zoom and compare them with what stands on this layer.
    layer->setCamera(kelmora::Nikon::instance().getCamera());
    combat = std::make_shared<CombatController>();
    world->setCombat(combat);
    combat->setLayer(layer);
    combat->setHost({[] {}, [] {}});
  }
  void TearDown() override {
    // Closes the battle while the HUD is still attached to the world. A test may have closed it
    // already, hence the check for a loaded battle.
    if (combat && combat->isLoaded()) combat->close();
    if (world) world->setCombatHud(nullptr);
    // Config is shared by the whole process, so these keys are blanked to keep their values from
    // reaching the tests that run later.
    for (const char* key : {"ships", "space_items", "space_map"}) kelmora::config().set(key, Value());
    kelmora::test::dropBundleFonts();
  }
  // One enemy stands 600 units to the right of the player and is turned 180 degrees. The third
  // argument is the title that the top bar shows.
  void campaign() {
    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(R"({
      "time": 120, "player_pos": [-300, 0], "player_no_anim": true,
      "enemies": [{"shipId": "enemy_marauder", "pos": [300, 0], "rot": 180}]})"),
                       "Mission: Outpost");
  }
  // Without an argument this is an attack. With one, the battle is a replay, and even an empty
  // recording "[]" is enough for that. The ships come from the list in the config, so the player's
  // own config stays nil.
  void pvp(const char* replay = nullptr) {
    Value cfg = kelmora::json::decode(R"({"time": 200, "pvp": true, "ships": [
      {"shipId": "adventurer_10", "team": 1, "pos": [-300, 0], "userId": "me", "defender": true},
      {"shipId": "enemy_marauder", "team": 2, "pos": [300, 0], "defender": true}]})");
    if (replay) cfg.set("replay", kelmora::json::decode(replay));
    combat->loadConfig(Value(), cfg);
  }
  // Steps the engine and then the battle by a sixtieth of a second per pass. frames(4 * 60 + 1) is
  // thus just over four seconds, which takes a battle past its countdown.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      kelmora::Engine::get().step(1.0 / 60);
      combat->update(1.0 / 60);
    }
  }
  static std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
    return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  }
  static std::string text(const kelmora::nui::PanelPtr& panel, const char* tag) {
    auto s = skeletonOf(panel);
    auto box = s ? s->getTextbox(tag) : nullptr;
    if (!box) return "<none>";
    return box->getString().toString();
  }
  // A finger down and up on the middle of a slot's picture, through the HUD's own touch entry.
  void tap(const kelmora::nui::PanelPtr& panel, const std::string& slot) {
    tapSlot(skeletonOf(panel), slot, W, H, [hud = hud](const kelmora::TouchPtr& touch) { return hud->handleTouch(touch); });
  }

  std::shared_ptr<BattleWorld> world;
  std::shared_ptr<CombatHud> hud;
  kelmora::platform::gfx::LayerPtr layer;
  std::shared_ptr<CombatController> combat;
};

TEST_F(Hud, TheTutorialBattleOffersAutocompleteWhichRetreatsWithAForcedVictory) {
  campaign();
  ASSERT_TRUE(hud->isShowing());
  EXPECT_EQ(text(hud->getTopHud(), "TITLE"), "Mission: Outpost");
  ASSERT_TRUE(hud->getSkipButton());
  EXPECT_FALSE(hud->getPause()->isShowing()) << "no pause before the first fight";
  EXPECT_EQ(text(hud->getSkipButton(), "BUTTON_GREEN"), "Autocomplete");
  frames(4 * 60 + 1);
  ASSERT_TRUE(combat->isInCombat());
  // The mission's 120 seconds still read as 02:00 after 241 frames, so the countdown is not taken
  // off the clock.
  EXPECT_EQ(text(hud->getTopHud(), "TIME"), "02:00");
  tap(hud->getSkipButton(), "button");
  // One tap takes the button away and starts the player's warp out, with no further frames needed.
  EXPECT_FALSE(hud->getSkipButton());
  EXPECT_TRUE(combat->getPlayer()->isWarpingOut());
}

// Every skeleton of the HUD (its top bar and replay controls among them, made when a battle opens
// it) starts in its idle pose, so no missing pose is logged.
TEST_F(Hud, ItsSkeletonsOpenInTheirIdlePose) {
  // The capture has to exist before the battle opens, or what the skeletons log while they are
  // made would be missed.
  kelmora::test::LogCapture log;
  campaign();
  frames(2);
  // A campaign battle makes the replay controls too, and this makes sure that the log check below
  // covers them.
  ASSERT_TRUE(hud->getReplayControls());
  EXPECT_FALSE(log.contains("Animation not found", kelmora::LogLevel::Error));
}

TEST_F(Hud, AfterTheFirstFightThePauseButtonPausesTheBattle) {
  // The trigger is set before the battle loads. It alone turns the outcome of the tutorial test
  // round: the same campaign() now gives no skip button and a visible pause button.
  world->getPlayer()->setPermanentTrigger(CombatHud::TRIGGER_FIRST_FIGHT);
  campaign();
  EXPECT_FALSE(hud->getSkipButton());
  ASSERT_TRUE(hud->getPause()->isShowing());
  EXPECT_FALSE(hud->getReplayControls()->isShowing());
  frames(4 * 60 + 1);
  tap(hud->getPause(), "pause");
  EXPECT_TRUE(combat->isPaused());
  combat->unpause(true);
  combat->close();
  EXPECT_FALSE(hud->isShowing());
  // Once the battle is closed the HUD must answer false, which leaves the touch to others.
  EXPECT_FALSE(hud->handleTouch(std::make_shared<kelmora::Touch>(Value(1), kelmora::TouchPoint{10, 10}, 0)));
}

TEST_F(Hud, AReplayShowsTheAttackersNamesAndItsControlsSetTheSpeedAndEndIt) {
  world->getPlayer()->setPermanentTrigger(CombatHud::TRIGGER_FIRST_FIGHT);
  pvp("[]");
  hud->setPvp(kelmora::json::decode(R"({"replay": [], "attacker": {"name": "Raider <c:ff0000>X</>", "level": 7,
    "leaderboard": 12}, "defender": {"name": "Me", "level": 3, "leaderboard": 0}})"));
  // In a replay the opponent shown is the attacker, so the level is 7 and the rank 12, not the
  // defender's 3 and 0.
  EXPECT_EQ(text(hud->getTopHud(), "ENEMY_LEVEL"), "7");
  EXPECT_EQ(text(hud->getTopHud(), "LEADERBOARD_RANKING"), "12");
  // The two checks work as a pair. The bracket is still in the text, so the tag was not swallowed,
  // yet the string differs from the raw name, so it was changed before it reached the textbox.
  EXPECT_NE(text(hud->getTopHud(), "ENEMY_NAME").find("Raider <"), std::string::npos);
  EXPECT_NE(text(hud->getTopHud(), "ENEMY_NAME"), "Raider <c:ff0000>X</>") << "never read as markup";
  ASSERT_TRUE(hud->getReplayControls()->isShowing());
  // The pause button stays hidden in a replay although the first-fight trigger is set.
  EXPECT_FALSE(hud->getPause()->isShowing());
  frames(4 * 60 + 1);
  ASSERT_TRUE(combat->isInCombat());
  struct Speed {
    const char* region;
    double speed;
    const char* animation;
  };
  // 1x comes last, after 4x and 2x have moved the speed away from it, so its tap has to make a
  // real change. The pressed button is shown on animation track 2.
  for (const Speed& s : {Speed{"4x_click", 4, "pressed_4x"}, Speed{"2x_click", 2, "pressed_2x"}, Speed{"1x_click", 1, "pressed_1x"}}) {
    SCOPED_TRACE(s.region);
    tap(hud->getReplayControls(), s.region);
    EXPECT_EQ(combat->getReplaySpeed(), s.speed);
    EXPECT_EQ(skeletonOf(hud->getReplayControls())->getCurrentAnimation(2), s.animation);
  }
  // No frame runs between this tap and the check, so the battle has to end inside the touch
  // handling itself.
  tap(hud->getReplayControls(), "close_button");
  EXPECT_FALSE(combat->isInCombat()) << "the replay ends at once";
}

TEST_F(Hud, AnAttackNamesTheDefenderAndARankOfZeroIsUnranked) {
  pvp();
  // Without a replay the opponent is the defender, so Keeper and level 11 are expected, the other
  // way round from the replay test.
  hud->setPvp(kelmora::json::decode(R"({"attacker": {"name": "Me", "level": 3, "leaderboard": 4},
    "defender": {"name": "Keeper", "level": 11, "leaderboard": 0}})"));
  EXPECT_EQ(text(hud->getTopHud(), "ENEMY_NAME"), "Keeper");
  EXPECT_EQ(text(hud->getTopHud(), "ENEMY_LEVEL"), "11");
  EXPECT_EQ(text(hud->getTopHud(), "LEADERBOARD_RANKING"), "Unranked");
  EXPECT_FALSE(hud->getReplayControls()->isShowing());
  EXPECT_EQ(skeletonOf(hud->getTopHud())->getCurrentAnimation(2), "state_pvp");
  EXPECT_EQ(hud->getNumStars(), 0) << "no stars in an attack";
  // Sent to the same HUD without a "leaderboard" key. The "Unranked" from the rank of 0 must give
  // way to an empty text and not stay behind.
  hud->setPvp(kelmora::json::decode(R"({"defender": {"name": "Nobody"}})"));
  EXPECT_EQ(text(hud->getTopHud(), "LEADERBOARD_RANKING"), "") << "a missing rank is empty";
}

// A mission whose first `passing` tiers hold at once and whose others never do.
CampaignMissionRecord missionRated(int passing) {
  CampaignMissionRecord record;
  record.reward.resize(3);
  // The tiers from `passing` up ask for 99 destroyed ships, far more than the one to three enemies
  // in these battles. missionRated(2) changes tier 2 alone, and missionRated(0) changes the three
  // of them.
  for (int tier = passing; tier < 3; ++tier) record.reward[tier].requirements.shipsDestroyed = 99;
  return record;
}

TEST_F(Hud, StarsArePlayedInOrderAsTheRatingRisesAndNeverGoDown) {
  world->campaign().poseMissionForTest(missionRated(0));
  campaign();
  EXPECT_EQ(skeletonOf(hud->getTopHud())->getCurrentAnimation(3), "star_0");
  world->campaign().poseMissionForTest(missionRated(2));
  // The name means nothing: firing an event is what makes the HUD take up the new rating.
  kelmora::Events::instance().fire("anything");
  EXPECT_EQ(hud->getNumStars(), 2);
  // A jump from no stars to two plays both at once, star n on track n + 2. The first replaces
  // star_0 on track 3, the second goes to track 4, and track 5 stays empty.
  EXPECT_EQ(skeletonOf(hud->getTopHud())->getCurrentAnimation(3), "awarded_1");
  EXPECT_EQ(skeletonOf(hud->getTopHud())->getCurrentAnimation(4), "awarded_2");
  EXPECT_EQ(skeletonOf(hud->getTopHud())->getCurrentAnimation(5), "");
  // The rating now falls to one star, but the two already awarded must stay.
  world->campaign().poseMissionForTest(missionRated(1));
  kelmora::Events::instance().fire("anything");
  EXPECT_EQ(hud->getNumStars(), 2) << "never down";
  world->campaign().poseMissionForTest(std::nullopt);
}

TEST_F(Hud, ABattleWithItsHudMarkersAndPointersDrawnHeadless) {
  world->getPlayer()->setPermanentTrigger(CombatHud::TRIGGER_FIRST_FIGHT);
  world->campaign().poseMissionForTest(missionRated(1));
  combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(R"({
    "time": 120, "player_pos": [-350, -100], "player_no_anim": true, "cam_zoom": 0.3, "cam_time": 0.1,
    "enemies": [{"shipId": "enemy_marauder", "pos": [250, 120], "rot": 200},
                {"shipId": "enemy_chieftain", "pos": [4200, 1500], "rot": 180},
                {"shipId": "enemy_marauder", "pos": [-2500, -4000], "rot": 90}]})"),
                     "Mission: Outpost");
  frames(4 * 60 + 1);
  ASSERT_TRUE(combat->isInCombat());
  // Gives the HUD an event to rate the mission on, so that its one star is in the picture.
  kelmora::Events::instance().fire("anything");
  // The player's ship is at index 0, so index 1 is the first enemy in the list, the one near the
  // player.
  const auto near = combat->getObjects()[1];
  const auto [nx, ny] = near->getPosition();
  // An order on the enemy's position marks it and the next one, on empty space, moves the ship.
  // Both markers must stand together afterwards.
  combat->giveOrder(nx, ny);
  combat->giveOrder(-100, 350);
  frames(20);
  ASSERT_TRUE(combat->getAttackMarker());
  ASSERT_TRUE(combat->getMoveMarker());

  // The two far enemies' pointers stand on the rectangle's edge, toward their ships.
  auto& camera = kelmora::Nikon::instance();
  const auto half = camera.getHalfScreen();
  // Half the width of the rectangle on which the pointers stand, measured from the middle of the
  // screen.
  const double hw = half[0] * 2 / CombatController::SHIP_POINTER_SCREEN_MULT;
  const double hh = half[1] * 2 / CombatController::SHIP_POINTER_SCREEN_MULT;
  const auto at = camera.getCameraPosition();
  const double zoom = camera.getZoomValue();
  // One pointer for the player's ship and one for each of the three enemies.
  ASSERT_EQ(combat->getShipPointers().size(), 4u);
  for (const auto& p : combat->getShipPointers()) {
    auto ship = p.ship.lock();
    const auto [sx, sy] = ship->getPosition();
    // Dividing by the zoom turns a distance in the world into one on the screen, the unit of the
    // rectangle.
    const double ox = (sx - at[0]) / zoom, oy = (sy - at[1]) / zoom;
    const bool far = std::abs(ox) > hw || std::abs(oy) > hh;
    SCOPED_TRACE(ship->getPosition().x);
    EXPECT_EQ(p.object->isVisible(), far);
    if (!far) continue;
    const auto loc = p.object->prop->getLoc();
    // The larger of the two ratios is 1 just when the point lies on the border: one coordinate is
    // at its limit and the other is not past its own.
    EXPECT_NEAR(std::max(std::abs(loc.x) / hw, std::abs(loc.y) / hh), 1, 1e-9) << "on the edge";
    EXPECT_NEAR(std::atan2(loc.y, loc.x), std::atan2(oy, ox), 1e-9) << "toward its ship";
    EXPECT_EQ(p.object->prop->getColor().a, 1) << "well outside";
  }
  auto hudLayer = hud->getLayers().front();
  kelmora::test::drawOnce({layer, hudLayer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "battle_hud.png"));
  world->campaign().poseMissionForTest(std::nullopt);
}

}  // namespace
}  // namespace korvane::test
