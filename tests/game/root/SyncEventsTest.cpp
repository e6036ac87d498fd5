// The sync controller's side of the server's events: the server time and the callbacks it keeps,
// the daily reward's days, the other players' states, errors, and a login on another device.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/root/GameTestSupport.h"
#include "game/core/Player.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/DailyRewardPopup.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The constructor builds the player first, then puts the scripted socket client online and
// installs an empty window stack for popups. Tests feed the controller in two ways: deliver()
// sends an event through the socket and steps a frame, while a direct call of an on... handler
// skips the socket and hands over its payload at once.
struct SyncEventsTest : GameTest {
  std::shared_ptr<kelmora::ScriptedSocketClient> server;
  SyncEventsTest() {
    player();
    server = online();
    game().setPopupController(std::make_shared<WindowController>());
  }
  ~SyncEventsTest() override {
    // The zone offset and the list of shown popups are process-wide. Left as a test set them, they
    // would shift the calendar days or the popup searches of the tests that run after it.
    kelmora::Clocks::setTimeZoneOffset(0);
    Popup::shown().clear();
  }
  SyncController& sync() { return *game().getSyncController(); }
  void deliver(const std::string& event, const Value& payload) {
    server->deliver(event, payload);
    // One frame is stepped after the event, so the expectations that follow see whatever the
    // answer set going.
    kelmora::Engine::get().step(1.0 / 60);
  }
};

