// Crate piles on the bundled colony map: crates by count, the icon over the top crate, where a
// new pile stands and in which order it is drawn, and the teardown one crate at a time on the
// device clock.
#include <gtest/gtest.h>

#include <string>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/items/MapItemDisplay.h"
#include "game/core/items/Slot.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/BundledColonyTest.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/objects/MapItemIndicator.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct MapItemDisplayTest : BundledColonyWorldTest {
  // A farm standing on the map, its priority set.
  std::shared_ptr<korvane::Building> farm(const std::string& id = "grain_farm") {
    colony::BuildingFactory factory;
    factory.initialize(map->getObjectLayer());
    auto b = factory.create(id);
    game().addMapObject(b, centre);
    b->setPriority(1000);
    return b;
  }
  // One frame of the engine with the device clock moving along.
  void frame(double dt = 1.0 / 60) {
    deviceClock->advance(dt);
    kelmora::Engine::get().step(dt);
  }
  void fill(const std::string& type, int n) {
    SlotPtr& slot = slots[type];
    if (!slot) {
      slot = std::make_shared<Slot>();
      slot->initialize(type);
    }
    ItemFactory items;
    for (int i = 0; i < n; ++i) {
      slot->reservePlacing();
      slot->placeContent(items.create(type));
    }
  }

  SlotMap slots;
};

TEST(MapItemIndicatorCount, EachFurtherCrateNeedsOneItemMoreThanTheLast) {
  struct Case {
    int items, crates;
  };
  const Case cases[] = {{0, 0}, {-3, 0}, {1, 1}, {2, 2},  {3, 2},   {4, 3},    {6, 3},     {7, 4},
                        {10, 4}, {11, 5}, {16, 6}, {22, 7}, {55, 10}, {56, 11}, {5050, 100}, {5051, 101}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapItemIndicator::boxesFor(c.items), c.crates) << c.items << " items";
  }
}

TEST_F(MapItemDisplayTest, APileGrowsAndShrinksFromTheTopWithTheIconOnTheTopCrate) {
  auto building = farm();
  MapItemIndicator pile;
  pile.initialize(map->getObjectLayer(), building, "building_block");
  EXPECT_FALSE(pile.getItemProp()->getVisible()) << "hidden until there are crates";
  pile.setNumItems(7);
  ASSERT_EQ(pile.getNumBoxes(), 4);
  const auto second = pile.getBoxProps()[1];
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(pile.getBoxProps()[i]->getLoc().y, 35.0 * i);
  EXPECT_DOUBLE_EQ(pile.getItemProp()->getLoc().y, 3 * 35.0 + 18);
  EXPECT_TRUE(pile.getItemProp()->getVisible());
  pile.setNumItems(2);
  ASSERT_EQ(pile.getNumBoxes(), 2);
  EXPECT_EQ(pile.getBoxProps()[1], second) << "the lower crates stay";
  EXPECT_DOUBLE_EQ(pile.getItemProp()->getLoc().y, 35.0 + 18);
  pile.setNumItems(0);
  EXPECT_EQ(pile.getNumBoxes(), 0);
  EXPECT_FALSE(pile.getItemProp()->getVisible());
  // The crates wear the item's colour.
  pile.setNumItems(1);
  const auto rgb = Item::getFloatColor("building_block");
  const auto color = pile.getBoxProps()[0]->getColor();
  EXPECT_NEAR(color.r, rgb[0], 1e-6);
  EXPECT_NEAR(color.g, rgb[1], 1e-6);
  EXPECT_NEAR(color.b, rgb[2], 1e-6);
}

TEST_F(MapItemDisplayTest, APileIsDrawnJustBehindOrJustInFrontOfTheBuilding) {
  auto building = farm();
  MapItemIndicator pile;
  pile.initialize(map->getObjectLayer(), building, "titanium");
  pile.setNumItems(4);  // three crates
  pile.setPriority(1000);
  EXPECT_DOUBLE_EQ(pile.getRoot()->getPriority(), 998);
  EXPECT_DOUBLE_EQ(pile.getBoxProps()[0]->getPriority(), 995);
  EXPECT_DOUBLE_EQ(pile.getBoxProps()[2]->getPriority(), 997);
  EXPECT_DOUBLE_EQ(pile.getItemProp()->getPriority(), 998);
  pile.setAboveHologram(true);
  pile.setPriority(1000);
  EXPECT_DOUBLE_EQ(pile.getRoot()->getPriority(), 1000);
  EXPECT_DOUBLE_EQ(pile.getBoxProps()[0]->getPriority(), 1000);
  EXPECT_DOUBLE_EQ(pile.getBoxProps()[2]->getPriority(), 1002);
  EXPECT_DOUBLE_EQ(pile.getItemProp()->getPriority(), 1003);
  // The pile is one of the building's props: it goes with the building's reordering.
  building->setPriority(2000);
  EXPECT_DOUBLE_EQ(pile.getRoot()->getPriority(), 1998);
  pile.destroy();
  EXPECT_FALSE(pile.getRoot());
}

