// The space map's opponent markers on the bundle's placeholder marker and ship skeletons: where
// the lists of opponents put them, when they come up on the manual clocks, their labels, and the
// tap that selects one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/space/CombatHud.h"
#include "game/space/Ship.h"
#include "game/space/SpaceHud.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/space/SpaceMapObjectSelector.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Appearing takes at most this long (the random wait, the delay and a frame).
constexpr double APPEARED = Enemy::SHOW_DELAY_MAX + Enemy::APPEAR_DELAY + 0.1;

struct Opponents : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    if (IsSkipped()) return;
    map = std::make_shared<FakeOpponentMap>();
    // The controller gets only a weak pointer, so the fixture stays the map's owner and has to
    // keep it alive during a test.
    controller = EnemyController::create(std::weak_ptr<OpponentMap>(map));
  }
  void TearDown() override {
    // After a skipped SetUp map is null and the loop runs over an empty list. Otherwise the
    // conditional yields a copy of the objects, so a marker that leaves the map as it is destroyed
    // does not disturb the loop.
    for (const auto& o : map ? map->objects : std::vector<std::shared_ptr<kelmora::GameObject>>{}) o->destroy();
    controller.reset();
    map.reset();
    SpaceMapFixture::TearDown();
  }
  // Free places are empty and are left out. As this is a set, a user standing on two places counts
  // once, which the comparison with the number of markers would reveal.
  std::set<std::string> placedUsers() const {
    std::set<std::string> users;
    for (const auto& slot : controller->getPositions()) {
      if (slot) users.insert(*slot);
    }
    return users;
  }

  std::shared_ptr<FakeOpponentMap> map;
  std::shared_ptr<EnemyController> controller;
};

