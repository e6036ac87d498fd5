// The reports of the battles fought against the player, on the bundle's placeholder skeletons:
// the counters and buttons over several reports, the outcome's texts and appearances, the local
// date, the fetch of the attacker's state for records that give nothing (late answers included),
// other players' names and ships, and the stay through a replay.
#include <gtest/gtest.h>

#include "game/core/Player.h"
#include "game/core/config/GameConfig.h"
#include "game/space/CombatHud.h"
#include "game/space/PvpBattles.h"
#include "game/space/PvpDefensePopup.h"
#include "game/space/Ship.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Clock.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Drives the reports through the real space map and window stack, with the map's two requests to
// the outside replaced. Battle queries are only counted, and fetches for player states are kept
// until a test answers them.
struct Reports : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    // A skip inside the base class's SetUp returns from that function only. Without this check the
    // lines below would work on a world that may not have been set up.
    if (IsSkipped()) return;
    // The offset is shared by the whole process, so it is fixed before each test and put back
    // afterwards; the dates shown depend on it.
    kelmora::Clocks::setTimeZoneOffset(0);
    world->useWindowStack();
    world->getPlayer()->setPermanentTrigger("shipyard_built", true);
    space = world->getSpaceMap();
    SpaceMap::RootHooks hooks;
    hooks.queryBattles = [this] { ++battleQueries; };
    // The answer is stored instead of called, which lets a test decide when it arrives: at once,
    // after the report was left, or after the popup was closed.
    hooks.fetchPlayerShips = [this](const Value& ids, std::function<void(const Value&)> answer) {
      fetches.push_back({ids, std::move(answer)});
    };
    space->setRootHooks(std::move(hooks));
  }
  void TearDown() override {
    // A test that stops at a failed assertion leaves its popup open. It is destroyed while the map
    // and the world still exist, and the map is let go before the base class clears up. After a
    // skip there is no map, hence the check.
    if (space && space->getDefensePopup()) space->getDefensePopup()->destroy();
    space.reset();
    kelmora::Clocks::setTimeZoneOffset(0);
    SpaceMapFixture::TearDown();
  }

  // A stored battle record of an attack on the player by a pilot of that name, level and rank,
  // in which the player's defence earned `scraps`.
  static Value record(const std::string& name, double level = 12, double rank = 40, double scraps = 25,
                      const char* shipId = "adventurer_10") {
    // The roles are turned round compared with an attack by the player: "them" flies the ship
    // given here, and the opponent handed to buildRecord is "me", the one being attacked.
    Value attackerShip = Value::record({{"shipId", shipId}, {"level", level}, {"name", name}, {"items", Value::table()}});
    Value r = PvpBattles::buildRecord(opponent("me"), Value("b-1"), attackerShip, Value("them"),
                                      Value::record({{"leaderboard", rank}, {"elo", 900}}));
    // The outcome holds the defender's reward only, since that is the figure the report shows as
    // scraps.
    r.set("outcome", Value::record({{"defender_reward", Value::record({{"scraps", scraps}})}}));
    return Value(PvpBattles::encodeConfig(r));
  }
  // By default this is a complete report: a readable record, a start 10 seconds after 1970 and the
  // attacker's id. A test replaces just the part it is about. Result 1 means that the attacker
  // won.
  static Value report(double result, Value replay = record("Raider"), Value start = Value(10), Value user = Value("them")) {
    return Value::record({{"result", result}, {"replay", replay}, {"start_ts", start}, {"userid1", user}});
  }
  // A player state as the server's "playersShips" answer holds it.
  static Value state(const Value& user, const Value& ship, Value rank = Value(7)) {
    return Value::record({{"userid", user}, {"data", Value::record({{"ship", ship}})}, {"rank", rank}});
  }

  // Opens the popup and brings it to the point where the first report can be used. The order
  // matters: the report starts to appear when the background's own appearance has ended. Tests
  // that look at the locked state call showBattleDetails themselves instead.
  std::shared_ptr<PvpDefensePopup> open(const Value& reports) {
    space->showBattleDetails(reports);
    // There may be no popup to return, so callers assert on the result before they use it.
    auto popup = space->getDefensePopup();
    if (!popup) return nullptr;
    // The background's appearance ends, then the first report's.
    popup->getBackgroundSkeleton()->finishAnimation(1);
    popup->getReportSkeleton()->finishAnimation(PvpDefensePopup::APPEAR_TRACK);
    return popup;
  }
  // Moves on and skips both animations between two reports. After the last report the popup is
  // destroyed and there is nothing left to finish.
  static void next(PvpDefensePopup& popup) {
    popup.next();
    if (auto s = popup.getReportSkeleton(); s && !popup.isDestroyed()) {
      s->finishAnimation(PvpDefensePopup::APPEAR_TRACK);  // "disappear"
      s->finishAnimation(PvpDefensePopup::APPEAR_TRACK);  // the next appearance
    }
  }
  std::string reportText(PvpDefensePopup& popup, const char* tag) { return text(popup.getReportSkeleton(), tag); }
  std::string backgroundText(PvpDefensePopup& popup, const char* tag) { return text(popup.getBackgroundSkeleton(), tag); }
  // The stack holds plain objects, so the popup is cast to that type and found by identity.
  bool onWindowStack(const std::shared_ptr<PvpDefensePopup>& popup) const {
    const auto& windows = world->getWindowController()->getWindows();
    return std::find(windows.begin(), windows.end(), std::static_pointer_cast<kelmora::Object>(popup)) != windows.end();
  }

  // One request for player states. The ids are a list that counts from 1, and the answer may be
  // called later and more than once.
  struct Fetch {
    Value ids;
    std::function<void(const Value&)> answer;
  };
  std::shared_ptr<SpaceMap> space;
  int battleQueries = 0;
  std::vector<Fetch> fetches;
};

