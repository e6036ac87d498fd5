// The stock grid's cells on the bundle's placeholder skeleton: taps on a cell's icon reach the
// owning panel with the item the cell shows now, recycled or not; counts and glow colours.
#include <gtest/gtest.h>

#include "game/core/EconomyData.h"
#include "kelmora/render/system/RenderService.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceGridAdapter.h"

namespace korvane::test {
namespace {

struct Panel : ResourceGridAdapter::Owner {
  std::vector<std::string> calls;
  void onDown(const kelmora::TouchPtr&, const std::string& item, const kelmora::nui::PanelPtr& cell) override {
    calls.push_back("down " + item + " " + cell->getId().asString(""));
  }
  void onUp(const kelmora::TouchPtr&, const std::string& item, const kelmora::nui::PanelPtr&) override {
    calls.push_back("up " + item);
  }
  void onCancel(const kelmora::TouchPtr&, const std::string& item, const kelmora::nui::PanelPtr&) override {
    calls.push_back("cancel " + item);
  }
};

struct ResourceGridAdapterTest : ShellTest {
  std::shared_ptr<Panel> owner = std::make_shared<Panel>();
  std::shared_ptr<std::vector<std::string>> list =
      std::make_shared<std::vector<std::string>>(std::vector<std::string>{"wheat", "car", "titanium"});
  std::shared_ptr<ResourceGridAdapter> adapter = std::make_shared<ResourceGridAdapter>(owner, list);

  static std::string number(const kelmora::nui::PanelPtr& cell) {
    auto box = skeletonOf(cell) ? skeletonOf(cell)->getTextbox("NUMBER") : nullptr;
    if (!box) return "<none>";
    auto v = box->getString();
    return v.isString() ? v.asString() : v.toString();
  }
  void SetUp() override {
    ShellTest::SetUp();
    kelmora::config().set("items", bundleConfig("items"));
  }
  kelmora::nui::PanelPtr shown(int index) {
    auto cell = adapter->getPanel(index, nullptr);
    if (cell) cell->show(root->getHudController()->getLayer());
    step(2);
    return cell;
  }
  // A finger down and up on the middle of the cell's icon, given to the cell as its grid would.
  static void tapIcon(const kelmora::nui::PanelPtr& cell) {
    auto attachment = skeletonOf(cell)->getInternalAttachment("resource_icon", std::nullopt, true);
    ASSERT_TRUE(attachment);
    auto at = attachment->worldLocation();
    const kelmora::TouchPoint point{at.x + W / 2.0, H / 2.0 - at.y};
    for (int type : {kelmora::Touch::TYPE::Down, kelmora::Touch::TYPE::Up})
      cell->handleTouch(std::make_shared<kelmora::Touch>(Value(7), point, type));
  }
};

TEST_F(ResourceGridAdapterTest, ARecycledCellReportsItsNewItemAndNeverTheOldOne) {
  auto cell = shown(1);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->getId().asString(""), "wheat");
  tapIcon(cell);
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"down wheat wheat", "up wheat"}));

  owner->calls.clear();
  EXPECT_EQ(adapter->getPanel(3, cell), cell);
  step(2);
  EXPECT_EQ(cell->getId().asString(""), "titanium");
  tapIcon(cell);
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"down titanium titanium", "up titanium"}));
}

TEST_F(ResourceGridAdapterTest, CountsGlowAndSize) {
  auto cell = shown(2);
  ASSERT_TRUE(cell);
  // Nothing stocked: the count shows 0; the count writer's default is 0 too.
  EXPECT_EQ(number(cell), "0");
  ResourceGridAdapter::updateCount(cell, 42);
  EXPECT_EQ(number(cell), "42");
  ResourceGridAdapter::updateCount(cell);
  EXPECT_EQ(number(cell), "0");

  struct Case {
    int index;
    std::array<float, 3> glow;
  };
  // A car has no catalogue colour: it glows white; titanium glows its own colour.
  for (const Case& c : {Case{2, {1, 1, 1}}, Case{3, {88 / 255.f, 210 / 255.f, 1}}}) {
    adapter->updateItem(cell, c.index);
    auto t = skeletonOf(cell)->getSlotActionTransform("resource_glow_layer");
    EXPECT_NEAR(t.color.r, c.glow[0], 1e-3);
    EXPECT_NEAR(t.color.g, c.glow[1], 1e-3);
    EXPECT_NEAR(t.color.b, c.glow[2], 1e-3);
    EXPECT_NEAR(t.color.a, 1, 1e-6);
  }
  // Half the UI multiplier of the shell test.
  auto [w, h] = adapter->getSize(kelmora::Value(1));
  EXPECT_DOUBLE_EQ(w, 75);
  EXPECT_DOUBLE_EQ(h, 85);
  EXPECT_EQ(adapter->getCount(), 3);
  EXPECT_FALSE(adapter->getPanel(4, nullptr));
}

}  // namespace
}  // namespace korvane::test