TEST_F(Opponents, ListsPlaceMarkersAtTheLowestFreePlacesUpToTheCap) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> lists;
    // Whether the markers finish appearing between the lists.
    bool settle;
    // An empty set means that the users are not checked by name, only that six places are taken.
    std::set<std::string> placed;
    // Places (from 1) that must hold a given user.
    std::map<int, std::string> fixed;
    // Markers that left for a newer one of their user.
    int flownOut;
  };
  // In the second case a stands on place 1 and b on another. The list b, c leaves a alone, sends
  // the old b away and places a new b and c: three users placed, one marker flown out. In the last
  // case six of the twelve users are turned away, and nobody up has to leave for them.
  const std::vector<Case> cases = {
      {"a first list fills places from the first", {{"a", "b", "c"}}, true, {"a", "b", "c"}, {}, 0},
      {"a repeated user gets a fresh marker, the others stay", {{"a", "b"}, {"b", "c"}}, true, {"a", "b", "c"}, {{1, "a"}}, 1},
      {"a list while markers still appear is dropped", {{"a"}, {"b"}}, false, {"a"}, {}, 0},
      {"more than six opponents: six markers", {{"a", "b", "c", "d", "e", "f", "g", "h"}}, true, {}, {}, 0},
      {"six markers up: six new users find no place",
       {{"a", "b", "c", "d", "e", "f"}, {"g", "h", "i", "j", "k", "l"}}, true, {"a", "b", "c", "d", "e", "f"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller->clear();
    // The map's list is emptied before the objects are destroyed, so the loop runs over a vector
    // that no object can remove itself from.
    for (const auto& o : std::exchange(map->objects, {})) o->destroy();
    // These references keep the first markers readable after the controller has replaced them, so
    // the ones that left can be counted at the end.
    std::vector<std::shared_ptr<Enemy>> firstMarkers;
    for (std::size_t i = 0; i < c.lists.size(); ++i) {
      controller->updateEnemies(opponents(c.lists[i]));
      if (i == 0) {
        for (const auto& [user, enemy] : controller->getEnemies()) firstMarkers.push_back(enemy);
      }
      // Without this wait the second list arrives while the first marker is still coming up. The
      // checks below need no wait of their own in that case, because the places are given out at
      // once.
      if (c.settle) wait(APPEARED);
    }
    EXPECT_LE(controller->getEnemies().size(), 6u);
    EXPECT_EQ(controller->getEnemies().size(), placedUsers().size()) << "one place per marker";
    if (!c.placed.empty()) EXPECT_EQ(placedUsers(), c.placed);
    else EXPECT_EQ(placedUsers().size(), 6u);
    for (const auto& [slot, user] : c.fixed) {
      // The table counts places from 1 and the controller's list from 0. The place is checked to
      // be taken before its user is read, since reading an empty one is undefined.
      ASSERT_TRUE(controller->getPositions()[slot - 1]) << "place " << slot;
      EXPECT_EQ(*controller->getPositions()[slot - 1], user);
    }
    // A replaced marker may still be on its way or already gone after the wait, so both states
    // count as having left.
    const auto flying = std::count_if(firstMarkers.begin(), firstMarkers.end(), [](const auto& e) { return e->isFlyingOut() || e->isDestroyed(); });
    EXPECT_EQ(flying, c.flownOut);
    EXPECT_EQ(map->objects.size(), controller->getEnemies().size()) << "the map holds exactly the live markers";
    // Each marker stands on its place's point and is drawn by its order of placing.
    const Value presets = kelmora::config()["space_map"]["position_preset"];
    // Equal values fall together in a set, so two markers sharing a priority would make it smaller
    // than the number of markers.
    std::set<double> priorities;
    for (std::size_t slot = 0; slot < controller->getPositions().size(); ++slot) {
      if (!controller->getPositions()[slot]) continue;
      auto enemy = controller->getEnemy(Value(*controller->getPositions()[slot]));
      ASSERT_TRUE(enemy);
      const auto at = enemy->prop->getLoc();
      // The presets are numbered from 1, so index 0 of the controller's list reads preset 1.
      EXPECT_EQ(at.x, presets[static_cast<int>(slot + 1)]["x"].asNumber());
      EXPECT_EQ(at.y, presets[static_cast<int>(slot + 1)]["y"].asNumber());
      ASSERT_TRUE(enemy->getShip());
      EXPECT_EQ(enemy->getShip()->getPosition().x, at.x) << "the ship stands on its marker";
      priorities.insert(enemy->getPriority());
      // The ship sits a fixed step below its own marker, so the label stays in front of it.
      EXPECT_EQ(enemy->getShip()->getPriority(), enemy->getPriority() - Enemy::SHIP_PRIORITY_OFFSET);
    }
    EXPECT_EQ(priorities.size(), controller->getEnemies().size()) << "no two markers share a priority";
  }
}

TEST_F(Opponents, AMarkerFlyingOutLeavesWhenItsShipHasWarpedOut) {
  controller->updateEnemies(opponents({"a"}));
  wait(APPEARED);
  auto old = controller->getEnemy(Value("a"));
  ASSERT_TRUE(old && old->isReady());
  // The same user comes again when the first marker is ready. The list is therefore accepted, and
  // the name now leads to a new marker while the old one leaves.
  controller->updateEnemies(opponents({"a"}));
  EXPECT_TRUE(old->isFlyingOut());
  EXPECT_FALSE(old->isReady()) << "no longer to be attacked";
  EXPECT_EQ(old->getShip()->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "warp_out");
  EXPECT_NE(controller->getEnemy(Value("a")), old);
  // The count is exactly one: the first list had nobody to send away, so only the second cleared
  // the selection.
  EXPECT_EQ(map->selectionClears, 1) << "the selection is dropped as the marker goes";
  // The old marker is not destroyed at once. It waits for the warp-out to end, and only then do
  // the marker and its ship go.
  wait(1.5);
  EXPECT_TRUE(old->isDestroyed());
  EXPECT_FALSE(old->getShip());
}

TEST_F(Opponents, ListsThatComeWhileTheMapIsClosedAreDropped) {
  map->showing = false;
  controller->updateEnemies(opponents({"a", "b"}));
  EXPECT_TRUE(controller->getEnemies().empty());
  EXPECT_TRUE(map->objects.empty());
  // An empty list here means that reopening the map cannot bring these opponents back; they have
  // to be asked for again.
  EXPECT_TRUE(controller->getPvpShips().len() == 0) << "nothing is remembered for later either";
}

TEST_F(Opponents, AMarkerComesUpInStepsOnTheClock) {
  controller->updateEnemies(opponents({"a"}));
  auto enemy = controller->getEnemy(Value("a"));
  ASSERT_TRUE(enemy);
  auto ship = enemy->getShip()->getSpine();
  EXPECT_EQ(ship->getCurrentAnimation(Ship::TRACKS::APPEAR), "hide_instant") << "the ship starts hidden";
  EXPECT_EQ(labelOf(enemy)->getCurrentAnimation(2), "hide") << "so does the label";
  // The status display may not exist yet or may exist without showing; both are fine at this
  // point.
  EXPECT_FALSE(enemy->getShip()->getStatusDisplay() && enemy->getShip()->getStatusDisplay()->isShowing());
  // The wait is random, so the test goes just past its upper limit. Whatever was drawn, the ship
  // must have started to show by then.
  wait(Enemy::SHOW_DELAY_MAX + 0.05);
  EXPECT_NE(ship->getCurrentAnimation(Ship::TRACKS::APPEAR), "hide_instant") << "the ship shows within the random wait";
  EXPECT_FALSE(enemy->isReady());
  // The two waits add up to APPEAR_DELAY minus 0.05. Even if the random wait was zero, the label
  // still has 0.05 to go, so the marker cannot be ready.
  wait(Enemy::APPEAR_DELAY - Enemy::SHOW_DELAY_MAX - 0.1);
  EXPECT_FALSE(enemy->isReady()) << "the label waits its delay after the ship";
  // The marker a is still coming up, so the whole list is refused and not queued: b does not turn
  // up later either.
  controller->updateEnemies(opponents({"b"}));
  EXPECT_FALSE(controller->getEnemy(Value("b"))) << "dropped while a marker appears";
  wait(APPEARED);
  EXPECT_TRUE(enemy->isReady());
  EXPECT_EQ(labelOf(enemy)->getCurrentAnimation(2), "appear");
  EXPECT_EQ(ship->getCurrentAnimation(Ship::TRACKS::APPEAR), "idle_space_map");
}

TEST_F(Opponents, ClosingTheMapWhileMarkersComeUpStopsTheirPendingSteps) {
  // The two moments fall on either side of the ship's step: at 0.0 both ship and label are still
  // pending, and just past the random wait only the label is.
  for (double closeAt : {0.0, Enemy::SHOW_DELAY_MAX + 0.05}) {
    SCOPED_TRACE(closeAt);
    // The round before ended with the map closed, and a closed map would drop the list.
    map->showing = true;
    controller->clear();
    for (const auto& o : std::exchange(map->objects, {})) o->destroy();
    controller->updateEnemies(opponents({"a"}));
    auto enemy = controller->getEnemy(Value("a"));
    const std::string before = enemy->getShip()->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR);
    wait(closeAt);
    const std::string shown = enemy->getShip()->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR);
    map->showing = false;
    // The clock runs well past both steps with the map closed. They come due in this time and have
    // to find out for themselves that they may no longer act.
    wait(APPEARED);
    EXPECT_FALSE(enemy->isReady());
    EXPECT_NE(labelOf(enemy)->getCurrentAnimation(2), "appear");
    // In the first round the ship must still have its starting animation. In the second it was
    // already showing when the map closed, so only the label's step was left to stop.
    if (closeAt == 0) EXPECT_EQ(enemy->getShip()->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), before);
    else EXPECT_NE(shown, "hide_instant");
  }
}

