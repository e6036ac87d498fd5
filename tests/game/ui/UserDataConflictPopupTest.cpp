// The save conflict popup: its dates and colony ages for both sides, and its two choices under a
// finger on the system layer, with the bundle's placeholder skeleton.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/UiHooks.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/UserDataConflictPopup.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {
namespace {

using kelmora::FileHandler;
using kelmora::Value;
using Info = UserDataConflictPopup::INFO;

// 2023-11-14 22:13:20 UTC.
constexpr double kTime = 1'700'000'000;

// Checks the popup that lets the player choose between the local save and the server's state. The
// fixture points the documents folder at a temporary one and makes a game day 5 real minutes, so
// 300 seconds of colony age are one day. storeLocal writes the save file that supplies the local
// age, while answer builds the server's reply, which carries the server's state and the time of
// the local save. Both are prepared before a popup is made, and its texts or its two callbacks are
// then compared.
struct UserDataConflictPopupTest : ShellTest {
  kelmora::test::TempFolder documents;
  UserDataConflictPopupTest() {
    kelmora::config()["game"].set("documents_path", documents.path());
    Value misc = kelmora::config()["misc"];
    // When the config has no misc table, the new one is stored and kept in the local variable at
    // once, so the day length set next lands in the config.
    if (!misc.isTable()) kelmora::config().set("misc", misc = Value::table());
    misc.set("real_minutes_per_day", 5);
  }
  // The zone offset is static and would shift the dates in later tests, so it goes back to UTC.
  ~UserDataConflictPopupTest() override { kelmora::Clocks::setTimeZoneOffset(0); }
  static void storeLocal(const Value& record) {
    FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(record), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  // The social flag is left out unless asked for, and it changes the title: "Your asteroid on
  // Server" with it, "Asteroid on Server" without.
  static Value answer(const Value& signature, double lastSaved, bool social = false) {
    Value a = Value::record({{"stateSignature", signature}, {"lastSavedTimestamp", lastSaved}});
    if (social) a.set("social_popup", true);
    return a;
  }
};

// Seconds are divided by 300 and rounded down: 299 gives 0 days, 599 gives 1, and 370,200 gives
// 1,234 with its comma. Only exactly 1 uses the singular, and a negative age counts as 0.
TEST_F(UserDataConflictPopupTest, ColonyAgesAreWholeGameDaysWithThousandsSeparated) {
  struct Case {
    double seconds;
    const char* text;
  };
  // A game day is 5 real minutes here.
  const Case cases[] = {{0, "0 days"}, {299, "0 days"}, {300, "1 day"}, {599, "1 day"}, {600, "2 days"},
                        {1234 * 300, "1,234 days"}, {-50, "0 days"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(UserDataConflictPopup::getColonyAge(c.seconds), c.text);
  }
}

TEST_F(UserDataConflictPopupTest, BothSidesShowTheirDatesAndAgesShiftedByTheDeviceZoneWithoutDaylightSaving) {
  struct Case {
    const char* what;
    // Added to both timestamps before they are formatted: 22:13:20 plus 7200 seconds is 00:13:20
    // on the next day.
    int zone;             // seconds east of UTC
    Value signature;      // the server's state
    double lastSaved;     // the local save's timestamp
    Value local;          // the local save document (nil: none)
    const char* serverDate;
    const char* localDate;
    const char* serverAge;
    const char* localAge;
  };
  // The local save keeps its age inside gameController, while the server's signature has colonyAge
  // at the top level. Here 300 seconds read as 1 day.
  const Value localRecord = Value::record({{"gameController", Value::record({{"colonyAge", 300}})}});
  const Case cases[] = {
      {"both sides in UTC", 0, Value::record({{"timestamp", kTime}, {"colonyAge", 600}}), kTime - 86400, localRecord,
       "Last played:\n2023/11/14\n22:13:20", "Last played:\n2023/11/13\n22:13:20", "Colony Age 2 days", "Colony Age 1 day"},
      {"east of UTC past midnight", 7200, Value::record({{"timestamp", kTime}}), kTime, localRecord,
       "Last played:\n2023/11/15\n00:13:20", "Last played:\n2023/11/15\n00:13:20", "Colony Age 0 days", "Colony Age 1 day"},
      {"a local save without a time shows now", 0, Value::record({{"timestamp", kTime - 60}}), 0, localRecord,
       "Last played:\n2023/11/14\n22:12:20", "Last played:\n2023/11/14\n22:13:20", "Colony Age 0 days", "Colony Age 1 day"},
      {"a server state without a time has no date", 0, Value::record({{"colonyAge", 300 * 1234}}), kTime, localRecord, "",
       "Last played:\n2023/11/14\n22:13:20", "Colony Age 1,234 days", "Colony Age 1 day"},
      {"an unreadable local save has no age", 0, Value::record({{"timestamp", kTime}}), kTime, Value(),
       "Last played:\n2023/11/14\n22:13:20", "Last played:\n2023/11/14\n22:13:20", "Colony Age 0 days", ""},
      {"a local save without an age is 0 days", 0, Value::record({{"timestamp", kTime}}), kTime, Value::record({{"timestamp", 1}}),
       "Last played:\n2023/11/14\n22:13:20", "Last played:\n2023/11/14\n22:13:20", "Colony Age 0 days", "Colony Age 0 days"},
  };
  // The wall clock is fixed because a local save with timestamp 0 shows the current time. That
  // case then gives 22:13:20, against the server's 22:12:20 from 60 seconds earlier.
  wall->set(kTime);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelmora::Clocks::setTimeZoneOffset(c.zone);
    // The folder is shared by all cases. Without the delete, the case with no local save would
    // read the file of the case before and show an age.
    FileHandler::instance().deleteFile("user_data.json", FileHandler::PATH_TYPE::Documents);
    // A nil record writes no file, which gives an empty age text. A file that merely lacks the age
    // gives "Colony Age 0 days" instead.
    if (c.local.isTable()) storeLocal(c.local);
    auto popup = std::make_shared<UserDataConflictPopup>(answer(c.signature, c.lastSaved), [] {}, [] {});
    EXPECT_EQ(popup->info(Info::SERVER_DATE), c.serverDate);
    EXPECT_EQ(popup->info(Info::LOCAL_DATE), c.localDate);
    EXPECT_EQ(popup->info(Info::SERVER_COLONY_AGE), c.serverAge);
    EXPECT_EQ(popup->info(Info::LOCAL_COLONY_AGE), c.localAge);
    EXPECT_EQ(popup->info(Info::NETWORK), "Server");
  }
}

TEST_F(UserDataConflictPopupTest, EachChoiceCallsItsOwnCallbackOnceAndClosesThePopupOnTheSystemLayer) {
  // 900 seconds at 300 a day make the 3 days expected in the popup's body.
  storeLocal(Value::record({{"gameController", Value::record({{"colonyAge", 900}})}}));
  for (const char* region : {UserDataConflictPopup::LOCAL_CLICK, UserDataConflictPopup::SERVER_CLICK}) {
    SCOPED_TRACE(region);
    int local = 0, server = 0;
    auto popup = std::make_shared<UserDataConflictPopup>(answer(Value::record({{"timestamp", kTime}}), 0, true),
                                                         [&] { ++local; }, [&] { ++server; });
    EXPECT_EQ(popup->titleText(), "Your asteroid on Server");
    popup->show("system");
    step(30);
    ASSERT_TRUE(popup->isOpen());
    EXPECT_EQ(popup->getLayer(), "system");
    EXPECT_FALSE(popup->pressCancel()) << "there is no cancel: the game waits on the choice";
    auto body = skeletonOf(popup->getBody());
    EXPECT_EQ(text(body, "LOCAL_LEVEL_X"), "Colony Age 3 days");
    EXPECT_EQ(text(body, "SERVER_LAST_PLAYED"), "Last played:\n2023/11/14\n22:13:20");
    EXPECT_EQ(text(body, "LOCAL"), "Keep Local");
    EXPECT_EQ(text(body, "SERVER"), "Use Server");
    tap(popup->getBody(), "background");
    EXPECT_TRUE(popup->isOpen()) << "a tap beside the choices closes nothing";
    tap(popup->getBody(), region);
    // The region is a C string, so one side is made a std::string to compare the characters and
    // not the pointers.
    const bool wasLocal = std::string(region) == UserDataConflictPopup::LOCAL_CLICK;
    EXPECT_EQ(local, wasLocal ? 1 : 0);
    EXPECT_EQ(server, wasLocal ? 0 : 1);
    EXPECT_FALSE(popup->isOpen());
    // The second tap hits the same region after closing, and the sum of both counters catches a
    // late call to either callback.
    tap(popup->getBody(), region);
    EXPECT_EQ(local + server, 1) << "a closed popup calls back no more";
  }
  auto login = std::make_shared<UserDataConflictPopup>(answer(Value::table(), 0), [] {}, [] {});
  EXPECT_EQ(login->titleText(), "Asteroid on Server");
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Adds nothing to ShellTest and only gives the login messages a suite name of their own.
struct LoginMessagesTest : ShellTest {};

TEST_F(LoginMessagesTest, TheLoginsMessagePopupsShowOnTheSystemLayerWithoutCloseAndCloseAfterTheirButton) {
  std::vector<std::string> pressed;
  // The callback outlives this lambda's parameters, so it copies id, while pressed is taken by
  // reference because the test reads it afterwards.
  auto button = [&](const char* id, const char* style) {
    return UiHooks::SystemButton{id, style, kelmora::_T(std::string("T_") + id, id), [&pressed, id] { pressed.push_back(id); }};
  };
  // The hook is called right after this, so an unset one has to end the test here.
  ASSERT_TRUE(UiHooks::get().showSystemChoice);
  UiHooks::get().showSystemChoice(kelmora::_T("T_TITLE", "Could not connect"), kelmora::_T("T_TEXT", "Connect."),
                                   {button("quit", "RED"), button("try_again", "GREEN")});
  ASSERT_FALSE(Popup::shown().empty());
  auto popup = Popup::shown().back();
  EXPECT_EQ(popup->getLayer(), "system");
  EXPECT_FALSE(popup->hasCancelButton());
  // An assertion that stops the test, since the next line indexes the first button.
  ASSERT_EQ(popup->getButtons().size(), 2u);
  EXPECT_EQ(popup->getButtons()[0].skin, "RED");
  ASSERT_TRUE(popup->press("try_again"));
  EXPECT_EQ(pressed, std::vector<std::string>{"try_again"});
  EXPECT_FALSE(popup->isOpen());
}

}  // namespace
}  // namespace korvane::test
