// The space map's bubble buttons on the bundle's placeholder looks: what each shows, where it
// stands and what its tap does; and the tutorial markers' label.
#include <gtest/gtest.h>

#include "fakes/FakeSpaceScreens.h"
#include "game/space/SpaceMapBubbles.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/space/TapHereIcon.h"
#include "kelmora/map/camera/Nikon.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// A world that notes the root's switch between colony and space map.
class SwitchingWorld : public SpaceMapWorld {
 public:
  // The base version is not called, so the map keeps showing after a tap and the test can go on
  // with it.
  void toggleSpaceMap() override { ++toggles; }
  int toggles = 0;
};

struct Bubbles : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    if (IsSkipped()) return;
    // The base fixture's world is let go before its replacement is built, so this fixture does not
    // hold two worlds at once.
    world.reset();
    switching = std::make_shared<SwitchingWorld>();
    // Both pointers hold the same world: the fixture's helpers use world, and the tests read
    // toggles through switching.
    world = switching;
    // The new world comes with a new player, so the ship is given its data here.
    world->getPlayer()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
    world->setScreens(screens);
  }
  void TearDown() override {
    // This second reference is dropped first; otherwise it would keep the world alive through the
    // base teardown.
    switching.reset();
    SpaceMapFixture::TearDown();
  }
  template <typename Button>
  std::shared_ptr<Button> make() {
    return Button::create(layer);
  }
  // Members are initialized before SetUp runs, so the layer is there before the fixture has set up
  // its world.
  kelmora::platform::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer();
  std::shared_ptr<fakes::FakeSpaceScreens> screens = std::make_shared<fakes::FakeSpaceScreens>();
  std::shared_ptr<SwitchingWorld> switching;
};

TEST_F(Bubbles, EachButtonShowsItsLabelAtItsPriorityAndPlace) {
  struct Case {
    std::shared_ptr<SpaceMapBubble> button;
    const char *id, *slot, *label;
    double priority, x, y;
  };
  const Case cases[] = {
      {make<ReturnHomeButton>(), "return_home", "RETURN_HOME", "Return Home", 50, 0, -200},
      {make<ManageShipButton>(), "manage_ship", "MANAGE_SHIP", "Manage Ship", 100, -200, 50},
      {make<ManageSpaceStationButton>(), "manage_space_station", "MANAGE_STATION", "Manage Spacestation", 100, 200, 150},
  };
  auto& camera = kelmora::Nikon::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(c.button->prop) << "built from its look";
    EXPECT_EQ(c.button->getId(), Value(c.id));
    EXPECT_EQ(text(labelOf(c.button), c.slot), c.label);
    // The table holds the plain priorities; the shared offset for bubbles is added on top, so 50
    // and 100 keep their distance.
    EXPECT_EQ(c.button->getPriority(), c.priority + BubbleBase::PRIORITY_OFFSET);
    const auto& bubbles = world->getMapBubbles();
    EXPECT_NE(std::find(bubbles.begin(), bubbles.end(), c.button), bubbles.end()) << "updated every frame";
    // At the soft minimum zoom z is 1: the place lifted by the move coefficient.
    camera.seekZoomPercentage(0, 0, 0, 0, {}, true);
    // An update with no time passed is enough, as place and scale follow from the camera and the
    // configuration alone.
    c.button->update(0);
    // The term is 0 at the minimum zoom and 1 at the maximum, so z runs from 1 to 2. Both the lift
    // and the scale grow with it.
    const double z = (camera.getTrueZoom() - camera.getZoomMin()) / (camera.getZoomMax() - camera.getZoomMin()) + 1;
    EXPECT_NEAR(c.button->prop->getLoc().x, c.x, 1e-6);
    EXPECT_NEAR(c.button->prop->getLoc().y, c.y - z * BubbleBase::MOVE_COEFFICIENT, 1e-6);
    EXPECT_NEAR(c.button->prop->getScl().x, z * BubbleBase::ZOOM_COEFFICIENT, 1e-6);
  }
  // A place moved in the configuration is followed at the next frame.
  kelmora::config()["space_map"].set("return_home_button_position", Value::list({30, 40}));
  // The configured x goes from 0 to 30 and no button is rebuilt, so the update has to read the
  // configuration again.
  cases[0].button->update(0);
  EXPECT_NEAR(cases[0].button->prop->getLoc().x, 30, 1e-6);
  for (const auto& c : cases) c.button->destroy();
  EXPECT_TRUE(world->getMapBubbles().empty()) << "destroy leaves the bubble loop";
}

TEST_F(Bubbles, TheTapsCloseTheMapOpenTheDesignerOrDoNothing) {
  auto home = make<ReturnHomeButton>();
  auto ship = make<ManageShipButton>();
  auto station = make<ManageSpaceStationButton>();
  // This first tap comes before the map is shown, so the button must ask whether the map shows
  // instead of switching blindly, which would open it.
  home->onTouch();
  EXPECT_EQ(switching->toggles, 0) << "nothing to close while the map does not show";
  world->getSpaceMap()->show();
  home->onTouch();
  EXPECT_EQ(switching->toggles, 1) << "the home button closes the showing map";
  ship->onTouch();
  EXPECT_EQ(screens->designerOpenings, std::vector<std::string>{"ship:nil"});
  station->onTouch();
  // The list still has the ship's single entry, so the station's bubble opened nothing.
  EXPECT_EQ(screens->designerOpenings.size(), 1u);
  world->getSpaceMap()->hide(true);
  // The three buttons have different types, so they are converted to their common base to share
  // one loop.
  for (const auto& b : {std::shared_ptr<SpaceMapBubble>(home), std::shared_ptr<SpaceMapBubble>(ship), std::shared_ptr<SpaceMapBubble>(station)}) b->destroy();
}

TEST_F(Bubbles, TheTapHereMarkerCarriesItsLabelAndTheTutorialsKindId) {
  auto marker = std::make_shared<TapHereIcon>(layer);
  EXPECT_EQ(marker->getId(), Value("campaign_button"));
  EXPECT_EQ(text(labelOf(marker), TapHereIcon::TEXT_SLOT), "Tap here");
  EXPECT_EQ(labelOf(marker)->getCurrentAnimation(1), TapHereIcon::ANIMATION);
  marker->destroy();
}

}  // namespace
}  // namespace korvane::test
