// The touch service: dispatch through the receiver chain, live records, the master switch, the
// loading lock, label restrictions, chain changes during a dispatch, and the touch sensor.
#include <gtest/gtest.h>

#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/touches/TouchTestSupport.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"
#include "platform/gfx/InputSource.h"
#include "platform/os/DeviceFacts.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using test::Offer;
using test::RecordingReceiver;
using T = Touch::TYPE;

// Drives the shared service directly and lets receivers write into one log, so the order of log
// entries is the order in which the chain was asked. The log is declared before keep, so the
// receivers, which hold a raw pointer to it, are released first when the fixture goes.
class TouchService : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingReceiver> add(const std::string& name, bool consume = false) {
    auto r = std::make_shared<RecordingReceiver>(name, &log, consume);
    service().addTouchReceiver(r);
    // The service alone does not keep a receiver alive, so the fixture must own it or it would
    // drop out of the chain at once. Entries stand in the order of the add calls, so keep[1] is
    // the second receiver added.
    keep.push_back(r);
    return r;
  }
  static TouchInputService& service() { return TouchInputService::instance(); }
  // The id becomes a numeric Value, so a touch sent with 1 is found again as Value(1). No pressure
  // is passed here.
  static void touch(int type, double id, double x = 0, double y = 0) { service().onTouch(type, Value(id), {x, y}); }

  std::vector<Offer> log;
  std::vector<std::shared_ptr<RecordingReceiver>> keep;
};

TEST_F(TouchService, FirstConsumerEndsDispatchAndOthersPassItOn) {
  add("ui");
  add("map", true);
  add("camera");
  touch(T::Down, 1, 10, 20);
  // The camera stands behind the map, which consumed the touch, so it is missing from the log.
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"ui", "map"}));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].id, Value(1));
  EXPECT_EQ(log[0].position, (TouchPoint{10, 20}));
  EXPECT_EQ(log[0].type, T::Down);

  // Nobody consumes: every receiver is asked, the record stays live.
  keep[1]->setConsume(false);
  log.clear();
  touch(T::Move, 1, 12, 20);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"ui", "map", "camera"}));
  EXPECT_EQ(service().getTouchCount(), 1);
}

TEST_F(TouchService, EventsOfUnseenFingersReachNobodyAndMakeNoRecord) {
  add("ui");
  // These are the types other than Down. Since only a Down opens a record, an id that starts with
  // one of them must leave both the log and the table of live touches untouched.
  for (int type : {int(T::Move), int(T::Up), int(T::Cancel), int(T::WheelMove)}) {
    touch(type, 7);
    EXPECT_TRUE(log.empty()) << "type " << type;
    EXPECT_EQ(service().getTouchCount(), 0);
    EXPECT_EQ(service().getTouch(Value(7)), nullptr);
  }
}

TEST_F(TouchService, OneRecordPerFingerFromDownToTheEndOfItsUp) {
  auto ui = add("ui");
  // No real count can be -1, so the later check for 2 also fails if the reaction never ran.
  int countDuringUp = -1;
  touch(T::Down, 1, 0, 0);
  // Holding the pointer lets the test compare identity across events and look at the record after
  // the service has let it go.
  TouchPtr first = ui->last;
  touch(T::Down, 2, 50, 50);
  EXPECT_EQ(service().getTouchCount(), 2);
  // Every event of a live id updates the same record, a second Down included.
  touch(T::Move, 1, 3, 4);
  touch(T::Down, 1, 5, 4);
  EXPECT_EQ(ui->last, first);
  // The Move from (0, 0) to (3, 4) adds 3 and 4 to the path. The second Down shifts the position
  // to (5, 4) but adds nothing, otherwise x would read 5 here.
  EXPECT_EQ(first->getDistance(), (TouchPoint{3, 4}));
  EXPECT_EQ(first->getInitialPosition(), (TouchPoint{0, 0}));

  // Asks for the count from inside the dispatch. It sees 2 there and 1 after the call, so the
  // record of a lifted finger is removed after the receivers have been asked, not before.
  ui->react = [&](const TouchPtr& t) {
    if (t->getType() == T::Up) countDuringUp = service().getTouchCount();
  };
  touch(T::Up, 1, 6, 4);
  // The log entry is copied on entry to handleTouch, so the record must have been marked dismissed
  // before it was offered.
  EXPECT_TRUE(log.back().dismissed);
  EXPECT_EQ(countDuringUp, 2);
  EXPECT_EQ(service().getTouchCount(), 1);
  EXPECT_EQ(service().getTouch(Value(1)), nullptr);
  // The receiver that kept the record still holds it, dismissed.
  EXPECT_TRUE(first->isDismissed());
  EXPECT_EQ(first->getType(), T::Up);

  // A Cancel ends a finger just as an Up does: offered as dismissed, then removed.
  touch(T::Cancel, 2, 50, 50);
  EXPECT_TRUE(log.back().dismissed);
  EXPECT_EQ(service().getTouchCount(), 0);
  // A later Move of the ended finger reaches nobody.
  log.clear();
  touch(T::Move, 1, 7, 7);
  EXPECT_TRUE(log.empty());
}

