// A panel's skeleton visual with no factory installed: the real skeleton object is built from a
// test skeleton file, put into the layer, and placed under the panel.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/render/spine/NativeSkeletonObject.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/DeckService.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;

// Runs real skeleton objects through the panel kit, either from a description's spine record or
// wrapped directly with adaptSkeletonObject. Both ways give a visual with a main prop that enters
// the layer on show, hangs under a panel's prop or another transform, and leaves the layer on
// hide. The base fixture is set up first, then the deck service, the cleared factory and the test
// skeletons, before a panel is built. The data source is kept so that a test can redirect a file
// path.
class PanelSkeleton : public NuiFixture {
 protected:
  void SetUp() override {
    NuiFixture::SetUp();
    DeckService::instance().initService();
    // Clearing comes after the base setup, so a factory installed there cannot stand in for the
    // real objects.
    setSkeletonObjectFactory(nullptr);
    source = spinetest::useTestSkeletons();
  }
  std::shared_ptr<spinetest::DataSource> source;

  // A touch of the given type at a layer point.
  TouchPtr touchAt(int type, platform::gfx::Vec2 at) const {
    // A Touch holds window coordinates while worldLoc gives layer ones, so the point is converted
    // first.
    platform::gfx::Vec2 wnd = layer->worldToWnd(at.x, at.y);
    return std::make_shared<Touch>(Value(1), TouchPoint{wnd.x, wnd.y}, type);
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
  // The skeleton's prop hangs under the panel's, so shifting the panel by (40, -10) must shift the
  // world position equally, with no frame in between.
  s->getProp()->setLoc(s->getProp()->getLoc().x + 40, s->getProp()->getLoc().y - 10);
  auto after = main->worldLoc();
  EXPECT_DOUBLE_EQ(after.x - before.x, 40);
  EXPECT_DOUBLE_EQ(after.y - before.y, -10);

  root->hide();
  step();
  root->destroy();
}

TEST_F(PanelSkeleton, ExtendedSkeletonImagesDrawAboveThePanelInSlotOrder) {
  auto root = make(Value::record({{"size", Value::list({300, 300})},
                                  {"priority", 40},
                                  {"spine", Value::record({{"file", "spine/badge.json"}})}}));
  root->show(layer);
  step();
  auto s = extendedSkeleton(root->getSpine());
  ASSERT_TRUE(s);
  // The attachment sits under the image's prop, so the image is reached through the attachment's
  // parent. The cast gives null if that parent is not a Prop, which the assertion below catches.
  auto imageOf = [&](const char* slot) {
    return std::dynamic_pointer_cast<platform::gfx::Prop>(s->getInternalAttachment(slot)->getParent());
  };
  auto frame = imageOf("frame"), icon = imageOf("icon");
  ASSERT_TRUE(frame && icon);
  // The images must rank above the panel's own 40, and the icon above the frame, as the slot order
  // asks.
  EXPECT_GT(frame->getPriority(), root->getPriority());
  EXPECT_GT(icon->getPriority(), frame->getPriority());
  root->destroy();
}

TEST_F(PanelSkeleton, ScriptRuntimeSkeletonDrawsInThePanelsLayerAndTakesSlotTouches) {
  auto root = make(Value::record(
      {{"size", Value::list({300, 300})},
       {"children", Value::record({{"id", "s"}, {"size", Value::list({100, 100})},
                                   {"spine", Value::record({{"file", "hero.json"}, {"runtime", "script"}})}})}}));
  auto s = root->find("s").first;
  ASSERT_TRUE(s && s->getSpine());
  auto main = s->getSpine()->getMainProp();
  ASSERT_TRUE(main);
  root->show(layer);
  step();
  // The kit built the object without a layer; showing the panel hands it the panel's layer.
  EXPECT_TRUE(layer->hasProp(main));
  EXPECT_EQ(main->getParent(), s->getProp());
  EXPECT_GT(layer->propListForPoint(main->worldLoc().x, main->worldLoc().y).size(), 0u);
  root->hide();
  step();
  EXPECT_FALSE(layer->hasProp(main));
  root->destroy();
}

TEST_F(PanelSkeleton, ScriptRuntimeSlotCallbacksJoinTheSkeletonsOwnActions) {
  std::vector<std::string> calls;
  // The skeleton's own actions are keyed by slot name and then by touch type; body answers a
  // release here.
  Value own = Value::record({{"body", Value::record({{Value(int(T::Up)), Value::function([&](const Args&) {
                                                        calls.push_back("own");
                                                        return Value();
                                                      })}})}});
  auto object = spine::SkeletonObject::make<spine::ScriptSkeletonObject>(
      nullptr, Value::record({{"spine", Value::record({{"file", "hero.json"}})}, {"offset", Value::table()}}), own);
  auto skeleton = adaptSkeletonObject(object);
  ASSERT_TRUE(skeleton);
  skeleton->start();
  skeleton->show(layer);
  skeleton->setPriority(10);
  auto body = object->getPropBySlot("body");
  ASSERT_TRUE(body && layer->hasProp(body));
  const platform::gfx::Vec2 at = body->worldLoc();

  EXPECT_FALSE(skeleton->hasTouchableOnPoint(at.x, at.y));  // nothing answers a touch-down yet
  skeleton->onTouch("body", Value(), Value(int(T::Down)), [&](const TouchPtr&) {
    calls.push_back("down");
    return Value(true);
  });
  skeleton->onTouch("body", Value(), Value(), [&](const TouchPtr&) {  // the short form: a release
    calls.push_back("tap");
    return Value(true);
  });
  EXPECT_TRUE(skeleton->hasTouchableOnPoint(at.x, at.y));
  EXPECT_FALSE(skeleton->hasTouchableOnPoint(at.x + 1000, at.y));

  auto down = touchAt(T::Down, at);
  EXPECT_TRUE(skeleton->onTouchEnter(down));
  auto up = touchAt(T::Up, at);
  // A new Touch knows nothing of the press it ends, so the element recorded on touch-down is
  // copied over before the release.
  up->setInitialTouchUI(down->getInitialTouchUI());
  EXPECT_TRUE(skeleton->onTouchRelease(up));
  // On a release the skeleton's own action runs before the callback added through the adapter.
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "own", "tap"}));
  EXPECT_FALSE(skeleton->onTouchCancel(touchAt(T::Cancel, at)));

  // Clearing gives the slot back what it had before the panel came.
  skeleton->clearTouch("body", Value(), Value());
  EXPECT_FALSE(skeleton->hasTouchableOnPoint(at.x, at.y));
  // Earlier entries are dropped so that the next list shows what the slot's action still runs. The
  // call goes straight to the action, past the adapter's touch methods.
  calls.clear();
  object->getPropBySlot("body")->fields()["actions"][int(T::Up)].call({Value(up), Value()});
  EXPECT_EQ(calls, std::vector<std::string>{"own"});

  // The clipping rectangle reaches every slot prop.
  auto rect = std::make_shared<platform::gfx::ScissorRect>();
  skeleton->setScissorRect(rect);
  // The list can hold null entries, which are skipped.
  for (const auto& p : object->skeleton->props) {
    if (p) {
      EXPECT_EQ(p->getScissorRect(), rect);
    }
  }
  skeleton->hide();
  EXPECT_FALSE(layer->hasProp(body));
  skeleton->destroy();
}

