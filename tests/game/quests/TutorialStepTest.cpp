// Tutorial steps on the real colony, HUD and services: each setting applied at a step's start and
// the temporary ones undone at its end (once only), the UI arrow following its linked panel, the
// reminder, the finger, the skipped and the unlocked steps, and the wrapped task's save.
#include <gtest/gtest.h>

#include "game/root/GameTestSupport.h"

#include <functional>

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/core/config/ConfigFiles.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/buildings/Building.h"
#include "game/root/SyncController.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/bubbles/FingerPointer.h"
#include "game/space/SpaceMap.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"
#include "support/Rotations.h"
#include "support/TestFolders.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/shop/ShopController.h"

namespace korvane::test {
namespace {

using kelmora::MapPair;
using kelmora::Value;
using kelmora::nui::NUI;
using Wrapper = TutorialTaskWrapper;

using kelmora::test::rotation;

// Most tests drive a step by hand: make it from a tutorial record, call onStart, look at the real
// services, then call onFinish or abort and look again. The fixture holds what those checks
// compare against: the count of saves written, the requests the scripted server received, and the
// camera singleton.
struct TutorialStepTest : ShellTestOn<GameTest> {
  AchievementTaskFactory factory;
  std::unique_ptr<LoadedSave> save;
  std::shared_ptr<kelmora::ScriptedSocketClient> server;
  std::unique_ptr<SyncWatch> watch;
  kelmora::Nikon& camera = kelmora::Nikon::instance();

  void SetUp() override {
    ShellTestOn<GameTest>::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be asked for
    // here. Without this the rest of the setup would run on a fixture that was never built.
    if (IsSkipped()) return;
    // A loaded game writes its saves, and a server hears its requests: what the steps switch shows.
    save = std::make_unique<LoadedSave>();
    ASSERT_TRUE(save->loaded());
    server = online();
    watch = std::make_unique<SyncWatch>();
    // The arrow, finger and popup settings come from the bundle, so the steps are drawn with the
    // game's own looks. The buildings and the shop below are small records made for these tests,
    // which keeps the expected cells and lists easy to work out.
    Value looks = kelmora::test::bundleConfig("settings/presentation");
    kelmora::config().set(ArrowPointer::ID, looks[ArrowPointer::ID]);
    kelmora::config().set(FingerPointer::CONFIG, looks[FingerPointer::CONFIG]);
    kelmora::config().set("tutorial_popups", looks["tutorial_popups"]);
    // The footprints matter to the tests. The warehouse is 4 x 4, and the forced build cell is
    // expected to shift by half of that, while two houses of 2 x 2 fit side by side at the cells
    // used in the shop case.
    kelmora::config().set(
        "buildings",
        Value::record({
            {"hut", Value::record({{"name", "Hut"}, {"vertical_size", 1}, {"rotations", rotation(1, 1)}})},
            {"house_1", Value::record({{"name", "House"}, {"rotations", rotation(2, 2)}})},
            {"main_warehouse",
             Value::record({{"name", "Main warehouse"}, {"type", "main_warehouse"}, {"rotations", rotation(4, 4)}})},
        }));
    // Both buildings are on the same tab, so a shop restriction that names one of them can be seen
    // to refuse the other.
    kelmora::config().set("shop", Value::record({{"resources", Value::list({"hut", "house_1"})}}));
    player();
    root->showHud();
    // The hard limits are so wide that they clamp none of the positions and zooms the tests ask
    // for.
    camera.setLimits(-1e6, 1e6, 1e6, -1e6, 0.01, 100);
    // The soft zoom range of 1 to 5 is what a zoom percentage is measured on: the level is 1 +
    // percentage * 4, so 0.25 gives 2 and 0.5 gives 3, and anything past 1 stops at 5. Changing
    // these two numbers changes the expected zooms in the camera test and in the first quest's
    // test.
    camera.setSoftLimits(-1e6, 1e6, 1e6, -1e6, 1, 5);
    step(2);
  }
  void TearDown() override {
    // The watch goes before the save, the reverse of the order in which SetUp made them. Both
    // pointers may still be null when SetUp stopped early, and resetting a null unique_ptr does
    // nothing.
    watch.reset();
    save.reset();
    // The touch service is one instance shared by the tests, so a filter or blacklist left by a
    // step that was not ended, for instance after a failed assertion, would otherwise reach the
    // next test.
    kelmora::TouchInputService::instance().resetTouchRestrictions();
    kelmora::TouchInputService::instance().removeTouchReceiver(root);
  }

  // A tutorial step around a task of the kind (a dummy task unless told).
  std::shared_ptr<Wrapper> make(const Value& tutorial, Value record = {}) {
    // A default Value is no table, so leaving the second argument out gives the dummy task, which
    // counts as done without any event. Tests that need a task to stay open pass a record of their
    // own, such as wait_for_event.
    if (!record.isTable()) record = Value::record({{"id", "dummy_task"}});
    // The tutorial goes into the task's own record, which is where the factory looks when it
    // decides whether to wrap the task.
    record.set("tutorial", tutorial);
    auto step = std::dynamic_pointer_cast<Wrapper>(factory.createTask(record));
    // ASSERT_TRUE only works in functions returning void, so a failed cast is reported here with
    // EXPECT_TRUE and the null pointer is still returned to the caller.
    EXPECT_TRUE(step);
    return step;
  }
  std::shared_ptr<Wrapper> make(const char* tutorialJson) { return make(kelmora::json::decode(tutorialJson)); }