TEST_F(SyncEventsTest, TheServerTimeMovesTheGameClockAndAKeptCallbackHearsEveryAnswerUntilReplaced) {
  recordEvents();
  std::vector<double> heard;
  // The callback is kept, not used up by the first answer: both times delivered below land in
  // heard, which it captures by reference.
  sync().queryServerTimestamp([&](const Value& answer) { heard.push_back(answer["date_ts"].asNumber()); });
  EXPECT_EQ(server->sentOf("getCurrentTime").size(), 1u);
  deliver("currentTime", Value::record({{"date_ts", 1'700'000'500}}));
  deliver("currentTime", Value::record({{"date_ts", 1'700'000'600}}));
  EXPECT_EQ(heard, (std::vector<double>{1'700'000'500, 1'700'000'600}));
  EXPECT_EQ(sync().getLastServerTimestamp(), 1'700'000'600);
  EXPECT_DOUBLE_EQ(game().getTime(), 1'700'000'600) << "the game time follows the server's clock";
  EXPECT_EQ(events->count(SyncController::EVENTS::TIMESTAMP_UPDATED), 2u);

  // A query without a callback replaces the kept one with none. The third answer therefore still
  // moves the server time to 1'700'000'700 while heard stays at two entries.
  sync().queryServerTimestamp();  // the save tick's query drops the kept callback
  deliver("currentTime", Value::record({{"date_ts", 1'700'000'700}}));
  EXPECT_EQ(heard.size(), 2u);
  // An answer without a number changes nothing.
  deliver("currentTime", Value::record({{"date_ts", "soon"}}));
  // Here the payload is not even a record, so there is no date_ts field to look up. The handler
  // has to ignore it and keep the last good time.
  sync().onServerTimestamp(Value("garbage"));
  EXPECT_EQ(sync().getLastServerTimestamp(), 1'700'000'700);
}

// The rule compares calendar days, not elapsed seconds. Day 3 was the last one recorded: the same
// day gives nothing, the next day gives 4, and a skipped day starts again at 1. With evening at
// 23:30 UTC, midnight is evening + 1800, so evening + 1799 is still the same day.
TEST_F(SyncEventsTest, TheDailyRewardCountsCalendarDaysOfTheDeviceZone) {
  // 2023-11-14 23:30 UTC; a day is a local calendar day.
  const double evening = 1'700'004'600;
  struct Case {
    const char* what;
    int zone;            // seconds east of UTC
    double recordedAt;   // when the last day was recorded
    double now;
    // nullopt means there is no day to give, which differs from day 1, the start of a new series.
    std::optional<double> day;
  };
  const Case cases[] = {
      {"the same day", 0, evening - 3600, evening, std::nullopt},
      {"past midnight: the next day", 0, evening, evening + 1800, 4},
      {"one second before midnight", 0, evening - 3600, evening + 1799, std::nullopt},
      {"two days later: the series starts again", 0, evening, evening + 2 * 86400, 1},
      {"midnight already passed east of UTC", 3600, evening - 3600, evening, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The zone is set before the two days are worked out, as it decides where midnight falls. In
    // the last case 22:30 UTC is 23:30 local time and 23:30 UTC is 00:30, so one hour crosses into
    // the next day and gives 4.
    kelmora::Clocks::setTimeZoneOffset(c.zone);
    player()->setDailyReward(3, c.recordedAt);
    EXPECT_EQ(SyncController::_getDailyRewardDay(player()->getDailyReward(), SyncController::calendarDay(c.now)), c.day);
  }
}

// Each round asks for the reward and then delivers a server time, because the day is judged by the
// server's answer and not by the device's clock.
TEST_F(SyncEventsTest, TheDailyRewardRecordsANewPlayersFirstDayAndOffersTheNextOnceTheShipyardStands) {
  const double day = 1'700'000'000;
  // A new player: day 0 recorded, no popup.
  sync()._giveDailyReward();
  deliver("currentTime", Value::record({{"date_ts", day}}));
  EXPECT_EQ(player()->getDailyReward()["reward"], Value(0));
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());

  // The next calendar day, without the shipyard: the day is not offered.
  sync()._giveDailyReward();
  deliver("currentTime", Value::record({{"date_ts", day + 86400}}));
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  EXPECT_EQ(player()->getDailyReward()["reward"], Value(0)) << "nothing recorded";

  // The same server time as in the refused round is delivered again. It still counts as a new day
  // because the refusal recorded nothing; had it stored the day, no popup could open here. After
  // recorded day 0 the popup offers day 1.
  player()->setPermanentTrigger("shipyard_built");
  sync()._giveDailyReward();
  deliver("currentTime", Value::record({{"date_ts", day + 86400}}));
  const auto windows = game().getPopupController()->getWindows();
  ASSERT_EQ(windows.size(), 1u);
  auto popup = std::dynamic_pointer_cast<DailyRewardPopup>(windows[0]);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getDay(), 1);
}

// Wraps a record as the server sends a player's state: JSON, then base64, under "data". The
// handler puts the decoded record back under the same key, which is why the callback below reads
// ["a"]["data"]["name"].
Value stateOf(const Value& record) { return Value::record({{"data", kelmora::platform::base64Encode(kelmora::json::encode(record))}}); }

// Waiting callbacks are filed under the set of ids they asked for, so the order of the ids does
// not matter. An answer has to hold the same ids to release an entry, and its callbacks then run
// in the order they were added.
TEST_F(SyncEventsTest, PlayerStatesAnswerTheRequestsOfTheSameIdsInTheirOrder) {
  std::vector<std::string> heard;
  const Value filters = Value::list({"gameController.player.socialInfo"});
  // An empty id list is refused with false: nothing is sent and the callback is dropped, so
  // "empty" does not turn up in heard.
  EXPECT_FALSE(sync().getPlayerStates(Value::table(), filters, [&](const Value&) { heard.push_back("empty"); }));
  EXPECT_TRUE(sync().getPlayerStates(Value::list({"b", "a"}), filters, [&](const Value& a) {
    heard.push_back("first " + a["a"]["data"]["name"].asString());
  }));
  EXPECT_TRUE(sync().getPlayerStates(Value::list({"a", "b"}), filters, [&](const Value&) { heard.push_back("second"); }));
  EXPECT_EQ(sync().waitingPlayerStates(), 1u) << "the same players share one entry";
  const auto sent = server->sentOf("getPlayersStates");
  // Sharing an entry does not merge the requests: both go out, and one answer serves both
  // callbacks.
  ASSERT_EQ(sent.size(), 2u);
  // The first request named b before a. The ids go out sorted, which lets both orders meet in one
  // entry.
  EXPECT_EQ(kelmora::json::encode(sent[0]["userids"]), R"(["a","b"])");

  // The server left a player out: no entry matches, the entry keeps waiting.
  sync().onPlayerStates(Value::record({{"a", stateOf(Value::record({{"name", "Ann"}}))}}));
  EXPECT_TRUE(heard.empty());
  // Undecodable data is decoded to nothing, and the callbacks still hear the answer.
  kelmora::test::LogCapture logs;
  sync().onPlayerStates(Value::record({{"b", Value::record({{"data", "%%%"}})}, {"a", stateOf(Value::record({{"name", "Ann"}}))}}));
  EXPECT_EQ(heard, (std::vector<std::string>{"first Ann", "second"}));
  EXPECT_TRUE(logs.contains("does not decode"));
  EXPECT_EQ(sync().waitingPlayerStates(), 0u);
  sync().onPlayerStates(Value("not a record"));
}

TEST_F(SyncEventsTest, TheKeptCallbacksAndTheLogsOfTheOtherAnswers) {
  struct Case {
    const char* event;
    Value payload;
    const char* logged;  // a line the answer logs, or none
  };
  int friends = 0;
  int redeemed = 0;
  sync().getFriends([&](const Value&) { ++friends; });
  sync().sendRedeemCode("CODE", [&](const Value& answer) { redeemed += answer["ok"].truthy() ? 1 : 0; });
  EXPECT_EQ(server->sentOf("getFriends").size(), 1u);
  // An empty callback is turned away before it touches the kept one: the counter of the first
  // getFriends still reaches 2 at the end. This differs from queryServerTimestamp(), where a call
  // without a callback clears the kept one.
  sync().getFriends({});
  EXPECT_EQ(server->sentOf("getFriends").size(), 1u) << "no request without a callback";
  const Case cases[] = {
      {"codeRedeemed", Value::record({{"ok", true}}), nullptr},
      {"notificationPosted", Value::record({{"id", 1}}), "posted"},
      {"notificationsDismissed", Value::record({{"ids", Value::list({1})}}), "dismissed"},
      {"friendAdded", Value::record({{"userid", "x"}}), "Added friend"},
      {"error", Value::record({{"type", "ServerError"}, {"msg", "boom"}}), "Connection error:"},
      {"err", Value::record({{"type", "NotLoggedIn"}, {"msg", "log in first"}}), "Connection error:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // A fresh capture per event, so that a line logged by an earlier case cannot satisfy a later
    // one; "error" and "err" expect the same text.
    kelmora::test::LogCapture logs;
    deliver(c.event, c.payload);
    if (c.logged) {
      EXPECT_TRUE(logs.contains(c.logged));
    }
  }
  sync().onFriends(Value::list({}));
  sync().onFriends(Value::list({}));
  EXPECT_EQ(friends, 2) << "kept until the next request replaces it";
  EXPECT_EQ(redeemed, 1);
}

TEST_F(SyncEventsTest, ALoginOnAnotherDeviceStopsTheGameAndReconnectStartsItAgain) {
  sync().start();
  // The save timer is expected once a state push has been answered, here with an empty value. That
  // also leaves no push outstanding, so the logout below can close the connection at once.
  sync().onStatePushed(Value());
  ASSERT_TRUE(sync().hasSaveTimer());
  deliver("loggedInOtherDevice", Value::table());
  EXPECT_EQ(server->sentOf("logout").size(), 1u);
  EXPECT_FALSE(sync().hasSaveTimer()) << "the sync stops";
  EXPECT_TRUE(sync().getClient()->isOffline()) << "no push pending: the connection closed";
  std::shared_ptr<Popup> popup;
  // The popup is looked up by its id, as the list of shown popups may hold others.
  for (const auto& shown : Popup::shown()) {
    if (shown->getPopupId() == SyncController::RECONNECT_POPUP) popup = shown;
  }
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getLayer(), "system");
  EXPECT_FALSE(popup->hasCancelButton());
  ASSERT_TRUE(popup->press("reconnect"));
  EXPECT_TRUE(sync().hasSaveTimer()) << "the sync starts again";
}

}  // namespace
}  // namespace korvane::test
