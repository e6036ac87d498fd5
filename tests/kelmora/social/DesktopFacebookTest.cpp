// The desktop's development Facebook sign-in, from the program's settings through the bridge
// globals to the social controller: absent without an account, a player-started login with the
// account's proof and friends when one is set, and the proof never in a log line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/DesktopFacebookBridge.h"
#include "kelmora/social/SocialController.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

constexpr const char* kSettings[] = {"KORVANE_DESKTOP_FB_UID", "KORVANE_DESKTOP_FB_NAME", "KORVANE_DESKTOP_FB_TOKEN",
                                     "KORVANE_DESKTOP_FB_FRIENDS"};
constexpr const char* kProof = "pr00f-never-logged";

struct DesktopFacebookTest : ::testing::Test {
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : kSettings) unsetenv(name);
  }
  // Offers what the settings give and installs the aliases, as the framework loader does.
  static bool offer() {
    PlatformBridges::offer(DesktopFacebookBridge::PLATFORM_NAME, nullptr);
    const bool offered = DesktopFacebookBridge::offerWhereConfigured();
    PlatformBridges::installAliases();
    return offered;
  }
};

TEST_F(DesktopFacebookTest, AbsentWithoutACompleteAccount) {
  test::LogCapture capture;
  EXPECT_FALSE(offer());
  EXPECT_FALSE(PlatformBridges::has(PlatformBridges::FACEBOOK));
  EXPECT_EQ(capture.count(LogLevel::Warn), 0u) << "no account at all is the normal desktop: nothing to report";

  // Half an account is no account: a uid without its proof, or a proof without a uid.
  for (const char* missing : {"KORVANE_DESKTOP_FB_TOKEN", "KORVANE_DESKTOP_FB_UID"}) {
    setenv("KORVANE_DESKTOP_FB_UID", "dev-uid", 1);
    setenv("KORVANE_DESKTOP_FB_TOKEN", kProof, 1);
    unsetenv(missing);
    capture.clear();
    EXPECT_FALSE(offer()) << missing;
    EXPECT_FALSE(PlatformBridges::has(PlatformBridges::FACEBOOK)) << missing;
    EXPECT_TRUE(capture.contains("no Facebook account", LogLevel::Warn)) << missing;
    EXPECT_FALSE(capture.contains(kProof)) << missing;
  }

  SocialController social;
  EXPECT_FALSE(social.login("fb", true));
  EXPECT_FALSE(social.isLoggedIn("fb"));
}

TEST_F(DesktopFacebookTest, TheSettingsAccountSignsInWhenThePlayerLogsIn) {
  setenv("KORVANE_DESKTOP_FB_UID", "dev-uid", 1);
  setenv("KORVANE_DESKTOP_FB_NAME", "Dev Player", 1);
  setenv("KORVANE_DESKTOP_FB_TOKEN", kProof, 1);
  setenv("KORVANE_DESKTOP_FB_FRIENDS", "friend-1:Corsair Vex, friend-2 ,:nobody", 1);
  test::LogCapture capture;
  ASSERT_TRUE(offer());
  ASSERT_TRUE(PlatformBridges::has(PlatformBridges::FACEBOOK));

  SocialController social;
  // A run starts signed out: nothing is restored without the player asking.
  EXPECT_FALSE(social.login("fb", false));
  EXPECT_FALSE(social.isLoggedIn("fb"));
  EXPECT_EQ(social.getUser("fb"), nullptr);

  social.login("fb", true);
  ASSERT_TRUE(social.isLoggedIn("fb"));
  auto user = social.getUser("fb");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->getId(), "dev-uid");
  EXPECT_EQ(user->getFirstName().value_or(""), "Dev Player");
  EXPECT_EQ(user->getProof(), kProof) << "the server links the account with this proof";

  std::vector<std::string> friends;
  ASSERT_TRUE(user->requestFriends(Value::table(), [&](std::optional<std::vector<SocialUser::Ptr>> list, const Value&) {
    ASSERT_TRUE(list.has_value());
    for (const auto& f : *list) friends.push_back(f->getId() + "=" + f->getFirstName().value_or(""));
  }));
  EXPECT_EQ(friends, (std::vector<std::string>{"friend-1=Corsair Vex", "friend-2=friend-2"}));

  // Logged in, a second login asks nothing; a logout forgets the user, and the next run of the
  // controller's login is the player's again.
  EXPECT_FALSE(social.login("fb", true));
  social.logout("fb");
  EXPECT_FALSE(social.isLoggedIn("fb"));
  EXPECT_EQ(social.getUser("fb"), nullptr);
  social.login("fb", true);
  EXPECT_TRUE(social.isLoggedIn("fb"));

  EXPECT_TRUE(capture.contains("signed in as dev-uid"));
  EXPECT_FALSE(capture.contains(kProof)) << "the proof is a secret";
}

}  // namespace
}  // namespace kelmora