  // Frames with the device clock moving along, as the camera measures its steps on it.
  void fly(double seconds) {
    // The product is cut down to whole frames, so fly(2.5) runs 150 of them. The clock moves
    // before the engine steps, so that each frame already sees the time that passed since the last
    // one.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      deviceClock->advance(1.0 / 60);
      kelmora::Engine::get().step(1.0 / 60);
    }
  }
  SyncController& sync() { return *game().getSyncController(); }
  std::shared_ptr<BuildingSelector> selector() { return colony()->getBuildingSelector(); }
  std::shared_ptr<BuildingBuyer> buyer() { return colony()->getBuildingBuyer(); }
  std::shared_ptr<ShopController> shop() { return game().getShopController(); }
  // This is the service's current list, nil when no filter is set. An empty touch_filter is a
  // different thing: it leaves a list holding the mandatory labels.
  const Value& filter() { return kelmora::TouchInputService::instance().getFilterLabels(); }
  bool touchable(const char* label) { return kelmora::TouchInputService::instance().canTouchLabel(Value(label)); }
  // Whether a save asked for now writes the document.
  bool savingWrites() {
    // The save is really asked for, so a true result also raises the watch's counter. Tests that
    // expect an exact number of saves check it before calling this, or clear the watch first.
    const auto before = watch->saves();
    sync().save();
    return watch->saves() > before;
  }
  // The count covers every request since the server was set up, so callers remember the value from
  // before a step and compare against it.
  std::size_t notificationRequests() const { return server->sentOf("getNotifications").size(); }
  // A panel registered under the id in NUI's global index, shown on the HUD layer.
  kelmora::nui::PanelPtr globalPanel(const char* id) {
    // The GlobalIndex flag is what lets an arrow's ui_link find the panel by its id. The panel
    // gets a layer of its own, which the tests use to see that the arrow moved onto the panel's
    // layer.
    auto panel = NUI::create(Value::record(
        {{"id", id}, {"flags", NUI::Flags::GlobalIndex}, {"size", Value::list({100, 100})}}));
    panel->show(kelmora::RenderService::instance().createLayer());
    return panel;
  }
};

// --- each group: apply, check, end, check the undo ----------------------------------------------

TEST_F(TutorialStepTest, EachSettingIsAppliedAtTheStartAndTheTemporaryOnesUndoneAtTheEnd) {
  // The callbacks take the fixture as an argument, so the table's lambdas need no captures. The
  // tutorial stays JSON text, as in the quest data, and is decoded afresh for each case.
  struct Case {
    const char* name;
    std::function<void(TutorialStepTest&)> before;
    const char* tutorial;
    std::function<void(TutorialStepTest&)> applied;
    std::function<void(TutorialStepTest&)> undone;
  };
  // As a preparation this means that the case needs none. In the last place it means that the case
  // claims nothing about the state after the step's end.
  auto none = [](TutorialStepTest&) {};
  const Case cases[] = {
      {"a touch filter: its labels, then the mandatory ones", none, R"({"touch_filter":["build","missions"]})",
       [](TutorialStepTest& t) {
         // Indexes into a Value list start at 1. The step's two labels therefore sit at 1 and 2,
         // and the first mandatory one follows at 3.
         ASSERT_EQ(t.filter().len(), 2 + Wrapper::MANDATORY_WHITELIST().size());
         EXPECT_EQ(t.filter()[1], Value("build"));
         EXPECT_EQ(t.filter()[2], Value("missions"));
         EXPECT_EQ(t.filter()[3], Value("daily"));
         EXPECT_TRUE(t.touchable("build"));
         EXPECT_FALSE(t.touchable("spacemap"));
       },
       [](TutorialStepTest& t) {
         EXPECT_TRUE(t.filter().isNil());
         EXPECT_TRUE(t.touchable("spacemap"));
       }},
      {"an empty touch filter leaves exactly the mandatory labels", none, R"({"touch_filter":[]})",
       [](TutorialStepTest& t) {
         // An empty list still switches filtering on, so "build" is refused although the step
         // names no label. The plain number pins the length of the mandatory list itself, which
         // the case above takes from the wrapper; adding a mandatory label means changing it here
         // and in the first quest's test.
         EXPECT_EQ(t.filter().len(), 52u);
         EXPECT_TRUE(t.touchable("confirm_click"));
         EXPECT_TRUE(t.touchable("cancel_area"));
         EXPECT_TRUE(t.touchable("button_5"));
         EXPECT_FALSE(t.touchable("build"));
       },
       [](TutorialStepTest& t) { EXPECT_TRUE(t.touchable("build")); }},
      {"a blacklisted label takes no touch even when whitelisted", none,
       R"({"touch_filter":["build"],"touch_blacklist":["build","settings"]})",
       [](TutorialStepTest& t) {
         EXPECT_FALSE(t.touchable("build"));
         EXPECT_FALSE(t.touchable("settings")) << "a mandatory label loses to the blacklist too";
       },
       [](TutorialStepTest& t) {
         EXPECT_TRUE(kelmora::TouchInputService::instance().getLabelBlacklist().isNil());
         EXPECT_TRUE(t.touchable("build"));
       }},
      {"disable_touch_filter skips the whole touch group", none,
       R"({"disable_touch_filter":true,"touch_filter":[],"lock_building_selector":true})",
       [](TutorialStepTest& t) {
         // The selector lock belongs to the touch group as well: the record asks for it, and the
         // selector stays enabled because the whole group is passed over.
         EXPECT_TRUE(t.filter().isNil());
         EXPECT_TRUE(t.selector()->isEnabled());
       },
       none},
      {"the building selector locked", none, R"({"lock_building_selector":true})",
       [](TutorialStepTest& t) { EXPECT_FALSE(t.selector()->isEnabled()); },
       [](TutorialStepTest& t) { EXPECT_TRUE(t.selector()->isEnabled()); }},
      {"the camera locked", none, R"({"lock_camera":true})",
       [](TutorialStepTest& t) { EXPECT_FALSE(t.camera.touchesEnabled()); },
       [](TutorialStepTest& t) { EXPECT_TRUE(t.camera.touchesEnabled()); }},
      {"saving switched off", none, R"({"disable_saving":true})",
       [](TutorialStepTest& t) { EXPECT_FALSE(t.savingWrites()); },
       [](TutorialStepTest& t) { EXPECT_TRUE(t.savingWrites()); }},
      {"saving off before the save on start, so none is written", none,
       R"({"disable_saving":true,"save_on_start":true})",
       [](TutorialStepTest& t) { EXPECT_EQ(t.watch->saves(), 0u); },
       none},
      {"a save on start", none, R"({"save_on_start":true})",
       [](TutorialStepTest& t) { EXPECT_EQ(t.watch->saves(), 1u); },
       none},
      {"a shop restricted to a list, lifted at the end", none, R"({"restrict_shop":["hut"]})",
       [](TutorialStepTest& t) {
         // Both ids are on the shop's list, so the refusal of house_1 comes from the restriction
         // and not from a missing item.
         EXPECT_TRUE(t.shop()->_isItemAllowed("hut"));
         EXPECT_FALSE(t.shop()->_isItemAllowed("house_1"));
       },
       [](TutorialStepTest& t) {
         EXPECT_FALSE(t.shop()->areRestrictionsEnabled());
         EXPECT_TRUE(t.shop()->_isItemAllowed("house_1"));
       }},
      {"a shop restricted to a building count, lasting past the step",
       [](TutorialStepTest& t) {
         // The houses have to stand before the step starts. With the limit at 2 and two of them
         // placed, house_1 has reached its count, and hut is refused because the restriction does
         // not name it.
         t.place<fakes::FakeBuilding>("house_1", {2, 2});
         t.place<fakes::FakeBuilding>("house_1", {5, 5});
       },
       R"({"restrict_shop_to_num_buildings":["house_1",2]})",
       [](TutorialStepTest& t) {
         EXPECT_FALSE(t.shop()->_isItemAllowed("house_1")) << "two houses stand";
         EXPECT_FALSE(t.shop()->_isItemAllowed("hut"));
       },
       [](TutorialStepTest& t) {
         // This restriction outlives its step, so the case lifts it with a second step whose
         // record is empty; otherwise the shop would stay restricted for the cases that follow.
         // The second step's end sends a notification request of its own, which does no harm
         // because the loop has already compared the count for this case.
         EXPECT_TRUE(t.shop()->areRestrictionsEnabled());
         auto lift = t.make(R"({"restrict_shop_to_num_buildings":{}})");
         lift->onStart();
         EXPECT_FALSE(t.shop()->areRestrictionsEnabled());
         lift->onFinish(std::nullopt);
       }},
      {"the shop tab for the next opening stays", none, R"({"shop_tab":"resources"})",
       [](TutorialStepTest& t) { EXPECT_EQ(t.shop()->getLastSavedTab(), ShopController::TABS::Resources); },
       [](TutorialStepTest& t) { EXPECT_EQ(t.shop()->getLastSavedTab(), ShopController::TABS::Resources); }},
      {"permanent triggers by name and by record stay", none,
       R"({"permanent_trigger":["can_repair_ship",{"id":"level","value":3}]})",
       [](TutorialStepTest& t) {
         // A trigger given as a plain name is stored as true, and one given as a record stores its
         // value, here 3 under "level". Each of the two sends its own update event, hence the
         // count of 2.
         EXPECT_EQ(t.player()->getPermanentTrigger("can_repair_ship"), Value(true));
         EXPECT_EQ(t.player()->getPermanentTrigger("level"), Value(3));
         EXPECT_EQ(t.events->count(GameController::UPDATED_PERMANENT_TRIGGER), 2u);
       },
       [](TutorialStepTest& t) { EXPECT_EQ(t.player()->getPermanentTrigger("can_repair_ship"), Value(true)); }},
      {"the other campaign levels' buttons refused", none, R"({"arrow_space_map_campaign_level":1})",
       [](TutorialStepTest& t) {
         EXPECT_EQ(t.game().getSpaceMap()->getObjectSelector()->getDesiredSpaceMapCampaignButtonLevel(), Value(1));
       },
       [](TutorialStepTest& t) {
         EXPECT_TRUE(t.game().getSpaceMap()->getObjectSelector()->getDesiredSpaceMapCampaignButtonLevel().isNil());
       }},
      {"a crash landing without the trigger does nothing", none, R"({"crashland":true})",
       [](TutorialStepTest& t) {
         // 200 frames are more than three seconds, long enough for the crash in the next case to
         // happen, so its absence here means that it was never started.
         t.step(200);
         EXPECT_EQ(t.events->count(GameController::EVENT_SHIP_CRASHED), 0u);
       },
       none},
      {"a crash landing after the same step's trigger: the crash follows", none,
       R"({"permanent_trigger":["crashed_ship"],"crashland":true})",
       [](TutorialStepTest& t) {
         // The same record holds the trigger and the landing, so this passes only if triggers are
         // applied before the crash landing is looked at. In the other order it would behave like
         // the case above and no crash would follow.
         t.step(200);
         EXPECT_EQ(t.events->count(GameController::EVENT_SHIP_CRASHED), 1u);
       },
       none},
      {"a cutscene of the configuration plays",
       [](TutorialStepTest&) {
         // The cutscenes are read from the source tree's bundle. Without the environment variable
         // the path starts at the working directory, so the test then has to be run from the
         // source root.
         const char* src = std::getenv("KEL_SOURCE_DIR");
         kelmora::config().set("cutscenes",
                               configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "cutscenes.json"));
       },
       R"({"cutscene":"ftue_space_intro"})",
       [](TutorialStepTest& t) { EXPECT_TRUE(t.game().getCutsceneController()->isPlaying()); },
       [](TutorialStepTest& t) {
         // The step's end leaves the cutscene running, so it is killed by hand to keep it from
         // playing on into the later cases.
         EXPECT_TRUE(t.game().getCutsceneController()->isPlaying()) << "not ended by the step";
         t.game().getCutsceneController()->kill();
       }},
      {"a tip queued for display", none, R"({"queue_tip":"building_placing_tip"})",
       [](TutorialStepTest& t) {
         const auto& queue = t.game().getDynamicTipController()->getInstantQueue();
         ASSERT_EQ(queue.size(), 1u);
         EXPECT_EQ(queue[0], Value("building_placing_tip"));
       },
       none},
      {"a tutorial popup from its configuration", none, R"({"tutorial_popup":"oxygen_generator"})",
       [](TutorialStepTest& t) {
         EXPECT_EQ(t.game().getPopupController()->getWindows().size(), 1u);
         EXPECT_TRUE(NUI::Globals()["main_popup"].isObject());
       },
       none},
  };
  // All cases run on one fixture, one after another, so whatever a case leaves behind is seen by
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases expect exactly 0 or 1 saves, and earlier cases ask for saves of their own through
    // savingWrites, so the counter starts from nothing each time. The fired events are cleared for
    // the same reason.
    watch->clear();
    const auto asked = notificationRequests();
    events->fired.clear();
    c.before(*this);
    auto s = make(c.tutorial);
    s->onStart();
    EXPECT_TRUE(s->isActive());
    // A failed ASSERT inside the lambda leaves only the lambda. The step is still finished below,
    // so its settings do not stay on for the remaining cases.
    c.applied(*this);
    s->onFinish(std::nullopt);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(notificationRequests(), asked + 1) << "every step's end asks for the notifications";
    c.undone(*this);
    // The loop walks over a copy, because removeMapObject changes the list that getMapObjects
    // returns. Clearing the map keeps the houses of one case out of the next.
    for (const auto& object : std::vector<GameController::MapObjectPtr>(game().getMapObjects())) {
      game().removeMapObject(object);
      object->destroy();
    }
  }
}