TEST_F(TouchService, DebugLinesNameTheFinger) {
  test::LogCapture capture;
  add("ui");
  touch(T::Down, 3);
  touch(T::Up, 3);
  EXPECT_TRUE(capture.containsFrom("kelmora.touches.TouchInputService", "Touch start 3"));
  EXPECT_TRUE(capture.containsFrom("kelmora.touches.TouchInputService", "Handling touch 3"));
  EXPECT_TRUE(capture.containsFrom("kelmora.touches.TouchInputService", "Touch end 3"));
}

TEST_F(TouchService, MasterSwitchOffDropsTheDownSoTheFingerNeverStarts) {
  add("ui");
  service().setHandleTouches(false);
  touch(T::Down, 1);
  EXPECT_EQ(service().getTouchCount(), 0);
  service().setHandleTouches(true);
  // The switch is on again, but the Down of finger 1 was dropped and left no record, so its Move
  // and Up count as events of an unseen finger. A new Down is needed to start it, which gives the
  // single log entry checked at the end.
  touch(T::Move, 1, 5, 5);
  touch(T::Up, 1, 5, 5);
  EXPECT_TRUE(log.empty());
  touch(T::Down, 1);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(TouchService, LoadingLockAsksOnlyReceiversMarkedForIt) {
  auto camera = add("camera");
  auto ui = add("ui");
  ui->handleDuringLoading = true;
  auto tip = add("tip");
  EXPECT_FALSE(service().isDisabledForLoading());
  service().disableForLoading(true);
  EXPECT_TRUE(service().isDisabledForLoading());
  touch(T::Down, 1);
  // The camera is ahead of the marked receiver and the tip behind it; both are passed over because
  // their mark is still unset.
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"ui"}));
  // A skipped receiver does not end the walk; a second marked one is still asked.
  tip->handleDuringLoading = true;
  log.clear();
  touch(T::Up, 1);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"ui", "tip"}));
  service().disableForLoading(false);
  log.clear();
  // A new id is used because the Up above ended finger 1. The camera answers again from its old
  // place, so the lock leaves the chain itself unchanged.
  touch(T::Down, 2);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"camera", "ui", "tip"}));
}

// A label passes when the whitelist is nil or contains it, and the blacklist does not contain it.
// A nil whitelist means no restriction, while an empty table is a whitelist without entries and
// refuses the label. When a label is on both lists, the blacklist decides.
TEST_F(TouchService, LabelTest) {
  auto list = [](std::initializer_list<Value> v) { return Value::list(std::vector<Value>(v)); };
  struct Case {
    const char* what;
    Value white, black, label;
    bool expected;
  };
  const Case cases[] = {
      {"no lists", Value(), Value(), "build", true},
      {"whitelisted", list({"build", "shop"}), Value(), "shop", true},
      {"not whitelisted", list({"build"}), Value(), "shop", false},
      {"empty whitelist lets nothing through", Value::table(), Value(), "build", false},
      {"blacklisted", Value(), list({"shop"}), "shop", false},
      {"only a blacklist, other label", Value(), list({"shop"}), "build", true},
      {"on both lists", list({"shop"}), list({"shop"}), "shop", false},
      {"whitelisted, blacklist of others", list({"shop"}), list({"build"}), "shop", true},
      {"numeric labels compare by value", list({Value(12)}), Value(), Value(12), true},
  };
  for (const auto& c : cases) {
    // Both lists are set in each round, nil included, so no restriction from the case before
    // carries over.
    service().setFilterLabels(c.white);
    service().setLabelBlacklist(c.black);
    EXPECT_EQ(service().canTouchLabel(c.label), c.expected) << c.what;
  }
  service().resetTouchRestrictions();
  // A reset goes back to nil rather than to empty tables; an empty whitelist would refuse the
  // label asked for below.
  EXPECT_TRUE(service().getFilterLabels().isNil());
  EXPECT_TRUE(service().getLabelBlacklist().isNil());
  EXPECT_TRUE(service().canTouchLabel("anything"));
}

