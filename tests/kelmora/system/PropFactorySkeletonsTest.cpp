// The prop factory's choice of skeleton runtime.
#include <gtest/gtest.h>

#include "kelmora/spine/NativeSkeletonObject.h"
#include "kelmora/spine/ScriptSkeletonObject.h"
#include "kelmora/spine/SpineObject.h"
#include "kelmora/spine/SpineObjectTestSupport.h"
#include "kelmora/system/PropFactory.h"

namespace kelmora {
namespace {

TEST(PropFactorySkeletons, TheRuntimeKeyPicksTheSkeletonObject) {
  spinetest::useTestSkeletons();
  auto layer = std::make_shared<gfx::Layer>();
  struct Case {
    Value runtime;
    // Held by reference because the check below compares the address of the class information.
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
    // A nil runtime leaves the key out altogether, so the last case covers settings without a
    // runtime, which fall back to the same class as "lua".
    if (!c.runtime.isNil()) spine.set("runtime", c.runtime);
    Value settings = Value::record({{"spine", spine}, {"offset", Value::list({5, 6})}});
    auto made = PropFactory::instance().skeletonObject(layer, settings);
    ASSERT_TRUE(made);
    // Equal addresses mean exactly this class; an object of a derived class would fail.
    EXPECT_EQ(&made->getClass(), &c.cls);
    // The position is checked only on objects that are a SpineObject. The offset list {5, 6}
    // becomes x 5 and y 6.
    if (auto extended = std::dynamic_pointer_cast<spine::SpineObject>(made)) {
      EXPECT_DOUBLE_EQ(extended->getMainProp()->getLoc().x, 5) << "the extended object is moved by the offset";
      EXPECT_DOUBLE_EQ(extended->getMainProp()->getLoc().y, 6);
    }
    // All cases share one layer, so each object is destroyed before the next is made.
    made->destroy();
  }
}

}  // namespace
}  // namespace kelmora