TEST_F(TutorialStepTest, TheSelectionNarrowsToTheFirstObjectOfTheIdOrTheObjectOnTheCell) {
  auto first = place<fakes::FakeBuilding>("hut", {2, 2});
  auto second = place<fakes::FakeBuilding>("hut", {6, 6});
  auto other = place<fakes::FakeBuilding>("dome", {9, 9});
  struct Case {
    // An empty selectable means that the step narrows nothing: an id that no object has leaves
    // every building selectable and makes no arrow, even though one was asked for.
    const char* tutorial;
    std::shared_ptr<fakes::FakeBuilding> selectable;
    bool arrow;
  };
  // The id wins over the cell. In the third row the cell [9,9] belongs to the dome, yet the first
  // hut is the one that may be selected; the cell only decides when no id is given, as in the
  // fourth row.
  const Case cases[] = {
      {R"({"desired_building_to_select":"hut"})", first, false},
      {R"({"desired_building_to_select":"hut","point_arrow_on_building":true})", first, true},
      {R"({"desired_building_to_select":"hut","desired_building_select_coords":[9,9]})", first, false},
      {R"({"desired_building_select_coords":[9,9],"point_arrow_on_building":true})", other, true},
      {R"({"desired_building_to_select":"nothing_like_it","point_arrow_on_building":true})", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tutorial);
    auto s = make(c.tutorial);
    s->onStart();
    // The second hut shares its id with the first, so refusing it shows that the selection is held
    // to one object and not to a kind of building. It may be selected only in the row that narrows
    // nothing.
    EXPECT_EQ(selector()->_canSelect(second), !c.selectable) << "the second hut";
    if (c.selectable) {
      EXPECT_TRUE(selector()->_canSelect(c.selectable));
    }
    ASSERT_EQ(static_cast<bool>(s->getMapArrow()), c.arrow);
    if (c.arrow) {
      EXPECT_TRUE(s->getMapArrow()->isShown());
      EXPECT_EQ(s->getMapArrow()->prop->getParent(), c.selectable->prop) << "it hangs from the object";
      EXPECT_EQ(s->getMapArrow()->prop->getPriority(), c.selectable->getDrawPriority() + 120);
    }
    // The step drops its own pointer when it ends, so the test keeps one to be able to ask
    // afterwards whether the arrow was destroyed.
    const auto arrow = s->getMapArrow();
    s->onFinish(std::nullopt);
    EXPECT_TRUE(selector()->_canSelect(second));
    EXPECT_FALSE(s->getMapArrow());
    if (arrow) {
      EXPECT_FALSE(arrow->isLoaded()) << "destroyed";
    }
  }
}

