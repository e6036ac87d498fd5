// The account in memory and its three documents: the colony code that load() takes, the
// credentials kept where only the owner reads them, the server configuration verified by the
// sidecar the server's checksum became, and the names the configuration gives them.
#include "game/core/player/Credentials.h"

#include <gtest/gtest.h>

#include <functional>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Files.h"
#include "platform/os/TempFolder.h"

namespace korvane {
namespace {

using kelmora::FileHandler;
using kelmora::Value;
using PT = FileHandler::PATH_TYPE;

struct CredentialsTest : ::testing::Test {
  kelmora::test::TempFolder root;
  void SetUp() override {
    // The configuration is global, so the paths are pointed into the temporary folder before each
    // test body; otherwise the static Credentials calls would write wherever the previous setting
    // led.
    kelmora::config()["game"].set("documents_path", root.path() + "/documents");
    kelmora::config().set("data", Value::record({{"credentials", "creds.json"}, {"config", "server.json"}, {"colony_code", "code.json"}}));
  }
  // Gives the real path on disk, which lets a test read or damage a document without going through
  // FileHandler and its checksum sidecar.
  std::string doc(const std::string& name) const { return root.path() + "/documents/" + name; }
};

TEST_F(CredentialsTest, LoadTakesOnlyTheColonyCode) {
  Credentials fresh;
  EXPECT_TRUE(fresh.getUserId().isNil());
  EXPECT_TRUE(fresh.getSecret().isNil());
  EXPECT_TRUE(fresh.getUserCode().isNil());

  // The write functions are static and touch the stored documents, not an account in memory. That
  // is why "fresh" still has no user id after this write and the load() that follows.
  Credentials::writeCredentials(Value::record({{"userid", "u1"}, {"secret", "s1"}}));
  fresh.load();
  EXPECT_TRUE(fresh.getUserCode().isNil()) << "no colony code stored yet";
  EXPECT_TRUE(fresh.getUserId().isNil()) << "the user id is the login's, also when its document exists";

  Credentials::writeColonyCode("K7Q");
  EXPECT_EQ(kelmora::platform::files::readText(doc("code.json")), std::string(R"({"user_code":"K7Q"})"));
  fresh.load();
  EXPECT_EQ(fresh.getUserCode(), Value("K7Q"));
  // Writing the same code a second time must leave a document that still matches its sidecar,
  // which getChecksum() confirms by returning a value.
  Credentials::writeColonyCode("K7Q");
  EXPECT_TRUE(FileHandler::instance().getChecksum("code.json", PT::Documents).has_value()) << "rewritten with its sidecar";
}

TEST_F(CredentialsTest, TheCredentialsRecordComesBackAsTheServerSentIt) {
  // "since" is a field beyond the id and the secret. It must survive too, because the record is
  // stored whole and not rebuilt from known fields.
  const Value sent = kelmora::json::decode(R"({"userid":"u1","secret":"s1","since":3})");
  ASSERT_TRUE(Credentials::writeCredentials(sent));
  EXPECT_EQ(kelmora::json::encode(Credentials::readCredentials()), kelmora::json::encode(sent));
  EXPECT_EQ(kelmora::platform::files::fileMode(doc("creds.json")), kelmora::platform::files::kOwnerOnlyMode);

  // Missing, altered or no record: nothing, and a new registration follows.
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // Each row fails at a different stage. The altered text is valid JSON but bypasses the handler,
  // so its sidecar no longer matches. The broken JSON is written through the handler, so its
  // sidecar fits and the parsing has to fail.
  const Case cases[] = {
      {"missing", [&] { FileHandler::instance().deleteProtectedDocument("creds.json"); }},
      {"altered", [&] { kelmora::platform::files::writeAtomic(doc("creds.json"), R"({"userid":"u2","secret":"s1"})"); }},
      {"not JSON", [&] { FileHandler::instance().writeProtectedDocument("creds.json", "{\"userid\":"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each round from a good document, so that a nil result comes from this row's damage
    // and not from the row before.
    ASSERT_TRUE(Credentials::writeCredentials(sent));
    c.damage();
    EXPECT_TRUE(Credentials::readCredentials().isNil());
  }
  // A value that is no record is refused at the write, with false as the answer.
  EXPECT_FALSE(Credentials::writeCredentials(Value("u1:s1")));
}

TEST_F(CredentialsTest, TheServerConfigurationVerifiesExactlyWhenTheServersChecksumFollowsTheRule) {
  const std::string text = "eyJjdXN0b20iOnt9fQ==";
  // The rule is the MD5 of the text followed by the device's document salt. The third row leaves
  // the salt out and must fail, which shows that the salt takes part.
  const std::string rule = kelmora::platform::md5Hex(text + kelmora::platform::device().documentSalt());
  struct Case {
    const char* name;
    Value config;
    bool verifies;
  };
  const Case cases[] = {
      {"the rule's checksum", Value::record({{"data", text}, {"checksum", rule}}), true},
      {"another checksum", Value::record({{"data", text}, {"checksum", "0123456789abcdef0123456789abcdef"}}), false},
      {"the checksum of the text alone", Value::record({{"data", text}, {"checksum", kelmora::platform::md5Hex(text)}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing does not judge the checksum: the text lands on disk in all three cases. The check
    // comes on reading, where serverConfigChecksum() and readFile() both return nothing unless the
    // sidecar fits.
    Credentials::writeServerConfig(c.config);
    EXPECT_EQ(kelmora::platform::files::readText(doc("server.json")), text) << "stored as received";
    EXPECT_EQ(Credentials::serverConfigChecksum().has_value(), c.verifies);
    EXPECT_EQ(FileHandler::instance().readFile("server.json", PT::Documents, FileHandler::ARGS::Base64).has_value(), c.verifies);
  }
  // The data is "x" so that a write would show: the file must still hold the text from the loop.
  Credentials::writeServerConfig(Value::record({{"data", "x"}}));
  EXPECT_EQ(kelmora::platform::files::readText(doc("server.json")), text) << "a record without its checksum changes nothing";
}

}  // namespace
}  // namespace korvane
