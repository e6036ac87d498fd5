// The badges over buildings, drawn headless from the generated bundle on a fake building: the slot
// row's layout and counts, the stock switch, the buffer badge's hiding, and one frame read back
// (build/screenshots/badges/building.png).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "fakes/FakeBuildings.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/items/BufferDisplay.h"
#include "game/core/items/ItemBox.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/SlotDisplay.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/core/player/Settings.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/PropFactory.h"
#include "platform/gfx/TextBox.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct BadgeTest : WorldTest {
  void SetUp() override {
    if (!kelmora::test::bundleHas(ItemBox::FILE)) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    config().set("items", bundleConfig("items"));
    config().set("fonts", Value::record({{"default", "fonts/DejaVuSans-Bold.ttf"}}));
    player();
    warehouse = place<fakes::FakeWarehouse>("logistics_center", {3, 3});
    warehouse->setPriority(500);
  }
  // `held` items of the type in the warehouse, the first `promised` of them reserved for takers.
  void stock(const std::string& type, int held, int promised = 0, int coming = 0) {
    SlotPtr slot = warehouse->slotOf(type);
    for (int i = 0; i < held; ++i) {
      slot->reservePlacing();
      slot->placeContent(ItemFactory().create(type));
    }
    for (int i = 0; i < promised; ++i) slot->reserveTaking();
    for (int i = 0; i < coming; ++i) slot->reservePlacing();
  }
  std::set<kelmora::platform::gfx::PropPtr> ownerProps() const {
    std::set<kelmora::platform::gfx::PropPtr> out;
    for (const auto& c : warehouse->getChildren()) out.insert(c.prop);
    return out;
  }
  std::shared_ptr<SlotDisplay> row(std::pair<double, double> offset = {-55, 150}) {
    auto display = std::make_shared<SlotDisplay>();
    display->initialize(warehouse->getLayer(), warehouse, warehouse->getSlots(), offset);
    return display;
  }
  static std::string text(const kelmora::spine::SpineObjectPtr& skeleton, const std::string& tag) {
    auto box = skeleton ? skeleton->getTextbox(tag) : nullptr;
    return box ? box->getString().toString() : "<no text box>";
  }
  std::shared_ptr<fakes::FakeWarehouse> warehouse;
};

TEST_F(BadgeTest, ASlotRowShowsOneBadgePerTypeWithItsHeldCount110Apart) {
  stock("water", 3, 1, 1);  // one promised to a taker, one more place reserved: still 3 held
  stock("fruit", 1);
  auto display = row();
  const auto& boxes = display->getItemBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  struct Expected {
    const char* type;
    int count;
    double x;
  };
  for (const Expected& e : {Expected{"fruit", 1, -55}, Expected{"water", 3, 55}}) {
    SCOPED_TRACE(e.type);
    const auto& box = boxes.at(e.type);
    const auto& skeleton = box->getSkeleton();
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(box->getCount(), e.count);
    EXPECT_EQ(text(skeleton, ItemBox::COUNT_TAG), std::to_string(e.count));
    EXPECT_EQ(skeleton->getMainProp()->getLoc().x, e.x);
    EXPECT_EQ(skeleton->getMainProp()->getLoc().y, 150);
    EXPECT_EQ(skeleton->getMainProp()->getParent(), warehouse->prop);
    EXPECT_EQ(skeleton->getMainProp()->getPriority(), 500 + 10000);
    EXPECT_EQ(skeleton->getSkin(), "background_on");
    EXPECT_TRUE(ownerProps().count(skeleton->getMainProp()));
  }
  // The glow takes the item's catalogue colour.
  const auto fruit = Item::getFloatColor("fruit");
  const auto tint = boxes.at("fruit")->getSkeleton()->getSlotActionTransform("resource_glow_layer").color;
  EXPECT_FLOAT_EQ(tint.r, float(fruit[0]));
  EXPECT_FLOAT_EQ(tint.g, float(fruit[1]));
  EXPECT_FLOAT_EQ(tint.b, float(fruit[2]));

  // The owner's later priority changes carry the badges along, still above it.
  warehouse->setPriority(800);
  EXPECT_EQ(boxes.at("water")->getSkeleton()->getMainProp()->getPriority(), 800 + 10000);

  // A type gone from the slot map keeps its badge and its last count.
  warehouse->slots.erase("fruit");
  warehouse->slotOf("water")->takeContent();
  display->refresh();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes.at("fruit")->getCount(), 1);
  EXPECT_EQ(boxes.at("water")->getCount(), 2);
  EXPECT_EQ(boxes.at("water")->getSkeleton()->getMainProp()->getLoc().x, -55);

  // Counts written again and again as items come and go: a new type's badge shows its 0, and a
  // count that comes back to an earlier number shows that number.
  warehouse->slotOf("dust");
  display->refresh();
  ASSERT_TRUE(boxes.count("dust"));
  EXPECT_EQ(text(boxes.at("dust")->getSkeleton(), ItemBox::COUNT_TAG), "0");
  stock("water", 1);
  display->refresh();
  EXPECT_EQ(text(boxes.at("water")->getSkeleton(), ItemBox::COUNT_TAG), "3");
  warehouse->slotOf("water")->reserveTaking();
  warehouse->slotOf("water")->takeContent();
  display->refresh();
  display->refresh();
  EXPECT_EQ(text(boxes.at("water")->getSkeleton(), ItemBox::COUNT_TAG), "2");
  EXPECT_EQ(text(boxes.at("dust")->getSkeleton(), ItemBox::COUNT_TAG), "0");

  display->destroy();
  EXPECT_TRUE(display->getItemBoxes().empty());
  EXPECT_TRUE(ownerProps().empty());
  EXPECT_TRUE(warehouse->getLayer()->props().empty());
}