TEST_F(Opponents, TheLabelShowsNameRankAndLevelAsPlainText) {
  struct Case {
    Value rank;
    const char* shown;
  };
  // Rank 0 is a value with its own wording, while a missing rank leaves the text empty. The two
  // must not be mixed up.
  for (const auto& c : std::vector<Case>{{Value(0), "Unranked"}, {Value(17), "17"}, {Value(), ""}}) {
    SCOPED_TRACE(c.shown);
    controller->clear();
    for (const auto& o : std::exchange(map->objects, {})) o->destroy();
    Value list = Value::table();
    list.set("a", opponent("a", c.rank, "<red>Zed</>"));
    controller->updateEnemies(list);
    wait(APPEARED);
    auto label = labelOf(controller->getEnemy(Value("a")));
    EXPECT_EQ(text(label, "LEADERBOARD_RANKING"), c.shown);
    EXPECT_EQ(text(label, "LEVEL"), "5");
    // The name is compared with the result of the same helper that the combat HUD offers, so the
    // test does not fix how the markup is made harmless.
    EXPECT_EQ(text(label, "ENEMY_NAME"), CombatHud::plainText("<red>Zed</>")) << "never read as markup";
  }
}

TEST_F(Opponents, OpponentsAreAskedForOnlyByAPlayerReadyForBattlesAndAgainAfterARefusal) {
  auto socket = online();
  // Neither state may lead to a request, whether by a direct query or by the event of a refused
  // attack.
  for (auto state : {Player::PVP_STATE::None, Player::PVP_STATE::QuestDone}) {
    world->getPlayer()->setPvpState(state);
    controller->queryEnemies();
    kelmora::Events::instance().fire(EnemyController::ATTACK_ERROR_EVENT);
  }
  EXPECT_TRUE(socket->sentOf("getEnemies").empty());
  world->getPlayer()->setPvpState(Player::PVP_STATE::Ready);
  controller->queryEnemies();
  kelmora::Events::instance().fire(EnemyController::ATTACK_ERROR_EVENT);
  kelmora::Events::instance().fire("some_other_event");
  const auto asked = socket->sentOf("getEnemies");
  // The two requests come from the direct query and the attack error. The unrelated event adds
  // none, and neither did the loop above.
  ASSERT_EQ(asked.size(), 2u);
  // The request asks for as many opponents as there are places for markers.
  EXPECT_EQ(asked[0]["limit"], Value(6));
}

