// The main ship on the colony map by the player's two story triggers, the crash's timing, and the
// ship designer's entry points.
#include <gtest/gtest.h>

#include "game/ui/story/DynamicTipController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/MainShipDecorations.h"
#include "game/colony/objects/StoryShips.h"
#include "game/space/SpaceMap.h"
#include "kelmora/map/GameObject.h"
#include "support/LogCapture.h"
#include "support/Rotations.h"
#include "game/space/ShipDesigner.h"
#include "game/ui/hud/HudController.h"

namespace korvane::test {
namespace {

using kelmora::Engine;
using Triggers = GameController::PERMANENT_TRIGGERS;

// Frame length of every timed run here, about 0.033 s. The checks stand 0.1 s before and after a
// due moment, three frames away, so rounding to whole frames cannot carry the moment across a
// check.
constexpr double kFrame = 1.0 / 30;
const MapPair kHoveringCell{6, 6};
const MapPair kWreckCell{4, 7};

// Ships of one cell without drawings, at cells of the test colony.
Value shipRecord(const MapPair& cell) {
  // The position is a list of x, then y, and the rotation covers one cell by one cell, so a single
  // object placed on that cell is enough to block the ship.
  return Value::record({{"position", Value::list({cell.x, cell.y})},
                        {"rotations", kelmora::test::rotation(1, 1)}});
}

struct MainShipTest : GameTest {
  MainShipTest() {
    // The classes' own IDs are the keys, and the two cells differ, so a test can block the wreck's
    // cell without touching the hovering ship's.
    kelmora::config().set("buildings", Value::record({{HoveringShip::ID, shipRecord(kHoveringCell)},
                                                      {CrashedShip::ID, shipRecord(kWreckCell)}}));
    colony();
    player();
    recordEvents();
  }
  static std::size_t countOf(const kelmora::ClassInfo& cls) { return GameController::instance().getMapObjectsOfInstance(cls).size(); }
  std::size_t crashes() const { return events->count(GameController::EVENT_SHIP_CRASHED); }
  // A hovering ship saved before the crash trigger was set.
  std::shared_ptr<HoveringShip> savedHoveringShip() {
    // Goes straight through addMapObject, past the trigger and cell checks of
    // attemptMakeFloatingShip(). That is how a test gets a hovering ship while NoShip or
    // CrashedShip is set.
    auto ship = HoveringShip::create(StoryShip::mapLayer());
    game().addMapObject(ship, kHoveringCell);
    return ship;
  }
};

TEST_F(MainShipTest, TheTwoTriggersDecideWhichShipStandsOnTheMap) {
  // NoShip outranks CrashedShip: with both set the outcome is the same as with NoShip alone, and a
  // hovering ship already on the map stays. A crash needs CrashedShip set and NoShip unset, which
  // is the second row.
  struct Case {
    bool noShip;
    bool crashedShip;
    // Counted before the saved ship is added, while hoveringAfterCrash is counted at the end. The
    // third row therefore reads 0 made and 1 left: the one left is the saved ship.
    std::size_t floatingShipsMade;
    std::size_t hoveringAfterCrash;
    std::size_t wrecks;
    std::size_t crashEvents;
  } cases[] = {
      {false, false, 1, 1, 0, 0},
      {false, true, 0, 0, 1, 1},
      {true, false, 0, 1, 0, 0},
      {true, true, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "no_ship " << c.noShip << ", crashed_ship " << c.crashedShip);
    // The triggers live on the player, so each row needs a new one: the CrashedShip set in the
    // second row would otherwise still hold in the third. The map and the recorded events are
    // emptied for the same reason.
    game().clearMap();
    events->fired.clear();
    game().setPlayer(std::make_shared<Player>());
    if (c.noShip) player()->setPermanentTrigger(Triggers::NoShip);
    if (c.crashedShip) player()->setPermanentTrigger(Triggers::CrashedShip);

    game().attemptMakeFloatingShip();
    EXPECT_EQ(countOf(HoveringShip::staticClass()), c.floatingShipsMade);
    // Gives each row exactly one hovering ship before the crash check, so that the later count
    // tells whether the check removed it.
    if (countOf(HoveringShip::staticClass()) == 0) savedHoveringShip();

    game().checkWreckedShipDecoration();
    // Long enough for the whole sequence: 3 s to the landing and 10 s more to the event leave 1 s
    // to spare.
    Engine::get().stepSeconds(14, kFrame);
    EXPECT_EQ(countOf(HoveringShip::staticClass()), c.hoveringAfterCrash);
    EXPECT_EQ(countOf(CrashedShip::staticClass()), c.wrecks);
    EXPECT_EQ(crashes(), c.crashEvents);
  }
}

TEST_F(MainShipTest, ASavedHoveringShipOnItsCellKeepsASecondOneAway) {
  auto saved = savedHoveringShip();
  game().attemptMakeFloatingShip();
  // Compares the objects themselves, so replacing the saved ship by a new one would fail although
  // the count stayed at 1.
  EXPECT_EQ(game().getMapObjectsOfInstance(HoveringShip::staticClass()), (GameController::MapObjectList{saved}));
  // Any object on the cell does the same.
  game().clearMap();
  // A rock is no HoveringShip, so the count of 0 below shows that the occupied cell keeps the ship
  // away, not a search for an earlier ship.
  place("rock", kHoveringCell);
  game().attemptMakeFloatingShip();
  EXPECT_EQ(countOf(HoveringShip::staticClass()), 0u);
}

TEST_F(MainShipTest, TheMadeHoveringShipHoversWithoutItsShadowAtItsCell) {
  game().attemptMakeFloatingShip();
  auto ships = game().getMapObjectsOfInstance(HoveringShip::staticClass());
  ASSERT_EQ(ships.size(), 1u);
  auto ship = std::static_pointer_cast<HoveringShip>(ships[0]);
  EXPECT_EQ(ship->getCellPos(), kHoveringCell);
  // Comparing the whole list also rules out any further recorded call on the new ship.
  EXPECT_EQ(ship->calls(), (std::vector<std::string>{"hoverWithoutShadow"}));
}

TEST_F(MainShipTest, TheHoveringShipBuiltLastIsTheOneThatFliesAway) {
  auto first = savedHoveringShip();
  auto second = HoveringShip::create(StoryShip::mapLayer());
  // The first ship holds the configured cell, so the second goes on a free one. Opening the space
  // map must pick by the order of building, not by the configured cell.
  game().addMapObject(second, MapPair{8, 9});
  game().openSpaceMap();
  EXPECT_TRUE(first->calls().empty());
  EXPECT_EQ(second->calls(), (std::vector<std::string>{"flyAway"}));
}

TEST_F(MainShipTest, TheWreckLandsThreeSecondsAfterTheCrashAndTheEventFollowsTenSecondsLater) {
  auto hovering = savedHoveringShip();
  player()->setPermanentTrigger(Triggers::CrashedShip);
  game().checkWreckedShipDecoration();
  EXPECT_EQ(countOf(HoveringShip::staticClass()), 0u) << "the hovering ship goes at once";
  EXPECT_FALSE(hovering->isLoaded());

  // Time since the crash check runs 2.9 s, 3.1 s, 12.9 s, 13.1 s and 33.1 s through this test. The
  // landing at 3 s and the event at 13 s each fall between two checks, and the last run shows that
  // the event does not repeat.
  Engine::get().stepSeconds(2.9, kFrame);
  EXPECT_EQ(countOf(CrashedShip::staticClass()), 0u);
  Engine::get().stepSeconds(0.2, kFrame);
  auto wrecks = game().getMapObjectsOfInstance(CrashedShip::staticClass());
  ASSERT_EQ(wrecks.size(), 1u);
  EXPECT_EQ(wrecks[0]->getCellPos(), kWreckCell);
  // The wreck can be looked up by its class's ID, and the lookup gives the very object that stands
  // on the map.
  EXPECT_EQ(game().getMapObjectById(Value(CrashedShip::ID)), wrecks[0]);

  Engine::get().stepSeconds(9.8, kFrame);
  EXPECT_EQ(crashes(), 0u);
  Engine::get().stepSeconds(0.2, kFrame);
  EXPECT_EQ(crashes(), 1u);
  Engine::get().stepSeconds(20, kFrame);
  EXPECT_EQ(crashes(), 1u);
}

// The cell counts both when the crash is asked for and at the landing: a rock that arrives between
// the two still prevents the wreck. With no wreck to wait for, the event comes at 3 s instead of
// 13 s.
TEST_F(MainShipTest, ATakenWreckCellGivesNoWreckButTheEventThreeSecondsLater) {
  struct Case {
    const char* name;
    bool takenAtOnce;
  } cases[] = {{"taken when asked", true}, {"taken before the landing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the rock of the case before, which would otherwise block the cell from the start
    // in the second case.
    game().clearMap();
    events->fired.clear();
    player()->setPermanentTrigger(Triggers::CrashedShip);
    if (c.takenAtOnce) place("rock", kWreckCell);
    game().checkWreckedShipDecoration();
    if (!c.takenAtOnce) place("rock", kWreckCell);
    Engine::get().stepSeconds(2.9, kFrame);
    EXPECT_EQ(crashes(), 0u);
    Engine::get().stepSeconds(0.2, kFrame);
    EXPECT_EQ(crashes(), 1u);
    // Brings the total to 18.1 s, past the 13 s at which a normal landing reports, so a second
    // event from that path would show.
    Engine::get().stepSeconds(15, kFrame);
    EXPECT_EQ(crashes(), 1u);
    EXPECT_EQ(countOf(CrashedShip::staticClass()), 0u);
  }
}

TEST_F(MainShipTest, RemovingTheWreckSetsNoShipForGood) {
  player()->setPermanentTrigger(Triggers::CrashedShip);
  // Called with no wreck on the map: the trigger is set all the same, and it then keeps both the
  // wreck and a new hovering ship away.
  game().removeWreckedShip();
  EXPECT_TRUE(player()->getPermanentTrigger(Triggers::NoShip).truthy());
  Engine::get().stepSeconds(14, kFrame);
  EXPECT_EQ(countOf(CrashedShip::staticClass()), 0u);
  EXPECT_EQ(crashes(), 0u);
  game().attemptMakeFloatingShip();
  EXPECT_EQ(countOf(HoveringShip::staticClass()), 0u);
}

TEST_F(MainShipTest, AWreckWithoutTheEffectAttachmentLogsAndStartsNoEffect) {
  // The wreck of the test colony has no skeleton at all.
  auto wreck = std::make_shared<CrashedShip>(StoryShip::mapLayer());
  game().addMapObject(wreck, kWreckCell);
  kelmora::test::LogCapture log;
  // Effect rows count from 1, so the loop runs up to and including the table's size. Each start
  // must report failure rather than leave a half-made effect on the wreck.
  for (int row = 1; row <= static_cast<int>(CRASH_EFFECTS().size()); ++row) EXPECT_FALSE(startCrashEffect(*wreck, row));
  EXPECT_TRUE(wreck->getCrashEffects().empty());
  EXPECT_TRUE(log.contains(CRASH_EFFECT_SLOT, kelmora::LogLevel::Warn));
  // The landing sequence goes on without its effects.
  game().removeMapObject(wreck);
  // The hand-made wreck has to be gone before the crash is asked for, because an occupied cell
  // would give the event without a landing.
  wreck->destroy();
  player()->setPermanentTrigger(Triggers::CrashedShip);
  game().checkWreckedShipDecoration();
  Engine::get().stepSeconds(14, kFrame);
  EXPECT_EQ(countOf(CrashedShip::staticClass()), 1u);
  EXPECT_EQ(crashes(), 1u);
}

TEST_F(MainShipTest, TheDesignerIsBuiltOnItsFirstShowAndLeftAloneWhileItShows) {
  auto hud = std::make_shared<HudController>();
  game().setHudController(hud);
  EXPECT_FALSE(game().getShipDesigner());
  EXPECT_FALSE(game().isShipDesignerShowing());

  // A scene object of the space map: the designer covers the scene without destroying it.
  auto marker = std::make_shared<kelmora::GameObject>(nullptr);
  marker->loadConfig(Value("enemy"), Value::table());
  // Made visible first, so that the check for a hidden marker below has something to detect.
  marker->setVisible(true);
  game().getSpaceMap()->insertObject(marker);
  game().showShipDesigner(Value(2));
  auto designer = game().getShipDesigner();
  ASSERT_TRUE(designer);
  EXPECT_TRUE(game().isShipDesignerShowing());
  EXPECT_EQ(designer->getShip(), ShipDesigner::TYPE::Ship);
  EXPECT_EQ(designer->getTab(), Value(2));
  EXPECT_EQ(player()->getMenuState()["id"], Value("ship_designer"));
  using Stack = std::vector<kelmora::ObjectPtr>;
  const kelmora::ObjectPtr base = hud->getMainBottomHud();
  EXPECT_EQ(hud->getBottomHuds(), (Stack{base, designer})) << "on the bottom-HUD stack";
  ASSERT_FALSE(game().getDynamicTipController()->getInstantQueue().empty());
  EXPECT_EQ(game().getDynamicTipController()->getInstantQueue().back(), Value("ship_level_higher_than_spacestation"));
  EXPECT_FALSE(marker->isVisible()) << "the space map is hidden under the designer";
  EXPECT_EQ(game().getSpaceMap()->getObjects().size(), 1u) << "not destroyed";

  // Showing again while it shows: the same designer, its ship and tab as they were.
  game().showSpaceStationDesigner(Value(3));
  // A show during a show changes the menu state but not the designer: the state names the station,
  // while the designer still has the ship and tab 2, not the requested 3.
  EXPECT_EQ(game().getShipDesigner(), designer);
  EXPECT_EQ(designer->getShip(), ShipDesigner::TYPE::Ship);
  EXPECT_EQ(designer->getTab(), Value(2));
  EXPECT_EQ(hud->getBottomHuds(), (Stack{base, designer})) << "not pushed again";
  EXPECT_EQ(player()->getMenuState()["id"], Value("space_station_designer"));

  // Closed, the station without a tab keeps the last tab.
  designer->hide();
  // With no tab given the designer stays on 2. The 3 asked for while it was showing was dropped,
  // not kept for later.
  game().showSpaceStationDesigner();
  EXPECT_EQ(game().getShipDesigner(), designer);
  EXPECT_EQ(designer->getShip(), ShipDesigner::TYPE::SpaceStation);
  EXPECT_EQ(designer->getTab(), Value(2));
  EXPECT_EQ(hud->getBottomHuds(), (Stack{base, designer, designer})) << "pushed once more";
}

TEST_F(MainShipTest, ALoadReopensTheDesignerOfItsMenuStateOnTheSavedTab) {
  // This value shares the player's own record, so the two sets below reach the player without
  // being written back, and restoreMenuState() reads them from there.
  Value menuState = player()->getMenuState();
  menuState.set("id", "space_station_designer");
  menuState.set("tab", 3);
  player()->restoreMenuState();
  ASSERT_TRUE(game().getShipDesigner());
  EXPECT_EQ(game().getShipDesigner()->getShip(), ShipDesigner::TYPE::SpaceStation);
  EXPECT_EQ(game().getShipDesigner()->getTab(), Value(3));
}

}  // namespace
}  // namespace korvane::test