TEST_F(TouchService, ChainPositionsAndRemoval) {
  auto a = add("a");
  auto b = add("b");
  auto c = std::make_shared<RecordingReceiver>("c", &log);
  auto d = std::make_shared<RecordingReceiver>("d", &log);
  auto e = std::make_shared<RecordingReceiver>("e", &log);
  // Positions count from one: inserting at 2 into a, b puts the newcomer between them. A position
  // past the end, such as 99 in a chain of four, appends.
  service().insertTouchReceiver(c, 2);    // a c b
  service().insertInFrontOf(d, b);        // a c d b
  service().insertTouchReceiver(e, 99);   // a c d b e
  touch(T::Down, 1);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"a", "c", "d", "b", "e"}));

  // The same receiver may stand in the chain more than once. The chain is now a, c, d, b, e, a,
  // and one removal call leaves c, d, b, e.
  service().addTouchReceiver(a);  // a twice; removal drops both
  service().removeTouchReceiver(a);
  EXPECT_EQ(service().getTouchReceivers(), (std::vector<TouchReceiverPtr>{c, d, b, e}));

  // A receiver that is gone is skipped.
  d.reset();
  // The local pointer was the sole owner of this receiver, as it was not made through add, so the
  // chain now holds an entry that leads nowhere.
  log.clear();
  touch(T::Move, 1, 1, 1);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"c", "b", "e"}));

  service().clearTouchReceivers();
  EXPECT_TRUE(service().getTouchReceivers().empty());
  // Finger 1 had a Down and a Move but no Up, so its record was still live; clearing the chain
  // drops live touches too.
  EXPECT_EQ(service().getTouchCount(), 0);
}

TEST_F(TouchService, InsertInFrontOfAMissingReceiverInsertsNothing) {
  auto a = add("a");
  auto stranger = std::make_shared<RecordingReceiver>("stranger", &log);
  auto x = std::make_shared<RecordingReceiver>("x", &log);
  // Outside debug builds the assertion passes over the failure.
  Assertions::installSwitch();
  // The return value is how a caller learns of the failure when the assertion does not throw.
  EXPECT_FALSE(service().insertInFrontOf(x, stranger));
  EXPECT_EQ(service().getTouchReceivers(), (std::vector<TouchReceiverPtr>{a}));
  {
    // With the switch set for this block, the same call throws instead of returning false.
    ScopedSwitch debug("_DEBUG");
    try {
      service().insertInFrontOf(x, stranger);
      ADD_FAILURE() << "no assertion";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), "could not insert touch receiver");
    }
  }
  // The chain is unchanged in both modes, so the failure is noticed before anything is inserted.
  EXPECT_EQ(service().getTouchReceivers().size(), 1u);
}

TEST_F(TouchService, ChainChangesMadeDuringADispatchHoldFromTheNextEvent) {
  auto ui = add("ui");
  auto tip = add("tip", true);
  auto late = add("late");
  auto fresh = std::make_shared<RecordingReceiver>("fresh", &log);
  // The tip consumes and closes, putting a new receiver in front.
  tip->react = [&](const TouchPtr&) {
    // Removing itself from within its own reaction does not destroy the tip, because the fixture
    // still owns it.
    service().removeTouchReceiver(tip);
    service().insertTouchReceiver(fresh, 1);
  };
  touch(T::Down, 1);
  // The new front receiver is not asked in the running dispatch, and the late one is cut off
  // because the tip consumed.
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"ui", "tip"}));
  log.clear();
  touch(T::Move, 1, 1, 0);
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"fresh", "ui", "late"}));
}

