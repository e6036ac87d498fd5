// The space map scene on the UI shell's world: the fade stepped frame by frame, the orders of
// show and hide (touch receivers, the space camera and its seek, the colony's drawing, the
// parallax list, the opponents' and battles' queries, the show's event), the scene objects and
// their queries, the PvP hooks, and the save at "finished_mission".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/colony/MapController.h"
#include "game/core/Player.h"
#include "game/space/SpaceGame.h"
#include "game/space/SpaceMap.h"
#include "game/space/SpaceMapMissionArrows.h"
#include "game/ui/ShellTestSupport.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Every test gets a fresh map that the shell's game uses as its space map. The camera, the touch
// service and the configuration are singletons, so a map left showing would reach beyond its own
// test.
struct SpaceMapTest : ShellTest {
  std::shared_ptr<SpaceMap> map = std::make_shared<SpaceMap>();
  // What the root was asked to do, in order.
  std::vector<std::string> rootCalls;

  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp returns only from that function, so the derived part has to stop by
    // itself.
    if (IsSkipped()) return;
    // The soft zoom range 1 to 8 and the hard range 0.8 to 8.5 differ from the colony camera's 2
    // to 5 and 1.5 to 5.5, so a zoom check tells which of the two configurations is in force.
    kelmora::config().set("space_camera", kelmora::json::decode(R"({"screen_scale": 640,
      "bound_lefttop": [-6500, 3500], "bound_rightbottom": [6500, -3500], "limit_zoom": [0.8, 8.5],
      "soft_bound_lefttop": [-6000, 3000], "soft_bound_rightbottom": [6000, -3000], "soft_limit_zoom": [1, 8],
      "zoom_adjust_lefttop": [0, 360], "zoom": [2, 5]})"));
    kelmora::config().set("camera", kelmora::json::decode(R"({"limit_zoom": [1.5, 5.5], "soft_limit_zoom": [2, 5]})"));
    // The single main_screen entry has a type, so a recorded "parallax:background" proves that
    // this list was passed and not the empty combat one.
    kelmora::config().set("space_map", kelmora::json::decode(R"({"max_pvp_ships": 6,
      "space_map_parallax": {"main_screen": [{"type": "background"}], "combat": []}})"));
    kelmora::config()["misc"].set("fusion_cells_for_pvp", 1);
    SpaceMap::RootHooks hooks;
    // Value lists count from 1, so list[1] is the first entry. A list without a type is recorded
    // as "parallax:?", and ":create" marks a call with the create flag set, which no expected
    // order here contains.
    hooks.setParallaxConfig = [this](const Value& list, bool create) {
      rootCalls.push_back(std::string("parallax:") + list[1]["type"].asString("?") + (create ? ":create" : ""));
    };
    hooks.createParallaxObjects = [this] { rootCalls.push_back("createParallax"); };
    hooks.destroyParallaxObjects = [this] { rootCalls.push_back("destroyParallax"); };
    hooks.queryBattles = [this] { rootCalls.push_back("battles"); };
    map->setRootHooks(std::move(hooks));
    game().setSpaceMap(map);
    kelmora::Engine::get().setSimStep(1.0 / 60);
  }
  // A test that stops at a failed assertion can leave the map open, so it is closed with a
  // destroying hide before the shell's own teardown.
  void TearDown() override {
    if (map->isShowing()) map->hide(true);
    ShellTest::TearDown();
  }
  // The object carries no configuration beyond its id, by which the map finds it. It starts
  // visible so that a hide makes a difference that can be checked.
  std::shared_ptr<kelmora::GameObject> object(const char* id) {
    auto o = std::make_shared<kelmora::GameObject>(nullptr);
    o->loadConfig(Value(id), Value::table());
    o->setVisible(true);
    return o;
  }
  static kelmora::Nikon& camera() { return kelmora::Nikon::instance(); }
  // The camera keeps its hard limits multiplied by the screen scale, so the division gives back
  // the configured figure: 8.5 for the space map, 5.5 for the colony.
  static double hardZoomMax() { return camera().getLimits().zoom[1] / camera().getScreenScale(); }
};

