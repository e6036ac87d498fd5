// The prop factory's choice of skeleton runtime.
#include <gtest/gtest.h>

#include "kelmora/render/spine/NativeSkeletonObject.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/PropFactory.h"
#include "platform/core/Engine.h"

namespace kelmora {
namespace {

// A missing runtime key gives the same class as "lua".
TEST(PropFactorySkeletons, TheRuntimeKeyPicksTheSkeletonObject) {
  spinetest::useTestSkeletons();
  auto layer = std::make_shared<platform::gfx::Layer>();
  struct Case {
    Value runtime;
    // A reference, because classes are compared by address below: each class has one ClassInfo.
    const ClassInfo& cls;
  };
  const Case cases[] = {
      {Value("c++"), spine::NativeSkeletonObject::staticClass()},
      {Value("extended"), spine::SpineObject::staticClass()},
      {Value("lua"), spine::ScriptSkeletonObject::staticClass()},
      {Value(), spine::ScriptSkeletonObject::staticClass()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime.toString());
    Value spine = Value::record({{"file", "spine/badge.json"}});
    // For the nil case the key is left out altogether, so the factory's default is what gets
    // tested.
    if (!c.runtime.isNil()) spine.set("runtime", c.runtime);
    Value settings = Value::record({{"spine", spine}, {"offset", Value::list({5, 6})}});
    auto made = PropFactory::instance().skeletonObject(layer, settings);
    ASSERT_TRUE(made);
    EXPECT_EQ(&made->getClass(), &c.cls);
    // The cast succeeds for the "extended" case alone, so the position is checked only there.
    if (auto extended = std::dynamic_pointer_cast<spine::SpineObject>(made)) {
      EXPECT_DOUBLE_EQ(extended->getMainProp()->getLoc().x, 5) << "the extended object is moved by the offset";
      EXPECT_DOUBLE_EQ(extended->getMainProp()->getLoc().y, 6);
    }
    made->destroy();
  }
}

// Two offsets are in play, one inside the spine record and one beside it. They are added axis by
// axis: 100 + 5 = 105 and -20 + 6 = -14.
TEST(PropFactorySkeletons, TheLayerOffsetAddsToTheExtendedSkeletonsOwnPosition) {
  spinetest::useTestSkeletons();
  auto layer = std::make_shared<platform::gfx::Layer>();
  Value spine = Value::record({{"file", "spine/badge.json"}, {"runtime", "extended"}, {"offset", Value::list({100, -20})}});
  auto made = std::dynamic_pointer_cast<spine::SpineObject>(
      PropFactory::instance().skeletonObject(layer, Value::record({{"spine", spine}, {"offset", Value::list({5, 6})}})));
  ASSERT_TRUE(made);
  EXPECT_DOUBLE_EQ(made->getMainProp()->getLoc().x, 105);
  EXPECT_DOUBLE_EQ(made->getMainProp()->getLoc().y, -14);
  made->destroy();
}

TEST(PropFactorySkeletons, SkeletonObjectsOfEveryRuntimeLeaveNothingBehind) {
  spinetest::useTestSkeletons();
  auto layer = std::make_shared<platform::gfx::Layer>();
  for (const char* runtime : {"c++", "extended", "lua"}) {
    SCOPED_TRACE(runtime);
    // One full life of a skeleton object: made, destroyed and gone from the layer. The local
    // pointer is released when the lambda returns, so nothing here keeps the object alive for the
    // count.
    auto once = [&] {
      Value spine = Value::record({{"file", "spine/badge.json"}, {"runtime", runtime}});
      auto made = PropFactory::instance().skeletonObject(layer, Value::record({{"spine", spine}, {"offset", Value::list({0, 0})}}));
      ASSERT_TRUE(made);
      made->destroy();  // through the plain object, as the factory hands it out
      EXPECT_TRUE(layer->props().empty());
    };
    once();  // first uses may build shared services
    // Frames are stepped before both counts, so that work put off to a later frame is finished
    // each time and the two numbers can be compared.
    Engine::get().stepFrames(3, 0.1);
    const auto before = Object::liveCount();
    // Three rounds after the warm-up: an object left over from each round would raise the count by
    // at least three.
    for (int i = 0; i < 3; ++i) once();
    Engine::get().stepFrames(3, 0.1);
    EXPECT_EQ(Object::liveCount(), before);
  }
}

}  // namespace
}  // namespace kelmora