TEST_F(TutorialStepTest, AMapArrowStandsOverTheObjectOnTheCellOrOverTheEmptyCell) {
  auto hut = place("hut", {4, 4});
  auto map = colony()->getMap();
  // The fallback stands in when the map gives no priority for the cell. The arrow is expected 1000
  // above this value, so that it is drawn over what lies there.
  const double cellPriority = map->getCellPriority({7, 7}).value_or(1000000);
  struct Case {
    const char* tutorial;
    bool onObject;
    double priority;  // of an arrow over an empty cell
  };
  // A priority given in the record replaces the cell's, and the same 1000 is added on top: 50
  // becomes 1050. The first row's 0 is not read, as its arrow hangs from the hut and is checked by
  // parent, offset and animation instead.
  const Case cases[] = {
      {R"({"map_object_arrow_position":[4,4],"map_object_arrow_offset":[10,-20],"arrow_animation":"180"})", true, 0},
      {R"({"map_object_arrow_position":[7,7]})", false, cellPriority + 1000},
      {R"({"map_object_arrow_position":[7,7],"arrow_pointer_priority":50})", false, 1050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tutorial);
    auto s = make(c.tutorial);
    s->onStart();
    auto arrow = s->getMapArrow();
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->isShown());
    if (c.onObject) {
      EXPECT_EQ(arrow->prop->getParent(), hut->prop);
      EXPECT_EQ(arrow->getOffset(), (MapPair{10, -20}));
      EXPECT_EQ(arrow->getAnimation(), "180");
    } else {
      EXPECT_EQ(arrow->prop->getPriority(), c.priority);
      EXPECT_EQ(arrow->getLayer(), map->getObjectLayer());
    }
    // These steps end through abort, which has to take the arrow down just as onFinish does.
    s->abort();
    EXPECT_FALSE(arrow->isLoaded()) << "destroyed";
  }
}

TEST_F(TutorialStepTest, TheForcedCellAllowsOnePlacementUnderAGhostWithAFingerThatGoesWhenTheBuildingIsTaken) {
  auto s = make(R"({"force_build_position":[-21,184],"mimic_building_id":"main_warehouse","finger":true})");
  s->onStart();
  ASSERT_TRUE(buyer()->getForceBuildCoordinates());
  // The buyer is given a shifted cell: with a footprint of 4 x 4, half of it is added to the first
  // coordinate and taken from the second, so (-21, 184) becomes (-19, 182). The ghost below is
  // placed from the cell as the record gives it, without the shift.
  EXPECT_EQ(*buyer()->getForceBuildCoordinates(), (MapPair{-19, 182})) << "a 4 x 4 building";
  auto ghost = s->getGhost();
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->getId(), Value("main_warehouse"));
  EXPECT_EQ(ghost->getRootLocation(), colony()->getMap()->getWorldPosFromCell({-21, 184}));
  EXPECT_EQ(ghost->prop->getPriority(), 1000);
  EXPECT_EQ(ghost->getLayer(), colony()->getMap()->getObjectLayer());
  auto finger = s->getFinger();
  ASSERT_TRUE(finger);
  EXPECT_EQ(finger->prop->getParent(), ghost->prop);
  EXPECT_EQ(finger->prop->getPriority(), 100000010);

  // The finger goes with the first move while the ghost stays until the step ends. The event is
  // sent twice because by the second time there is no finger left to remove, and the step must
  // cope with that.
  s->handleEvent(BuildingBuyer::EVENT_MOVE_BUILDING, {});
  EXPECT_FALSE(s->getFinger());
  EXPECT_FALSE(finger->isLoaded()) << "destroyed";
  s->handleEvent(BuildingBuyer::EVENT_MOVE_BUILDING, {});  // later ones only reach the task

  if (buyer()->isBuying()) buyer()->abort();
  s->onFinish(std::nullopt);
  EXPECT_FALSE(buyer()->getForceBuildCoordinates());
  EXPECT_FALSE(ghost->isLoaded()) << "destroyed";
}