// --- the tap ---------------------------------------------------------------------------------------

// The real space map as the markers' map: its opponents' controller, its layer, its selector.
struct Picking : Opponents {
  void SetUp() override {
    Opponents::SetUp();
    if (IsSkipped()) return;
    space = world->getSpaceMap();
    // The map gets the fixture's layer before it shows, so the markers, the test's own buttons and
    // the coordinates of the taps share one layer.
    space->setObjectLayer(map->layer);
    space->show();
  }
  void TearDown() override {
    // The map is hidden while the world is still there; this also takes its markers down before
    // the base teardown.
    if (space && space->isShowing()) space->hide(true);
    space.reset();
    Opponents::TearDown();
  }
  // These helpers go through the space map's own controller. The inherited one still belongs to
  // the fake map and plays no part in these tests.
  std::shared_ptr<Enemy> marker(const char* user) const { return space->getEnemyController()->getEnemy(Value(user)); }
  std::shared_ptr<Enemy> selected() const { return space->getEnemyController()->getSelectedEnemy(); }
  SpaceMapObjectSelector& selector() const { return *space->getObjectSelector(); }
  std::shared_ptr<kelmora::GameObject> button() {
    auto b = std::make_shared<kelmora::GameObject>(map->layer);
    // The button borrows the marker's look, since only its id decides what kind of object the
    // selector takes it for.
    b->loadConfig(Value(SpaceMapObjectSelector::CAMPAIGN_BUTTON_ID), kelmora::config()["space_map"]["spines"]["enemy"]);
    b->setVisible(true);
    buttons.push_back(b);
    return b;
  }
  // With the default flags this is a fresh, unhandled tap. It lies at 0, 0 until the caller sets
  // another position.
  static kelmora::TouchPtr touch(int type, bool handled = false, bool camera = false, bool moved = false) {
    auto t = std::make_shared<kelmora::Touch>(Value(1), kelmora::TouchPoint{0, 0}, type);
    t->setHandled(handled);
    t->setCamera(camera);
    if (moved) t->setMoved(true);
    return t;
  }
  std::shared_ptr<SpaceMap> space;
  std::vector<std::shared_ptr<kelmora::GameObject>> buttons;
};

