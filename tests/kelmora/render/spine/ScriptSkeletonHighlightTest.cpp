// Press feedback of script skeletons: flashes and zooms from the highlighting list.
#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Engine.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

struct Highlight : ::testing::Test {
  void SetUp() override { spinetest::useTestSkeletons(); }
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
  // The highlighting list belongs inside the spine record, while the owner's actions are passed
  // beside the settings.
  ScriptSkeletonObjectPtr make(Value highlighting, Value actions = Value()) {
    Value spine = Value::record({{"file", "hero.json"}, {"highlighting", highlighting}});
    return SkeletonObject::make<ScriptSkeletonObject>(layer, Value::record({{"spine", spine}, {"offset", Value::table()}}),
                                                      actions);
  }
  // Calls the action stored on the slot's prop for this touch type directly, so no hit test is
  // involved and the touch position does not matter. The action's own result is returned.
  static Value press(const ScriptSkeletonObjectPtr& o, const std::string& slot, int type) {
    Value action = o->getPropBySlot(slot)->fields()["actions"][type];
    EXPECT_TRUE(action.isFunction());
    return action.call({Value(std::make_shared<Touch>(Value(1), TouchPoint{0, 0}, type)), Value()});
  }
  // A key that was never set reads as false, the same as one that was cleared.
  static bool flag(const ScriptSkeletonObjectPtr& o, const std::string& slot, const char* key) {
    return o->getPropBySlot(slot)->fields()[key].truthy();
  }
};

Value entry(std::initializer_list<std::pair<Value, Value>> lists) { return Value::record(lists); }

}  // namespace

TEST_F(Highlight, AHeldPressEndsItsFeedbackAfterTheDelay) {
  auto o = make(Value::list({entry({{"tappable", Value::list({"body"})},
                                    {"highlight", Value::list({"arm"})},
                                    {"zoom", Value::list({"head"})}})}));
  o->start();
  // The pressed slot is the body, but the feedback appears on the slots its entry lists: a colour
  // on the arm and a scale on the head.
  press(o, "body", Touch::TYPE::Down);
  EXPECT_TRUE(flag(o, "arm", "colorOverride"));
  EXPECT_TRUE(flag(o, "head", "sclOverride"));
  // The 1.5 s cover the 1.2 s of delay and fading without any release.
  Engine::get().stepSeconds(1.5, 0.05);  // unhighlight_delay 1 s, then 0.2 s of fading
  EXPECT_FALSE(flag(o, "arm", "colorOverride"));
  EXPECT_FALSE(flag(o, "head", "sclOverride"));
  press(o, "body", Touch::TYPE::Up);  // nothing more to end
  Engine::get().stepSeconds(0.5, 0.05);
  EXPECT_FALSE(flag(o, "arm", "colorOverride"));
}

TEST_F(Highlight, TheLaterEntryForASlotWinsAndOwnerActionsRunFirst) {
  std::vector<std::string> calls;
  // Owner actions are keyed by slot and then by touch type, the same number that press looks up.
  Value owner = Value::record({{"body", Value::record({{Value(int(Touch::TYPE::Down)), Value::function([&](const Args&) {
                                                          calls.push_back("owner");
                                                          return Value(true);
                                                        })}})}});
  // Both entries name the body, and the second one replaces the first instead of adding to it: the
  // head lights up and the arm does not.
  auto o = make(Value::list({entry({{"tappable", Value::list({"body"})}, {"highlight", Value::list({"arm"})}}),
                             entry({{"tappable", Value::list({"body"})}, {"highlight", Value::list({"head"})}})}),
                owner);
  EXPECT_TRUE(press(o, "body", Touch::TYPE::Down).truthy());
  EXPECT_EQ(calls, std::vector<std::string>{"owner"});
  EXPECT_TRUE(flag(o, "head", "colorOverride"));
  EXPECT_FALSE(flag(o, "arm", "colorOverride"));
  // A release ends the feedback at once.
  press(o, "body", Touch::TYPE::Up);
  // These 0.3 s are enough for the 0.2 s fade but far short of the 1 s delay, so it is the release
  // that ended the feedback.
  Engine::get().stepSeconds(0.3, 0.05);
  EXPECT_FALSE(flag(o, "head", "colorOverride"));
}