TEST_F(BadgeTest, ABadgeAnimatesOnlyWhileItsBuildingIsInView) {
  stock("water", 2);
  stock("fruit", 1);
  auto shown = row();
  const auto water = shown->getItemBoxes().at("water")->getSkeleton();
  ASSERT_TRUE(water);
  EXPECT_TRUE(water->isAnimating());

  // Culled away: the row stops; a badge made meanwhile waits for the building to come back.
  warehouse->setVisible(false);
  EXPECT_FALSE(water->isAnimating());
  auto added = row({-55, 300});
  const auto fruit = added->getItemBoxes().at("fruit")->getSkeleton();
  ASSERT_TRUE(fruit);
  EXPECT_FALSE(fruit->isAnimating());
  EXPECT_EQ(text(fruit, ItemBox::COUNT_TAG), "1");
  kelmora::Engine::get().stepFrames(3, 1.0 / 30);
  EXPECT_FALSE(fruit->isAnimating());

  warehouse->setVisible(true);
  EXPECT_TRUE(water->isAnimating());
  EXPECT_TRUE(fruit->isAnimating());
  EXPECT_EQ(fruit->getCurrentAnimation(), water->getCurrentAnimation());
}

TEST_F(BadgeTest, TheStockSwitchBuildsAndDestroysTheRowsOfEveryBuilding) {
  stock("water", 2);
  stock("fruit", 4);
  player()->getSettings()->enableStockInfo(false);
  auto display = row();
  warehouse->slotDisplays.push_back(display);
  EXPECT_TRUE(display->isDisabled());
  EXPECT_TRUE(display->getItemBoxes().empty());
  display->refresh();
  EXPECT_TRUE(warehouse->getLayer()->props().empty());

  player()->getSettings()->enableStockInfo(true);
  ASSERT_EQ(display->getItemBoxes().size(), 2u);
  EXPECT_EQ(display->getItemBoxes().at("fruit")->getCount(), 4);
  EXPECT_EQ(display->getItemBoxes().at("water")->getCount(), 2);

  player()->getSettings()->enableStockInfo(false);
  EXPECT_TRUE(display->getItemBoxes().empty());
  EXPECT_TRUE(ownerProps().empty());
  EXPECT_TRUE(warehouse->getLayer()->props().empty());
}

