/*
 * Exercises the object model through small classes that exist only to be built and torn down:
 * class descriptors and their text forms, destruction, the name registry, singletons, assertions
 * and switches. Several classes count constructions or note what their destructors saw in static
 * members, which outlive the instances and can be read after a reset. Those statics, the singleton
 * list and the switches are shared by the whole process, so a test that depends on a count or an
 * order first has to bring them to a known state.
 */
#include <gtest/gtest.h>

#include "platform/core/Assert.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/core/Value.h"

using namespace kelmora;

namespace {
class Base : public Object {
  KEL_CLASS(Base, "test.Base", Object)
 public:
  int onDestroyCalls = 0;

 protected:
  void onDestroy() override { ++onDestroyCalls; }
};
class Derived : public Base {
  KEL_CLASS(Derived, "test.sub.Derived", Base)
};
class Named : public Object {
  KEL_CLASS(Named, "test.Named", Object)
 public:
  std::string toString() const override { return "Named!"; }
};

class Service : public Object, public Singleton<Service> {
  KEL_CLASS(Service, "test.Service", Object)
 public:
  // Resetting the services does not touch this count, so a test sets it to zero before relying on
  // it.
  static inline int built = 0;
  Service() { ++built; }
};
class SubService : public Service {
  KEL_CLASS(SubService, "test.SubService", Service)
};
class Later : public Object, public Singleton<Later> {
  KEL_CLASS(Later, "test.Later", Object)
 public:
  Later() { Service::instance(); }  // may use services built before it
};
// Each instance numbered, so a rebuilt service is told from the old one even at the same address.
class Older : public Object, public Singleton<Older> {
  KEL_CLASS(Older, "test.Older", Object)
 public:
  static inline int built = 0;
  // Starts true, the failing answer, so a false reading proves that the destructor ran.
  static inline bool newerSeenAtTeardown = true;
  int serial = ++built;
  // Defined below Newer, because the body needs that class complete.
  ~Older() override;
};
class Newer : public Object, public Singleton<Newer> {
  KEL_CLASS(Newer, "test.Newer", Object)
 public:
  static inline int olderSerialAtTeardown = 0;
  static inline bool olderExistedAtTeardown = false;
  Newer() { Older::instance(); }
  ~Newer() override {
    // Asked before instance(), which would build a missing Older and make the answer true
    // regardless.
    olderExistedAtTeardown = Older::exists();
    olderSerialAtTeardown = Older::instance().serial;
  }
};
Older::~Older() { newerSeenAtTeardown = Newer::exists(); }
class SelfAsking : public Object, public Singleton<SelfAsking> {
  KEL_CLASS(SelfAsking, "test.SelfAsking", Object)
 public:
  // Asks for the instance while that very instance is still being built, so there is no finished
  // object to hand back.
  SelfAsking() { SelfAsking::instance(); }
};
}  // namespace

TEST(Classes, InstanceAndSubclassTests) {
  auto d = std::make_shared<Derived>();
  auto b = std::make_shared<Base>();
  EXPECT_TRUE(d->isInstanceOf(Base::staticClass()));
  EXPECT_TRUE(d->isInstanceOf(Object::staticClass()));
  EXPECT_TRUE(d->isInstanceOf(Derived::staticClass()));
  EXPECT_FALSE(b->isInstanceOf(Derived::staticClass()));
  EXPECT_FALSE(d->isInstanceOf(nullptr));
  EXPECT_TRUE(Derived::staticClass().isSubclassOf(&Base::staticClass()));
  // The subclass test is strict, so a class is not its own subclass, although an object is an
  // instance of its own class.
  EXPECT_FALSE(Derived::staticClass().isSubclassOf(&Derived::staticClass()));
  EXPECT_FALSE(Object::staticClass().isSubclassOf(&Base::staticClass()));
  EXPECT_FALSE(Derived::staticClass().isSubclassOf(nullptr));
}

TEST(Classes, TextForms) {
  auto d = std::make_shared<Derived>();
  EXPECT_EQ(Derived::staticClass().text(), "class test.sub.Derived");
  EXPECT_EQ(d->toString(), "instance of class test.sub.Derived");
  EXPECT_EQ(Value(d).toString(), "instance of class test.sub.Derived");
  EXPECT_EQ(Value(std::make_shared<Named>()).toString(), "Named!");
  EXPECT_STREQ(d->className(), "test.sub.Derived");
}

TEST(Classes, DestroyIsIdempotent) {
  auto b = std::make_shared<Base>();
  std::weak_ptr<Base> weak = b;
  // Destroying runs the hook and marks the object but frees nothing: b stays readable until its
  // last owner lets go.
  b->destroy();
  b->destroy();
  EXPECT_EQ(b->onDestroyCalls, 1);
  EXPECT_TRUE(b->isDestroyed());
  b.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(Classes, RegistryBuildsByNameOrText) {
  ClassRegistry reg;
  reg.add<Derived>();
  EXPECT_TRUE(reg.has("test.sub.Derived"));
  EXPECT_TRUE(reg.has("class test.sub.Derived"));
  auto o = reg.create("class test.sub.Derived");
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->isInstanceOf(Derived::staticClass()));
  // An unknown or empty name gives null instead of throwing.
  EXPECT_EQ(reg.create("class nope"), nullptr);
  EXPECT_EQ(reg.create(""), nullptr);
}