TEST_F(Reports, TheCounterAndTheButtonFollowTheReportsToTheLast) {
  struct Case {
    std::size_t count;
    const char* vignette;
  };
  // One report and several reports differ in the background's vignette, so both counts are run.
  for (const auto& c : {Case{1, "vignette_single"}, Case{3, "vignette_multiple"}}) {
    SCOPED_TRACE(c.count);
    Value list = Value::table();
    for (std::size_t i = 0; i < c.count; ++i) list.append(report(0));
    auto popup = open(list);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(onWindowStack(popup));
    EXPECT_EQ(popup->getBackgroundSkeleton()->getCurrentAnimation(2), c.vignette);
    // The sentence has no singular form: a single attack reads "1 times".
    EXPECT_EQ(backgroundText(*popup, "NUMBER_OF_REPORTS"), "Our base was attacked " + std::to_string(c.count) + " times!");
    // The last pass also calls next, which is the press on "Close", so after the loop the popup
    // has to be gone.
    for (std::size_t shown = 1; shown <= c.count; ++shown) {
      EXPECT_EQ(backgroundText(*popup, "X_OUT_OF_Y_REPORTS"),
                std::to_string(shown) + " of " + std::to_string(c.count) + " battle reports");
      EXPECT_EQ(reportText(*popup, "NEXT"), shown == c.count ? "Close" : "Next");
      EXPECT_FALSE(popup->getReportSkeleton()->isLocked()) << "usable once the report has appeared";
      next(*popup);
    }
    EXPECT_TRUE(popup->isDestroyed()) << "Next on the last report closes";
    // The map must let go of the popup, because a popup it still held would be reopened at the
    // next show instead of new battles being asked for.
    EXPECT_FALSE(space->getDefensePopup()) << "and the map forgets the reports";
    EXPECT_FALSE(onWindowStack(popup));
  }
}