TEST_F(BadgeTest, ABufferBadgeHidesItsCountAndShowsTheHeldOutput) {
  auto factory = std::make_shared<fakes::FakeProductionBuilding>("farm", MapPair{5, 5});
  factory->setPriority(300);
  BufferDisplay badge;
  badge.initialize(factory, "fruit");
  const auto& skeleton = badge.getSkeleton();
  ASSERT_TRUE(skeleton);
  EXPECT_EQ(skeleton->getSkin(), "standard");
  EXPECT_EQ(skeleton->getMainProp()->getPriority(), 300 + 10000);
  EXPECT_EQ(skeleton->getMainProp()->getParent(), factory->prop);
  EXPECT_FALSE(badge.isVisible());
  EXPECT_EQ(skeleton->getMainProp()->getColor().a, 0);
  EXPECT_EQ(text(skeleton, BufferDisplay::COUNT_TAG), "");

  // Nothing produced yet: no output slot, the count is 0.
  badge.updateCount();
  EXPECT_EQ(badge.getCount(), 0);
  SlotPtr out = std::make_shared<Slot>();
  out->initialize("fruit");
  for (int i = 0; i < 2; ++i) {
    out->reservePlacing();
    out->placeContent(ItemFactory().create("fruit"));
  }
  factory->output["fruit"] = out;
  badge.updateCount();
  EXPECT_EQ(badge.getCount(), 2);

  badge.setVisible(true);
  EXPECT_EQ(skeleton->getMainProp()->getColor(), (kelmora::platform::gfx::Color{1, 1, 1, 1}));
  EXPECT_EQ(text(skeleton, BufferDisplay::COUNT_TAG), "2");
  // Showing a shown badge changes nothing.
  skeleton->setString(BufferDisplay::COUNT_TAG, "x");
  badge.setVisible(true);
  EXPECT_EQ(text(skeleton, BufferDisplay::COUNT_TAG), "x");

  badge.setProgress(0.25);
  EXPECT_EQ(skeleton->getCurrentAnimation(2), "progress");
  EXPECT_EQ(badge.getProgress(), 0.25);
}

// Over a building whose look waits (as a loaded colony's buildings do until shown), the badges are
// made when the look is built, as the calls made meanwhile would have left badges made at once:
// counts, hiding, progress, places, and a type that left the row meanwhile.
TEST_F(BadgeTest, BadgesOverALookThatWaitsAreMadeWithItAsIfMadeAtOnce) {
  struct Look {
    std::string type, text, animation2;
    kelmora::platform::gfx::Color color;
    double x = 0, y = 0, above = 0;
    std::optional<double> forced;
    bool animating = false, owned = false;
    bool operator==(const Look&) const = default;
  };
  const Value body = Value::record({{"layers", Value::list({Value::record(
                                                   {{"texture", "maps/worldtest/building.png"}, {"size", Value::list({400, 400})}})})}});
  auto run = [&](bool wait) {
    auto factory = std::make_shared<fakes::FakeProductionBuilding>("farm", MapPair{5, 5});
    if (wait) factory->deferLayers();
    factory->kelmora::GameObject::loadConfig(Value("farm"), body);
    factory->setPriority(300);
    auto badge = std::make_shared<BufferDisplay>();
    badge->initialize(factory, "fruit");
    badge->setPos(-40, 310);
    badge->setVisible(true);
    badge->updateCount(3);
    badge->setProgress(0.25);
    badge->setVisible(false);
    badge->setCount(4);  // written even while hidden
    for (const auto& [type, n] : {std::pair{"fruit", 2}, std::pair{"water", 1}}) {
      SlotPtr slot = factory->slotOf(type);
      for (int i = 0; i < n; ++i) {
        slot->reservePlacing();
        slot->placeContent(ItemFactory().create(type));
      }
    }
    auto row = std::make_shared<SlotDisplay>();
    row->initialize(factory->getLayer(), factory, factory->getSlots(), {-55, 150});
    factory->slots.erase("fruit");
    factory->slotOf("dust");
    row->refresh();
    EXPECT_EQ(factory->hasWaitingLayers(), wait);
    std::vector<Look> looks;
    auto add = [&](const std::string& type, const kelmora::spine::SpineObjectPtr& skeleton, const char* tag) {
      ASSERT_TRUE(skeleton) << type;
      const auto at = skeleton->getMainProp()->getLoc();
      const auto* track = skeleton->track(2);
      bool owned = false;
      for (const auto& c : factory->getChildren()) owned = owned || c.prop == skeleton->getMainProp();
      looks.push_back({type, text(skeleton, tag), skeleton->getCurrentAnimation(2), skeleton->getMainProp()->getColor(),
                       at.x, at.y, skeleton->getMainProp()->getPriority() - 300, track ? track->forcedTime : std::nullopt,
                       skeleton->isAnimating(), owned});
    };
    add("buffer", badge->getSkeleton(), BufferDisplay::COUNT_TAG);
    for (const auto& [type, box] : row->getItemBoxes()) add(type, box->getSkeleton(), ItemBox::COUNT_TAG);
    return looks;
  };
  const auto atOnce = run(false);
  const auto later = run(true);
  ASSERT_EQ(atOnce.size(), 4u);
  EXPECT_EQ(atOnce, later);
  EXPECT_EQ(later[0].text, "4");
  EXPECT_EQ(later[0].color.a, 0);
  EXPECT_EQ(later[0].forced, 0.25);
  EXPECT_EQ(later[0].x, -40);
  struct Row {
    const char* type;
    const char* text;
    double x;
  };
  // dust and water moved up when fruit left; fruit keeps its last count and place.
  const Row rows[] = {{"dust", "0", -55}, {"fruit", "2", -55}, {"water", "1", 55}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].type);
    EXPECT_EQ(later[i + 1].type, rows[i].type);
    EXPECT_EQ(later[i + 1].text, rows[i].text);
    EXPECT_EQ(later[i + 1].x, rows[i].x);
    EXPECT_TRUE(later[i + 1].owned);
  }
}

