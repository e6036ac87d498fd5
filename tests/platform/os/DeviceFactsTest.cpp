/*
 * Checks what the desktop facts report, how a scoped fake takes their place behind device() and
 * gives way again, and the helpers for directory paths and stack traces. The language test drives
 * its cases through the process-wide environment.
 */
#include "platform/os/DeviceFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelmora::platform {
namespace {

TEST(DeviceFacts, DesktopIsTheDefault) {
  auto& d = device();
  EXPECT_NE(dynamic_cast<DesktopDeviceFacts*>(&d), nullptr);
  EXPECT_EQ(d.osBrand(), std::optional<std::string>(kBrandLinux));
  EXPECT_FALSE(d.deviceModel().has_value());
  EXPECT_FALSE(d.jitPresent());
  EXPECT_FALSE(d.documentSalt().empty());
}

TEST(DeviceFacts, DesktopGuidsAreFreshVersionFour) {
  DesktopDeviceFacts d;
  std::string a = d.newGuid(), b = d.newGuid();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  // In the 8-4-4-4-12 layout index 14 opens the third group (8 + 1 + 4 + 1), where the version
  // digit stands.
  EXPECT_EQ(a[14], '4');
  EXPECT_EQ(a[8], '-');
}

TEST(DeviceFacts, DesktopLanguageFromTheLocale) {
  DesktopDeviceFacts d;
  struct Case {
    const char* lang;
    std::optional<std::string> expected;
  } cases[] = {{"fr_FR.UTF-8", "fr"}, {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"pt", "pt"}};
  std::string saved = std::getenv("LANG") ? std::getenv("LANG") : "";
  // These two take precedence over LANG in POSIX locale lookup, so they are cleared to let LANG
  // alone decide.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (auto& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(d.language(), c.expected) << c.lang;
  }
  setenv("LANG", saved.c_str(), 1);
}

TEST(DeviceFacts, ScopedFakeAndItsSalt) {
  {
    auto fake = FakeDeviceFacts::asAndroid();
    fake->salt = "pepper";
    ScopedDeviceFacts s(fake);
    EXPECT_EQ(device().osBrand(), std::optional<std::string>(kBrandAndroid));
    EXPECT_EQ(device().documentSalt(), "pepper");
  }
  EXPECT_NE(dynamic_cast<DesktopDeviceFacts*>(&device()), nullptr);
}

TEST(DeviceFacts, AbsoluteDirectory) {
  EXPECT_EQ(absoluteDirectory("/a/b/../c"), "/a/c/");
  EXPECT_EQ(absoluteDirectory("/a/c/"), "/a/c/");
  std::string rel = absoluteDirectory("x/y");
  EXPECT_EQ(rel.front(), '/');
  EXPECT_EQ(rel.substr(rel.size() - 4), "x/y/");
}

TEST(DeviceFacts, StackTraceHasFrames) {
  std::string t = stackTrace();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(t.rfind("stack traceback:", 0), 0u);
  EXPECT_NE(t.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kelmora::platform