TEST_F(Reports, TheButtonsTakeTapsOnlyOnceTheReportHasAppeared) {
  // Not through open(), which would already have ended the appearance that this test needs to
  // catch.
  space->showBattleDetails(Value::list({report(0), report(0)}));
  auto popup = space->getDefensePopup();
  ASSERT_TRUE(popup);
  // Taps where the button is drawn: it takes the region's place in the skeleton, converts it to
  // window coordinates and sends a touch down and up with the same id. It gives false if the
  // skeleton has no such region, so a missing button is not mistaken for a locked one.
  auto tapOn = [&](const std::shared_ptr<kelmora::spine::SpineObject>& skeleton, const char* region) {
    wait(0.1);
    auto attachment = skeleton->getInternalAttachment(region);
    if (!attachment) return false;
    const auto at = attachment->worldLocation();
    const auto& layer = world->getWindowController()->getLayer();
    const auto screen = layer->worldToWnd(at.x, at.y);
    auto& windows = *world->getWindowController();
    windows.handleTouch(std::make_shared<kelmora::Touch>(Value(3), kelmora::TouchPoint{screen.x, screen.y}, kelmora::Touch::TYPE::Down));
    windows.handleTouch(std::make_shared<kelmora::Touch>(Value(3), kelmora::TouchPoint{screen.x, screen.y}, kelmora::Touch::TYPE::Up));
    return true;
  };
  popup->getBackgroundSkeleton()->finishAnimation(1);
  ASSERT_TRUE(tapOn(popup->getReportSkeleton(), PvpDefensePopup::NEXT));
  EXPECT_EQ(popup->getRemaining(), 2u) << "locked while the report appears";
  popup->getReportSkeleton()->finishAnimation(PvpDefensePopup::APPEAR_TRACK);
  ASSERT_TRUE(tapOn(popup->getReportSkeleton(), PvpDefensePopup::NEXT));
  // The count falls at the press itself, while the old report is still leaving.
  EXPECT_EQ(popup->getRemaining(), 1u) << "Next drops the report";
  // The disappearance and the next appearance have not been finished here, so a quick second tap
  // must not skip a report the player has not seen.
  ASSERT_TRUE(tapOn(popup->getReportSkeleton(), PvpDefensePopup::NEXT));
  EXPECT_EQ(popup->getRemaining(), 1u) << "locked again until the next report has appeared";
  popup->closeAll();
}

TEST_F(Reports, CloseAllDropsEveryReportAtOnce) {
  auto popup = open(Value::list({report(0), report(1), report(0)}));
  ASSERT_TRUE(popup);
  // Called with three reports left, to show that the remaining ones are dropped and not shown one
  // after another.
  popup->closeAll();
  EXPECT_TRUE(popup->isDestroyed());
  EXPECT_EQ(popup->getRemaining(), 0u);
  EXPECT_FALSE(space->getDefensePopup());
  EXPECT_TRUE(world->getWindowController()->getWindows().empty());
}

TEST_F(Reports, TheOutcomeDecidesTitleDescriptionAndAppearance) {
  struct Case {
    const char* name;
    Value result;
    const char *title, *description, *appear;
  };
  // Only 1 counts as lost. The last case holds the rule for other numbers, which read as a
  // successful defence.
  const Case cases[] = {
      {"the attacker won", Value(1), "You lost!", "You lost against:", "appear_defeat"},
      {"the player defended", Value(0), "You defended!", "You successfully defended against:", "appear_victory"},
      {"any other result is a defence", Value(2), "You defended!", "You successfully defended against:", "appear_victory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value r = report(0);
    r.set("result", c.result);
    space->showBattleDetails(Value::list({r}));
    auto popup = space->getDefensePopup();
    ASSERT_TRUE(popup);
    // Ends the background's appearance but leaves the report's running, because the name of that
    // animation and the lock are what is checked.
    popup->getBackgroundSkeleton()->finishAnimation(1);
    EXPECT_EQ(popup->getReportSkeleton()->getCurrentAnimation(PvpDefensePopup::APPEAR_TRACK), c.appear);
    EXPECT_TRUE(popup->getReportSkeleton()->isLocked()) << "locked while it appears";
    EXPECT_EQ(reportText(*popup, "TITLE"), c.title);
    EXPECT_EQ(reportText(*popup, "DESCRIPTION"), c.description);
    popup->closeAll();
  }
}

TEST_F(Reports, ADecodedRecordFillsTheAttackerAndOffersTheReplay) {
  auto popup = open(Value::list({report(0, record("Raider", 12, 40, 25))}));
  ASSERT_TRUE(popup);
  EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), "Raider");
  EXPECT_EQ(reportText(*popup, "LEVEL_VALUE"), "12");
  EXPECT_EQ(reportText(*popup, "RANKING_VALUE"), "40");
  // This is the defender's reward from the outcome in the record, 25 as it was passed in.
  EXPECT_EQ(reportText(*popup, "SCRAP_LOST_SHIP_XP_VALUE"), "25");
  EXPECT_EQ(reportText(*popup, "REVIEW"), "Replay");
  EXPECT_EQ(popup->getReportSkeleton()->getCurrentAnimation(PvpDefensePopup::REVIEW_TRACK), "review_show");
  ASSERT_TRUE(popup->getShipDisplay()) << "the attacker's ship";
  // The popup shows the attacker on team 2, the side of the opponent as seen by the player,
  // although in the battle record the attacker is on team 1.
  EXPECT_EQ(popup->getShipDisplay()->getTeam(), 2);
  EXPECT_TRUE(fetches.empty()) << "nothing to fetch";
}

