/*
 * Takes a developer's local configuration files through their life: written from templates at
 * first start, parsed, applied to the globals and read again on a key press. The fixture points
 * the folder switch at a temporary folder, so tests work on real files there, deliver key events
 * to the input source and step the engine before they look for a reload. Applied values end up in
 * Globals, and the screen size in System follows them. The last two tests call the parser directly
 * to pin down the accepted syntax and the content of the templates.
 */
#include "kelmora/foundation/startup/LocalConfig.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"
#include "platform/gfx/InputSource.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Files.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"

using namespace kelmora;
using kelmora::test::TempFolder;
namespace files = kelmora::platform::files;

namespace {

// The test framework builds a new fixture object for each test, so folder, switch and reload count
// start afresh.
class LocalConfigTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) { return folder / name; }
  // Only delivers the event; the tests step the engine afterwards before they check for a reload.
  // repeat marks the further key-down events of a key that is held.
  void press(int key, bool repeat = false) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::KeyDown;
    e.key = key;
    e.repeat = repeat;
    platform::InputSource::instance().deliver(e);
  }
  void release(int key) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::KeyUp;
    e.key = key;
    platform::InputSource::instance().deliver(e);
  }
  // Counts the reload events.
  int watchReloads() {
    // Counting starts here, so earlier reloads are not seen. The value returned below is therefore
    // still 0, and the tests read the member as it grows.
    reloads = 0;
    // The handler writes to the fixture through this, so it must not fire once the fixture is
    // gone; watcher holds it for as long as the fixture lives.
    watcher = SingleEventHandler::create(Value::list({LocalConfig::EVENTS::LocalConfigReloaded}),
                                         [this](const std::string&, const Args&) {
                                           ++reloads;
                                           return true;
                                         });
    return reloads;
  }

  TempFolder folder;
  // Must stay below folder: members are built in order of declaration and this one needs the path,
  // and they are destroyed in reverse, so the switch goes before the folder does.
  ScopedSwitch where{LocalConfig::FOLDER_SWITCH, folder.path()};
  int reloads = 0;
  std::shared_ptr<SingleEventHandler> watcher;
};

TEST_F(LocalConfigTest, FirstStartWritesTheTemplatesAndTheDevicesPresetSetsTheScreen) {
  test::LogCapture capture;
  Config::setupLocalConfiguration();
  EXPECT_EQ(files::readText(file("devices")), LocalConfig::devicesTemplate());
  EXPECT_EQ(files::readText(file("globals_temp")), LocalConfig::globalsTempTemplate());
  EXPECT_TRUE(capture.containsFrom("kelmora.startup.LocalConfig", "Creating new \"localconfig.devices\" file",
                                   LogLevel::Info));
  EXPECT_TRUE(capture.contains("Creating new \"localconfig.globals_temp\" file", LogLevel::Info));
  EXPECT_EQ(LocalConfig::instance().filenames(), (std::vector<std::string>{"devices", "globals_temp"}));

  // These values come from the devices template just written, and System must report the same 1136
  // by 640.
  EXPECT_EQ(Globals::get("_SCREEN_WIDTH"), Value(1136));
  EXPECT_EQ(Globals::get("_SCREEN_HEIGHT"), Value(640));
  EXPECT_EQ(Globals::get("_DEVICE_RESOLUTION_CLASS"), Value("DEVICE_MEDIUM"));
  EXPECT_EQ(Globals::get("_SCREEN_SIMULATE_RETINA"), Value(true));
  EXPECT_EQ(System::instance().getScreenSize().width, 1136);
  EXPECT_EQ(System::instance().getScreenSize().height, 640);
}

