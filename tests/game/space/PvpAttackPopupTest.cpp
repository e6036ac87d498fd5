// The start of an attack from the space map: the paths by fusion cells, credits and ship health,
// the request, and the server's answers, late and unmatched ones included.
#include <gtest/gtest.h>

#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/config/GameConfig.h"
#include "game/space/CombatHud.h"
#include "game/ui/notifications/NotificationController.h"
#include "game/ui/notifications/SpinnerNotification.h"
#include "game/ui/popups/Popup.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "game/space/PvpAttackPopup.h"
#include "game/space/PvpBattles.h"
#include "game/space/SpaceMapTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The longest delay before a marker shows, plus its appear time, plus a tenth of a second to
// spare. Waiting this long leaves no enemy marker still on its way in when a test selects it.
constexpr double APPEARED = Enemy::SHOW_DELAY_MAX + Enemy::APPEAR_DELAY + 0.1;

// Puts two opponents, "a" and "b", on a showing map with a scripted socket. Requests are read back
// from the socket's sent messages, while answers are fired as events, so a test decides exactly
// when and in which order they arrive.
struct Attack : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    // A skip in the base set-up returns only from that function, so this one has to stop by
    // itself. TearDown still runs afterwards and must cope with members that were never filled.
    if (IsSkipped()) return;
    battles = std::make_shared<PvpBattles>();
    world->setPvp(battles);
    socket = online();
    space = world->getSpaceMap();
    space->show();
    space->updateEnemyShips(opponents({"a", "b"}));
    wait(APPEARED);
    popup = PvpAttackPopup::create();
    // The hook is shared by all popups and replaced for the test. The launch is stored and not
    // run, so a test can check that nothing was requested before the warning is confirmed.
    PvpAttackPopup::damagedShipWarning() = [this](std::function<void()> launch) { warnings.push_back(std::move(launch)); };
  }
  void TearDown() override {
    // The stored function captures this fixture, so it must be gone before the fixture is
    // destroyed.
    PvpAttackPopup::damagedShipWarning() = {};
    popup.reset();
    // The map is null after a skipped set-up, and a test may already have hidden it.
    if (space && space->isShowing()) space->hide(true);
    space.reset();
    battles.reset();
    // The touch service is a singleton that outlives the fixture. A test that left touches
    // switched off would otherwise carry that into the next one.
    kelmora::TouchInputService::instance().setHandleTouches(true);
    SpaceMapFixture::TearDown();
  }
  // Selects straight through the enemy controller, without the tap handling of the selector. A
  // failed assertion here ends only this helper; the calling test runs on with the failure
  // recorded.
  void select(const char* user) {
    ASSERT_TRUE(space->getEnemyController()->selectEnemy(space->getEnemyController()->getEnemy(Value(user))));
  }
  // Brings the player to absolute amounts by applying differences. With 1 cell owned and 0 wanted
  // it adds -1. Health is a fraction, where 1 is a whole ship.
  void purse(double cells, double credits, double health) {
    auto& p = *world->getPlayer();
    p.addFusionCells(cells - p.getFusionCells(), true);
    // Credits go down and up through different calls: from 5 to 4 deducts 1, from 4 to 5 adds 1,
    // and equal amounts add 0.
    if (p.getCredits() > credits) p.deductCredits(p.getCredits() - credits);
    else p.addCredits(credits - p.getCredits(), true);
    p.getShip()->setShipHealth(health, true);
  }
  // The opponents of the requests in the order sent. The list grows until a test clears the
  // socket's sent messages, so an exact comparison also proves that nothing was sent earlier.
  std::vector<Value> requested() const {
    std::vector<Value> users;
    for (const auto& r : socket->sentOf("startBattle")) users.push_back(r["userid"]);
    return users;
  }
  static void answer(Value record) { kelmora::Events::instance().fire(PvpAttackPopup::BATTLE_STARTED_EVENT, record); }
  // An acceptance needs both fields: status 1 without a battle id is treated as a refusal. It does
  // not name the opponent, so an answer can be matched to its request only by order.
  static Value accepted(const char* id) { return Value::record({{"battleid", id}, {"status", 1}}); }

  std::shared_ptr<PvpBattles> battles;
  std::shared_ptr<kelmora::ScriptedSocketClient> socket;
  std::shared_ptr<SpaceMap> space;
  std::shared_ptr<PvpAttackPopup> popup;
  // One launch for each warning raised, in order; calling it plays the player's confirmation.
  std::vector<std::function<void()>> warnings;
};