TEST_F(Reports, TheDateIsTheBattleStartInTheDevicesTime) {
  struct Case {
    const char* name;
    Value start;
    int offset;
    const char* shown;
  };
  // The offset in seconds is added to the start. 10 + 3600 gives 01:00:10, and 3599 - 3600 gives
  // -1, the last second of the year before. The text "86400" is one full day and so the second of
  // January; the month stands first.
  const Case cases[] = {
      {"10 s after 1970, one hour east", Value(10), 3600, "01/01 01:00:10"},
      {"the same in UTC", Value(10), 0, "01/01 00:00:10"},
      {"west of UTC the day before", Value(3599), -3600, "12/31 23:59:59"},
      {"a start given as numeric text", Value("86400"), 0, "01/02 00:00:00"},
      {"a start that is no number reads as 1970", Value("soon"), 0, "01/01 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the popup is opened, because the date is put into the report as text when the
    // report is filled.
    kelmora::Clocks::setTimeZoneOffset(c.offset);
    auto popup = open(Value::list({report(0, record("Raider"), c.start)}));
    ASSERT_TRUE(popup);
    EXPECT_EQ(reportText(*popup, "DATE_VALUE"), c.shown);
    popup->closeAll();
  }
}

TEST_F(Reports, ARecordThatGivesNothingWaitsForTheAttackersState) {
  // A record without an attacker cannot be had from record(), so a good one is decoded, stripped
  // of that key and encoded again below.
  Value noAttacker = PvpBattles::decodeConfig(record("Raider").asString());
  noAttacker.set("attacker", Value());
  struct Case {
    const char* name;
    Value replay;
  };
  // Four ways in which a record can give nothing: it is missing, unreadable, refused for a ship of
  // unknown type, or readable but without the attacker. The popup must treat them alike.
  const Case cases[] = {
      {"no record", Value()},
      {"not Base64", Value("%%%not a record%%%")},
      {"an attacker's ship of an unknown type", record("Raider", 12, 40, 25, "no_such_hull")},
      {"no attacker in the record", Value(PvpBattles::encodeConfig(noAttacker))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the count of one further down means one request for this
    // report.
    fetches.clear();
    auto popup = open(Value::list({report(1, c.replay)}));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isWaitingForAttacker());
    // The name stays blank while the other fields say that they are being fetched.
    EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), "");
    for (const char* tag : {"DATE_VALUE", "LEVEL_VALUE", "RANKING_VALUE", "SCRAP_LOST_SHIP_XP_VALUE"}) EXPECT_EQ(reportText(*popup, tag), "fetching...") << tag;
    EXPECT_EQ(popup->getReportSkeleton()->getCurrentAnimation(PvpDefensePopup::REVIEW_TRACK), "review_hide");
    ASSERT_TRUE(popup->getSpinner());
    EXPECT_TRUE(popup->getSpinner()->getParent()) << "the spinner waits inside the report";
    ASSERT_EQ(fetches.size(), 1u);
    // The id comes from the report itself and not from the record, so the attacker can be looked
    // up even if the record is unreadable.
    EXPECT_EQ(fetches[0].ids[1], Value("them"));
    // Called directly, since the button is hidden at this point. The call must leave the popup
    // open.
    popup->replay();
    EXPECT_TRUE(onWindowStack(popup)) << "no replay without a record";

    Value ship = Value::record({{"shipId", "adventurer_5"}, {"level", 9}, {"name", "Night Owl"}, {"items", Value::table()}});
    fetches[0].answer(Value::record({{"list", Value::list({state(Value("them"), ship, Value(3))})}}));
    EXPECT_FALSE(popup->isWaitingForAttacker());
    EXPECT_FALSE(popup->getSpinner()) << "removed and destroyed";
    EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), "Night Owl");
    EXPECT_EQ(reportText(*popup, "LEVEL_VALUE"), "9");
    EXPECT_EQ(reportText(*popup, "RANKING_VALUE"), "3");
    // The scraps are known only to the battle record. A player's state cannot supply them, so the
    // field ends as unknown although the rest is filled.
    EXPECT_EQ(reportText(*popup, "SCRAP_LOST_SHIP_XP_VALUE"), "unknown");
    // The date is built from the report's own start, yet it is shown only once the answer has
    // come.
    EXPECT_EQ(reportText(*popup, "DATE_VALUE"), "01/01 00:00:10");
    EXPECT_TRUE(popup->getShipDisplay());
    popup->closeAll();
  }
}

