/*
 * Drives the shared event bus through registration, firing, removal and changes that handlers make
 * while a fire is still running. Recorder handlers append a line per call to one journal owned by
 * the fixture, so comparing that list proves both who was reached and in what order. A recorder's
 * optional action runs inside the fire, which is how a test removes, adds, fires again or throws
 * at that moment. The bus holds ordinary handlers weakly, so tests keep them in local shared
 * pointers for as long as they should listen; a SingleEventHandler is instead kept by the bus
 * until its callback returns false.
 */
#include "kelmora/foundation/events/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "support/LogCapture.h"

namespace kelmora {
namespace {

// A handler that records what it got into a shared journal and can run an action.
struct Journal {
  // One entry per delivery, as tag:event followed by a comma and the text of each argument. Tag a1
  // receiving "go" with 1 and "x" leaves "a1:go,1,x".
  std::vector<std::string> calls;
};

class Recorder : public EventHandler {
 public:
  // Inside the initialiser, tag(...) names the member while std::move(tag) takes the parameter of
  // the same name.
  Recorder(std::string tag, Journal& j) : tag(std::move(tag)), journal(j) {}
  void handleEvent(const std::string& event, const Args& args) override {
    std::string entry = tag + ":" + event;
    for (const auto& a : args) entry += "," + a.toString();
    journal.calls.push_back(entry);
    // Runs after the entry is stored, so a handler's own line precedes the lines of a fire its
    // action starts. The test for an empty function matters, since calling an empty std::function
    // throws.
    if (action) action(event);
  }
  std::string tag;
  // A reference, so recorders of one test write into a single list and their relative order can be
  // compared. The journal has to outlive the recorder.
  Journal& journal;
  // Looked up at each delivery, so a test may set or replace it after the handler is registered.
  std::function<void(const std::string&)> action;
};

class EventsTest : public ::testing::Test {
 protected:
  // The caller must hold the result: the bus does not keep it alive, and a dropped recorder
  // silently stops listening.
  std::shared_ptr<Recorder> make(const std::string& tag) { return std::make_shared<Recorder>(tag, journal); }
  Events& bus() { return Events::instance(); }
  std::vector<std::string>& calls() { return journal.calls; }
  Journal journal;
};

TEST_F(EventsTest, CatchAllFirstThenNamedInRegistrationOrder) {
  auto named1 = make("n1"), all1 = make("a1"), named2 = make("n2"), all2 = make("a2"), other = make("o");
  bus().addEventHandler(named1, {"go"});
  bus().addEventHandler(all1);
  bus().addEventHandler(named2, {"go"});
  bus().addEventHandler(all2);
  // Differs from "go" in case alone. No "o" entry is expected below, which pins event names as
  // case-sensitive.
  bus().addEventHandler(other, {"Go"});
  bus().fire("go", 1, "x");
  EXPECT_EQ(calls(), (std::vector<std::string>{"a1:go,1,x", "a2:go,1,x", "n1:go,1,x", "n2:go,1,x"}));
  calls().clear();
  // No handler is registered under this name, yet the catch-all handlers still hear it, in their
  // own registration order.
  bus().fire("nobody");
  EXPECT_EQ(calls(), (std::vector<std::string>{"a1:nobody", "a2:nobody"}));
}

TEST_F(EventsTest, AtMostOnceAndRegistrationRules) {
  auto h = make("h");
  // An empty list of names is a registration that matches no event, unlike leaving the names out,
  // which means every event. It still takes the handler's one registration, so the next two adds
  // are refused, and the fire of "x" reaches nobody.
  EXPECT_TRUE(bus().addEventHandler(h, std::vector<std::string>{}));
  EXPECT_FALSE(bus().addEventHandler(h));
  EXPECT_FALSE(bus().addEventHandler(h, {"x"}));
  bus().fire("x");
  EXPECT_TRUE(calls().empty());
  bus().removeEventHandler(h);
  EXPECT_FALSE(bus().isRegistered(h.get()));
  // Removal freed the registration, so the same handler can come back with different names.
  EXPECT_TRUE(bus().addEventHandler(h, {"x"}));
  bus().fire("x");
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(EventsTest, MissingHandlerIsRefusedWithADebugLine) {
  test::LogCapture capture;
  EXPECT_FALSE(bus().addEventHandler(nullptr));
  EXPECT_TRUE(capture.containsFrom("kelmora.events.Events", "Added nil event handler"));
}

TEST_F(EventsTest, TwoNamesOnePerFireAndRemovalFromBoth) {
  auto h = make("h");
  // The names arrive as a script list here instead of a C++ vector. One registration then covers
  // both names, and the single removal below has to clear both lists.
  bus().addEventHandler(h, Value::list({"a", "b"}));
  bus().fire("a");
  bus().fire("b");
  EXPECT_EQ(calls(), (std::vector<std::string>{"h:a", "h:b"}));
  bus().removeEventHandler(h);
  bus().fire("a");
  bus().fire("b");
  EXPECT_EQ(calls().size(), 2u);
  // The list for a name stays once created, even when its last handler has gone: present but
  // empty.
  EXPECT_TRUE(bus().hasListFor("a"));
  EXPECT_TRUE(bus().handlersFor("a").empty());
  // Removing what is not registered changes nothing.
  bus().removeEventHandler(h);
  // The temporary shared pointer lives until the end of the full statement, so the raw address is
  // valid throughout the call although it was never registered.
  bus().removeEventHandler(make("never").get());
}

TEST_F(EventsTest, RemovedDuringFireStillGetsThatFire) {
  auto first = make("first"), second = make("second");
  // A removal asked for during a fire is carried out when the fire ends. Here second is still
  // ahead in the list, so it gets this event and is missing from the next one.
  first->action = [&](const std::string&) { bus().removeEventHandler(second); };
  bus().addEventHandler(first, {"e"});
  bus().addEventHandler(second, {"e"});
  bus().fire("e");
  EXPECT_EQ(calls(), (std::vector<std::string>{"first:e", "second:e"}));
  EXPECT_FALSE(bus().isRegistered(second.get()));
  calls().clear();
  bus().fire("e");
  EXPECT_EQ(calls(), (std::vector<std::string>{"first:e"}));
}

TEST_F(EventsTest, RemoveThenAddWithinOneFireEndsUnregistered) {
  auto h = make("h");
  // Optional, so that an action that never ran can be told from an add that returned false.
  std::optional<bool> secondAdd;
  h->action = [&](const std::string&) {
    bus().removeEventHandler(h);
    // The removal just asked for is still pending, so the handler counts as registered and the add
    // is refused. The pending removal then takes effect at the end of the fire, leaving the
    // handler out.
    secondAdd = bus().addEventHandler(h, {"e"});
  };
  bus().addEventHandler(h, {"e"});
  bus().fire("e");
  ASSERT_TRUE(secondAdd.has_value());
  EXPECT_FALSE(*secondAdd);
  EXPECT_FALSE(bus().isRegistered(h.get()));
}

TEST_F(EventsTest, NestedRemovalWaitsForTheOutermostFire) {
  auto outer = make("outer"), victim = make("victim"), last = make("last");
  bus().addEventHandler(outer, {"outer"});
  // Listens to both names and is registered ahead of inner, so it hears "inner" before the removal
  // is asked for, and "outer" after it.
  bus().addEventHandler(victim, {"outer", "inner"});
  bus().addEventHandler(last, {"outer"});
  auto inner = make("inner");
  inner->action = [&](const std::string&) { bus().removeEventHandler(victim); };
  bus().addEventHandler(inner, {"inner"});
  outer->action = [&](const std::string&) {
    bus().fire("inner");
    // The nested fire has ended, but the outer one has not, so the removal is still waiting.
    // Applying it here would cost victim its "outer" event, the fourth entry in the list below.
    EXPECT_TRUE(bus().isRegistered(victim.get()));
  };
  bus().fire("outer");
  EXPECT_EQ(calls(), (std::vector<std::string>{"outer:outer", "victim:inner", "inner:inner", "victim:outer", "last:outer"}));
  EXPECT_FALSE(bus().isRegistered(victim.get()));
}

TEST_F(EventsTest, AddedDuringFireIsReachedByThatFire) {
  auto adder = make("adder"), late = make("late"), lateAll = make("lateAll");
  adder->action = [&](const std::string&) {
    // Added before lateAll yet heard after it: the kind of list decides the order, not the moment
    // of adding.
    bus().addEventHandler(late, {"e"});
    bus().addEventHandler(lateAll);
  };
  bus().addEventHandler(adder);
  bus().fire("e");
  // The catch-all list is still being walked, and the named list comes after it.
  EXPECT_EQ(calls(), (std::vector<std::string>{"adder:e", "lateAll:e", "late:e"}));
}

// A handler of the fired name that registers more handlers for that name, enough to make the list
// grow past its room, still reaches each of them in order within the same fire, and only once.
TEST_F(EventsTest, NamedListGrownDuringItsOwnWalkIsWalkedToItsEnd) {
  struct Row {
    const char* name;
    int added;
  };
  // The first row shows that a new entry is seen at all; the second adds 40, so that storage may
  // move while it is being walked. A walk that held on to old positions or to the starting length
  // would fail.
  for (const Row row : {Row{"one added", 1}, Row{"the list outgrows its room", 40}}) {
    SCOPED_TRACE(row.name);
    calls().clear();
    // A separate event name for each row gives each row a list of its own.
    const std::string event = std::string("grow-") + row.name;
    auto adder = make("adder");
    std::vector<std::shared_ptr<Recorder>> late;
    for (int i = 0; i < row.added; ++i) late.push_back(make("late" + std::to_string(i)));
    // The late handlers are made beforehand and owned outside the action, so they stay alive for
    // the whole walk and for the removal at the end of the row.
    adder->action = [&](const std::string&) {
      for (const auto& h : late) bus().addEventHandler(h, {event});
    };
    bus().addEventHandler(adder, {event});
    bus().fire(event);
    std::vector<std::string> expected{"adder:" + event};
    for (int i = 0; i < row.added; ++i) expected.push_back("late" + std::to_string(i) + ":" + event);
    EXPECT_EQ(calls(), expected);
    bus().removeEventHandler(adder);
    for (const auto& h : late) bus().removeEventHandler(h);
  }
}

TEST_F(EventsTest, DeadHandlersAreSkippedAndForgotten) {
  auto keep = make("keep");
  auto dies = make("dies");
  bus().addEventHandler(dies, {"e"});
  bus().addEventHandler(keep, {"e"});
  // Kept for comparison only. After the reset it points to a destroyed object and must not be
  // dereferenced.
  const EventHandler* address = dies.get();
  dies.reset();
  // The fire passes over the dead entry and also drops it, so both the registration and the list
  // for "e" are down to the living handler afterwards.
  bus().fire("e");
  EXPECT_EQ(calls(), (std::vector<std::string>{"keep:e"}));
  EXPECT_FALSE(bus().isRegistered(address));
  EXPECT_EQ(bus().handlersFor("e").size(), 1u);
}

TEST_F(EventsTest, HandlerMayRemoveItselfFromItsDestructor) {
  struct SelfRemoving : EventHandler {
    // By the time a destructor runs, the last shared owner is gone and a weak reference can no
    // longer be locked, so removal has to work from the raw address.
    ~SelfRemoving() override { Events::instance().removeEventHandler(this); }
    void handleEvent(const std::string&, const Args&) override {}
  };
  auto h = std::make_shared<SelfRemoving>();
  bus().addEventHandler(h, {"e"});
  h.reset();
  EXPECT_TRUE(bus().handlersFor("e").empty());
  bus().fire("e");
}

TEST_F(EventsTest, ErrorInAHandlerStillEndsTheFire) {
  auto thrower = make("t"), victim = make("v");
  thrower->action = [&](const std::string&) {
    bus().removeEventHandler(victim);
    throw std::runtime_error("boom");
  };
  // The victim listens to another event, so it takes no part in the throwing fire. What is tested
  // is just that its pending removal is still applied when an exception ends the fire.
  bus().addEventHandler(victim, {"x"});
  bus().addEventHandler(thrower, {"e"});
  EXPECT_THROW(bus().fire("e"), std::runtime_error);
  EXPECT_FALSE(bus().isFiring());
  EXPECT_FALSE(bus().isRegistered(victim.get()));
}

// fireOne hands its argument as fire(event, {arg}) would: a fire within the handlers (of either
// form) leaves the outer handlers their own argument, and the argument is let go when the fire
// ends, a throwing handler's too.
TEST_F(EventsTest, OneArgumentFiresReachEveryHandlerWithTheirOwnArgument) {
  auto first = make("1"), second = make("2"), inner = make("i");
  bus().addEventHandler(first, {"outer"});
  bus().addEventHandler(inner, {"inner"});
  bus().addEventHandler(second, {"outer"});
  struct Case {
    const char* what;
    // What the first outer handler does before the second one is reached.
    std::function<void()> nested;
  };
  const std::vector<Case> cases{
      {"a one-argument fire within", [&] { bus().fireOne("inner", Value("in")); }},
      {"a plain fire within", [&] { bus().fire("inner", "in", 2); }},
      {"a fire within a fire within",
       [&] {
         inner->action = [&](const std::string&) {
           inner->action = nullptr;
           bus().fireOne("inner", Value("deeper"));
         };
         bus().fireOne("inner", Value("in"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    first->action = [&](const std::string&) { c.nested(); };
    bus().fireOne("outer", Value("out"));
    first->action = nullptr;
    // Three entries are the least possible: first, inner, second. It has to be an assertion that
    // stops the test, because front() and back() on an empty vector are undefined.
    ASSERT_GE(calls().size(), 3u);
    EXPECT_EQ(calls().front(), "1:outer,out");
    EXPECT_EQ(calls().back(), "2:outer,out");
  }
  // Still holds the calls of the last case. After "in" and "deeper" have passed through nested
  // fires, the second outer handler gets "out" as its argument.
  EXPECT_EQ(calls(), (std::vector<std::string>{"1:outer,out", "i:inner,in", "i:inner,deeper", "2:outer,out"}));

  // The argument is held only while the fire lasts.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "a throwing handler" : "a plain fire");
    auto held = std::make_shared<Table>();
    // Watches the table without owning it. The shared pointer is moved into the argument, so once
    // the fire is over an expired watch proves that the bus kept no copy.
    const std::weak_ptr<Table> watched = held;
    first->action = [&](const std::string&) {
      EXPECT_FALSE(watched.expired());
      if (throws) throw std::runtime_error("boom");
    };
    if (throws) {
      EXPECT_THROW(bus().fireOne("outer", Value(std::move(held))), std::runtime_error);
    } else {
      bus().fireOne("outer", Value(std::move(held)));
    }
    first->action = nullptr;
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(bus().isFiring());
    // And the bus's list serves the next fire.
    calls().clear();
    bus().fireOne("outer", Value(3));
    EXPECT_EQ(calls(), (std::vector<std::string>{"1:outer,3", "2:outer,3"}));
  }
}

TEST_F(EventsTest, SingleEventHandlerListensWhileTheCallbackSaysTrue) {
  int calls = 0;
  std::vector<std::string> seen;
  auto h = SingleEventHandler::create(Value::list({"a"}), [&](const std::string& e, const Args& args) {
    seen.push_back(e + (args.empty() ? "" : args[0].toString()));
    // True on the first call (1 < 2) and false on the second (2 < 2), which ends the listening.
    // The event "b" is not in its list and so does not count, and the last "a" goes unheard.
    return ++calls < 2;
  });
  std::weak_ptr<SingleEventHandler> weak = h;
  h.reset();  // the bus keeps it
  bus().fire("a", 1);
  bus().fire("b");
  bus().fire("a", 2);
  bus().fire("a", 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2"}));
  // With h reset earlier, the bus was the remaining owner, so expiry shows that it let the handler
  // go once the callback said false.
  EXPECT_TRUE(weak.expired());
}

TEST_F(EventsTest, SingleEventHandlerForAllEvents) {
  std::vector<std::string> seen;
  // A nil value in place of names means all events. The returned pointer is dropped at once,
  // because the bus keeps the handler while the callback returns true.
  SingleEventHandler::create(Value(), [&](const std::string& e, const Args&) {
    seen.push_back(e);
    return true;
  });
  bus().fire("x");
  bus().fire("y");
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace kelmora
