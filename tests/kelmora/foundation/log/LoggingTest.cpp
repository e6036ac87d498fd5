/*
 * Checks the path of a log line from logger to handler to formatter, and how configuration decides
 * levels and handlers along the way. The fixture routes the console handler into a static list, so
 * a test can read exactly what would have been written. Configuration is applied on the first
 * logger request, or again through setConfig, and then reaches loggers that already exist, except
 * for levels set by code. LogCapture watches from the side and sees lines that the levels drop.
 */
#include "kelmora/foundation/log/Logging.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Inspect.h"
#include "kelmora/foundation/log/formatters/SimpleFormatter.h"
#include "kelmora/foundation/log/handlers/ConsoleHandler.h"
#include "platform/core/Assert.h"
#include "platform/core/Clock.h"
#include "platform/core/Switches.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

// A console handler that keeps its lines.
class KeptLines : public ConsoleHandler {
 public:
  using ConsoleHandler::ConsoleHandler;
  // Static because the logging code creates the handler through a factory, and creates it again on
  // each new configuration; a test has no instance of its own to ask. SetUp empties it between
  // tests.
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }

 protected:
  // Replaces just the last step, so the level check and the formatting of the console handler stay
  // under test.
  void write(const std::string& line) override { lines().push_back(line); }
};

class LoggingTest : public ::testing::Test {
 protected:
  // Has to run before a logger is requested, since the first request applies the configuration and
  // builds the handlers.
  void SetUp() override {
    KeptLines::lines().clear();
    Logging::registerHandlerClass("test.KeptLines", [](const Value& c) { return std::make_shared<KeptLines>(c); });
    // Every console line goes to the kept lines.
    config()["log"]["handlers"]["console"].set("handler", "test.KeptLines");
  }
  static std::vector<std::string>& lines() { return KeptLines::lines(); }

  // The game's debug table and its release table.
  static void useGameTables() {
    // Values that hold tables share them, so setting through c changes the global configuration
    // that the tests then read through config().
    Value c = config();
    // Builds one logger entry. Without the console flag it carries just a level and relies on the
    // root entry, named "", for its handler.
    auto entry = [](int level, bool console) {
      Value e = Value::record({{"level", level}});
      if (console) e.set("handlers", Value::list({"console"}));
      return e;
    };
    c["log"].set("loggers", Value::record({{"", entry(20, true)}, {"kelmora", entry(20, false)}, {"korvane", entry(20, false)}}));
    c.set("release_log", Value::record({{"loggers", Value::record({{"", entry(30, true)}})}}));
  }
};

TEST_F(LoggingTest, FirstRequestAppliesTheFrameworkDefault) {
  auto& logging = Logging::instance();
  EXPECT_FALSE(logging.isInitialized());
  auto l = logging.getLogger("kelmora.map.Map");
  // The request itself did the initialising; nothing else was called in between.
  EXPECT_TRUE(logging.isInitialized());
  EXPECT_EQ(l->getLevel(), 20);
  ASSERT_EQ(l->getHandlers().size(), 1u);
  EXPECT_EQ(l->getHandlers()[0]->getLevel(), 10);
  // KeptLines does not override className, so the name is the one its console base reports.
  EXPECT_STREQ(l->getHandlers()[0]->className(), "kelmora.log.handlers.PrintHandler");
  EXPECT_STREQ(l->getHandlers()[0]->getFormatter()->className(), "kelmora.log.formatters.SimpleFormatter");
}

TEST_F(LoggingTest, GameDebugTable) {
  useGameTables();
  Logging::instance().setConfig(config()["log"]);
  auto l = Logging::instance().getLogger("kelmora.map.Map");
  EXPECT_EQ(l->getLevel(), 20);
  EXPECT_EQ(l->getHandlers().size(), 1u);
  l->info("hello");
  // Debug is 10, below the configured 20, so one line is expected.
  l->debug("dropped");
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("kelmora.map.Map INFO: hello"), std::string::npos);
}

TEST_F(LoggingTest, ReleaseTableKeepsLevelsSetByCode) {
  useGameTables();
  auto mainLog = Logging::instance().getLogger("korvane.main");
  // A level set by code is marked as not resettable, and the later configuration leaves it alone.
  mainLog->setLevel(Logger::DEBUG);
  auto other = Logging::instance().getLogger("kelmora.map.Map");
  // A level passed with the request counts as set by code too, so it survives in the same way.
  auto asked = Logging::instance().getLogger("kelmora.tools.Thing", Logger::DEBUG);
  // Swaps the tables in the configuration only. The loggers change with the setConfig call that
  // follows, so the order of the two matters.
  Logging::putReleaseTableInPlace(config());
  Logging::instance().setConfig(config()["log"]);
  EXPECT_EQ(other->getLevel(), 30);
  EXPECT_EQ(mainLog->getLevel(), 10);
  EXPECT_EQ(asked->getLevel(), 10);
  // At the release level of 30, info (20) is dropped and warn (30) passes. The debug line still
  // gets out through mainLog, which kept its 10.
  other->info("dropped");
  other->warn("written");
  mainLog->debug("still written");
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NE(lines()[0].find("written"), std::string::npos);
  EXPECT_NE(lines()[1].find("korvane.main DEBUG: still written"), std::string::npos);
}