TEST_F(TouchService, ChainChangesByAPassingReceiverNeverAskTwiceOrAskTheRemoved) {
  auto first = add("first");
  auto second = add("second");
  auto third = add("third");
  // The first passes the touch on, but removes the third and puts itself and a newcomer in front.
  auto newcomer = std::make_shared<RecordingReceiver>("newcomer", &log);
  // Without this guard the Up below would run the changes again and add further entries to the
  // chain.
  bool changed = false;
  first->react = [&](const TouchPtr&) {
    if (changed) return;
    changed = true;
    service().removeTouchReceiver(third);
    service().insertTouchReceiver(first, 1);
    service().insertTouchReceiver(newcomer, 1);
  };
  touch(T::Down, 1);
  // The third was in the chain when the Down began, yet it is not asked once removed. The first
  // now stands in the chain twice but is asked once.
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"first", "second"}));
  log.clear();
  touch(T::Up, 1);
  // The front insertions gave first, first, second and then newcomer, first, first, second. In a
  // fresh dispatch a receiver entered twice is asked twice.
  EXPECT_EQ(test::names(log), (std::vector<std::string>{"newcomer", "first", "first", "second"}));
}

TEST_F(TouchService, WithoutAPointerMovesOfferNoHover) {
  auto ui = add("ui");
  ui->consumeMouse = true;
  touch(T::Down, 1);
  touch(T::Move, 1, 4, 4);
  // The receiver would consume a hover, so any offer to handleMouse would show up in this filtered
  // list.
  EXPECT_TRUE(test::names(log, true).empty());
  EXPECT_EQ(service().getMouseInputController(), nullptr);
  service().onMoveMouse({3, 3});  // nothing to reset, no failure
}

TEST_F(TouchService, ATouchCarriesThePressureOfItsLatestEvent) {
  add("ui");
  struct Case {
    int type;
    std::optional<double> pressure;
  };
  // The Move without pressure follows one with 0.9, which shows that a missing value clears the
  // old one instead of leaving it.
  const Case cases[] = {{T::Down, 0.4}, {T::Move, 0.9}, {T::Move, std::nullopt}, {T::Move, 0.2}};
  for (const auto& c : cases) {
    service().onTouch(c.type, Value(1), {5, 5}, c.pressure);
    ASSERT_TRUE(service().getTouch(Value(1)));
    EXPECT_EQ(service().getTouch(Value(1))->getPressure(), c.pressure);
  }
}

TEST_F(TouchService, TouchSensorDeliversFingersWhereThereIsNoPointer) {
  // In place before start is called, so that start meets a device without a pointer.
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asIPhone());
  add("ui");
  service().start();
  service().start();  // once only
  EXPECT_EQ(service().getMouseInputController(), nullptr);
  using K = platform::InputEvent::Kind;
  auto& input = platform::InputSource::instance();
  auto finger = [&](K kind, std::int64_t id, double x, double y) {
    platform::InputEvent e;
    e.kind = kind;
    e.finger = id;
    e.x = x;
    e.y = y;
    e.taps = 2;
    input.deliver(e);
  };
  finger(K::FingerDown, 4, 100, 200);
  finger(K::FingerMove, 4, 110, 200);
  finger(K::FingerCancel, 4, 110, 200);
  finger(K::FingerDown, 5, 1, 2);
  finger(K::FingerUp, 5, 1, 2);
  // Pointer records are not the sensor's.
  platform::InputEvent click;
  click.kind = K::PointerButton;
  click.button = platform::InputSource::BUTTON_LEFT;
  click.pressed = true;
  input.deliver(click);
  // Five finger events give five entries. A second subscription from the repeated start would
  // double them, and the click would add a sixth.
  ASSERT_EQ(log.size(), 5u);
  int types[] = {T::Down, T::Move, T::Cancel, T::Down, T::Up};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(log[i].type, types[i]) << i;
  EXPECT_EQ(log[0].id, Value(4));
  EXPECT_EQ(log[1].position, (TouchPoint{110, 200}));
  EXPECT_EQ(log[3].id, Value(5));
  // Finger 4 ended by Cancel and finger 5 by Up, so neither leaves a record.
  EXPECT_EQ(service().getTouchCount(), 0);
}

}  // namespace
}  // namespace kelmora