TEST_F(SpaceMapTest, TheFadeStepsOnceAFrameAndRefusesASecondCallbackWhileOneWaits) {
  int done = 0, refused = 0;
  ASSERT_TRUE(map->setTargetAlpha(1, [&] { ++done; }));
  ASSERT_TRUE(map->getFadeOverlay()) << "made on the first request";
  EXPECT_EQ(map->getFadeOverlay()->getLayer(), kelmora::RenderService::instance().getSystemLayer());
  // Touches are off while the callback waits and are on again once the frame that runs it is over.
  EXPECT_FALSE(kelmora::TouchInputService::instance().getHandleTouches());
  // The first callback is still waiting, so the opposite target is turned down and the running
  // fade keeps its direction: done still arrives on frame 60.
  EXPECT_FALSE(map->setTargetAlpha(0, [&] { ++refused; }));
  step(59);
  EXPECT_EQ(done, 0);
  step();
  EXPECT_EQ(done, 1) << "60 frames of 1/60 s from clear to black";
  EXPECT_TRUE(kelmora::TouchInputService::instance().getHandleTouches());
  // Already black: a fade to black calls back at the next frame.
  ASSERT_TRUE(map->setTargetAlpha(1, [&] { ++done; }));
  step();
  EXPECT_EQ(done, 2);
  ASSERT_TRUE(map->setTargetAlpha(0));
  step(60);
  EXPECT_EQ(map->getAlpha(), 0);
  EXPECT_EQ(refused, 0) << "a refused callback never runs";
}