TEST_F(Reports, AnAnswerForAReportLeftBehindFillsNothing) {
  // The first report has no record and therefore asks for its attacker; the second has one and
  // asks for nothing, so there is a single request to answer late.
  auto popup = open(Value::list({report(0, Value(), Value(10), Value("first")), report(0, record("Second"))}));
  ASSERT_TRUE(popup);
  ASSERT_EQ(fetches.size(), 1u);
  next(*popup);
  ASSERT_EQ(reportText(*popup, "ENEMY_NAME"), "Second");
  Value ship = Value::record({{"shipId", "adventurer_5"}, {"level", 9}, {"name", "Late"}, {"items", Value::table()}});
  // The answer is a good one for "first", but the report on screen now belongs to someone else.
  // Filling it in would put the wrong name and ship on the second report.
  fetches[0].answer(Value::record({{"list", Value::list({state(Value("first"), ship)})}}));
  EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), "Second");
  EXPECT_EQ(reportText(*popup, "SCRAP_LOST_SHIP_XP_VALUE"), "25");
  // And one that comes after the reports were closed touches nothing.
  popup->closeAll();
  // The same answer again, now with the popup destroyed: the stored callback must cope with
  // outliving the reports.
  fetches[0].answer(Value::record({{"list", Value::list({state(Value("first"), ship)})}}));
  EXPECT_TRUE(popup->isDestroyed());
}

TEST_F(Reports, OtherPlayersNamesAreCutAndShownAsTypedAndTheirShipsChecked) {
  // 70 bytes of name with colour markup and a broken UTF-8 sequence in it.
  const std::string hostile = "<c:ff0000>Red</>" + std::string("\xC3\x28", 2) + std::string(52, 'x');
  // The expected text is built with the same two steps the popup has to apply: cut and repair the
  // name first, then turn the markup into plain characters.
  const std::string cut = PvpBattles::sanitizeName(Value(hostile));
  ASSERT_LE(cut.size(), PvpBattles::MAX_NAME_BYTES);
  {
    SCOPED_TRACE("a name from a battle record");
    auto popup = open(Value::list({report(0, record(hostile))}));
    ASSERT_TRUE(popup);
    EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), CombatHud::plainText(cut));
    popup->closeAll();
  }
  struct Case {
    const char* name;
    Value ship;
    std::string shown;
    bool shipShown;
  };
  // The name and the ship are judged separately. An unknown hull still leaves the name "Ghost" on
  // the report, and a missing name still leaves the ship. The false in the item list is the stored
  // form of an empty slot.
  const Case cases[] = {
      {"a state's hostile name", Value::record({{"shipId", "adventurer_5"}, {"level", 3}, {"name", hostile}, {"items", Value::table()}}),
       CombatHud::plainText(cut), true},
      {"a ship of an unknown type shows no ship",
       Value::record({{"shipId", "no_such_hull"}, {"level", 3}, {"name", "Ghost"}, {"items", Value::table()}}), "Ghost", false},
      {"unknown parts are left off",
       Value::record({{"shipId", "adventurer_5"}, {"level", 3}, {"name", "Tinker"},
                      {"items", Value::list({Value::record({{"id", "no_such_part"}, {"level", 1}}), false})}}),
       "Tinker", true},
      {"a state without a name", Value::record({{"shipId", "adventurer_5"}, {"level", 3}}), "unknown", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fetches.clear();
    auto popup = open(Value::list({report(0, Value())}));
    ASSERT_TRUE(popup);
    ASSERT_EQ(fetches.size(), 1u);
    fetches[0].answer(Value::record({{"list", Value::list({state(Value("them"), c.ship)})}}));
    EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), c.shown);
    EXPECT_EQ(static_cast<bool>(popup->getShipDisplay()), c.shipShown);
    // None of these ships brings a usable part, so anything mounted would have come from an entry
    // that should have been dropped.
    if (popup->getShipDisplay()) EXPECT_TRUE(popup->getShipDisplay()->getItems().empty()) << "nothing unknown mounted";
    popup->closeAll();
  }
}

