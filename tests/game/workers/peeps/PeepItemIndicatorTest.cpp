// The crates over a worker: stacking and the icon, turning through the direction rows, draw order,
// the carry walk's frame offsets read from the bundle (or their absence, logged once), and one
// frame read back of a driver with two crates (build/screenshots/peeps/crates.png).
#include "game/workers/peeps/PeepItemIndicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/LogCapture.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;
using Indicator = PeepItemIndicator;

// A worker whose load the test sets: the items of a car while it drives, else what it holds.
class LoadedPeep : public Peep {
 public:
  using Peep::Peep;
  int getItemCount() const override { return load >= 0 ? load : Peep::getItemCount(); }
  bool isDriving() const override { return driving; }
  void carry() {
    _currentAnimation = "carry";
    _refreshAnimation(ANIM_CONTROLLER);
  }
  void step(double dt) { _unitUpdate(dt); }
  int load = -1;
  bool driving = false;
};

class PeepItemIndicatorTest : public test::WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", test::bundleConfig("items"));
    Indicator::resetForTest();
  }
  void TearDown() override {
    Indicator::resetForTest();
    WalkingTest::TearDown();
  }
  std::shared_ptr<LoadedPeep> worker(MapPair cell = {10, 30}) {
    auto peep = std::make_shared<LoadedPeep>(ground, nullptr);
    peep->setIdentity(Value::record({{"sex", "male"}, {"firstNameId", 1}, {"lastNameId", 1}, {"lookId", 1}, {"mottoId", 1}}));
    peep->_initializeIdentity("worker");
    peep->loadConfig("worker", Value::record({{"speed", 1}}));
    const MapPair c = centre(cell.x, cell.y);
    peep->prop->setLoc(c.x, c.y);
    return peep;
  }
  // Loads the worker with `n` items of the type (a car's load when more than one).
  static void load(LoadedPeep& peep, const std::string& type, int n) {
    peep.load = n;
    peep.setItem(n > 0 ? ItemFactory().create(type) : nullptr);
  }
  static kelmora::platform::gfx::TexturePtr image(const char* name) {
    return kelmora::DeckService::instance().deckForImage(name).first->texture();
  }
};

TEST_F(PeepItemIndicatorTest, CratesStackFromTheAnchorWithTheIconAboveTheTopOne) {
  auto peep = worker();
  const Indicator& crates = *peep->getItemIndicator();
  ASSERT_TRUE(crates.getAnchor());
  EXPECT_EQ(crates.getAnchor()->getParent(), peep->prop);
  EXPECT_FALSE(crates.getIcon()->isVisible());

  struct Case {
    int load;
    double iconY;  // none when hidden
  };
  // Loading two, then unloading one, then nothing: the top crate goes first.
  const Case cases[] = {{1, 9}, {2, 27}, {1, 9}, {0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load);
    load(*peep, "titanium", c.load);
    ASSERT_EQ(crates.getNumBoxes(), c.load);
    ASSERT_EQ(crates.getBoxes().size(), std::size_t(c.load));
    for (int i = 0; i < c.load; ++i) {
      const auto& box = crates.getBoxes()[std::size_t(i)];
      EXPECT_EQ(box->getParent(), crates.getAnchor());
      EXPECT_EQ(box->getLoc().y, 18 * i);
      EXPECT_TRUE(peep->getLayer()->hasProp(box));
    }
    EXPECT_EQ(crates.getIcon()->isVisible(), c.load > 0);
    if (c.load > 0) {
      EXPECT_EQ(crates.getIcon()->getLoc().y, c.iconY);
    }
  }
  // A crate takes its item's colour; an item without one gives a white crate.
  const auto rgb = Item::getFloatColor("titanium");
  load(*peep, "titanium", 1);
  EXPECT_FLOAT_EQ(crates.getBoxes()[0]->getColor().b, float(rgb[2]));
  kelmora::config()["items"]["titanium"].set("color", Value());
  load(*peep, "titanium", 2);
  EXPECT_EQ(crates.getBoxes()[1]->getColor(), (kelmora::platform::gfx::Color{1, 1, 1, 1}));
  // Crates already shown keep their tint.
  EXPECT_FLOAT_EQ(crates.getBoxes()[0]->getColor().b, float(rgb[2]));

  peep->destroy();
  EXPECT_TRUE(peep->getLayer() == nullptr || !peep->getLayer()->hasProp(crates.getAnchor()));
}