TEST(Singletons, OneInstanceSeparateNewAndPlainSubclass) {
  Service::built = 0;
  Service& a = Service::instance();
  Service& b = Service::instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Service::built, 1);
  auto separate = std::make_shared<Service>();  // `new` still makes an ordinary object
  EXPECT_NE(separate.get(), &a);
  // These run Service's constructor too and raise its count, which is why the count is checked
  // earlier.
  auto s1 = std::make_shared<SubService>();
  auto s2 = std::make_shared<SubService>();
  EXPECT_NE(s1, s2);
  EXPECT_EQ(&Service::instance(), &a);
}

TEST(Singletons, ConstructionOrderIsRecordedAndResetRebuilds) {
  // Later is requested first but Service finishes first, so the recorded order is Service, then
  // Later.
  Later::instance();  // builds Service first, from inside Later's constructor
  auto order = Services::get().constructionOrder();
  EXPECT_EQ(order, (std::vector<std::string>{"test.Service", "test.Later"}));
  // Held weakly, since a shared pointer kept here would keep the old instance alive past the
  // reset.
  std::weak_ptr<Service> old = Service::shared();
  Services::get().resetAll();
  EXPECT_TRUE(old.expired());
  EXPECT_FALSE(Service::exists());
  EXPECT_NE(Service::shared(), old.lock());
}

TEST(Singletons, RequestsFollowEveryResetAndTeardownSeesOnlyOlderServices) {
  Services::get().resetAll();
  // Every round builds Older twice, once through Newer and once after the reset. In a first run
  // the serials are 1 and 2, then 3 and 4, then 5 and 6, so an answer kept from before a reset
  // would show an old number.
  for (int round = 1; round <= 3; ++round) {
    // Asked twice, so the second answer comes from what the first one kept.
    Newer& newer = Newer::instance();
    EXPECT_EQ(&Newer::instance(), &newer);
    const int serial = Older::instance().serial;
    EXPECT_EQ(Older::instance().serial, serial);
    EXPECT_TRUE(Older::exists());
    EXPECT_TRUE(Newer::exists());
    Services::get().resetAll();
    // Newest first: the newer service's teardown still reaches the older one, and the older
    // one's no longer finds the newer.
    EXPECT_TRUE(Newer::olderExistedAtTeardown);
    // Equal serials show that the teardown reached the original Older and not one rebuilt on
    // request.
    EXPECT_EQ(Newer::olderSerialAtTeardown, serial);
    EXPECT_FALSE(Older::newerSeenAtTeardown);
    EXPECT_FALSE(Older::exists());
    EXPECT_FALSE(Newer::exists());
    // This request builds Older alone, so the reset below is needed for the next round to start
    // empty.
    EXPECT_NE(Older::instance().serial, serial);
    Services::get().resetAll();
  }
}

TEST(Singletons, CyclicConstructionIsRefused) {
  EXPECT_THROW(SelfAsking::instance(), ScriptError);
  // The refused construction leaves no half-built instance registered.
  EXPECT_FALSE(SelfAsking::exists());
}

TEST(Assertions, LiveBeforeTheSwitchThenOnlyWithDebug) {
  // Before the loader installs the switch: the standard assertion.
  EXPECT_THROW(KEL_ASSERT(false, "early"), ScriptError);
  // From here on the switch decides; the check above has to come before this call.
  Assertions::installSwitch();
  {
    ScopedSwitch off("_DEBUG", std::nullopt);
    bool continued = false;
    // With the switch unset a failed assertion only returns false, so the caller can go on.
    EXPECT_FALSE(KEL_ASSERT(false, "ignored"));
    continued = true;
    EXPECT_TRUE(continued);
  }
  {
    ScopedSwitch on("_DEBUG");
    try {
      KEL_ASSERT(1 == 2, "boom");
      FAIL() << "should have raised";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_TRUE(KEL_ASSERT(true, "fine"));
  }
}

TEST(Switches, ParsedFromCommandLineAndReadOnly) {
  // Names count with or without leading dashes, alone or with a value after an equals sign. The
  // entry without an underscore is not reported as set.
  const char* argv[] = {"game", "--_DEBUG", "--headless", "_DEVICE_RESOLUTION_CLASS=DEVICE_SMALL", "--_CHEATS=0"};
  Switches::init(5, argv, false);
  EXPECT_TRUE(Switches::debug());
  EXPECT_EQ(Switches::value("_DEVICE_RESOLUTION_CLASS"), std::optional<std::string>("DEVICE_SMALL"));
  EXPECT_FALSE(Switches::isSet("_CHEATS"));  // an explicit 0 is off
  EXPECT_FALSE(Switches::isSet("headless"));
  const char* none[] = {"game"};
  // A second init replaces what the first one parsed, so the debug switch is gone.
  Switches::init(1, none, false);
  EXPECT_FALSE(Switches::debug());
}
