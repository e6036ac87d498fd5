// The item widgets and chain arrow on the bundle's placeholder skeletons: their texts, skins and
// glow, and the show sequence that refreshes once the widgets appear and once the last has shown.
#include <gtest/gtest.h>

#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/buildings/IconUtil.h"

namespace korvane::test {
namespace {

using kelmora::nui::PanelPtr;

// Makes IconUtil's item boxes and arrows, shows them on the HUD's layer and reads their texts,
// skins and glow colour from the skeletons. A widget has its texts only once it is shown, so the
// tests pass each one through shown() before reading it. The last test runs the show sequence by
// hand: it ends each widget's "show" animation itself and counts the refreshes in between.
struct IconUtilTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    kelmora::config().set("items", bundleConfig("items"));
  }
  static std::string text(const PanelPtr& panel, const char* tag) {
    auto s = skeletonOf(panel);
    auto box = s ? s->getTextbox(tag) : nullptr;
    // A missing skeleton or text box gives a marker, so it cannot pass for a box whose text is
    // empty.
    if (!box) return "<none>";
    auto v = box->getString();
    // A value that is not a string is compared in its text form.
    return v.isString() ? v.asString() : v.toString();
  }
  kelmora::platform::gfx::LayerPtr layer() { return root->getHudController()->getLayer(); }
  // Texts are set up once a widget is shown.
  PanelPtr shown(PanelPtr panel) {
    // A null panel is passed through, so that the caller's own check reports it.
    if (panel) panel->show(layer());
    step(2);
    return panel;
  }
};

TEST_F(IconUtilTest, ItemWidgetsShowTheirCountsAndTargets) {
  struct Case {
    const char* name;
    std::optional<double> amount;
    bool infinity;
    const char* count;
  };
  const Case plain[] = {
      {"an amount", 12, false, "12"},
      {"infinite without an amount", std::nullopt, true, "\u221e"},
      {"the amount wins over infinity", 3, true, "3"},
      {"neither", std::nullopt, false, ""},
  };
  for (const auto& c : plain) {
    SCOPED_TRACE(c.name);
    auto item = shown(IconUtil::createResourceItem("wheat", c.amount, c.infinity));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getId().asString(""), "resource_item");
    EXPECT_EQ(text(item, "RESOURCE_BOX_COUNT"), c.count);
  }
  // Here 4 is the count and 20 the target. Further down the same call without a target must leave
  // the target box empty.
  auto bar = shown(IconUtil::createProgressResourceItem("titanium", 4, 1, 20, IconUtil::BRIGHT_SKIN));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->getId().asString(""), "progress_resource_item");
  EXPECT_EQ(text(bar, "RESOURCE_BOX_COUNT"), "4");
  EXPECT_EQ(text(bar, "TARGET_NUMBER"), "20");
  EXPECT_EQ(skeletonOf(bar)->getSkin(), IconUtil::BRIGHT_SKIN);
  auto glow = skeletonOf(bar)->getSlotActionTransform("resource_glow_layer");
  // Colour channels run from 0 to 1, so 88 of 255 is about 0.345, and the tolerance covers
  // rounding.
  EXPECT_NEAR(glow.color.r, 88 / 255.0, 1e-3);
  EXPECT_EQ(text(shown(IconUtil::createProgressResourceItem("titanium")), "TARGET_NUMBER"), "");

  EXPECT_EQ(text(shown(IconUtil::createResourceArrow()), "CHAIN_ARROW_PERCENTAGE"), "");
  EXPECT_EQ(text(shown(IconUtil::createResourceArrow(45)), "CHAIN_ARROW_PERCENTAGE"), "45%");
}

TEST_F(IconUtilTest, TheShowSequenceRefreshesWhenWidgetsAppearAndAfterTheLastHasShown) {
  // Two widgets in a shown list, the second one hidden.
  auto production = shown(kelmora::nui::NUI::create(Value::record({{"size", Value::list({400, 200})}})));
  std::vector<IconUtil::ItemEntry> list;
  for (const char* type : {"wheat", "veggie"}) {
    auto item = IconUtil::createProgressResourceItem(type, 0, 1, 10);
    production->add(item);
    list.push_back({item, 10, type});
  }
  // The list is already showing and its items show with it, so the second one has to be hidden
  // explicitly.
  list[1].item->hide();
  ASSERT_TRUE(list[0].item->isShowing());
  int updates = 0;
  IconUtil::showProgressItems(list, [&] { ++updates; });
  EXPECT_EQ(updates, 1) << "the hidden second widget was shown: one refresh at once";
  EXPECT_TRUE(list[1].item->isShowing());
  // Ending the animation by hand lets the test look at the state between the two ends.
  skeletonOf(list[0].item)->finishAnimation(skeletonOf(list[0].item)->bestTrack("show"));
  EXPECT_EQ(updates, 1) << "one widget still shows itself";
  skeletonOf(list[1].item)->finishAnimation(skeletonOf(list[1].item)->bestTrack("show"));
  // One refresh at once and one after the last show has ended, not one for each widget.
  EXPECT_EQ(updates, 2);

  // All showing already: no refresh until the shows end; no list or no function does nothing.
  IconUtil::showProgressItems(list, [&] { ++updates; });
  EXPECT_EQ(updates, 2);
  IconUtil::showProgressItems({}, [&] { ++updates; });
  IconUtil::showProgressItems(list, nullptr);
  // The sequence started above is still waiting for its shows to end, and neither the empty list
  // nor the null function may add a refresh.
  EXPECT_EQ(updates, 2);
}

}  // namespace
}  // namespace korvane::test
