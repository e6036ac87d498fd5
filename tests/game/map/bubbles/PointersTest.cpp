// The tutorial's map pointers on the colony map: their lift over what they mark, their size and
// place at the camera's zoom, showing and hiding through the game controller's bubble loop, with
// the bundle's placeholder skeletons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/GameTestSupport.h"
#include "game/map/bubbles/ArrowPointer.h"
#include "game/map/bubbles/FingerPointer.h"
#include "kelmora/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/tools/TableHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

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
  // The height is written straight into the field, so a test can pick any value without
  // configuring a building type.
  Tower(const std::string& id, MapPair cell, double verticalSize) : Thing(id, cell) { _verticalSize = verticalSize; }
};

// The settings come from the source tree, not the assembled bundle, so the figures expected below
// depend on the real presentation file.
Value presentation() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  std::filesystem::path file = std::filesystem::path(src ? src : ".") / "bundle/config/settings/presentation.json";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return kelmora::json::decode(text.str());
}

struct PointersTest : GameTest {
  kelmora::gfx::LayerPtr layer;
  kelmora::Nikon& camera = kelmora::Nikon::instance();

  void SetUp() override {
    const char* bin = std::getenv("KEL_BINARY_DIR");
    // Skipping in SetUp keeps the test body from running, so no test has to cope with missing
    // skeletons or an unset layer.
    if (!std::filesystem::exists(std::filesystem::path(bin ? bin : "build") / "resources/Bundle/ui/ftue/ftue_arrow.json"))
      GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    Value looks = presentation();
    kelmora::config().set(ArrowPointer::ID, looks[ArrowPointer::ID]);
    kelmora::config().set(FingerPointer::CONFIG, looks[FingerPointer::CONFIG]);
    layer = colony()->getMap()->getObjectLayer();
    // The camera is a shared instance, so each test sets the limits anew; zoomTo computes its
    // fractions between them.
    camera.setZoomSoftLimits(1, 5);
  }
  // The camera's true zoom at the fraction of the way from its soft minimum to its maximum.
  void zoomTo(double fraction) {
    // The fraction is not clamped: 1.5 lands half a range beyond the maximum, which the overshoot
    // row needs.
    double trueZoom = camera.getZoomMin() + fraction * (camera.getZoomMax() - camera.getZoomMin());
    // The scale is set on the camera node itself, multiplied by the screen scale, so that the true
    // zoom comes out the same on any screen.
    double scale = trueZoom * camera.getScreenScale();
    camera.getCamera()->setScl(scale, scale);
  }
  // The lift over a structure sits in the first child layer, while the place that depends on the
  // zoom sits in the pointer's own prop. The tests read the two separately.
  static double firstLayerY(const GameObject& bubble) { return bubble.getChildren().at(0).prop->getLoc().y; }
  // Counts matches instead of looking for one, so a pointer registered twice shows up as 2.
  std::size_t inBubbleLoop(const std::shared_ptr<GameObject>& bubble) {
    std::size_t n = 0;
    for (const auto& b : game().getMapBubbles()) n += b == bubble;
    return n;
  }
};

TEST_F(PointersTest, APointerStandsHigherOverTallerStructures) {
  struct Case {
    const char* name;
    double verticalSize;  // 0: no structure; -1: a drawn object that is not on the map
    bool finger;
    double y;
  };
  // Over a structure, y is the configured offset plus 90 times the height plus one. Height 1 gives
  // -50 + 180 = 130, and the assumed height 3 gives -50 + 360 = 310. Without a structure the
  // offset is dropped too, hence 0 and not -50.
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
    // A plain map object stands for a structure without a height of its own.
    if (c.verticalSize < 0) structure = std::make_shared<GameObject>(layer);
    std::shared_ptr<BubbleBase> pointer;
    if (c.finger) pointer = FingerPointer::create(layer, structure);
    else pointer = ArrowPointer::create(layer, structure);
    ASSERT_TRUE(pointer->getSpineSkeletons() && pointer->getSpineSkeletons()->size() == 1u) << "the bundle's skeleton";
    EXPECT_EQ(firstLayerY(*pointer), c.y);
    EXPECT_FALSE(pointer->isVisible()) << "made hidden";
    pointer->destroy();
  }
  // If the lift were written into the shared settings, the second arrow would start from 400 and
  // stand at 580 instead of 130.
  Value downwards = kelmora::config()[ArrowPointer::ID][ArrowPointer::DEFAULT_KIND];
  EXPECT_EQ(downwards["layers"][1]["offset"][2], Value(-50)) << "the configuration is copied, not raised in place";
}