TEST_F(LoggingTest, DebugBuildKeepsTheDebugTable) {
  useGameTables();
  // Turns the switch on for the lifetime of this object. With it on, the release table is not
  // copied over, and the root level stays 20 instead of becoming 30.
  ScopedSwitch debug("_DEBUG");
  Logging::putReleaseTableInPlace(config());
  EXPECT_EQ(config()["log"]["loggers"][""]["level"], Value(20));
}

TEST_F(LoggingTest, LevelOfMostSpecificWholeComponentPrefix) {
  Value loggers = Value::record({{"", Value::record({{"level", 30}, {"handlers", Value::list({"console"})}})},
                                 {"korvane", Value::record({{"level", 20}})},
                                 {"korvane.game", Value::record({{"level", 10}, {"handlers", Value::list({"console"})}})}});
  config()["log"].set("loggers", loggers);
  auto& logging = Logging::instance();
  logging.initConfig();
  // A prefix counts only up to a dot or the end of the name. "korvane.gamer" is not under
  // "korvane.game" and falls back to "korvane" (20); "korvanex.main" matches neither and gets the
  // root's 30.
  struct Case {
    const char* name;
    int level;
  } cases[] = {{"korvane.main", 20}, {"korvane.game.GameController", 10}, {"korvanex.main", 30},
               {"korvane.gamer", 20}, {"other", 30}, {"korvane", 20}};
  for (auto& c : cases) EXPECT_EQ(logging.getLogger(c.name)->getLevel(), c.level) << c.name;
  // The handler named by both the root and a prefix is added once.
  EXPECT_EQ(logging.getLogger("korvane.game.X")->getHandlers().size(), 1u);
}

TEST_F(LoggingTest, ReapplyReachesEveryLoggerEverMade) {
  auto& logging = Logging::instance();
  auto a = logging.getLogger("kelmora.x");
  auto b = logging.getLogger("kelmora.x");
  // Asking twice for one name gives two separate loggers, so a new configuration must reach both
  // and not just the latest.
  EXPECT_NE(a, b);
  Value c = config()["log"];
  // Changes the table in place; the loggers follow only once setConfig applies it.
  c["loggers"][""].set("level", 40);
  logging.setConfig(c);
  EXPECT_EQ(a->getLevel(), 40);
  EXPECT_EQ(b->getLevel(), 40);
  // Handlers are rebuilt too: the old ones are gone.
  EXPECT_EQ(a->getHandlers()[0], logging.getHandlers()["console"].as<Handler>());
}

TEST_F(LoggingTest, SetLevelResettableRules) {
  Logger l("n");
  // The second argument marks the level as coming from configuration, so it can still be replaced.
  // The plain call after it clears that mark for good, as the refused 40 shows.
  l.setLevel(30, true);
  EXPECT_TRUE(l.isResettable());
  l.setLevel(10);
  EXPECT_FALSE(l.isResettable());
  l.setLevel(40, true);  // configuration cannot override code
  EXPECT_EQ(l.getLevel(), 10);
  l.setLevel(35);  // code can
  EXPECT_EQ(l.getLevel(), 35);
}

TEST_F(LoggingTest, LineFormatValuesAndColours) {
  // A fixed zone and a fixed clock make the whole line predictable, so it can be compared exactly.
  Clocks::setTimeZoneOffset(0);
  auto wall = std::make_shared<ManualClock>(1700000000.25);
  Clocks::setWall(wall);
  auto l = Logging::instance().getLogger("kelmora.t");
  // A nil value in the middle is written as "nil" and does not cut the line short.
  l->warn("a text", Value(), 3);
  l->info("plain");
  l->x("green");
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[0], "2023/11/14 22:13:20.250 kelmora.t WARN: \x1b[33ma text nil 3\x1b[0m");
  // Info has no colour of its own, but the closing reset sequence is written all the same.
  EXPECT_EQ(lines()[1], "2023/11/14 22:13:20.250 kelmora.t INFO: plain\x1b[0m");
  EXPECT_EQ(lines()[2], "2023/11/14 22:13:20.250 kelmora.t X: \x1b[32mgreen\x1b[0m");
}

TEST_F(LoggingTest, TimeStampPadsMillisecondsAndUsesTheZone) {
  // Seven milliseconds must come out as "007"; without padding they would read as 700. The second
  // argument is the zone offset in seconds, so 3600 moves the hour from 22 to 23.
  EXPECT_EQ(SimpleFormatter::timeStamp(1700000000.007, 0), "2023/11/14 22:13:20.007");
  EXPECT_EQ(SimpleFormatter::timeStamp(1700000000, 3600), "2023/11/14 23:13:20.000");
}

TEST_F(LoggingTest, LevelWithoutNameOrColour) {
  auto l = Logging::instance().getLogger("kelmora.t");
  // 45 lies between the named levels, so the place of the name stays empty and no colour is
  // opened.
  l->log(45, Args{Value("odd")});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("kelmora.t : odd\x1b[0m"), std::string::npos);
}

