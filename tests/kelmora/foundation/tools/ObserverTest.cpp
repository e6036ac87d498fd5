/*
 * Exercises the shared Observer: subscribing under an event and an observer name, notifying with
 * arguments, and unsubscribing. Handlers append to a string, which shows who was called and in
 * what order, and a LogRecorder checks the log lines.
 */
#include "kelmora/foundation/tools/Observer.h"

#include <gtest/gtest.h>

#include <string>

#include "kelmora/foundation/tools/LogRecorder.h"

namespace kelmora {
namespace {

// The handler keeps a reference to out but its own copy of tag, so out must outlive it.
Observer::HandlerPtr handler(std::string& out, const std::string& tag) {
  return std::make_shared<Observer::Handler>([&out, tag](const Args& args) {
    out += tag;
    for (const auto& a : args) out += a.toString();
    out += ";";
  });
}

TEST(Observer, NotifiesInSubscriptionOrderAndResubscribingMovesLast) {
  auto rec = test::LogRecorder::attach(Observer::logger());
  Observer& o = Observer::instance();
  std::string out;
  // These locals own the handlers. The Observer outlives the test, and since it holds handlers
  // weakly, subscriptions left behind die with them and do not disturb later tests.
  auto a = handler(out, "a");
  auto b = handler(out, "b");
  auto a2 = handler(out, "A");
  o.subscribe("tick", "first", a);
  o.subscribe("tick", "second", b);
  o.notify("tick", {1, "x"});
  EXPECT_EQ(out, "a1x;b1x;");
  o.subscribe("tick", "first", a2);
  EXPECT_EQ(o.subscriberCount("tick"), 2u);
  out.clear();
  o.notify("tick");
  // A name already in use is replaced, not doubled, and its new handler goes to the end.
  EXPECT_EQ(out, "b;A;");
  EXPECT_TRUE(rec->contains("Observer subscribe to event #tick observer #first"));
  EXPECT_TRUE(rec->contains("Observer notify event #tick"));
}

TEST(Observer, UnsubscribeAndUnknownEvents) {
  auto rec = test::LogRecorder::attach(Observer::logger());
  Observer& o = Observer::instance();
  std::string out;
  auto a = handler(out, "a");
  o.unsubscribe("nothing", "x");  // no subscribers: nothing, not even a line
  EXPECT_TRUE(rec->lines.empty());
  o.subscribe("tick", "first", a);
  o.unsubscribe("tick", "first");
  EXPECT_TRUE(rec->contains("Observer unsubscribe from event #tick observer #first"));
  EXPECT_EQ(o.subscriberCount("tick"), 0u);
  o.notify("tick");
  EXPECT_EQ(out, "");
  EXPECT_TRUE(rec->contains("No Event #tick"));
}

TEST(Observer, HandlersAreHeldWeakly) {
  Observer& o = Observer::instance();
  std::string out;
  auto keep = handler(out, "k");
  {
    auto gone = handler(out, "g");
    o.subscribe("tick", "gone", gone);
    o.subscribe("tick", "keep", keep);
  }
  o.notify("tick");
  EXPECT_EQ(out, "k;");
  EXPECT_EQ(o.subscriberCount("tick"), 1u);
}

}  // namespace
}  // namespace kelmora