// With the atlas path leading to a missing file, the native object starts as a placeholder. What
// is set in that state must outlast the swap, because the swap brings a new main prop that has
// none of it.
TEST_F(PanelSkeleton, NativePlaceholderSwappedForTheRealSkeletonKeepsWhatThePanelSet) {
  source->paths["spine/badge.atlas"] = "tests/kelmora/render/spine/data/missing.atlas";
  Value spine = Value::record({{"file", "spine/badge.json"}, {"atlas", "spine/badge.atlas"}, {"runtime", "c++"}});
  auto native = spine::SkeletonObject::make<spine::NativeSkeletonObject>(
      nullptr, Value::record({{"spine", spine}, {"offset", Value::table()}}));
  // Without a placeholder at this point there would be no swap, and the checks below would prove
  // nothing.
  ASSERT_TRUE(native->isPlaceholder());
  auto skeleton = adaptSkeletonObject(native);
  ASSERT_TRUE(skeleton);
  auto parent = std::make_shared<platform::gfx::Transform>();
  parent->setLoc(30, -20);
  skeleton->start();
  skeleton->show(layer);
  skeleton->getMainProp()->setParent(parent);
  skeleton->getMainProp()->setLoc(5, 6);
  skeleton->setPriority(7);
  auto rect = std::make_shared<platform::gfx::ScissorRect>();
  skeleton->setScissorRect(rect);
  int downs = 0;
  skeleton->onTouch("frame", Value(), Value(int(T::Down)), [&](const TouchPtr&) {
    ++downs;
    return Value(true);
  });
  auto before = skeleton->getMainProp();

  source->paths["spine/badge.atlas"] = "tests/kelmora/render/spine/data/badge.json";
  ASSERT_TRUE(native->updatePlaceholder());
  skeleton->update(0);  // the kit updates its visuals every frame

  // The main prop has to be fetched again, since before still refers to the placeholder's prop.
  auto after = skeleton->getMainProp();
  ASSERT_TRUE(after);
  EXPECT_EQ(extendedSkeleton(skeleton), native->skeleton);
  EXPECT_NE(after, before);
  EXPECT_TRUE(layer->hasProp(after));
  EXPECT_FALSE(layer->hasProp(before));
  // Parent and place were set directly on the old prop, the priority through the adapter; both
  // kinds of setting have to be carried over.
  EXPECT_EQ(after->getParent(), parent);
  EXPECT_DOUBLE_EQ(after->getLoc().x, 5);
  EXPECT_DOUBLE_EQ(after->getPriority(), 7);
  const platform::gfx::Vec2 at = after->worldLoc();
  EXPECT_TRUE(skeleton->hasTouchableOnPoint(at.x, at.y));
  EXPECT_TRUE(skeleton->onTouchEnter(touchAt(T::Down, at)));
  // The callback was registered once, before the swap, and must run exactly once on the new
  // skeleton.
  EXPECT_EQ(downs, 1);
  skeleton->hide();
  EXPECT_FALSE(layer->hasProp(after));
  skeleton->destroy();
}

}  // namespace
}  // namespace kelmora::nui