TEST_F(PointersTest, AnArrowKindThatIsNotConfiguredFallsBackToDownwards) {
  Value looks = kelmora::config()[ArrowPointer::ID];
  // The deep copy keeps the 70 out of the default kind; with a shared table the two fallback rows
  // would also give 520.
  Value sideways = kelmora::_::deepcopy(looks[ArrowPointer::DEFAULT_KIND]);
  sideways["layers"][1]["offset"].set(2, 70);
  // The settings table is shared, not copied, so the new kind is visible to create. Its height
  // over the tower is 70 + 90 x 5 = 520.
  looks.set("sideways", sideways);
  auto tower = std::make_shared<Tower>("tower", MapPair{3, 3}, 4);
  struct Case {
    Value kind;
    double y;
  };
  for (const auto& c : {Case{"sideways", 520}, Case{"upside_down", 400}, Case{Value(), 400}}) {
    auto arrow = ArrowPointer::create(layer, tower, c.kind);
    EXPECT_EQ(firstLayerY(*arrow), c.y) << c.kind.toString();
    arrow->destroy();
  }
}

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
  // Scale and lift both grow by the factor 1 + fraction: an arrow goes from 1.4 to 2.8, and at 1.5
  // it reaches 1.4 x 2.5 = 3.5. The lift is -100 times that factor, or -250 times it in the
  // special case. The sideways move is the coefficient times the lift: -7 x -200 = 1400.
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
    Value special = c.specialCase ? Value(true) : Value();
    if (c.finger) pointer = FingerPointer::create(layer, nullptr, {}, std::nullopt, special);
    else pointer = ArrowPointer::create(layer, nullptr, {}, std::nullopt, special);
    pointer->setHorizontalMoveCoefficient(c.horizontal);
    // The zoom must be set before the update, which reads the camera. An elapsed time of 0 is
    // enough, since the result does not depend on time.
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
  // The offset is added to the cell's world position on top of the lift of -100 at the soft
  // minimum, so y ends 60 below the cell's value.
  arrow->setOffset({30, 40});
  zoomTo(0);
  arrow->update(0);
  EXPECT_EQ(arrow->prop->getLoc().x, world.x + 30);
  EXPECT_EQ(arrow->prop->getLoc().y, world.y - 100 + 40);

  auto tower = std::make_shared<Tower>("tower", cell, 2);
  // Both a structure and a cell are given here, and the structure wins: x is 0, not the cell's
  // world x.
  auto over = ArrowPointer::create(layer, tower, {}, cell);
  over->update(0);
  EXPECT_EQ(over->prop->getLoc().x, 0) << "over a structure the place is relative to it, the cell ignored";
  EXPECT_EQ(over->prop->getLoc().y, -100);
}

TEST_F(PointersTest, ShowingPutsAnArrowInTheBubbleLoopOnceAndHidingTakesItOut) {
  auto arrow = ArrowPointer::create(layer, nullptr);
  arrow->show();
  arrow->show();
  EXPECT_EQ(inBubbleLoop(arrow), 1u) << "shown twice, registered once";
  EXPECT_TRUE(arrow->isVisible());

  // The loop runs only from here on. The arrow is not updated by hand in this test, so the scale
  // of 2.1 can only come from the engine's step.
  game().startUpdates();
  zoomTo(0.5);
  Engine::get().step(1.0 / 60);
  EXPECT_NEAR(arrow->prop->getScl().x, 2.1, 1e-9) << "the bubble loop scales it every frame";

  // Hiding takes the arrow out of the loop at once, although it still counts as visible while its
  // animation plays. Membership in the loop, not visibility, tells whether it is shown.
  arrow->hide();
  EXPECT_EQ(inBubbleLoop(arrow), 0u);
  EXPECT_TRUE(arrow->isVisible()) << "the props stay, the hide animation plays";
  arrow->hide();
  arrow->show();
  EXPECT_EQ(inBubbleLoop(arrow), 1u) << "hiding a hidden arrow did nothing";
  // The arrow is destroyed while shown, so destroying has to take it out of the loop itself;
  // otherwise the next frame would still update it. The second call below must be accepted too.
  arrow->destroy();
  EXPECT_EQ(inBubbleLoop(arrow), 0u);
  arrow->destroy();

  // The finger goes through the same registration, so one round of showing and hiding covers it.
  auto finger = FingerPointer::create(layer, nullptr);
  finger->show();
  EXPECT_EQ(inBubbleLoop(finger), 1u);
  finger->hide();
  EXPECT_EQ(inBubbleLoop(finger), 0u);
  finger->destroy();
}

}  // namespace
}  // namespace korvane::test
