// The tutorial's map pointers on the colony map: their lift over what they mark, their size and
// place at the camera's zoom, showing and hiding through the world's map bubbles, with
// the bundle's placeholder skeletons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/colony/ColonyTestSupport.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/bubbles/FingerPointer.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Engine;
using kelmora::GameObject;
using kelmora::MapPair;
using kelmora::Value;

// A marked building of some height.
class Tower : public Thing {
  KEL_CLASS(Tower, "tests.game.Tower", Thing)
 public:
  // The height is written straight into the protected field, so each case can choose its own
  // without a catalogue record behind it.
  Tower(const std::string& id, MapPair cell, double verticalSize) : Thing(id, cell) { _verticalSize = verticalSize; }
};

// Every test gets its own layer, but the camera is the process-wide instance. A test that depends
// on the zoom therefore sets it with zoomTo before it calls update.
struct PointersTest : ColonyTest {
  kelmora::platform::gfx::LayerPtr layer;
  kelmora::Nikon& camera = kelmora::Nikon::instance();

  void SetUp() override {
    if (!kelmora::test::bundleHas("ui/ftue/ftue_arrow.json")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    // Only the two pointer entries are taken from the presentation settings and put into the live
    // configuration, which is where the tests read them back and where two of them add further
    // arrow kinds.
    Value looks = kelmora::test::bundleConfig("settings/presentation");
    kelmora::config().set(ArrowPointer::ID, looks[ArrowPointer::ID]);
    kelmora::config().set(FingerPointer::CONFIG, looks[FingerPointer::CONFIG]);
    layer = colony()->getMap()->getObjectLayer();
    camera.setZoomSoftLimits(1, 5);
  }
  // The camera's true zoom at the fraction of the way from its soft minimum to its maximum.
  void zoomTo(double fraction) {
    // A straight interpolation that is not clamped: 0 gives the minimum, 0.5 the middle, and 1.5
    // lands half a range beyond the maximum, which the overshoot case relies on.
    double trueZoom = camera.getZoomMin() + fraction * (camera.getZoomMax() - camera.getZoomMin());
    // The camera's scale is the true zoom times the screen scale, so the factor has to be
    // multiplied in here for the expected numbers to hold on any screen scale.
    double scale = trueZoom * camera.getScreenScale();
    camera.getCamera()->setScl(scale, scale);
  }
  // Reads the place of the pointer's first child, not of the pointer itself: the lift over a
  // structure is put on the layer, while the zoom moves the pointer's own prop. It throws if the
  // pointer has no children.
  static double firstLayerY(const GameObject& bubble) { return bubble.getChildren().at(0).prop->getLoc().y; }
  // Counts the entries instead of asking whether there is one, because a finger may stand in the
  // list more than once.
  std::size_t inBubbleLoop(const std::shared_ptr<GameObject>& bubble) {
    std::size_t n = 0;
    for (const auto& b : game().getMapBubbles()) n += b == bubble;
    return n;
  }
};

// The expected y is the configured offset plus 90 for each unit of height and one unit more.
// Height 1 gives -50 + 90 x 2 = 130, and the assumed height of 3 gives -50 + 90 x 4 = 310. With no
// structure neither part is applied, so the layer stands at 0 and not at -50.
TEST_F(PointersTest, APointerStandsHigherOverTallerStructures) {
  struct Case {
    const char* name;
    double verticalSize;  // 0: no structure; -1: a drawn object that is not on the map
    bool finger;
    double y;
  };
  const Case cases[] = {
      {"an arrow over a building of height 4: -50 + 90 x 5", 4, false, 400},
      {"an arrow over a building of height 1", 1, false, 130},
      {"an arrow without a structure stands at 0", 0, false, 0},
      {"a structure that reports no height counts as 3", -1, false, 310},
      {"a finger over a building of height 4: 0 + 90 x 5", 4, true, 450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<GameObject> structure;
    if (c.verticalSize > 0) structure = std::make_shared<Tower>("tower", MapPair{3, 3}, c.verticalSize);
    // A bare GameObject is a structure without being a Tower, so it reaches the branch that has to
    // assume a height. Passing null instead would test the case above it.
    if (c.verticalSize < 0) structure = std::make_shared<GameObject>(layer);
    std::shared_ptr<BubbleBase> pointer;
    if (c.finger) pointer = FingerPointer::create(layer, structure);
    else pointer = ArrowPointer::create(layer, structure);
    ASSERT_TRUE(pointer->getSpineSkeletons() && pointer->getSpineSkeletons()->size() == 1u) << "the bundle's skeleton";
    EXPECT_EQ(firstLayerY(*pointer), c.y);
    EXPECT_FALSE(pointer->isVisible()) << "made hidden";
    pointer->destroy();
  }
  // Checked after all the pointers were made: had one of them raised the shared record, the offset
  // here would be 400 or more instead of -50. These tables count from 1, so layers[1] is the first
  // layer and offset[2] is its y.
  Value downwards = kelmora::config()[ArrowPointer::ID][ArrowPointer::DEFAULT_KIND];
  EXPECT_EQ(downwards["layers"][1]["offset"][2], Value(-50)) << "the configuration is copied, not raised in place";
}

TEST_F(PointersTest, AnArrowKindThatIsNotConfiguredFallsBackToDownwards) {
  Value looks = kelmora::config()[ArrowPointer::ID];
  // The copy must be deep. Setting the offset on a shallow one would also change the downwards
  // look, and the two fallback cases below would no longer come to 400.
  Value sideways = kelmora::_::deepcopy(looks[ArrowPointer::DEFAULT_KIND]);
  sideways["layers"][1]["offset"].set(2, 70);
  looks.set("sideways", sideways);
  auto tower = std::make_shared<Tower>("tower", MapPair{3, 3}, 4);
  struct Case {
    Value kind;
    double y;
  };
  // The new kind gives 70 + 90 x 5 = 520 over a tower of height 4. An unknown name and a nil kind
  // both give the downwards result, -50 + 450 = 400.
  for (const auto& c : {Case{"sideways", 520}, Case{"upside_down", 400}, Case{Value(), 400}}) {
    auto arrow = ArrowPointer::create(layer, tower, c.kind);
    EXPECT_EQ(firstLayerY(*arrow), c.y) << c.kind.toString();
    arrow->destroy();
  }
  auto finger = FingerPointer::create(layer, tower, "sideways");
  EXPECT_EQ(firstLayerY(*finger), 450) << "a finger has one look, whatever kind it is given";
  finger->destroy();
}

// Scale and lift both grow by 1 + fraction from their values at the minimum. For an arrow halfway
// that is 1.4 x 1.5 = 2.1 and -100 x 1.5 = -150. The special case starts from -250, so the maximum
// gives -500. The sideways place is the coefficient times the lift: -7 x -200 = 1400.
TEST_F(PointersTest, PointersKeepASteadySizeOnScreenAcrossTheZoom) {
  struct Case {
    const char* name;
    double zoom;  // fraction from the soft minimum to the maximum
    bool finger;
    bool specialCase;
    double horizontal;  // the horizontal move coefficient
    double scale;
    MapPair at;
  };
  const Case cases[] = {
      {"an arrow at the soft minimum", 0, false, false, 0, 1.4, {0, -100}},
      {"an arrow at the soft maximum", 1, false, false, 0, 2.8, {0, -200}},
      {"a finger at the soft minimum", 0, true, false, 0, 0.4, {0, -100}},
      {"a finger at the soft maximum", 1, true, false, 0, 0.8, {0, -200}},
      {"halfway", 0.5, false, false, 0, 2.1, {0, -150}},
      {"overshooting the maximum keeps growing", 1.5, false, false, 0, 3.5, {0, -250}},
      {"the special case rises from a fixed 250", 1, false, true, 0, 2.8, {0, -500}},
      {"a sideways share of the lift", 1, false, false, -7, 2.8, {1400, -200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<BubbleBase> pointer;
    // An ordinary pointer is given nil, not false, so the cases also cover the argument being left
    // out.
    Value special = c.specialCase ? Value(true) : Value();
    if (c.finger) pointer = FingerPointer::create(layer, nullptr, {}, std::nullopt, special);
    else pointer = ArrowPointer::create(layer, nullptr, {}, std::nullopt, special);
    pointer->setHorizontalMoveCoefficient(c.horizontal);
    // The zoom has to be set before the update, which is what reads it. A time step of 0 is
    // enough, since size and place follow from the zoom and not from the time passed.
    zoomTo(c.zoom);
    pointer->update(0);
    EXPECT_NEAR(pointer->prop->getScl().x, c.scale, 1e-9);
    EXPECT_NEAR(pointer->prop->getScl().y, c.scale, 1e-9);
    EXPECT_NEAR(pointer->prop->getLoc().x, c.at.x, 1e-9);
    EXPECT_NEAR(pointer->prop->getLoc().y, c.at.y, 1e-9);
    pointer->destroy();
  }
}

TEST_F(PointersTest, AnArrowOverACellStandsAtTheCellAndMovesByItsOffset) {
  const MapPair cell{6, 9};
  const MapPair world = colony()->getMap()->getWorldPosFromCell(cell);
  auto arrow = ArrowPointer::create(layer, nullptr, {}, cell);
  // The offset is added on top of the zoom's lift and does not replace it: at the soft minimum y
  // is the cell's y - 100 + 40.
  arrow->setOffset({30, 40});
  zoomTo(0);
  arrow->update(0);
  EXPECT_EQ(arrow->prop->getLoc().x, world.x + 30);
  EXPECT_EQ(arrow->prop->getLoc().y, world.y - 100 + 40);

  auto tower = std::make_shared<Tower>("tower", cell, 2);
  auto over = ArrowPointer::create(layer, tower, {}, cell);
  // The camera still stands at the soft minimum from above, hence the lift of -100 again. No
  // offset was set on this arrow, so x stays 0.
  over->update(0);
  EXPECT_EQ(over->prop->getLoc().x, 0) << "over a structure the place is relative to it, the cell ignored";
  EXPECT_EQ(over->prop->getLoc().y, -100);
}

TEST_F(PointersTest, ShowingPutsAnArrowInTheBubbleLoopOnceAFingerEachTimeAndHidingTakesThemOut) {
  auto arrow = ArrowPointer::create(layer, nullptr);
  arrow->show();
  arrow->show();
  EXPECT_EQ(inBubbleLoop(arrow), 1u) << "shown twice, registered once";
  EXPECT_TRUE(arrow->isVisible());

  // Halfway is chosen so that the expected 2.1 can only come from an update at this zoom; at the
  // soft minimum the scale would be 1.4.
  zoomTo(0.5);
  Engine::get().step(1.0 / 60);
  // A frame of the bubble loop: every bubble of the world stepped.
  for (const auto& bubble : std::vector(game().getMapBubbles())) bubble->update(1.0 / 60);
  EXPECT_NEAR(arrow->prop->getScl().x, 2.1, 1e-9) << "the bubble loop scales it every frame";

  // Hiding takes the arrow out of the loop at once but leaves it visible, so isVisible does not
  // tell whether a pointer is shown.
  arrow->hide();
  EXPECT_EQ(inBubbleLoop(arrow), 0u);
  EXPECT_TRUE(arrow->isVisible()) << "the props stay, the hide animation plays";
  arrow->hide();
  arrow->show();
  EXPECT_EQ(inBubbleLoop(arrow), 1u) << "hiding a hidden arrow did nothing";
  // The arrow is still shown at this point, so destroy itself has to take it out of the loop. The
  // second destroy further down must do nothing.
  arrow->destroy();
  EXPECT_EQ(inBubbleLoop(arrow), 0u);
  arrow->destroy();

  // A finger keeps no shown state: each show registers it again, each hide takes one out.
  auto finger = FingerPointer::create(layer, nullptr);
  finger->show();
  EXPECT_EQ(inBubbleLoop(finger), 1u);
  finger->show();
  EXPECT_EQ(inBubbleLoop(finger), 2u);
  finger->hide();
  EXPECT_EQ(inBubbleLoop(finger), 1u);
  finger->hide();
  EXPECT_EQ(inBubbleLoop(finger), 0u);
  finger->destroy();
}

TEST_F(PointersTest, HidingPlaysHideOnEverySkeletonAndAOneOffAnimationCallsBackThenIdles) {
  // Declared before the arrow is created, so that the arrow's skeletons are the recording fakes
  // collected in made.
  kelmora::test::FakeChildren children;
  Value looks = kelmora::config()[ArrowPointer::ID];
  Value twin = kelmora::_::deepcopy(looks[ArrowPointer::DEFAULT_KIND]);
  // Adds a second layer to the copied look, which makes the arrow build two skeletons. With one, a
  // hide that reached only the first would go unnoticed.
  twin["layers"].set(2, kelmora::_::deepcopy(twin["layers"][1]));
  looks.set("twin", twin);
  auto arrow = ArrowPointer::create(layer, nullptr, "twin");
  ASSERT_EQ(children.made.size(), 2u);
  arrow->show();
  arrow->hide();
  // The list must be exactly one hide, which also shows that show started no recorded animation.
  for (const auto& skeleton : children.made) EXPECT_EQ(skeleton->animations, std::vector<std::string>{"hide"});

  // The length decides when the callback comes: after 0.4 s nothing, after 0.6 s in all one call.
  for (const auto& skeleton : children.made) skeleton->idleLength = 0.5;
  int calls = 0;
  arrow->switchAnimation("idle", false, [&] { ++calls; }, "press_down");
  Engine::get().stepSeconds(0.4, 0.1);
  EXPECT_EQ(calls, 0);
  Engine::get().stepSeconds(0.2, 0.1);
  EXPECT_EQ(calls, 1) << "when the animation's length has passed";
  EXPECT_EQ(children.made[1]->animations, (std::vector<std::string>{"hide", "idle", "press_down*"}));

  // Destroyed before the 0.5 s are over, so the callback is still pending. The full second stepped
  // afterwards would have brought calls to 2.
  arrow->switchAnimation("idle", false, [&] { ++calls; });
  arrow->destroy();
  Engine::get().stepSeconds(1, 0.1);
  EXPECT_EQ(calls, 1) << "a destroyed bubble calls back no more";
}

TEST_F(PointersTest, AScreenshotShowsTheArrowOverABuildingAndTheFingerBesideIt) {
  constexpr int W = 640, H = 480;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("pointers", W, H));
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  view->setLoc(0, 0);
  layer->setCamera(view);
  auto tower = std::make_shared<Tower>("tower", MapPair{3, 3}, 1);
  tower->prop->setLoc(-150, -150);
  layer->insertProp(tower->prop);
  auto arrow = ArrowPointer::create(layer, tower);
  // As a child of the tower's prop the arrow is placed relative to it, so it follows the tower to
  // (-150, -150). The finger has no parent and is moved aside by its offset, so the two do not
  // cover each other.
  arrow->setParent(tower->prop);
  auto finger = FingerPointer::create(layer, nullptr);
  finger->setOffset({150, 0});
  // Pointers are made hidden, and this test never calls show, so they must be made visible by
  // hand.
  for (const auto& pointer : std::initializer_list<std::shared_ptr<BubbleBase>>{arrow, finger}) {
    pointer->setPriority(10);
    pointer->setVisible(true);
  }
  // The pointers get their size and place only from update, so zoom and updates come before the
  // frame is drawn.
  zoomTo(0);
  arrow->update(0);
  finger->update(0);
  auto shot = kelmora::test::drawOnce({layer});
  EXPECT_TRUE(kelmora::test::keepScreenshot("bubbles", "pointers.png"));
  // Something of each pointer's own colour is drawn.
  auto has = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        // Four bytes per pixel, row after row: at a width of 640, the pixel x = 2, y = 1 starts at
        // (640 + 2) x 4 = 2568.
        const auto* p = &shot.rgba[(y * shot.width + x) * 4];
        // Each channel may be off by up to 11, so 0xf0 (240) accepts 229 to 251; alpha is not
        // looked at. The two colours searched for lie 144 apart in blue, so neither can pass for
        // the other.
        if (std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has(0xf0, 0xc0, 0x20)) << "the arrow";
  EXPECT_TRUE(has(0xf0, 0xd0, 0xb0)) << "the finger";
}

}  // namespace
}  // namespace korvane::test