TEST_F(Attack, TheAttackPathFollowsCellsCreditsAndHealth) {
  using M = PvpAttackPopup::Message;
  struct Case {
    const char* name;
    double cells, credits, health;
    bool requestedAtOnce, warned;
    M message;
  };
  // The rows sit on both sides of each limit: health 0.6 is warned about and 0.61 is not, and 5
  // credits bring the refill offer while 4 do not. The shortage must stay last, because the checks
  // after the loop read its message.
  const Case cases[] = {
      {"enough cells, a sound ship: requested at once", 1, 0, 1, true, false, M::None},
      {"a ship at 0.61 is sound", 1, 0, 0.61, true, false, M::None},
      {"a ship at exactly 0.6 is warned about first", 1, 0, 0.6, false, true, M::None},
      {"no cells but the refill's credits: the offer", 0, 5, 1, false, false, M::RefillOffer},
      {"no cells, too few credits: the shortage", 0, 4, 1, false, false, M::Shortage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    socket->sent.clear();
    warnings.clear();
    // The popup is shared by all rows, and an offer left open would keep the next attack from
    // requesting anything.
    popup->closeMessage();
    purse(c.cells, c.credits, c.health);
    select("a");
    popup->attack();
    EXPECT_EQ(requested().size(), c.requestedAtOnce ? 1u : 0u);
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    EXPECT_EQ(popup->getMessage(), c.message);
    EXPECT_EQ(world->getPlayer()->getFusionCells(), c.cells) << "nothing is charged before the answer";
    if (c.warned) {
      warnings.front()();
      EXPECT_EQ(requested(), std::vector<Value>{Value("a")}) << "the warning's launch requests the attack";
    }
  }
  // The shortage names the cells wanted and owned.
  EXPECT_EQ(popup->getMessageValues()["required_cells"], Value(1));
  EXPECT_EQ(popup->getMessageValues()["owned_cells"], Value(0));
  // The null touch shows that the open message alone decides; the touch itself is not needed for
  // the answer.
  EXPECT_TRUE(popup->handleTouch(nullptr)) << "an open message takes every touch on the map";
}

TEST_F(Attack, TheRefillPaysCreditsForCellsAndAttacks) {
  purse(0, 5, 1);
  select("a");
  popup->attack();
  ASSERT_EQ(popup->getMessage(), PvpAttackPopup::Message::RefillOffer);
  EXPECT_EQ(popup->getMessageValues()["required_credits"], Value(5));
  // Attacks again with the offer still open, which must leave the request list empty.
  popup->attack();
  EXPECT_TRUE(requested().empty()) << "no second offer, no request while it is open";
  popup->acceptRefill();
  EXPECT_EQ(world->getPlayer()->getCredits(), 0);
  // All 5 refilled cells are still there although the attack has been requested, since a cell is
  // not charged before the server answers.
  EXPECT_EQ(world->getPlayer()->getFusionCells(), 5);
  EXPECT_EQ(requested(), std::vector<Value>{Value("a")});
  EXPECT_EQ(popup->getMessage(), PvpAttackPopup::Message::None);
}

// Answers are counted off against requests. With attacks on "a" and then "b", x1 belongs to "a"
// and is dropped as outdated, and x2 belongs to "b" and starts the battle. Even the latest answer
// starts nothing once its opponent is no longer the selected one.
TEST_F(Attack, AnAcceptedAnswerStartsOnlyTheLatestRequestsStillSelectedOpponent) {
  purse(5, 0, 1);
  struct Case {
    const char* name;
    std::vector<const char*> attacks;  // the opponent selected for each attack, in order
    const char* selectedAtAnswers;     // nullptr: the selection was cleared
    std::vector<Value> answers;
    Value startedBattle;               // nil: none starts
  };
  const std::vector<Case> cases = {
      {"the one request, its opponent selected", {"a"}, "a", {accepted("x1")}, Value("x1")},
      {"the opponent deselected before the answer", {"a"}, nullptr, {accepted("x1")}, Value()},
      {"another opponent selected before the answer", {"a"}, "b", {accepted("x1")}, Value()},
      {"a late answer for the first of two requests", {"a", "b"}, "b", {accepted("x1")}, Value()},
      {"a late answer while a newer request for the same opponent waits", {"a", "a"}, "a", {accepted("x1")}, Value()},
      {"the second answer belongs to the latest", {"a", "b"}, "b", {accepted("x1"), accepted("x2")}, Value("x2")},
      {"an answer nobody asked for", {}, "a", {accepted("x1")}, Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new battle state and a new popup for each row, so neither a started battle nor a request
    // still waiting for its answer can affect the next row.
    battles = std::make_shared<PvpBattles>();
    world->setPvp(battles);
    popup = PvpAttackPopup::create();
    for (const char* user : c.attacks) {
      select(user);
      popup->attack();
    }
    // Without an argument this clears the selection, so a row with a null opponent really has none
    // when the answers arrive.
    space->updateEnemySelection();
    if (c.selectedAtAnswers) select(c.selectedAtAnswers);
    for (const auto& a : c.answers) answer(a);
    EXPECT_EQ(battles->isInPvp(), !c.startedBattle.isNil());
    EXPECT_EQ(battles->getBattleId(), c.startedBattle);
    kelmora::TouchInputService::instance().setHandleTouches(true);
  }
}

TEST_F(Attack, ARefusalShowsItsReasonAndAsksForOpponentsAgain) {
  world->getPlayer()->setPvpState(Player::PVP_STATE::Ready);
  purse(5, 0, 1);
  struct Case {
    const char* name;
    Value answer;
    const char* text;
  };
  // Reasons 1, 2 and 4 show their own text. Text 5 is the fallback, both for the unknown reason 7
  // and for an answer from which no reason can be read.
  const Case cases[] = {
      {"reason 1", Value::record({{"status", 0}, {"reason", 1}}), "PVP_ATTACK_STATUS_1"},
      {"reason 4", Value::record({{"status", 0}, {"reason", 4}}), "PVP_ATTACK_STATUS_4"},
      {"an unknown reason", Value::record({{"status", 0}, {"reason", 7}}), "PVP_ATTACK_STATUS_5"},
      {"accepted without a battle id", Value::record({{"status", 1}, {"reason", 2}}), "PVP_ATTACK_STATUS_2"},
      {"not a record at all", Value("garbage"), "PVP_ATTACK_STATUS_5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    popup->closeMessage();
    // Drops what earlier steps sent, so that the single getEnemies counted below can come only
    // from this refusal.
    socket->sent.clear();
    select("a");
    popup->attack();
    answer(c.answer);
    EXPECT_EQ(popup->getMessage(), PvpAttackPopup::Message::Refusal);
    EXPECT_EQ(popup->getMessageText(), c.text);
    EXPECT_FALSE(battles->isInPvp());
    EXPECT_EQ(socket->sentOf("getEnemies").size(), 1u) << "the opponents are asked again";
  }
}

TEST_F(Attack, TheMessagesAreSharedPopupsWithTheirTextsAndButtons) {
  struct Case {
    const char* name;
    double cells, credits;
    const char* content;
    std::size_t buttons;
    bool closeButton;
  };
  const Case cases[] = {
      {"the shortage names the cells", 0, 4, "This attack requires 1 Fusion Cell, while you have 0.", 1, false},
      {"the refill offer names the credits", 0, 5,
       "You're out of Fusion Cells, would you like to spend 5 credits to refill them and attack this player?", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    purse(c.cells, c.credits, 1);
    select("a");
    popup->attack();
    auto shown = popup->getMessagePopup();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isOpen());
    EXPECT_EQ(shown->getTitle()->get(), "Not enough Fusion Cells");
    EXPECT_EQ(shown->getContent()->get(), c.content);
    EXPECT_EQ(shown->getButtons().size(), c.buttons);
    EXPECT_EQ(shown->hasCancelButton(), c.closeButton);
    // Its first button ("OK", "NO") closes it and frees the map's touches again.
    EXPECT_TRUE(shown->press("button_1"));
    EXPECT_FALSE(shown->isOpen());
    EXPECT_EQ(popup->getMessage(), PvpAttackPopup::Message::None);
    EXPECT_FALSE(popup->handleTouch(nullptr));
    // The sent messages are not cleared between the rows, so this covers every attack so far:
    // neither showing nor dismissing a message sends a request.
    EXPECT_TRUE(requested().empty());
  }
  // The offer's "YES" pays and attacks.
  purse(0, 5, 1);
  // No new selection is needed: closing the messages left "a" selected from the loop.
  popup->attack();
  ASSERT_TRUE(popup->getMessagePopup());
  EXPECT_TRUE(popup->getMessagePopup()->press("button_2"));
  EXPECT_EQ(requested(), std::vector<Value>{Value("a")});
  EXPECT_FALSE(popup->getMessagePopup()) << "the offer closed";
}

TEST_F(Attack, TheSpinnerWaitsFromTheRequestToTheAnswer) {
  auto notifications = NotificationController::create();
  world->setNotificationController(notifications);
  // Replaces the fixture's popup with one made after the notification controller is in place.
  popup = PvpAttackPopup::create();
  purse(5, 0, 1);
  select("a");
  popup->attack();
  ASSERT_TRUE(popup->getSpinner());
  EXPECT_TRUE(popup->getSpinner()->isBlockingTouches());
  EXPECT_EQ(notifications->getCurrent(), popup->getSpinner());
  EXPECT_TRUE(popup->getSpinner()->isTimerRunning()) << "shown, and it gives up by itself";
  answer(Value::record({{"status", 0}, {"reason", 3}}));
  EXPECT_FALSE(notifications->getCurrent()) << "hidden by the answer";
  // Held in a pointer of its own, so its title and text can still be read after the controller is
  // taken out of the world below.
  auto refusal = popup->getMessagePopup();
  ASSERT_TRUE(refusal);
  world->setNotificationController(nullptr);
  EXPECT_EQ(refusal->getTitle()->get(), "Enemy evaded!");
  EXPECT_EQ(refusal->getContent()->get(), "Your ships are already in combat, need to wait!\n[Already attacking someone]");
  EXPECT_TRUE(refusal->hasCancelButton());
  // Unlike the shortage and the offer, an open refusal lets touches through to the map.
  EXPECT_FALSE(popup->handleTouch(nullptr)) << "a refusal is no message of the attack's own checks";
}

// The selector's one attack popup on the real space map: its tooltip on the selected marker.
struct Tooltip : Attack {
  // The attack popup is fetched only after the map controller is set, because the selector makes
  // it at that point. The base fixture's own popup exists beside it, so these tests must use
  // attackPopup for the tooltip.
  void SetUp() override {
    Attack::SetUp();
    if (IsSkipped()) return;
    space->setMapController({});
    selector = space->getObjectSelector();
    attackPopup = selector->getAttackPopup();
  }
  // Lets go of the selector and its popup before the base class hides and releases the map they
  // belong to.
  void TearDown() override {
    attackPopup.reset();
    selector.reset();
    Attack::TearDown();
  }
  // Goes through the selector as a tap on the map would, so it toggles: tapping the marker that is
  // already selected clears the selection. The plain select helper does not show this.
  void tap(const char* user) {
    selector->updateEnemySelection(*space->getEnemyController(), space->getEnemyController()->getEnemy(Value(user)), false, nullptr,
                                   space->getObjectLayer());
  }
  std::string tooltipText(const char* tag) { return text(attackPopup->getTooltipSkeleton(), tag); }
  std::shared_ptr<SpaceMapObjectSelector> selector;
  std::shared_ptr<PvpAttackPopup> attackPopup;
};

TEST_F(Tooltip, ItFollowsTheSelectedMarkerAndHidesWithTheSelection) {
  ASSERT_TRUE(attackPopup) << "made with the map controller";
  auto a = space->getEnemyController()->getEnemy(Value("a"));
  auto b = space->getEnemyController()->getEnemy(Value("b"));
  tap("a");
  ASSERT_TRUE(attackPopup->getTooltip());
  EXPECT_TRUE(attackPopup->isTooltipShowing());
  EXPECT_EQ(attackPopup->getTooltip()->getProp()->getParent(), a->prop) << "it hangs on the marker";
  tap("b");
  EXPECT_TRUE(attackPopup->isTooltipShowing());
  EXPECT_EQ(attackPopup->getTooltip()->getProp()->getParent(), b->prop);
  EXPECT_FALSE(a->isSelected());
  tap("b");
  EXPECT_FALSE(attackPopup->isTooltipShowing()) << "the selected marker's tap hides it";
  EXPECT_FALSE(space->getEnemyController()->getSelectedEnemy());
  tap("a");
  space->updateEnemySelection();
  EXPECT_FALSE(attackPopup->isTooltipShowing()) << "the map's clearing hides it";
  tap("a");
  // The map stays hidden from here on, which is why TearDown asks whether it is showing before it
  // hides it.
  space->hide();
  EXPECT_FALSE(attackPopup->isTooltipShowing()) << "and so does the map's hide";
}

TEST_F(Tooltip, ItShowsWhatAWinBringsFromTheOpponentsRecord) {
  // The player's rating is one of the two ratings that set the scrap reward, so it is fixed at
  // 1000 to match the expected values below.
  world->getPlayer()->setPvpStats(Value::record({{"rating", 1000}}));
  // 97 bytes in all: 17 for the name in its colour markup and 80 of filler. It tests the cutting
  // of long names and the showing of markup as plain characters together.
  const std::string hostile = "<c:ff0000>Boss</>" + std::string(80, 'y');
  struct Case {
    const char* name;
    Value record;
    const char *points, *description;
    std::string scrap;
  };
  Value bare = opponent("c");
  bare.set("elo_win", Value());
  bare.set("elo", Value());
  bare["ship"].set("name", Value());
  Value hostileRecord = opponent("c", Value(3), hostile);
  // The scrap is computed with the game's own function, so the rows check which ratings the
  // tooltip passes on and not the formula. A missing rating counts as 0, missing points show "0"
  // and a missing name shows nothing.
  const Case cases[] = {
      {"a full record", opponent("c"), "12", "Pilot c",
       Value(PvpBattles::getScrapRewardForCombat(10, Value(1000), Value(1000))).toString()},
      {"missing points, rating and name", bare, "0", "",
       Value(PvpBattles::getScrapRewardForCombat(10, Value(1000), Value(0))).toString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row reuses the id "c". Clearing first matters because a tap on a marker that is still
    // selected would hide the tooltip.
    space->updateEnemySelection();
    Value list = Value::table();
    list.set("c", c.record);
    space->updateEnemyShips(list);
    wait(APPEARED);
    tap("c");
    ASSERT_TRUE(attackPopup->isTooltipShowing());
    EXPECT_EQ(tooltipText("XP"), "BP");
    EXPECT_EQ(tooltipText("XP_VALUE"), c.points);
    EXPECT_EQ(tooltipText("ATTACK"), "Attack!");
    EXPECT_EQ(tooltipText("DESCRIPTION"), c.description);
    EXPECT_EQ(tooltipText("FUSION_CELLS"), "1");
    EXPECT_EQ(tooltipText("SCRAP"), c.scrap);
    EXPECT_EQ(tooltipText("CRATE_NUMBER"), "1");
  }
  // Another player's name: cut and shown as typed.
  space->updateEnemySelection();
  Value list = Value::table();
  list.set("c", hostileRecord);
  space->updateEnemyShips(list);
  wait(APPEARED);
  tap("c");
  const std::string shown = tooltipText("DESCRIPTION");
  // Two steps make the expected text: the name is cut first and then turned into plain text. The
  // byte limit below is therefore checked on the cut name, not on the text shown.
  EXPECT_EQ(shown, CombatHud::plainText(PvpBattles::sanitizeName(Value(hostile))));
  EXPECT_LE(PvpBattles::sanitizeName(Value(hostile)).size(), PvpBattles::MAX_NAME_BYTES);
}

TEST_F(Tooltip, ATapOnItsAttackButtonThroughTheMapRequestsTheAttack) {
  purse(5, 0, 1);
  tap("a");
  // Lets the tooltip run for half a second before the position of its button is read.
  wait(0.5);
  auto button = attackPopup->getTooltipSkeleton()->getInternalAttachment("attack_click");
  ASSERT_TRUE(button);
  const auto at = button->worldLocation();
  // The attachment gives a place in the world, but touches arrive in window coordinates, so the
  // point is converted through the layer that draws the tooltip.
  const auto screen = space->getObjectLayer()->worldToWnd(at.x, at.y);
  auto down = std::make_shared<kelmora::Touch>(Value(7), kelmora::TouchPoint{screen.x, screen.y}, kelmora::Touch::TYPE::Down);
  // The same id and the same point as the press, so the two form one tap on the button.
  auto up = std::make_shared<kelmora::Touch>(Value(7), kelmora::TouchPoint{screen.x, screen.y}, kelmora::Touch::TYPE::Up);
  EXPECT_TRUE(space->handleTouch(down)) << "the tooltip takes the touch before the map's picking";
  EXPECT_TRUE(space->handleTouch(up));
  // Exactly one request, although the base fixture's popup is alive as well.
  EXPECT_EQ(requested(), std::vector<Value>{Value("a")});
  EXPECT_TRUE(attackPopup->isTooltipShowing()) << "the opponent stays selected";
}

TEST_F(Tooltip, ScreenshotOfTheAttackTooltip) {
  // Loads the game's real configuration in place of the fixture's, so the picture shows real
  // content. The ships have to go through the catalogue builder, while the other two tables are
  // used as read.
  loadGameConfiguration(kelmora::test::sourceBundle());
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
  kelmora::config().set("space_map", kelmora::test::bundleConfig("space_map"));
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("attack tooltip", W, H));
  space->updateEnemySelection();
  Value list = Value::table();
  // The tags in the name make the picture show how markup typed by a player comes out.
  list.set("c", opponent("c", Value(5), "Nova <b>Prime</b>"));
  space->updateEnemyShips(list);
  wait(APPEARED);
  tap("c");
  ASSERT_TRUE(attackPopup->isTooltipShowing());
  wait(0.5);
  auto layer = space->getObjectLayer();
  auto marker = space->getEnemyController()->getEnemy(Value("c"));
  ASSERT_TRUE(marker && marker->prop);
  const auto at = marker->prop->getLoc();
  layer->setViewport({0, 0, double(W), double(H), W * 1.2, H * 1.2});
  auto camera = std::make_shared<kelmora::platform::gfx::Camera>();
  // Centres the view 200 units to the side of the marker, which moves the marker off centre and
  // leaves room beside it.
  camera->setLoc(at.x + 200, at.y);
  layer->setCamera(camera);
  kelmora::test::drawOnce({layer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "attack_tooltip.png"));
}

}  // namespace
}  // namespace korvane::test
