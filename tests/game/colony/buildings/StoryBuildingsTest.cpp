// The story's buildings on the colony map: the hangar's three states and their animations, its
// state across a load (with the event it queues for the quests), the jump drive's gift
// animations and their passes, and the hovering ship's model by the ship's level.
#include <gtest/gtest.h>

#include "game/core/GameEvents.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/ShipInfoHolder.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/objects/StoryShips.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "platform/core/Json.h"
#include "support/Rotations.h"

namespace korvane::test {
namespace {

using colony::Hangar;
using colony::JumpDrive;

using kelmora::test::rotation;

// Uses a catalogue of just two small buildings instead of the shipped one, so the tests depend on
// nothing but the state machines they check.
class StoryBuildingsTest : public ColonyTest {
 protected:
  StoryBuildingsTest() {
    // Both are called for the world they set up, and the returned objects are not needed here.
    colony();
    player();
    kelmora::config().set("buildings", Value::record({{"hangar", Value::record({{"type", "hangar"}, {"rotations", rotation(1, 1)}})},
                                                      {"jump_drive", Value::record({{"type", "jump_drive"}, {"rotations", rotation(2, 2)}})}}));
    recordEvents();
  }
  // A new hangar on the map, in the state CRASHED_SHIP_REPAIR. It comes back null, and off the
  // map, if the factory makes something else.
  std::shared_ptr<Hangar> hangar(MapPair cell = {5, 5}) {
    auto made = std::dynamic_pointer_cast<Hangar>(colony::BuildingFactory().create("hangar"));
    if (made) game().addMapObject(made, cell);
    return made;
  }
  bool registeredAsFake(const std::shared_ptr<kelmora::MapObject>& object) {
    const auto& fakes = colony()->getBuildingSelector()->getFakeObjects();
    return std::find(fakes.begin(), fakes.end(), object) != fakes.end();
  }
  bool trigger(const char* name) { return player()->getPermanentTrigger(name).truthy(); }
  // Places the loaded hangar but leaves onDeserialized to the test, so that the test can read the
  // event queue before the state is taken up.
  std::shared_ptr<Hangar> load(int state) {
    kelmora::ClassRegistry table;
    registerColonyClasses(table);
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(table));
    const std::string saved = R"({"o":{"__id":"class korvane.game.map.buildings.Hangar","state":)" + std::to_string(state) +
                              R"(,"building":{"id":"hangar","pos":[5,5]}}})";
    auto loaded = reader.deserialize(kelmora::json::decode(saved))["o"].as<Hangar>();
    if (loaded) game().addMapObject(loaded);
    return loaded;
  }
  // An entry may be the bare event name, a record with a "name", or a list that starts with it.
  // All three forms are accepted, and an entry counts once even if several match.
  int queued(const char* event) {
    int n = 0;
    const Value& queue = game().getEventQueue();
    // Value lists count from one, so the last index is the length itself.
    for (std::size_t i = 1; i <= queue.len(); ++i) {
      const Value entry = queue[static_cast<int>(i)];
      n += entry == Value(event) || entry["name"] == Value(event) || entry[1] == Value(event) ? 1 : 0;
    }
    return n;
  }
};

// The hangar only moves forward, and only on the event its state waits for. The designer closing
// before the port stands must not skip a step, and a second finished port must not replay the
// animation.
TEST_F(StoryBuildingsTest, TheHangarPlaysEachStepOfTheRepairOnceAndIgnoresTheOthers) {
  struct Case {
    const char* name;
    const char* event;
    int stateBefore;
    int stateAfter;
    const char* animation;  // nothing when the event is ignored
  };
  const std::vector<Case> cases = {
      {"the port is finished", "show_shipyard", Hangar::CRASHED_SHIP_REPAIR, Hangar::BUILT_SHIPYARD, "finished_port"},
      {"the designer closes too early", GameEvents::CLOSED_SHIP_DESIGNER, Hangar::CRASHED_SHIP_REPAIR,
       Hangar::CRASHED_SHIP_REPAIR, nullptr},
      {"the port again, once idle", "show_shipyard", Hangar::BUILT_SHIPYARD, Hangar::BUILT_SHIPYARD, nullptr},
      {"the designer closes", GameEvents::CLOSED_SHIP_DESIGNER, Hangar::BUILT_SHIPYARD, Hangar::REPAIRED_SHIP, "finished_ship"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = hangar();
    ASSERT_TRUE(h);
    // A new hangar starts one state earlier, so it is led through the port's step first. Ending
    // the animation leaves it idle, which is where the ignored and the next event should find it.
    if (c.stateBefore == Hangar::BUILT_SHIPYARD) {
      kelmora::Events::instance().fire("show_shipyard");
      h->endAnimation();
    }
    ASSERT_EQ(h->getState(), c.stateBefore);
    // Taken just before the event, so an ignored one can be shown to leave the animation alone.
    const std::string before = h->getAnimationName();
    kelmora::Events::instance().fire(c.event);
    EXPECT_EQ(h->getState(), c.stateAfter);
    EXPECT_EQ(h->getAnimationName(), c.animation ? c.animation : before);
    game().removeMapObject(h);
    h->destroy();
  }
}

// The event changes the state at once, but the trigger and the news for the quests wait for the
// end of the animation. The last step also removes the hangar, so this test has nothing to clean
// up.
TEST_F(StoryBuildingsTest, TheEndOfEachAnimationMovesTheStoryOn) {
  auto h = hangar();
  ASSERT_TRUE(h);
  EXPECT_TRUE(registeredAsFake(h)) << "a touch in its box selects it";
  kelmora::Events::instance().fire("show_shipyard");
  EXPECT_EQ(events->count(Hangar::EVENT_HANGAR_ANIMATION_ENDED), 0u) << "not before the animation ends";
  h->endAnimation();
  EXPECT_TRUE(trigger("hangar_idle_port"));
  EXPECT_EQ(events->count(Hangar::EVENT_HANGAR_ANIMATION_ENDED), 1u);
  // Once the port stands the hangar is no longer selected by a touch.
  EXPECT_FALSE(registeredAsFake(h));

  kelmora::Events::instance().fire(GameEvents::CLOSED_SHIP_DESIGNER);
  EXPECT_FALSE(h->isDestroyed()) << "stays while it plays";
  h->endAnimation();
  EXPECT_TRUE(h->isDestroyed());
  EXPECT_TRUE(game().getMapObjectsOfType("hangar").empty());
  EXPECT_EQ(events->count(Hangar::EVENT_HANGAR_ANIMATION_ENDED), 2u);
}

// State 3 is a finished story: the loaded hangar does not stay on the map. In each state the event
// is queued once, so quests that start after the load still learn of it.
TEST_F(StoryBuildingsTest, ALoadedHangarTakesUpItsStateAndQueuesTheEventForTheQuests) {
  struct Case {
    int state;
    bool stands;
    bool fake;
    bool idleTrigger;
  };
  const std::vector<Case> cases = {{1, true, true, false}, {2, true, false, true}, {3, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    game().clearMap();
    // The trigger belongs to the player and outlives the map. Without the reset, state 3 would
    // still see the one that state 2 set.
    player()->setPermanentTrigger("hangar_idle_port", false);
    // The queue keeps the entries of earlier cases, so only the difference counts.
    const int before = queued(Hangar::EVENT_HANGAR_ANIMATION_ENDED);
    auto h = load(c.state);
    ASSERT_TRUE(h);
    h->onDeserialized();
    EXPECT_EQ(!game().getMapObjectsOfType("hangar").empty(), c.stands);
    EXPECT_EQ(registeredAsFake(h), c.fake);
    EXPECT_EQ(trigger("hangar_idle_port"), c.idleTrigger);
    EXPECT_EQ(queued(Hangar::EVENT_HANGAR_ANIMATION_ENDED), before + 1);
    if (c.state == 2) {
      // The idle animation, not "finished_port": a step that was played before the save is not
      // shown again.
      EXPECT_EQ(h->getAnimationName(), "idle_port");
    }
    if (c.stands) {
      EXPECT_EQ(h->serialize()["state"], Value(c.state));
    }
    h->destroy();
  }
}

// _onPass answers whether the animation should play once more. Passes 1 to 5 say yes, and pass 6
// says no and returns the drive to "idle".
TEST_F(StoryBuildingsTest, AGiftPlaysTheJumpDriveAgainUntilItsPassesExceedTheLimit) {
  // The drive is never put on the map; it hears the gift events as soon as it is created.
  auto drive = std::dynamic_pointer_cast<JumpDrive>(colony::BuildingFactory().create("jump_drive"));
  ASSERT_TRUE(drive);
  struct Case {
    const char* event;
    const char* animation;
  };
  for (const Case& c : std::vector<Case>{{"Gift", "work"}, {"sent_gift", "incoming"}}) {
    SCOPED_TRACE(c.event);
    kelmora::Events::instance().fire(c.event);
    EXPECT_EQ(drive->getAnimationName(), c.animation);
    for (int pass = 1; pass <= 5; ++pass) EXPECT_TRUE(drive->_onPass(pass)) << pass;
    // A second gift in the middle starts the count again.
    kelmora::Events::instance().fire(c.event);
    for (int pass = 1; pass <= 5; ++pass) EXPECT_TRUE(drive->_onPass(pass)) << pass;
    EXPECT_FALSE(drive->_onPass(6));
    EXPECT_EQ(drive->getAnimationName(), "idle");
  }
  drive->destroy();
}

// The model changes every ten levels, with the tens still in the lower one: 10 is model 1 and 11
// is model 2, 40 is model 4 and 41 is model 5.
TEST_F(StoryBuildingsTest, TheHoveringShipsModelFollowsTheShipsLevel) {
  struct Case {
    double level;
    const char* model;
  };
  const std::vector<Case> cases = {{1, "ship_1_"}, {10, "ship_1_"}, {11, "ship_2_"}, {20, "ship_2_"},
                                   {21, "ship_3_"}, {40, "ship_4_"}, {41, "ship_5_"}};
  // One ship serves all cases, so each level is a change of model on a living object and not a
  // fresh start.
  auto ship = HoveringShip::create(StoryShip::mapLayer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    player()->getShip()->setConfig(Value::record({{"level", c.level}}));
    kelmora::Events::instance().fire(GameEvents::SHIP_UPGRADED, Value("ship"), Value(c.level));
    EXPECT_EQ(ship->getBaseAnim(), c.model);
    // The levitation on track 2 carries the model's prefix, while the shadow on track 4 has the
    // same names for all models.
    EXPECT_EQ(ship->getTrackAnimations().at(2), std::string(c.model) + "levitating");
    EXPECT_EQ(ship->getTrackAnimations().at(4), "shadow_off");
  }
  ship->hoverWithShadow();
  EXPECT_EQ(ship->getTrackAnimations().at(4), "idle");
  ship->flyAway();
  // The ship still has the model of the last case, level 41, hence the 5.
  EXPECT_EQ(ship->getTrackAnimations().at(2), "ship_5_leave");
  ship->destroy();
}

}  // namespace
}  // namespace korvane::test