TEST_F(BadgeTest, ABuildingsBadgesAreDrawnAboveItWhereTheyStand) {
  constexpr int W = 640, H = 480;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("badges", W, H));
  auto factory = std::make_shared<fakes::FakeProductionBuilding>("farm", MapPair{5, 5});
  const auto& layer = factory->getLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  factory->prop->setLoc(0, -140);
  factory->setPriority(100);
  auto body = kelmora::PropFactory::instance().imageObject(
      layer, Value::record({{"texture", "maps/worldtest/building.png"}, {"size", Value::list({400, 400})}}));
  body->setParent(factory->prop);
  body->setPriority(100);
  for (const char* type : {"fruit", "water", "titanium"}) {
    SlotPtr slot = factory->slotOf(type);
    for (int i = 0; i < (type[0] == 'f' ? 12 : type[0] == 'w' ? 5 : 1); ++i) {
      slot->reservePlacing();
      slot->placeContent(ItemFactory().create(type));
    }
  }
  SlotDisplay display;
  display.initialize(layer, factory, factory->getSlots(), {-110, 190});
  BufferDisplay badge;
  badge.initialize(factory, "fruit");
  badge.setPos(0, 310);
  badge.updateCount(7);
  badge.setProgress(0.6);
  badge.setVisible(true);
  for (int i = 0; i < 3; ++i) kelmora::Engine::get().step(1.0 / 30);

  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  auto at = [&](double x, double y) { return img.at(int(W / 2 + x), int(H / 2 - 1 - y)); };
  // Each count badge's glow is its item's colour, drawn over the building's body (world y of the
  // row: -140 + 190; the glow's edge lies 45 units beside the centre at scale 0.75).
  double x = -110;
  for (const char* type : {"fruit", "titanium", "water"}) {
    SCOPED_TRACE(type);
    const auto rgb = Item::getFloatColor(type);
    const auto c = at(x - 44, 50);
    EXPECT_NEAR(c.r, rgb[0], 0.08);
    EXPECT_NEAR(c.g, rgb[1], 0.08);
    EXPECT_NEAR(c.b, rgb[2], 0.08);
    x += 110;
  }
  // The progress bar is filled left of its middle and empty at its right end (0.6 of the run).
  const double barY = -140 + 310 + (-52) * 0.75;
  const auto filled = at(-55 * 0.75 + 10, barY);
  const auto empty = at(55 * 0.75 - 4, barY);
  EXPECT_GT(filled.g, 0.6);
  EXPECT_LT(empty.g, 0.4);

  EXPECT_TRUE(kelmora::test::keepScreenshot("badges", "building.png"));
}

}  // namespace
}  // namespace korvane::test