TEST_F(TutorialStepTest, ZoomAndFocusFlyTheCameraUncancellably) {
  auto map = colony()->getMap();
  auto tower = place("tower", {5, 5});
  struct Case {
    const char* name;
    const char* tutorial;
    double zoom;
    MapPair at;
  };
  // The tower stands on (5, 5) and the offset [1, -1] is counted in cells, so the camera should
  // end over cell (6, 4).
  const MapPair focus = map->getWorldPosFromCell({6, 4});
  const Case cases[] = {
      {"a percentage beyond 1 zooms to the maximum", R"({"zoom":{"percentage":1.5,"time":1.5,"pos":[300,200]}})", 5,
       {300, 200}},
      {"a percentage between the limits", R"({"zoom":{"percentage":0.25,"pos":[100,-50]}})", 2, {100, -50}},
      {"a level", R"({"zoom":{"level":3,"time":1,"pos":[0,0]}})", 3, {0, 0}},
      {"a building's cell moved by the offset", R"({"focus_on_building":{"id":"tower","zoom":0.5,"time":1,"offset":[1,-1]}})",
       3, focus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.tutorial);
    s->onStart();
    // The setting is an optional, and it must hold an explicit false here; an unset value would
    // not pass.
    EXPECT_EQ(camera.getMoveCancel(), std::optional<bool>(false)) << "no finger cuts the flight short";
    // 2.5 seconds outlast the longest flight in the table, 1.5 seconds, and also the row that
    // gives no time and so depends on the default.
    fly(2.5);
    EXPECT_NEAR(camera.getTrueZoom(), c.zoom, 1e-6);
    const auto at = camera.getCamera()->getLoc();
    EXPECT_NEAR(at.x, c.at.x, 1e-6);
    EXPECT_NEAR(at.y, c.at.y, 1e-6);
    s->onFinish(std::nullopt);
    EXPECT_NEAR(camera.getTrueZoom(), c.zoom, 1e-6) << "a camera move is not undone";
  }
  (void)tower;
}

TEST_F(TutorialStepTest, TheSelectedBuildingIsDeselectedOneFrameAfterTheStart) {
  auto hut = place<fakes::FakeBuilding>("hut", {3, 3});
  selector()->select(hut);
  ASSERT_EQ(selector()->getSelected(), hut);
  auto s = make(R"({"deselect_building":true})");
  s->onStart();
  // Right after onStart the hut is still selected, because the deselection waits for a frame.
  // Running it at once would fail here.
  EXPECT_EQ(selector()->getSelected(), hut);
  step(2);
  EXPECT_FALSE(selector()->getSelected());
}

// --- the UI arrow and the reminder ----------------------------------------------------------------

TEST_F(TutorialStepTest, AUIArrowFollowsItsPanelAndDoesNotComeBackOnceThePanelHid) {
  auto panel = globalPanel("probe_button");
  auto s = make(R"({"arrow":{"spine":"ftue_arrow_w","offset":[200,-200],"ui_link":["probe_button","build"]},
                    "reminder":{"timer":2,"arrow":{"spine":"ftue_arrow_s","ui_link":["probe_button"]}}})");
  s->onStart();
  auto arrow = s->getUIArrow();
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->getId(), Value("ftue_arrow_w"));
  EXPECT_EQ(arrow->getPos(), (std::pair<double, double>{100, -100})) << "the offset in ui units (half size here)";
  step(2);
  EXPECT_TRUE(arrow->isShowing());
  EXPECT_EQ(arrow->getLayer(), panel->getLayer());
  EXPECT_EQ(s->getExtraUIElements().size(), 1u);

  // Hiding the panel destroys the arrow within the next frames. The panel is then shown again on a
  // new layer, to check that this does not bring the arrow back.
  panel->hide();
  step(2);
  EXPECT_TRUE(arrow->isDestroyedPanel());
  panel->show(kelmora::RenderService::instance().createLayer());
  // Five seconds of frames go well past the reminder's two, so a replacement arrow would have had
  // time to appear.
  for (int i = 0; i < 5 * 60; ++i) kelmora::Engine::get().step(1.0 / 60);
  EXPECT_FALSE(arrow->isShowing());
  EXPECT_EQ(s->getUIArrow(), arrow) << "the hidden panel's arrow still counts, so no reminder replaces it";

  s->onFinish(std::nullopt);
  EXPECT_FALSE(s->getUIArrow());
  EXPECT_TRUE(s->getExtraUIElements().empty());
  EXPECT_FALSE(s->hasReminder());
}

TEST_F(TutorialStepTest, AUIArrowNeedsAKnownSpineAndAPanelThatExistsWhenItIsAttached) {
  globalPanel("probe_button");
  struct Case {
    const char* tutorial;
    bool made;
    bool shows;
  };
  // An unknown spine makes no arrow at all. A link to a missing panel, or no link, still makes the
  // arrow but leaves it without anything to show on, which is why the table keeps made and shows
  // apart.
  const Case cases[] = {
      {R"({"arrow":{"spine":"ftue_arrow_x","ui_link":["probe_button"]}})", false, false},
      {R"({"arrow":{"spine":"ftue_arrow_n","ui_link":["nowhere"]}})", true, false},
      {R"({"arrow":{"spine":"ftue_arrow_e"}})", true, false},
      {R"({"arrow":{"spine":"ftue_arrow_s","scaler":"popups","ui_link":["probe_button"]}})", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tutorial);
    auto s = make(c.tutorial);
    s->onStart();
    step(3);
    // This has to stop the test on a mismatch, since the next check reads through the arrow
    // pointer.
    ASSERT_EQ(static_cast<bool>(s->getUIArrow()), c.made);
    if (c.made) {
      EXPECT_EQ(s->getUIArrow()->isShowing(), c.shows);
    }
    s->abort();
  }
}

TEST_F(TutorialStepTest, AnArrowTimerDelaysTheArrowAndTheEndDropsAPendingOne) {
  globalPanel("probe_button");
  const char* tutorial = R"({"arrow":{"spine":"ftue_arrow_s","ui_link":["probe_button"]},"arrow_timer":1})";
  auto s = make(tutorial);
  s->onStart();
  // The timer is one second, or 60 frames. At frame 30 the arrow is still pending, and after 40
  // more, at frame 70, it exists and shows.
  step(30);
  EXPECT_FALSE(s->getUIArrow());
  EXPECT_TRUE(s->hasPendingArrow());
  step(40);
  ASSERT_TRUE(s->getUIArrow());
  EXPECT_TRUE(s->getUIArrow()->isShowing());
  s->onFinish(std::nullopt);

  auto early = make(tutorial);
  early->onStart();
  step(30);
  // This step ends halfway through the delay. The 60 frames that follow carry it past the moment
  // the timer would have fired, so an arrow left pending would turn up in the last check.
  early->onFinish(std::nullopt);
  EXPECT_FALSE(early->hasPendingArrow());
  step(60);
  EXPECT_FALSE(early->getUIArrow());
}