TEST_F(Picking, TheHeaviestVisibleTappableObjectUnderTheFingerIsPicked) {
  space->updateEnemyShips(opponents({"a", "b"}));
  wait(APPEARED);
  auto a = marker("a"), b = marker("b");
  ASSERT_TRUE(a && b);
  auto mission = button(), hiddenMission = button();
  hiddenMission->setVisible(false);
  auto other = std::make_shared<kelmora::GameObject>(map->layer);
  // This object has the same look and children as the others, so its unknown id is the only reason
  // for it to be passed over.
  other->loadConfig(Value("asteroid"), kelmora::config()["space_map"]["spines"]["enemy"]);
  buttons.push_back(other);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<kelmora::GameObject>> under;
    Value desired;
    std::shared_ptr<kelmora::GameObject> picked;
  };
  // The first two rows swap the order to show that weight decides. The third has equal weights,
  // where the order does: b comes first and stays. With a desired kind the lighter button wins
  // over the marker, because the marker is not a candidate at all.
  const std::vector<Case> cases = {
      {"a marker outweighs a mission button before it", {mission, a}, {}, a},
      {"and after it", {a, mission}, {}, a},
      {"of equal weights the first stays", {b, a}, {}, b},
      {"a mission button alone", {mission}, {}, mission},
      {"a hidden mission button never counts", {hiddenMission}, {}, nullptr},
      {"an untappable kind is nothing", {other}, {}, nullptr},
      {"the desired kind narrows the pick", {mission, a}, Value("campaign_button"), mission},
      {"lock_all picks nothing", {mission, a}, Value("lock_all"), nullptr},
      {"nothing under the finger", {}, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The desired kind is set in each round, also when it is empty, so a limit from one case does
    // not reach the next.
    selector().setDesiredObjectID(c.desired);
    std::vector<kelmora::platform::gfx::PropPtr> props;
    // The tagged props the layer lists under a point are the objects' children.
    for (const auto& o : c.under) {
      ASSERT_FALSE(o->getChildren().empty());
      // The selector has to find its way from this child prop back to the object that owns it.
      props.push_back(o->getChildren().front().prop);
    }
    EXPECT_EQ(selector().pick(props), c.picked);
  }
  selector().setDesiredObjectID({});
  for (const auto& o : buttons) o->destroy();
}

TEST_F(Picking, OnlyAFreshTouchUpIsConsideredAndATapOnNothingClearsTheSelection) {
  space->updateEnemyShips(opponents({"a"}));
  wait(APPEARED);
  auto a = marker("a");
  ASSERT_TRUE(a);
  // Selecting needs a marker that is ready, hence the wait above. Without a selection the rows
  // below could not show that one is kept.
  ASSERT_TRUE(space->getEnemyController()->selectEnemy(a));
  struct Case {
    const char* name;
    kelmora::TouchPtr touch;
  };
  // Each touch differs from a fresh tap in one respect, so a failure points to the one check that
  // is missing.
  const Case ignored[] = {
      {"handled by another receiver", touch(kelmora::Touch::TYPE::Up, true)},
      {"part of a camera gesture", touch(kelmora::Touch::TYPE::Up, false, true)},
      {"moved beyond a tap", touch(kelmora::Touch::TYPE::Up, false, false, true)},
      {"a touch-down", touch(kelmora::Touch::TYPE::Down)},
      {"a move", touch(kelmora::Touch::TYPE::Move)},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(space->handleTouch(c.touch));
    EXPECT_EQ(selected(), a) << "the selection stays";
  }
  // Far from every object: nothing taken, the selection cleared.
  auto far = touch(kelmora::Touch::TYPE::Up);
  // The touch itself would be accepted; only its position is changed, so that nothing lies under
  // it. It is not consumed, yet it still clears the selection.
  far->setPosition(-100000, -100000);
  EXPECT_FALSE(space->handleTouch(far));
  EXPECT_FALSE(selected());
  EXPECT_FALSE(a->isSelected());
}

