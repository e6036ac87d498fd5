// A panel's skeleton visual with no factory installed: the real skeleton object is built from a
// test skeleton file, put into the layer, and placed under the panel.
#include <gtest/gtest.h>

#include "kelmora/nui/NuiTestSupport.h"
#include "kelmora/nui/visuals/Visual.h"
#include "kelmora/spine/SpineObjectTestSupport.h"
#include "kelmora/system/DeckService.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;

class PanelSkeleton : public NuiFixture {
 protected:
  void SetUp() override {
    NuiFixture::SetUp();
    DeckService::instance().initService();
    setSkeletonObjectFactory(nullptr);
    spinetest::useTestSkeletons();
  }
};

TEST_F(PanelSkeleton, RealSkeletonJoinsTheLayerAndFollowsThePanel) {
  auto root = make(Value::record(
      {{"size", Value::list({300, 300})},
       {"children", Value::record({{"id", "s"}, {"size", Value::list({100, 100})},
                                   {"spine", Value::record({{"file", "spine/badge.json"}})}})}}));
  auto s = root->find("s").first;
  ASSERT_TRUE(s);
  auto skeleton = s->getSpine();
  ASSERT_TRUE(skeleton);
  auto main = skeleton->getMainProp();
  ASSERT_TRUE(main);

  root->show(layer);
  step();
  EXPECT_TRUE(layer->hasProp(main));
  EXPECT_EQ(main->getParent(), s->getProp());

  // Moving the panel moves the skeleton with it.
  auto before = main->worldLoc();
  s->getProp()->setLoc(s->getProp()->getLoc().x + 40, s->getProp()->getLoc().y - 10);
  auto after = main->worldLoc();
  EXPECT_DOUBLE_EQ(after.x - before.x, 40);
  EXPECT_DOUBLE_EQ(after.y - before.y, -10);

  root->hide();
  step();
  root->destroy();
}

}  // namespace
}  // namespace kelmora::nui