TEST_F(TutorialStepTest, AReminderAttachesItsArrowWhileTheStepHoldsNoneAndStopsWhenTheTaskIsDone) {
  globalPanel("probe_button");
  // The task waits for an event because the reminder stops once a tick finds the task done, and
  // the default dummy task is done from the start.
  auto s = make(kelmora::json::decode(R"({"reminder":{"timer":2,"arrow":{"spine":"ftue_arrow_n","ui_link":["probe_button"]}}})"),
                kelmora::json::decode(R"({"id":"wait_for_event","event":"go"})"));
  s->onStart();
  EXPECT_TRUE(s->hasReminder());
  step(60);
  EXPECT_FALSE(s->getUIArrow());
  // The timer of two seconds is 120 frames. The first check comes at 60 and finds nothing, the
  // second at 130, just after the first tick. The next 130 frames take in another tick, which must
  // leave the same arrow in place.
  step(70);
  ASSERT_TRUE(s->getUIArrow());
  EXPECT_EQ(s->getUIArrow()->getId(), Value("ftue_arrow_n"));
  const auto first = s->getUIArrow();
  step(130);
  EXPECT_EQ(s->getUIArrow(), first) << "held: not attached again";

  s->handleEvent("go", {});
  ASSERT_TRUE(s->isDone());
  // Finishing the task does not stop the reminder at once. It ends on its next tick, so the test
  // has to wait longer than one full period of 120 frames.
  step(130);
  EXPECT_FALSE(s->hasReminder()) << "a tick that finds the task done stops the reminder";
}

// --- the wrapper ---------------------------------------------------------------------------------

TEST_F(TutorialStepTest, TheFactoryWrapsOnlyTutorialRecordsSharingTheRecord) {
  Value record = kelmora::json::decode(R"({"id":"touch_element","slot":"build","tutorial":{"lock_camera":true}})");
  auto task = factory.createTask(record);
  auto s = std::dynamic_pointer_cast<Wrapper>(task);
  ASSERT_TRUE(s);
  // isInstanceOf asks the game's own class model and not the C++ type, so code that tests for a
  // task kind has to look at the task inside the wrapper, as the checks below do.
  EXPECT_FALSE(s->isInstanceOf(kelmora::AchievementTask::staticClass())) << "no task kind in the class model";
  EXPECT_STREQ(s->className(), "korvane.achievements.tasks.TutorialTaskWrapper");
  ASSERT_TRUE(s->getTask());
  EXPECT_TRUE(s->getTask()->isInstanceOf(kelmora::TouchElementAchievementTask::staticClass()));
  // The wrapper keeps the very table it was made from and no copy. A change to the record through
  // the wrapper is therefore a change to the quest data as well.
  EXPECT_EQ(s->getRecord().identity(), record.identity()) << "the quest data's own table";
  EXPECT_FALSE(std::dynamic_pointer_cast<Wrapper>(factory.createTask(kelmora::json::decode(R"({"id":"touch_element"})"))));
  // A game kind too, configured through the wrapper.
  auto wait = std::dynamic_pointer_cast<Wrapper>(
      factory.createTask(kelmora::json::decode(R"({"id":"wait","time":3,"tutorial":{}})")));
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->getTask()->getConfig()["time"], Value(3));
}

TEST_F(TutorialStepTest, ASkippedStepAppliesOnlyItsTriggersAndHudFlagsAndItsTaskNeverStarts) {
  // The record mixes settings that a skipped step still applies, the trigger and the HUD flag,
  // with ones it leaves out, the camera lock and the touch filter. The event it waits for is never
  // sent, so the step can only be done through the skip mark.
  Value record = kelmora::json::decode(R"({"id":"wait_for_event","event":"never","tutorial":{
      "skippable":true,"lock_camera":true,"touch_filter":[],"permanent_trigger":["first_space_fight"],
      "ui_state":{"build_button":false}}})");
  auto s = std::dynamic_pointer_cast<Wrapper>(factory.createTask(record));
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->isSkippable());
  // The skip has to come before onStart, which reads the mark to decide how much of the step to
  // apply.
  s->skip();
  EXPECT_TRUE(s->getTask()->isSkipped());
  s->onStart();
  EXPECT_FALSE(s->isActive());
  EXPECT_TRUE(camera.touchesEnabled());
  EXPECT_TRUE(filter().isNil());
  EXPECT_EQ(player()->getPermanentTrigger("first_space_fight"), Value(true));
  EXPECT_EQ(game().getUIState()["build_button"], Value(false));
  EXPECT_TRUE(s->isDone()) << "through the task's skip mark";
}

TEST_F(TutorialStepTest, UnderTheUnlockedSwitchEveryStepIsDoneAndNothingIsShownOrStarted) {
  kelmora::ScopedSwitch unlocked("_UNLOCKED");
  ASSERT_TRUE(Wrapper::DISABLE_FTUE());
  const auto asked = notificationRequests();
  auto s = make(kelmora::json::decode(R"({"lock_camera":true,"touch_filter":[],"disable_saving":true})"),
                kelmora::json::decode(R"({"id":"wait_for_event","event":"never"})"));
  // The step counts as done before it has even started, although its task waits for an event that
  // never comes.
  EXPECT_TRUE(s->isDone());
  s->onStart();
  EXPECT_FALSE(s->isActive());
  EXPECT_TRUE(camera.touchesEnabled());
  EXPECT_TRUE(filter().isNil());
  s->onFinish(std::nullopt);
  // An ordinary step's end adds one notification request. Here the count must not move, because a
  // step that never became active has nothing to end.
  EXPECT_EQ(notificationRequests(), asked);

  // A sequence starting on such steps passes over them at the next event.
  kelmora::AchievementService::instance().setTaskFactory(std::make_shared<AchievementTaskFactory>());
  auto sequence = factory.createTask(kelmora::json::decode(R"({"id":"sequence","tasks":[
      {"id":"wait_for_event","event":"never","tutorial":{"lock_camera":true}},
      {"id":"wait_for_event","event":"never","tutorial":{"lock_camera":true}}]})"));
  ASSERT_TRUE(sequence);
  sequence->onStart();
  // One event is sent for each of the two steps, and neither is the one they wait for: the
  // sequence moves on because the steps already count as done.
  sequence->handleEvent("anything", {});
  sequence->handleEvent("anything", {});
  EXPECT_TRUE(sequence->isDone());
  EXPECT_TRUE(camera.touchesEnabled());
}