TEST_F(Picking, AReadyMarkerIsSelectedByItsTapAndDeselectedByASecond) {
  space->updateEnemyShips(opponents({"a", "b"}));
  auto a = marker("a");
  ASSERT_TRUE(a);
  auto& enemies = *space->getEnemyController();
  // There has been no wait since the list came, so the marker is still appearing and the request
  // has to be refused.
  selector().updateEnemySelection(enemies, a);
  EXPECT_FALSE(a->isSelected()) << "not before it is ready";
  wait(APPEARED);
  // The priority is noted before the selection. It has to come back to exactly this value later,
  // or a marker would climb a little with every selection.
  const double base = a->getPriority();
  selector().updateEnemySelection(enemies, a);
  EXPECT_TRUE(a->isSelected());
  EXPECT_EQ(a->getPriority(), base + Enemy::SELECTED_PRIORITY);
  EXPECT_EQ(labelOf(a)->getCurrentAnimation(1), "selected");
  auto b = marker("b");
  // The first marker is still selected here. Choosing the second has to undo its priority and its
  // label animation as well as the selection.
  selector().updateEnemySelection(enemies, b);
  EXPECT_FALSE(a->isSelected()) << "one selection at a time";
  EXPECT_EQ(a->getPriority(), base);
  EXPECT_EQ(labelOf(a)->getCurrentAnimation(1), "unselected");
  EXPECT_EQ(selected(), b);
  selector().updateEnemySelection(enemies, b);
  EXPECT_FALSE(selected()) << "the selected one's tap deselects it";
  selector().updateEnemySelection(enemies, a);
  // Called without a marker, the map's function just drops whatever is selected.
  space->updateEnemySelection();
  EXPECT_FALSE(a->isSelected()) << "the map's clearing";
}

// A mission button of a level that counts its taps.
struct CountingButton : kelmora::GameObject, SpaceMapTappable {
  // The selector sees the tap and the level through SpaceMapTappable, while the GameObject side
  // gives the button its place on the layer.
  CountingButton(kelmora::platform::gfx::LayerPtr layer, int level) : GameObject(std::move(layer)), level(level) {}
  void onTouch() override { ++taps; }
  Value getMissionLevel() const override { return Value(level); }
  int level;
  int taps = 0;
};