TEST_F(LocalConfigTest, LaterStartsKeepTheDevelopersFiles) {
  // One line holds two assignments split by a semicolon, a division in each and a trailing
  // comment; 1920/2 and 1080/2 give the 960 by 540 expected below.
  files::writeAtomic(file("devices"), "_SCREEN_WIDTH = 1920/2; _SCREEN_HEIGHT = 1080/2  # Note 3 halved\n");
  test::LogCapture capture;
  Config::setupLocalConfiguration();
  // Only a file that gets created is announced, so the existing one must not show up in the log.
  EXPECT_FALSE(capture.contains("\"localconfig.devices\""));
  EXPECT_TRUE(capture.contains("\"localconfig.globals_temp\""));
  EXPECT_EQ(files::readText(file("devices")),
            std::string("_SCREEN_WIDTH = 1920/2; _SCREEN_HEIGHT = 1080/2  # Note 3 halved\n"));
  EXPECT_EQ(System::instance().getScreenSize().width, 960);
  EXPECT_EQ(System::instance().getScreenSize().height, 540);
}

TEST_F(LocalConfigTest, ABrokenDevicesFileLeavesTheDefaultScreen) {
  // The first line is valid and the second has a doubled equals sign. Applied line by line, the
  // width would become 1136; instead the size stays at 800 by 600.
  files::writeAtomic(file("devices"), "_SCREEN_WIDTH = 1136\n_SCREEN_HEIGHT = = 640\n");
  test::LogCapture capture;
  Config::setupLocalConfiguration();
  EXPECT_FALSE(Globals::has("_SCREEN_WIDTH")) << "a file applies whole or not at all";
  EXPECT_EQ(capture.count(LogLevel::Warn), 0u) << "a broken local file is skipped silently";
  EXPECT_EQ(System::instance().getScreenSize().width, 800);
  EXPECT_EQ(System::instance().getScreenSize().height, 600);
}

TEST_F(LocalConfigTest, EachPressOfTheReloadKeyReloadsEveryFileThenFiresOnce) {
  Config::setupLocalConfiguration();
  // The file is changed only after setup has read the folder, so _MY_FLAG can reach the globals
  // through a reload alone.
  watchReloads();
  files::writeAtomic(file("globals_temp"), "_MY_FLAG = \"on\"\n");
  test::LogCapture capture;

  // Held down: the repeats do not count.
  press('z');
  press('z', true);
  press('z', true);
  // Three key-down events are waiting, two of them repeats, and one step turns them into a single
  // reload.
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(Globals::get("_MY_FLAG"), Value("on"));
  EXPECT_TRUE(capture.containsFrom("kelmora.startup.LocalConfig", "Reloaded config devices", LogLevel::Info));
  EXPECT_TRUE(capture.contains("Reloaded config globals_temp", LogLevel::Info));
  release('z');
  // Further frames show that a press already handled is not handled again.
  Engine::get().stepFrames(3, 1.0 / 60);
  EXPECT_EQ(reloads, 1);

  // Another key does nothing; a second press reloads again, and a broken file keeps its globals.
  files::writeAtomic(file("globals_temp"), "_MY_FLAG = oops\n");
  press('x');
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(reloads, 1);
  press('z');
  // Press and release both arrive before the step, and the press still counts: reloads goes from 1
  // to 2.
  release('z');
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(reloads, 2);
  // The bare word oops is no value, so the file is rejected and "on" stays from the earlier
  // reload, although the reload event fired.
  EXPECT_EQ(Globals::get("_MY_FLAG"), Value("on"));
}

TEST_F(LocalConfigTest, WithoutAKeyboardThereIsNoReloadTask) {
  // With the last flag false, setup leaves no reload task behind, so the press and the step below
  // count nothing.
  platform::InputSource::instance().setDevices({true, true, false});
  Config::setupLocalConfiguration();
  watchReloads();
  press('z');
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(reloads, 0);
  LocalConfig::instance().reloadLocalConfig("devices");  // by hand it still works
  EXPECT_EQ(Globals::get("_SCREEN_WIDTH"), Value(1136));
}