TEST_F(MapItemDisplayTest, PilesStandOnTheFootprintOrTheRecordsBoxArea) {
  // Over many random piles: every spot lies inside the area's cells, and the piles in front of
  // the building are exactly those of the first row with a jitter over half a cell.
  struct Case {
    const char* name;
    Value boxes;
    double w, h;
  };
  const Case cases[] = {{"footprint", Value(), 4, 4}, {"box area", Value::list({2, 1}), 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config()["buildings"]["grain_farm"].set("resource_boxes_size", c.boxes);
    auto building = farm();
    const MapPair half = map->getCellDiagonalSize();
    kelmora::Random::seed(11);
    int inFront = 0;
    for (int i = 0; i < 200; ++i) {
      slots.clear();
      MapItemDisplay display;
      display.initialize(map->getObjectLayer(), building, slots);
      display.refresh(std::string("glass"));
      const auto& pile = display.getItemIndicators().at("glass");
      const auto at = pile->getRoot()->getLoc();
      // y = (r1 + r2 - 0.5) dy, x = (r2 - r1) dx + j.
      const double sum = at.y / half.y + 0.5;
      EXPECT_GE(sum, 2);
      EXPECT_LE(sum, c.w + c.h);
      EXPECT_LE(std::abs(at.x), (c.w + c.h) * half.x);
      EXPECT_EQ(pile->getNumBoxes(), 0) << "no slot of the type: an empty pile";
      EXPECT_FALSE(pile->getItemProp()->getVisible());
      if (pile->isAboveHologram()) ++inFront;
      display.destroy();
    }
    EXPECT_GT(inFront, 0);
    EXPECT_LT(inFront, 100);
    game().removeMapObject(building);
    building->destroy();
  }
}

TEST_F(MapItemDisplayTest, TheDisplayReadsTheOwnersSlotsAtEveryRefresh) {
  auto building = farm();
  fill("building_block", 4);
  MapItemDisplay display;
  display.initialize(map->getObjectLayer(), building, slots);
  ASSERT_EQ(display.getItemIndicators().size(), 1u);
  EXPECT_EQ(display.getItemIndicators().at("building_block")->getNumBoxes(), 3);
  fill("building_block", 7);
  fill("titanium", 1);
  display.refresh(std::string("building_block"));
  EXPECT_EQ(display.getItemIndicators().at("building_block")->getNumBoxes(), 5);
  EXPECT_EQ(display.getItemIndicators().size(), 1u) << "only the type asked for";
  display.refresh();
  EXPECT_EQ(display.getItemIndicators().at("titanium")->getNumBoxes(), 1);
  display.destroy();
  EXPECT_TRUE(display.getItemIndicators().empty());
  display.refresh();
  EXPECT_TRUE(display.getItemIndicators().empty()) << "nothing after destroy";
}

TEST_F(MapItemDisplayTest, TheTeardownTakesOneCrateAQuarterSecondApartOnTheDeviceClock) {
  auto building = farm();
  fill("building_block", 1);  // 1 crate
  fill("hydraulic_parts", 2);  // 2 crates
  fill("titanium", 4);  // 3 crates
  auto display = std::make_shared<MapItemDisplay>();
  display->initialize(map->getObjectLayer(), building, slots);
  display->destroyWithAnim();
  auto crates = [&] {
    int n = 0;
    for (const auto& [type, pile] : display->getItemIndicators()) n += pile->getNumBoxes();
    return n;
  };
  frame();
  EXPECT_EQ(crates(), 5) << "the first at once";
  EXPECT_EQ(display->getItemIndicators().at("building_block")->getNumBoxes(), 0) << "item-type order";
  double elapsed = 1.0 / 60;
  while (!display->isDestroyed() && elapsed < 5) {
    frame();
    elapsed += 1.0 / 60;
  }
  EXPECT_TRUE(display->isDestroyed());
  // Six more crates, each a little over 0.25 s after the last, then the display goes: about
  // 1.75 s for the seven.
  EXPECT_GT(elapsed, 6 * 0.25);
  EXPECT_LE(elapsed, 7 * 0.25 + 1.0 / 60);
}

TEST_F(MapItemDisplayTest, ATeardownEndsWhenTheOwnerDestroysTheDisplay) {
  auto building = farm();
  fill("titanium", 10);
  auto display = std::make_shared<MapItemDisplay>();
  display->initialize(map->getObjectLayer(), building, slots);
  display->destroyWithAnim();
  frame();
  display->destroy();
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_TRUE(display->getItemIndicators().empty());
}

}  // namespace
}  // namespace korvane::test