TEST_F(TutorialStepTest, ASecondEndUndoesNothingThatAnotherStepHolds) {
  // A quest's last step ends twice (moved past, then claimed) while another quest's step holds
  // a touch filter, a camera lock and a saving lock.
  auto last = make(R"({"touch_filter":["build"],"lock_camera":true,"disable_saving":true})");
  last->onStart();
  last->onFinish(std::nullopt);
  auto other = make(R"({"touch_filter":["spacemap"],"lock_camera":true,"disable_saving":true})");
  other->onStart();
  // Ending the first step again must not touch the filter, the camera or the saving, which now
  // belong to the other step. If the undo ran a second time, the four checks below would fail.
  last->onFinish(true);
  EXPECT_TRUE(touchable("spacemap"));
  EXPECT_FALSE(touchable("build"));
  EXPECT_FALSE(camera.touchesEnabled());
  EXPECT_FALSE(savingWrites());
  // With the other step gone as well, the camera is free again, so the repeated end did not leave
  // a lock behind either.
  other->abort();
  EXPECT_TRUE(camera.touchesEnabled());
}

TEST_F(TutorialStepTest, AWrappedTaskSavesAndLoadsExactlyAsTheTaskUnwrapped) {
  // Both sequences hold the same tasks, and only the second has tutorial records. The count of 2
  // with a single touch sent below leaves the first task half done, so the save has real progress
  // to carry.
  const char* plain = R"({"id":"sequence","tasks":[{"id":"touch_element","slot":"build","touch_count":2},
                                                   {"id":"wait_for_event","event":"go"}]})";
  const char* tutored = R"({"id":"sequence","tasks":[{"id":"touch_element","slot":"build","touch_count":2,
                                                      "tutorial":{"touch_filter":["build"]}},
                                                     {"id":"wait_for_event","event":"go","tutorial":{}}]})";
  kelmora::AchievementService::instance().setTaskFactory(std::make_shared<AchievementTaskFactory>());
  auto a = factory.createTask(kelmora::json::decode(plain));
  auto b = factory.createTask(kelmora::json::decode(tutored));
  ASSERT_TRUE(a && b);
  // Without this check the comparison could pass for the wrong reason, with two sequences of plain
  // tasks.
  ASSERT_TRUE(std::dynamic_pointer_cast<Wrapper>((*b->getTasks())[0]));
  for (auto& t : {a, b}) {
    t->onStart();
    t->handleEvent("touch_slot", {Value("build")});
  }
  const std::string saved = kelmora::json::encode(b->serialize());
  EXPECT_EQ(saved, kelmora::json::encode(a->serialize()));
  // The wrapped sequence is aborted to lift the touch filter of its first step. The plain one set
  // nothing and needs no such end.
  b->abort();

  auto restored = factory.createTask(kelmora::json::decode(tutored));
  // The restored sequence is never started. Its progress comes from the save alone, and writing it
  // out again must give the same text.
  restored->deserialize(kelmora::json::decode(saved), {});
  EXPECT_EQ(restored->getProgress(), a->getProgress());
  EXPECT_EQ(kelmora::json::encode(restored->serialize()), saved);
}

