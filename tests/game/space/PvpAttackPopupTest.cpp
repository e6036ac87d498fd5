// The start of an attack from the space map: the paths by fusion cells, credits and ship health,
// the request, and the server's answers, late and unmatched ones included.
#include <gtest/gtest.h>

#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/PvpAttackPopup.h"
#include "game/space/PvpBattles.h"
#include "game/space/SpaceMapTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"

namespace korvane::test {
namespace {

using kelmora::Value;

constexpr double APPEARED = Enemy::SHOW_DELAY_MAX + Enemy::APPEAR_DELAY + 0.1;

struct Attack : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    if (IsSkipped()) return;
    battles = std::make_shared<PvpBattles>();
    world->setPvp(battles);
    socket = online();
    space = world->getSpaceMap();
    space->show();
    space->updateEnemyShips(opponents({"a", "b"}));
    wait(APPEARED);
    popup = PvpAttackPopup::create();
    PvpAttackPopup::damagedShipWarning() = [this](std::function<void()> launch) { warnings.push_back(std::move(launch)); };
  }
  void TearDown() override {
    PvpAttackPopup::damagedShipWarning() = {};
    popup.reset();
    if (space && space->isShowing()) space->hide(true);
    space.reset();
    battles.reset();
    kelmora::TouchInputService::instance().setHandleTouches(true);
    SpaceMapFixture::TearDown();
  }
  void select(const char* user) {
    ASSERT_TRUE(space->getEnemyController()->selectEnemy(space->getEnemyController()->getEnemy(Value(user))));
  }
  void purse(double cells, double credits, double health) {
    auto& p = *world->getPlayer();
    p.addFusionCells(cells - p.getFusionCells(), true);
    if (p.getCredits() > credits) p.deductCredits(p.getCredits() - credits);
    else p.addCredits(credits - p.getCredits(), true);
    p.getShip()->setShipHealth(health, true);
  }
  std::vector<Value> requested() const {
    std::vector<Value> users;
    for (const auto& r : socket->sentOf("startBattle")) users.push_back(r["userid"]);
    return users;
  }
  static void answer(Value record) { kelmora::Events::instance().fire(PvpAttackPopup::BATTLE_STARTED_EVENT, record); }
  static Value accepted(const char* id) { return Value::record({{"battleid", id}, {"status", 1}}); }

  std::shared_ptr<PvpBattles> battles;
  std::shared_ptr<kelmora::ScriptedSocketClient> socket;
  std::shared_ptr<SpaceMap> space;
  std::shared_ptr<PvpAttackPopup> popup;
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
  EXPECT_TRUE(popup->handleTouch(nullptr)) << "an open message takes every touch on the map";
}

TEST_F(Attack, TheRefillPaysCreditsForCellsAndAttacks) {
  purse(0, 5, 1);
  select("a");
  popup->attack();
  ASSERT_EQ(popup->getMessage(), PvpAttackPopup::Message::RefillOffer);
  EXPECT_EQ(popup->getMessageValues()["required_credits"], Value(5));
  popup->attack();
  EXPECT_TRUE(requested().empty()) << "no second offer, no request while it is open";
  popup->acceptRefill();
  EXPECT_EQ(world->getPlayer()->getCredits(), 0);
  EXPECT_EQ(world->getPlayer()->getFusionCells(), 5);
  EXPECT_EQ(requested(), std::vector<Value>{Value("a")});
  EXPECT_EQ(popup->getMessage(), PvpAttackPopup::Message::None);
}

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
    battles = std::make_shared<PvpBattles>();
    world->setPvp(battles);
    popup = PvpAttackPopup::create();
    for (const char* user : c.attacks) {
      select(user);
      popup->attack();
    }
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

}  // namespace
}  // namespace korvane::test