// Both rounds use the same map, the second after a full disable, so enable is also shown to set
// the scene up again. The PvP state changes where the camera ends, x 750 at zoom 2.4 or x 0 at
// zoom 2.75, but not the order of the root's calls.
TEST_F(SpaceMapTest, AShowSetsTheSceneUpInItsOrderAndEndsWithItsEvent) {
  struct Case {
    const char* name;
    bool pvpReady;
    double x, zoom;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"before PvP", false, 750, 2.4, {"parallax:background", "createParallax", "battles"}},
      {"PvP-ready", true, 0, 2.75, {"parallax:background", "createParallax", "battles"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player()->setPvpState(c.pvpReady ? Player::PVP_STATE::Ready : Player::PVP_STATE::None);
    rootCalls.clear();
    events->fired.clear();
    map->enable();
    EXPECT_TRUE(map->isShowing());
    EXPECT_EQ(rootCalls, c.calls);
    const auto receivers = kelmora::TouchInputService::instance().getTouchReceivers();
    ASSERT_GE(receivers.size(), 2u);
    EXPECT_EQ(receivers[0], root) << "the UI root stays first";
    EXPECT_EQ(receivers[1].get(), static_cast<kelmora::TouchReceiver*>(map.get())) << "the map is second";
    EXPECT_EQ(camera().getZoomMin(), 1);
    EXPECT_EQ(camera().getZoomMax(), 8);
    EXPECT_NEAR(hardZoomMax(), 8.5, 1e-9);
    step();
    EXPECT_NEAR(camera().getTrueZoom(), c.zoom, 1e-6);
    EXPECT_NEAR(camera().getCameraPosition()[0], c.x, 1e-6);
    const auto& fog = colony()->getMap()->getFog();
    EXPECT_TRUE(!fog || !fog->isEnabled()) << "the colony map is not drawn";
    ASSERT_FALSE(events->fired.empty());
    EXPECT_EQ(events->fired.back().event, SpaceMap::EVENTS::ShowingSpaceMap) << "the show's last step";
    map->disable();
    EXPECT_FALSE(map->isShowing());
  }
}

// Both rounds pass false as hide's first argument, so isShowing stays true although the objects
// are invisible, and show can bring the same ones back. The disable at the end is what empties the
// list.
TEST_F(SpaceMapTest, OnlyADestroyingHideEndsTheStayAndDropsTheSceneObjects) {
  map->enable();
  // The first show built the path; an opponent marker joins it.
  std::shared_ptr<kelmora::GameObject> path = map->getMissionPath();
  ASSERT_TRUE(path);
  auto enemy = object("enemy");
  map->insertObject(enemy);
  struct Case {
    const char* name;
    bool destroy, keepParallax;
    bool showing, parallaxDestroyed;
  };
  for (const Case& c : {Case{"before a battle", false, false, true, true}, Case{"under the ship designer", false, true, true, false}}) {
    SCOPED_TRACE(c.name);
    rootCalls.clear();
    map->hide(c.destroy, c.keepParallax);
    EXPECT_EQ(map->isShowing(), c.showing);
    EXPECT_EQ(rootCalls == std::vector<std::string>{"destroyParallax"}, c.parallaxDestroyed);
    EXPECT_FALSE(path->isVisible());
    EXPECT_FALSE(enemy->isVisible());
    EXPECT_EQ(map->getObjects().size(), 2u) << "hidden, not destroyed";
    EXPECT_EQ(camera().getZoomMax(), 5) << "the colony's zoom limits";
    EXPECT_NEAR(hardZoomMax(), 5.5, 1e-9);
    const auto receivers = kelmora::TouchInputService::instance().getTouchReceivers();
    EXPECT_EQ(std::count_if(receivers.begin(), receivers.end(),
                            [&](const auto& r) { return r.get() == static_cast<kelmora::TouchReceiver*>(map.get()); }),
              0);
    rootCalls.clear();
    // show asks for the parallax objects in both rounds, so after the round that kept them the
    // root is told to create what it was never told to destroy.
    map->show();
    EXPECT_TRUE(path->isVisible()) << "a re-show makes the same objects visible";
    EXPECT_TRUE(enemy->isVisible());
    EXPECT_EQ(rootCalls, (std::vector<std::string>{"parallax:background", "createParallax", "battles"}))
        << "no opponents asked again while the objects exist";
  }
  map->disable();
  EXPECT_FALSE(map->isShowing());
  EXPECT_TRUE(map->getObjects().empty());
}

// The markers live on the map's object layer: it must be drawn (a world layer of the main frame
// buffer, over the backdrop and under the HUD) and follow the camera while the map shows, and
// leave both when it hides, however often the map opens.
TEST_F(SpaceMapTest, TheObjectLayerIsDrawnUnderTheCameraExactlyWhileTheMapShows) {
  auto& render = kelmora::RenderService::instance();
  const auto layer = map->getObjectLayer();
  auto count = [](const std::vector<kelmora::platform::gfx::LayerPtr>& list, const kelmora::platform::gfx::LayerPtr& l) {
    return std::count(list.begin(), list.end(), l);
  };
  // The program's list: the backdrop and the colony's world layers, then the HUD.
  if (!render.getMainFrameBuffer()) render.initializeMainFrameBuffer();
  // Layers without a name count as world layers and named ones as interface, so the map's layer
  // has to land in third place, between the two unnamed ones and "HUD".
  render.setLayers({render.createLayer(), render.createLayer(), render.createLayer("HUD")});
  const auto before = render.getLayers();
  struct Case {
    const char* name;
    bool destroy;
  };
  for (const Case& c : {Case{"hidden for a battle", false}, Case{"closed", true}}) {
    SCOPED_TRACE(c.name);
    // The second pass calls show on a map that is already open, with no hide between, so the
    // counts of 1 prove that the layer is not added twice.
    for (int open = 0; open < 2; ++open) {
      if (open == 0) map->enable();
      else map->show();
      const auto drawn = render.getRenderTable();
      EXPECT_EQ(count(drawn, layer), 1) << "drawn once by the main frame buffer";
      EXPECT_EQ(count(camera().getLayers(), layer), 1) << "moved and zoomed with the camera";
      ASSERT_TRUE(layer->getCamera());
      const auto layers = render.getLayers();
      const auto at = std::find(layers.begin(), layers.end(), layer);
      ASSERT_NE(at, layers.end());
      // With the list set above the order must be world, world, map, HUD: only named layers may
      // follow the map's layer, and none may come before it.
      EXPECT_TRUE(std::none_of(std::next(at), layers.end(), [](const auto& l) { return !kelmora::RenderService::layerName(l); }))
          << "over every other world layer";
      EXPECT_TRUE(std::none_of(layers.begin(), at, [](const auto& l) { return kelmora::RenderService::layerName(l).has_value(); }))
          << "under the HUD and the windows";
    }
    // After the first round's hide the stay is still open, so the second round also covers enable
    // on a map that was hidden but not closed.
    map->hide(c.destroy);
    EXPECT_EQ(count(render.getLayers(), layer), 0);
    EXPECT_EQ(count(render.getRenderTable(), layer), 0);
    EXPECT_EQ(count(camera().getLayers(), layer), 0);
    EXPECT_EQ(render.getLayers(), before) << "the other layers as they were";
  }
}

TEST_F(SpaceMapTest, TheSceneObjectsAreFoundByKindAndRemovedByPositionOrSearch) {
  // stray has the same id as two inserted objects but is never inserted itself, so removing it
  // shows that removal goes by identity and not by id.
  auto path = object("mission_arrows"), first = object("enemy"), second = object("enemy"), stray = object("enemy");
  for (const auto& o : {path, first, second}) map->insertObject(o);
  EXPECT_EQ(map->getObjectByID(Value("enemy")), first) << "the first of its kind";
  EXPECT_EQ(map->getObjectByID(Value("mission_arrows")), path);
  EXPECT_FALSE(map->getObjectByID(Value("campaign_button")));
  map->removeObject(stray);
  EXPECT_EQ(map->getObjects().size(), 3u) << "an object not in the list is left alone";
  // Position 0 holds path, not second, so trusting the position would drop the wrong object.
  map->removeObject(second, 0);
  EXPECT_EQ(map->getObjects(), (std::vector<std::shared_ptr<kelmora::GameObject>>{path, first}))
      << "a wrong position falls back to the search";
  map->removeObject(path, 0);
  EXPECT_EQ(map->getObjectByID(Value("enemy")), first);
  EXPECT_FALSE(map->getObjectByID(Value("mission_arrows")));
}

// The price is 1, and owned plus pending cells must cover it: 0 + 1 is enough, 1 - 1 is not.
TEST_F(SpaceMapTest, AnAttackNeedsAndChargesTheConfiguredFusionCellsInTheStay) {
  struct Case {
    double own, pending;
    bool enough;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}, Case{1, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.own) + " owned, " + std::to_string(c.pending) + " pending");
    auto p = std::make_shared<Player>();
    game().setPlayer(p);
    // The player's purse asks the world's space game, which forwards to this map.
    game().setSpaceScreens(std::make_shared<SpaceGame>(std::weak_ptr<CombatController>{}));
    p->addFusionCells(c.own);
    map->enable();
    map->getTemporaryInventory()->changeFusionCells(c.pending);
    EXPECT_EQ(map->hasEnoughFusionCells(), c.enough);
    // The charge does not ask whether there is enough, so the pending change falls by 1 in every
    // case, down to -2 in the last.
    map->useUpFusionCells();
    EXPECT_EQ(map->getTemporaryInventory()->getFusionCellChange(), c.pending - 1);
    if (c.enough) EXPECT_EQ(p->getFusionCells(), c.own + c.pending - 1) << "the purse counts the charge";
    // The change stands at pending - 1 here, so adding 1 - pending brings it back to 0 before the
    // stay ends.
    map->getTemporaryInventory()->changeFusionCells(1 - c.pending);
    map->hide(true);
  }
  game().setSpaceScreens(game().fakeSpaceScreens());
}