TEST_F(LocalConfigTest, OnAPhoneEveryOperationDoesNothing) {
  // The fixture has already set this switch to the temporary folder; nullopt takes it away for
  // this scope.
  ScopedSwitch home(LocalConfig::FOLDER_SWITCH, std::nullopt);  // FileHandler's own folder
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asIPhone());
  // Asserted first because the checks below mean nothing unless the phone facts really turn local
  // configuration off.
  ASSERT_FALSE(Config::hasLocalConfig());
  Config::setupLocalConfiguration();
  auto& local = LocalConfig::instance();
  local.init();
  // Even a valid text handed in directly is neither registered as a file name nor applied as a
  // global.
  local.setupLocalConfig("devices", "_SCREEN_WIDTH = 10\n");
  local.reloadLocalConfig("devices");
  EXPECT_TRUE(local.filenames().empty());
  EXPECT_FALSE(Globals::has("_SCREEN_WIDTH"));
}

TEST(LocalConfigFormat, ReadsAssignmentsAndRejectsWholeFilesWithAnyBadLine) {
  // expected is compared only when ok is true; a rejected text yields no value at all, not an
  // empty list.
  struct Case {
    const char* text;
    bool ok;
    LocalConfig::Assignments expected;
  };
  const Case cases[] = {
      {"", true, {}},
      {"# only a comment\n\n   \n", true, {}},
      {"_A = 1", true, {{"_A", Value(1)}}},
      {"_A=1;_B = -2.5 ; _C = \"x \\\"y\\\" \\\\\"  # trailing\r\n",
       true,
       {{"_A", Value(1)}, {"_B", Value(-2.5)}, {"_C", Value("x \"y\" \\")}}},
      {"_T = true\n_F = false\n_N = nil\n", true, {{"_T", Value(true)}, {"_F", Value(false)}, {"_N", Value()}}},
      {"_H = 1080 / 2", true, {{"_H", Value(540)}}},
      {"_A = \"text # not a comment\"", true, {{"_A", Value("text # not a comment")}}},
      {"_A = 1;", true, {{"_A", Value(1)}}},
      {"_A 1", false, {}},
      {"_A = ", false, {}},
      {"_A = yes", false, {}},
      {"_A = 1 2", false, {}},
      {"_A = 1/0", false, {}},
      {"_A = \"open", false, {}},
      {"_A = \"bad \\q escape\"", false, {}},
      {"1A = 1", false, {}},
      {"_A = 1\n_B = {}\n", false, {}},
      {"os.exit()", false, {}},
  };
  for (const auto& c : cases) {
    auto got = LocalConfig::parse(c.text);
    // Stops the test on a mismatch, because the dereference below needs a value to be there.
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*got, c.expected) << c.text;
    }
  }
}

TEST(LocalConfigFormat, TemplatesHoldOneActivePresetAndNoGlobals) {
  auto devices = LocalConfig::parse(LocalConfig::devicesTemplate());
  ASSERT_TRUE(devices.has_value());
  EXPECT_EQ(*devices, (LocalConfig::Assignments{{"_SCREEN_WIDTH", Value(1136)},
                                                {"_SCREEN_HEIGHT", Value(640)},
                                                {"_DEVICE_RESOLUTION_CLASS", Value("DEVICE_MEDIUM")},
                                                {"_SCREEN_SIMULATE_RETINA", Value(true)}}));
  auto temp = LocalConfig::parse(LocalConfig::globalsTempTemplate());
  ASSERT_TRUE(temp.has_value());
  EXPECT_TRUE(temp->empty());

  // Every commented preset is a valid line once uncommented.
  std::string text = LocalConfig::devicesTemplate();
  int presets = 0;
  // The loop header has no increment since start moves on inside the body. The template has to end
  // in a newline, because end + 1 steps past the one just found.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("# _SCREEN_WIDTH", 0) != 0) continue;
    ++presets;
    // Drops the leading "# " so that the rest parses as an ordinary line. The active preset has no
    // such prefix and is not among the 11.
    auto one = LocalConfig::parse(line.substr(2));
    ASSERT_TRUE(one.has_value()) << line;
    EXPECT_EQ(one->size(), 4u) << line;
  }
  EXPECT_EQ(presets, 11);
}

}  // namespace