TEST_F(PeepItemIndicatorTest, TurningFollowsTheDirectionRowsOfWalkersAndDrivers) {
  auto peep = worker();
  Indicator& crates = *peep->getItemIndicator();
  load(*peep, "titanium", 2);
  struct Case {
    int direction;
    bool driving;
    double depth;
    bool diagonal;
    double anchorY;
  };
  const Case cases[] = {
      {0, false, -2, false, 30},  {45, false, -2, true, 30},  {90, false, 1, false, 30},  {135, false, 1, true, 30},
      {180, false, 1, false, 30}, {225, false, 1, true, 30},  {270, false, 1, false, 30}, {315, false, -2, true, 30},
      {360, false, -2, false, 30}, {0, true, 2, false, 15},   {45, true, 2, true, 15},    {90, true, 1, false, 15},
      {135, true, 1, true, 15},   {180, true, -1, false, 15}, {225, true, 1, true, 15},   {270, true, 1, false, 15},
      {315, true, 2, true, 15},   {360, true, 2, false, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + (c.driving ? " driving" : " walking"));
    peep->driving = c.driving;
    crates.updateDirection(c.direction);
    EXPECT_EQ(crates.getDirection(), c.direction);
    EXPECT_EQ(crates.getDepth(), c.depth);
    EXPECT_EQ(crates.isDiagonal(), c.diagonal);
    EXPECT_NEAR(crates.getAnchor()->getLoc().x, 0, 1e-9);
    EXPECT_NEAR(crates.getAnchor()->getLoc().y, c.anchorY, 1e-9);
    const auto shown = image(c.diagonal ? Indicator::DIAGONAL_IMAGE : Indicator::STRAIGHT_IMAGE);
    for (const auto& box : crates.getBoxes()) EXPECT_EQ(box->getDeck()->texture(), shown);

    // Draw order: the crates at the worker's priority plus the depth, the icon one above.
    crates.setPriority(5000);
    EXPECT_EQ(crates.getAnchor()->getPriority(), 5000 + c.depth);
    for (const auto& box : crates.getBoxes()) EXPECT_EQ(box->getPriority(), 5000 + c.depth);
    EXPECT_EQ(crates.getIcon()->getPriority(), 5000 + c.depth + 1);
  }
  // The worker passes its own priority changes on.
  peep->setPriority(7000);
  EXPECT_EQ(crates.getIcon()->getPriority(), 7000 + crates.getDepth() + 1);
}