TEST_F(TutorialStepTest, ARecordAdjusterNamedByTheRecordChangesWhatTheLaterGroupsRead) {
  // The record starts without lock_camera, so the lock can only come from the adjuster, and only
  // if the adjuster runs before the camera settings are read.
  Wrapper::registerConfigAdjuster("lock_if_asked", [](Value& record, Wrapper&) {
    record.set("lock_camera", true);
  });
  auto s = make(R"({"config_adjuster":"lock_if_asked"})");
  s->onStart();
  EXPECT_FALSE(camera.touchesEnabled());
  s->onFinish(std::nullopt);
  EXPECT_TRUE(camera.touchesEnabled());
  // Adjusters are registered on the class and not on a step, so the name has to be taken out again
  // or it would still be there for later tests.
  Wrapper::unregisterConfigAdjuster("lock_if_asked");

  auto unknown = make(R"({"config_adjuster":"no_such_adjuster","lock_camera":true})");
  unknown->onStart();
  EXPECT_FALSE(camera.touchesEnabled()) << "the other groups still apply";
  unknown->abort();
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// The first quest's level as the current quest set gives it, stepped by the events that end its
// steps: each step's settings hold while it is current and go when the next one starts.
TEST_F(TutorialStepTest, TheFirstQuestsStepsHoldTheirSettingsOneAfterAnother) {
  // This text is pasted between the braces of two ui_state objects, so it must have no comma at
  // its end. Wrapping the first piece of the level in a std::string is what lets the pieces be
  // joined with +, as two character pointers cannot be added.
  const char* hidden = R"("boost_button":false,"dailygoals_button":false,"home_button":false,
      "leaderboards_button":false,"marketplace_button":false,"merchant_button":false,"missions_button":false,
      "social_button":false,"space_button":false,"spacecraft_button":false)";
  const std::string level = std::string(R"({"id":"sequence","tasks":[
    {"id":"watch_cutscene","cutscene":"ftue_space_intro","tutorial":{"lock_building_selector":true,
       "touch_filter":["background","button"],"ui_state":{)") + hidden + R"(}}},
    {"id":"speech_popup","instant_popup":true,"data":[{"actor":"Captain","content":"MISSION_NEW_HOME_CONVERSATION1"}],
     "tutorial":{"lock_camera":true,"save_on_start":true,"touch_filter":[],"ui_state":{)" + hidden + R"(}}},
    {"id":"touch_element","slot":"build","tutorial":{"disable_saving":true,"lock_camera":true,"shop_tab":"resources",
       "touch_filter":["build"],"arrow":{"spine":"ftue_arrow_w","offset":[200,-200],"ui_link":["buttons","build"]}}},
    {"id":"wait_for_event","event":"all_items_loaded","tutorial":{"disable_saving":true,"lock_camera":true}},
    {"id":"wait_for_event","event":"begin_buying_building","tutorial":{"disable_saving":true,"lock_camera":true,
       "touch_filter":["main_warehouse","background"],
       "arrow":{"spine":"ftue_arrow_w","offset":[450,0],"ui_link":["main_warehouse","background"]}}},
    {"id":"dummy_task","tutorial":{"zoom":{"percentage":0.66,"time":1.5,"pos":[10518,10000]}}},
    {"id":"building","buildings":["main_warehouse"],"count":1,"tutorial":{"disable_saving":true,"finger":true,
       "lock_building_selector":true,"lock_camera":true,"mimic_building_id":"main_warehouse",
       "ui_state":{"build_button":false},"touch_filter":["approve"],"force_build_position":[-21,184],
       "map_object_arrow_position":[-27,190]}}]})";
  kelmora::AchievementService::instance().setTaskFactory(std::make_shared<AchievementTaskFactory>());
  auto sequence = factory.createTask(kelmora::json::decode(level));
  ASSERT_TRUE(sequence);
  const auto& steps = *sequence->getTasks();
  ASSERT_EQ(steps.size(), 7u);
  // The cast succeeds for each of the seven entries because they all have a tutorial record. An
  // index out of range throws from at().
  auto stepAt = [&](std::size_t i) { return std::dynamic_pointer_cast<Wrapper>(steps.at(i)); };

  sequence->onStart();
  EXPECT_FALSE(selector()->isEnabled());
  EXPECT_TRUE(touchable("button"));
  EXPECT_FALSE(touchable("build"));
  EXPECT_EQ(game().getUIState()["missions_button"], Value(false));

  // The counter is cleared just before the event, so the single save expected below can only come
  // from the start of the speech step.
  watch->clear();
  sequence->handleEvent(CutsceneController::EVENTS::CUTSCENE_ENDED, {});
  ASSERT_TRUE(stepAt(1)->isActive());
  // The old step has to be undone before the new one is applied. In the other order the end of the
  // cutscene step would also remove the filter that the speech step has just set.
  EXPECT_TRUE(selector()->isEnabled()) << "the cutscene's lock went with it";
  EXPECT_FALSE(camera.touchesEnabled());
  EXPECT_EQ(filter().len(), 52u);
  EXPECT_EQ(watch->saves(), 1u) << "the speech step saves as it starts";

  sequence->handleEvent("SPEECH_POPUP_TASK_COMPLETE", {});
  ASSERT_TRUE(stepAt(2)->isActive());
  EXPECT_EQ(shop()->getLastSavedTab(), ShopController::TABS::Resources);
  EXPECT_FALSE(savingWrites());
  // The arrow attaches to its panel over the next frames, so it cannot be checked right after the
  // event.
  step(2);
  auto arrow = stepAt(2)->getUIArrow();
  ASSERT_TRUE(arrow);
  // This panel is the real one of the HUD shown in SetUp, not a probe made for the test, so a
  // renamed button bar in the game would be caught here.
  const auto buttons = NUI::Globals()["buttons"].as<kelmora::nui::Panel>();
  ASSERT_TRUE(buttons);
  EXPECT_TRUE(arrow->isShowing()) << "on the HUD's button bar";
  EXPECT_EQ(arrow->getLayer(), buttons->getLayer());
  EXPECT_TRUE(touchable("build"));

  sequence->handleEvent("touch_slot", {Value("build")});
  ASSERT_TRUE(stepAt(3)->isActive());
  EXPECT_TRUE(arrow->isDestroyedPanel());
  EXPECT_TRUE(filter().isNil()) << "this step filters nothing";
  // The camera stays locked across this change of steps: the ended step releases it and the new
  // one, which asks for the same lock, takes it again.
  EXPECT_FALSE(camera.touchesEnabled());

  sequence->handleEvent("all_items_loaded", {});
  ASSERT_TRUE(stepAt(4)->isActive());
  EXPECT_TRUE(touchable("main_warehouse"));
  EXPECT_FALSE(touchable("build"));

  sequence->handleEvent("begin_buying_building", {});
  ASSERT_TRUE(stepAt(5)->isActive());
  // This is the first step in the sequence after the speech that asks for neither the camera lock
  // nor the saving lock, so both must have gone with the step before it.
  EXPECT_TRUE(camera.touchesEnabled());
  EXPECT_TRUE(savingWrites());
  // Two seconds cover the 1.5 seconds of the flight. The zoom then stands at 1 + 0.66 * 4 = 3.64.
  fly(2);
  EXPECT_NEAR(camera.getTrueZoom(), 1 + 0.66 * 4, 1e-6);

  sequence->handleEvent("anything", {});  // the done dummy step passes at the next event
  auto last = stepAt(6);
  ASSERT_TRUE(last->isActive());
  ASSERT_TRUE(buyer()->getForceBuildCoordinates());
  // The cell and the building are those of the forced cell test, so the same shift by two applies.
  // The map arrow of this step points at a different cell, (-27, 190).
  EXPECT_EQ(*buyer()->getForceBuildCoordinates(), (MapPair{-19, 182}));
  EXPECT_TRUE(last->getGhost());
  EXPECT_TRUE(last->getFinger());
  ASSERT_TRUE(last->getMapArrow());
  EXPECT_TRUE(last->getMapArrow()->isShown());
  EXPECT_TRUE(touchable("approve"));
  EXPECT_EQ(game().getUIState()["build_button"], Value(false));
  // The event goes to the sequence, which hands it to its current step, and the step removes its
  // finger just as when it is called directly.
  sequence->handleEvent(BuildingBuyer::EVENT_MOVE_BUILDING, {});
  EXPECT_FALSE(last->getFinger());

  if (buyer()->isBuying()) buyer()->abort();
  sequence->handleEvent(Building::EVENT_BUILDING_BUILT, {Value("main_warehouse")});
  ASSERT_TRUE(sequence->isDone());
  sequence->onFinish(true);  // the level is claimed
  EXPECT_FALSE(last->isActive());
  EXPECT_FALSE(buyer()->getForceBuildCoordinates());
  EXPECT_FALSE(last->getMapArrow());
  EXPECT_TRUE(camera.touchesEnabled());
  EXPECT_TRUE(selector()->isEnabled());
  EXPECT_TRUE(filter().isNil());
  EXPECT_TRUE(savingWrites());
  // HUD flags are the one setting checked here that the end leaves alone. A later step has to set
  // build_button again to bring the button back.
  EXPECT_EQ(game().getUIState()["build_button"], Value(false)) << "HUD flags outlast the quest";
}

}  // namespace
}  // namespace korvane::test