TEST_F(Reports, AReplayKeepsTheReportsForTheNextShowOfTheMap) {
  auto pvp = std::make_shared<PvpBattles>();
  // The real PvP side is put in so that the record which the popup hands over for the replay can
  // be read back.
  world->setPvp(pvp);
  space->show();
  // The first show has no reports waiting, so it asks for the battles. The count is the base for
  // the check after the replay.
  ASSERT_EQ(battleQueries, 1);
  auto popup = open(Value::list({report(1, record("Raider")), report(0)}));
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->getShipDisplay());
  popup->replay();
  EXPECT_FALSE(onWindowStack(popup)) << "off the stack for the replay";
  // Leaving the stack is not closing: the popup lives on with its reports and gives up only the
  // ship display, which is built anew on return.
  EXPECT_FALSE(popup->isDestroyed());
  EXPECT_FALSE(popup->getShipDisplay());
  EXPECT_EQ(space->getDefensePopup(), popup) << "pending";
  EXPECT_EQ(pvp->getReplayData()["battleId"], Value("b-1")) << "the decoded record is replayed";

  // Stands for the way into the replay and back to the map.
  space->hide();
  space->show();
  EXPECT_EQ(battleQueries, 1) << "a pending popup is reopened instead of asking again";
  EXPECT_TRUE(onWindowStack(popup));
  // On return both skeletons use their short appearances. The report is the lost one with result
  // 1, hence the defeat variant.
  EXPECT_EQ(popup->getBackgroundSkeleton()->getCurrentAnimation(1), "appear_simple");
  EXPECT_EQ(popup->getReportSkeleton()->getCurrentAnimation(PvpDefensePopup::APPEAR_TRACK), "appear_defeat_simple");
  EXPECT_EQ(backgroundText(*popup, "X_OUT_OF_Y_REPORTS"), "1 of 2 battle reports") << "the same report";
  EXPECT_EQ(reportText(*popup, "ENEMY_NAME"), "Raider");
  EXPECT_TRUE(popup->getShipDisplay()) << "the ship is shown again";
  // A show while the reports wait under another window (a visit to the ship designer) leaves
  // them there, on the stack once.
  auto cover = kelmora::nui::NUI::create(Value::record({{"size", Value::list({10, 10})}}));
  // With another window on top, the popup is on the stack but not in front. Pushing it again on
  // show would list it twice and put it over the window that covers it.
  world->getWindowController()->push(cover);
  space->hide(false, true);
  space->show();
  const auto& windows = world->getWindowController()->getWindows();
  EXPECT_EQ(std::count(windows.begin(), windows.end(), std::static_pointer_cast<kelmora::Object>(popup)), 1);
  // Taking the cover away must bring the waiting reports back into view without another show of
  // the map.
  world->getWindowController()->pop();
  EXPECT_EQ(popup->isShowing(), std::optional<bool>(true));
  // A second battle list meanwhile does not make a second popup.
  space->showBattleDetails(Value::list({report(0)}));
  EXPECT_EQ(space->getDefensePopup(), popup);
  popup->closeAll();
  space->hide(true);
}

TEST_F(Reports, ScreenshotOfADefenceReport) {
  // The fonts and the rest of the game's configuration.
  loadGameConfiguration(kelmora::test::sourceBundle());
  // Set after the game's configuration is loaded, so that the ships and parts of the bundle are
  // the ones in force for the picture.
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("defence report", W, H));
  kelmora::Clocks::setTimeZoneOffset(3600);
  // The first report has a record with markup in the name, which should appear as typed. The
  // second has none, so one popup gives both pictures.
  auto popup = open(Value::list({report(1, record("Raider <c:ff0000>X</>", 14, 3, 40)), report(0, Value())}));
  ASSERT_TRUE(popup);
  const auto& layer = world->getWindowController()->getLayer();
  // 20 steps of 1/30 second, about two thirds of a second, let the skeletons move on from their
  // first pose before the picture is taken.
  for (int i = 0; i < 20; ++i) kelmora::Engine::get().step(1.0 / 30);
  kelmora::test::drawOnce({layer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "defence_report.png"));
  // The last report waits for its attacker's state.
  next(*popup);
  ASSERT_TRUE(popup->isWaitingForAttacker());
  for (int i = 0; i < 20; ++i) kelmora::Engine::get().step(1.0 / 30);
  kelmora::test::drawOnce({layer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "defence_report_fetching.png"));
  popup->closeAll();
}

}  // namespace
}  // namespace korvane::test