TEST_F(Picking, ATapUnderTheFingerRunsTheHeaviestObjectWithinTheTutorialsLimits) {
  space->updateEnemyShips(opponents({"a"}));
  auto a = marker("a");
  ASSERT_TRUE(a && a->prop);
  wait(APPEARED);
  // The marker's label takes its taps (the placeholder's label box, below the marker's place).
  const auto place = a->prop->getLoc();
  // The tap aims at the label, 160 units from the marker's own place in y, where the ship stands.
  const kelmora::platform::gfx::Vec2 at{place.x, place.y - 160};
  // A mission button under the label and one of its own far away.
  auto under = std::make_shared<CountingButton>(map->layer, 3);
  under->loadConfig(Value(SpaceMapObjectSelector::CAMPAIGN_BUTTON_ID), kelmora::config()["space_map"]["spines"]["enemy"]);
  under->prop->setLoc(at.x, at.y);
  auto alone = std::make_shared<CountingButton>(map->layer, 4);
  alone->loadConfig(Value(SpaceMapObjectSelector::CAMPAIGN_BUTTON_ID), kelmora::config()["space_map"]["spines"]["enemy"]);
  // The second button is 5000 units to the side, so a tap on it cannot touch the marker or the
  // other button.
  alone->prop->setLoc(at.x + 5000, at.y);
  // Touches carry window coordinates, so the place on the layer is converted first. The result
  // tells whether the map consumed the tap.
  auto tapAt = [&](double x, double y) {
    const auto screen = map->layer->worldToWnd(x, y);
    auto t = touch(kelmora::Touch::TYPE::Up);
    t->setPosition(screen.x, screen.y);
    return space->handleTouch(t);
  };
  struct Case {
    const char* name;
    bool onMarker;        // the tap is on the marker (over the button), else on the lone button
    Value desiredLevel;
    bool preselected;     // the marker was selected before the tap
    bool consumed, selectedAfter;
    int underTaps, aloneTaps;
  };
  // With level 4 desired the lone button runs, as its level is 4. With level 3 desired the same
  // tap is not consumed: the button is not run, and the marker selected before stays selected.
  const Case cases[] = {
      {"a marker over a button is selected; the button stays shut", true, {}, false, true, true, 0, 0},
      {"the selected marker's tap deselects it", true, {}, true, true, false, 0, 0},
      {"a button runs and clears the selection", false, {}, true, true, false, 0, 1},
      {"the desired level's button runs", false, Value(4), false, true, false, 0, 1},
      {"another level's button is passed on, the selection kept", false, Value(3), true, false, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    under->taps = alone->taps = 0;
    // The selection is cleared before it is set up again, so each case starts from its own row and
    // not from the last one's result.
    space->updateEnemySelection();
    if (c.preselected) ASSERT_TRUE(space->getEnemyController()->selectEnemy(a));
    selector().setDesiredSpaceMapCampaignButtonLevel(c.desiredLevel);
    const bool consumed = c.onMarker ? tapAt(at.x, at.y) : tapAt(at.x + 5000, at.y);
    EXPECT_EQ(consumed, c.consumed);
    // The comparison also catches a wrong selection: false is expected wherever the marker must
    // not be the selected one.
    EXPECT_EQ(selected() == a, c.selectedAfter);
    EXPECT_EQ(under->taps, c.underTaps);
    EXPECT_EQ(alone->taps, c.aloneTaps);
  }
  // The limit on the level is lifted again once the cases are done.
  selector().setDesiredSpaceMapCampaignButtonLevel({});
  under->destroy();
  alone->destroy();
}

TEST_F(Picking, TheFirstShowOfAStayAsksForOpponentsOnlyForAPlayerReadyForBattles) {
  // The map was already shown once in SetUp, before this socket was made, so only the shows below
  // count.
  auto socket = online();
  for (auto state : {Player::PVP_STATE::None, Player::PVP_STATE::Ready}) {
    world->getPlayer()->setPvpState(state);
    // Hiding first ends the stay, so the show after it is a first show again. The first round asks
    // for nothing and the second asks once, which gives the single request expected below.
    space->hide(true);
    space->show();
  }
  const auto asked = socket->sentOf("getEnemies");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["limit"], Value(6));
}

TEST_F(Picking, ClosingTheMapDestroysTheMarkersAndForgetsTheOpponents) {
  space->updateEnemyShips(opponents({"a", "b"}));
  wait(APPEARED);
  // The test holds its own reference, so the marker can still be asked whether it was destroyed
  // after the map has let go of it.
  auto a = marker("a");
  ASSERT_TRUE(space->getEnemyController()->selectEnemy(a));
  EXPECT_EQ(space->getObjects().size(), 2u) << "the markers are the map's objects";
  space->hide(true);
  EXPECT_TRUE(a->isDestroyed());
  EXPECT_TRUE(space->getObjects().empty());
  EXPECT_TRUE(space->getEnemyController()->getEnemies().empty());
  EXPECT_EQ(space->getEnemyController()->getPvpShips().len(), 0u);
  EXPECT_FALSE(selected());
  EXPECT_FALSE(space->getSpaceHud()->isShowing()) << "the HUD hides with the map";
  // The map stays closed here, so an answer that arrives late must not put a marker on it.
  space->updateEnemyShips(opponents({"c"}));
  EXPECT_FALSE(marker("c")) << "a list after the close is dropped";
}

}  // namespace
}  // namespace korvane::test