TEST_F(PeepItemIndicatorTest, TheCarryWalkBobsTheCratesByTheBundlesOffsetsMirroredForTheRightSide) {
  auto peep = worker();
  Indicator& crates = *peep->getItemIndicator();
  ASSERT_TRUE(Indicator::BoxOffsetsBaked());
  // The bundle's document holds "0" to "180"; "90" moves the crate 1.5 right, 3 up and 3 degrees
  // on its third frame.
  const auto& rows = Indicator::PeepDirectionData();
  ASSERT_EQ(rows.at(90).box.size(), 9u);
  const auto& left = rows.at(90).box[2];
  EXPECT_DOUBLE_EQ(left.x, 1.5 + 2);  // the extra 2 on x of the left-facing walk
  EXPECT_DOUBLE_EQ(left.y, 3);
  EXPECT_DOUBLE_EQ(left.angle, 3);
  const auto& right = rows.at(270).box[2];
  EXPECT_DOUBLE_EQ(right.x, -1.5);  // mirrored, without the extra
  EXPECT_DOUBLE_EQ(right.y, 3);
  EXPECT_DOUBLE_EQ(right.angle, -3);
  for (int d : {0, 45, 90, 135, 180, 225, 270, 315, 360}) EXPECT_EQ(rows.at(d).box.size(), 9u) << d;

  load(*peep, "titanium", 1);
  peep->carry();
  crates.updateDirection(270);
  auto body = peep->getAnimationController(Peep::ANIM_CONTROLLER);
  ASSERT_TRUE(body && body->getCurrentAnimation());
  for (int i = 0; i < 6; ++i) {
    peep->step(0.05);
    const int frame = body->getCurrentAnimation()->getFrameIndex(body->getTime());
    const auto& offset = rows.at(270).box[std::size_t(frame - 1)];
    EXPECT_NEAR(crates.getAnchor()->getLoc().x, offset.x, 1e-9) << frame;
    EXPECT_NEAR(crates.getAnchor()->getLoc().y, 30 + offset.y, 1e-9) << frame;
    EXPECT_NEAR(crates.getAnchor()->getRot(), offset.angle, 1e-9) << frame;
  }
  // A frame without an offset leaves the crates where they were.
  auto rows270 = rows.at(270).box;
  Indicator::PeepDirectionData().at(270).box.resize(0);
  const auto before = crates.getAnchor()->getLoc();
  peep->step(0.05);
  EXPECT_EQ(crates.getAnchor()->getLoc(), before);
  Indicator::PeepDirectionData().at(270).box = rows270;
}

TEST_F(PeepItemIndicatorTest, AMissingOffsetsDocumentIsLoggedOnceAndTheCratesKeepStill) {
  Indicator::offsetsDocument() = "peeps/no_such_carry_offsets.json";
  kelmora::test::LogCapture log;
  auto first = worker({10, 30});
  auto second = worker({12, 34});
  std::size_t lines = 0;
  for (const auto& l : log.lines()) {
    if (l.message.find("Couldn't parse json file:") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(log.containsFrom("korvane.game.map.peeps.PeepItemIndicator", "peeps/no_such_carry_offsets.json",
                               kelmora::LogLevel::Error));
  Indicator& crates = *second->getItemIndicator();
  second->carry();
  crates.updateDirection(90);
  for (int i = 0; i < 4; ++i) {
    second->step(0.05);
    EXPECT_EQ(crates.getAnchor()->getLoc(), (kelmora::platform::gfx::Vec2{0, 30}));
    EXPECT_EQ(crates.getAnchor()->getRot(), 0);
  }
}

TEST_F(PeepItemIndicatorTest, ADriverWithTwoCratesIsDrawnWithBothAboveItAndTheIconOnTop) {
  constexpr int W = 320, H = 240;
  ASSERT_TRUE(openWindow("crates", W, H));
  auto peep = worker();
  peep->driving = true;
  load(*peep, "fruit", 2);
  // Driving up the screen the crates draw in front of the figure.
  peep->getItemIndicator()->updateDirection(0);
  peep->update(0);
  peep->setPriority(map->getYLocPriorityForWorldPos(peep->prop->getLoc().y));
  const auto loc = peep->prop->getLoc();
  const Shot shot = shoot(std::vector<std::shared_ptr<LoadedPeep>>{peep}, W, H);
  auto at = [&](double x, double y) { return shot.at(x, y); };
  // Driving: the anchor 15 above the worker; crates at 0 and 18 above it, the icon at 27. Near a
  // crate's left edge (the icon covers only its middle) each shows the item's colour.
  const auto rgb = Item::getFloatColor("fruit");
  for (double y : {15.0, 15.0 + 18}) {
    const auto c = at(loc.x - 20, loc.y + y);
    EXPECT_NEAR(c.r, rgb[0], 0.1) << y;
    EXPECT_NEAR(c.g, rgb[1], 0.1) << y;
    EXPECT_NEAR(c.b, rgb[2], 0.1) << y;
  }
  // The top crate's upper edge shows above the lower one's (it reaches 25 above its centre).
  const auto top = at(loc.x - 20, loc.y + 15 + 18 + 20);
  EXPECT_NEAR(top.r, rgb[0], 0.1);

  EXPECT_TRUE(saveShot("crates.png"));
}

}  // namespace
}  // namespace korvane