TEST_F(LoggingTest, RecordsArePrettyPrintedObjectsByTextForm) {
  auto l = Logging::instance().getLogger("kelmora.t");
  auto obj = std::make_shared<Logger>("x");
  l->info(Value::record({{"a", 1}}), Value::list({1, "b"}), obj);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("{ a = 1 } { 1, \"b\" } instance of class kelmora.log.Logger"), std::string::npos);
}

TEST(Inspect, NestedCyclesAndOddKeys) {
  Value t = Value::record({{"two words", true}, {"n", Value::record({{"x", Value::table()}})}});
  // Makes the table contain itself. The printer has to notice this and write a marker, or it would
  // recurse without end.
  t.set("self", t);
  // A key that is not a plain identifier is bracketed and quoted, and an empty table prints as
  // "{}".
  EXPECT_EQ(inspect(t), "{ [\"two words\"] = true, n = { x = {} }, self = <cycle> }");
  EXPECT_EQ(inspect(Value("q\"")), "\"q\\\"\"");
}

TEST_F(LoggingTest, UnknownClassesAreReported) {
  test::LogCapture capture;
  Value c = config()["log"];
  c["handlers"].set("bad", Value::record({{"handler", "no.such.Handler"}}));
  Logging::instance().setConfig(c);
  EXPECT_TRUE(capture.containsFrom("kelmora.log.Logging", "Unknown handler class 'no.such.Handler'", LogLevel::Error));
}

TEST_F(LoggingTest, HandlerLevelDropsLines) {
  Value c = config()["log"];
  // The logger lets everything from 10 up pass, but the handler has its own threshold of 40. A
  // warn line clears the first check and fails the second.
  c["handlers"]["console"].set("level", 40);
  c["loggers"][""].set("level", 10);
  Logging::instance().setConfig(c);
  auto l = Logging::instance().getLogger("k");
  l->warn("dropped");
  l->error("kept");
  ASSERT_EQ(lines().size(), 1u);
}

// A costly argument passed as a function is built only for lines the level lets through.
TEST_F(LoggingTest, CostlyArgumentsAreBuiltOnlyWhenTheLevelIsOn) {
  Value c = config()["log"];
  c["loggers"][""].set("level", 20);
  Logging::instance().setConfig(c);
  auto l = Logging::instance().getLogger("k.lazy");
  int built = 0;
  // Counts its calls, which shows whether the logger evaluated the function or skipped it.
  auto costly = [&built] {
    ++built;
    return std::string("trace");
  };
  l->debug("off", costly);
  EXPECT_EQ(built, 0);
  l->info("on", costly);
  EXPECT_EQ(built, 1);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("on trace"), std::string::npos) << lines()[0];
}

TEST_F(LoggingTest, CaptureSeesFrameworkAndCoreLinesAtEveryLevel) {
  test::LogCapture capture;
  auto l = Logging::instance().getLogger("kelmora.t");
  l->debug("below the level");
  // A line from the core reaches the capture and also the console handler, which accounts for the
  // single kept line at the end.
  coreLog(LogLevel::Warn, "platform.x", "from the core");
  EXPECT_TRUE(capture.containsFrom("kelmora.t", "below the level"));
  EXPECT_TRUE(capture.containsFrom("platform.x", "from the core", LogLevel::Warn));
  EXPECT_EQ(capture.lines().size(), 2u);
  // The below-level line was not written.
  EXPECT_EQ(lines().size(), 1u);
}

// Uses no fixture, so nothing here touches the logging object. The last check shows that capturing
// a core line does not create it.
TEST(LoggingCore, CaptureWithoutLogging) {
  test::LogCapture capture;
  coreLog(LogLevel::Info, "platform.y", "before logging");
  EXPECT_TRUE(capture.contains("before logging"));
  EXPECT_FALSE(Logging::exists());
}

class DebugWindow : public LogWindow {
 public:
  // Adds up the number of values, not of calls, so one wnd call with "a" and 2 counts as two.
  void addLog(const Args& values) override { got += values.size(); }
  std::size_t got = 0;
};

TEST_F(LoggingTest, WndGoesToTheDebugWindowOnly) {
  auto l = Logging::instance().getLogger("kelmora.t");
  // Without a window the values are dropped and not stored for later, so the count below is 2 and
  // not 3.
  l->wnd("nothing registered");
  DebugWindow w;
  Logging::instance().setDebugWindow(&w);
  l->wnd("a", 2);
  EXPECT_EQ(w.got, 2u);
  EXPECT_TRUE(lines().empty());
}

TEST_F(LoggingTest, AbstractBasesAssert) {
  // The base classes can be created, but their working methods raise a script error until a
  // subclass supplies them.
  Formatter f;
  Handler h;
  EXPECT_THROW(f.format(20, "n", {}), ScriptError);
  EXPECT_THROW(h.handle(20, "n", {}), ScriptError);
}

}  // namespace
}  // namespace kelmora