TEST_F(SpaceMapTest, BattleReportsAreKeptOnlyOutsideBattlesAfterTheShipyard) {
  const Value reports = Value::list({Value::record({{"id", "b-1"}})});
  struct Case {
    const char* name;
    Value list;
    bool inCombat, shipyard, kept;
  };
  const Case cases[] = {{"a report, shipyard built", reports, false, true, true},
                        {"during a battle", reports, true, true, false},
                        {"before the shipyard", reports, false, false, false},
                        {"an empty list", Value::table(), false, true, false},
                        {"no list", Value("oops"), false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map each round starts without reports, so one kept earlier cannot pass for this
    // round's.
    auto m = std::make_shared<SpaceMap>();
    game().fakeSpaceScreens()->inCombat = c.inCombat;
    player()->setPermanentTrigger("shipyard_built", c.shipyard);
    m->showBattleDetails(c.list);
    EXPECT_EQ(m->getBattleReports().isTable(), c.kept);
  }
}

TEST_F(SpaceMapTest, AFinishedMissionSavesWhileTheMapIsEnabled) {
  auto& sync = *game().sync;
  // The same event is fired three times, and only the middle one, between enable and disable, may
  // raise the count.
  kelmora::Events::instance().fire("finished_mission");
  EXPECT_EQ(sync.count("save"), 0u) << "not before enable";
  map->enable();
  kelmora::Events::instance().fire("finished_mission");
  EXPECT_EQ(sync.count("save"), 1u);
  map->disable();
  kelmora::Events::instance().fire("finished_mission");
  EXPECT_EQ(sync.count("save"), 1u) << "not after disable";
}

TEST_F(SpaceMapTest, ASaveOverADocumentThatDoesNotReadWritesNothing) {
  // An empty Value makes the user data null, the condition under which the save must give up.
  game().sync->userData = Value();
  kelmora::test::LogCapture logs;
  map->saveSpaceMap();
  EXPECT_TRUE(game().sync->storedDocuments.empty());
  EXPECT_TRUE(logs.contains("SpaceMap:saveSpaceMap data was null!", kelmora::LogLevel::Error));
}

}  // namespace
}  // namespace korvane::test
