// Network images: one download per address, cached under the MD5 of the address; only answers
// that succeed and decode as a picture are kept; results reach the texture on the game thread.
#include <gtest/gtest.h>

#include <chrono>

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/os/Crypto.h"
#include "platform/os/Files.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

constexpr const char* kAddress = "https://pictures.example/friend/42.png";

class DeckServiceNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    png = *platform::files::readText(bundle.flat("pic.png", 6, 3, {0, 255, 0, 255}));
    DeckService::instance().initService();
    DeckService::instance().setFetcher([this](const std::string& address, DeckService::FetchDone done) {
      asked.push_back(address);
      pending.push_back(std::move(done));
    });
  }
  DeckService& ds() { return DeckService::instance(); }
  std::string cacheFile() const { return bundle.cache() + platform::md5Hex(kAddress) + ".jpg"; }
  void answer(long status, std::string body, bool transferred = true) {
    platform::http::Response r;
    r.transferred = transferred;
    r.status = status;
    r.body = std::move(body);
    if (!transferred) r.error = "Connection timed out";
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(r);
  }

  test::TestBundle bundle;
  std::string png;
  std::vector<std::string> asked;
  std::vector<DeckService::FetchDone> pending;
};

TEST_F(DeckServiceNetworkTest, OneDownloadPerAddressAndTheTextureFillsWhenItArrives) {
  EXPECT_EQ(DeckService::networkCacheName(kAddress), platform::md5Hex(kAddress) + ".jpg");
  auto [deck, data] = ds().deckForImage(kAddress);
  EXPECT_EQ(data.filename, cacheFile());
  ASSERT_TRUE(data.texture);
  EXPECT_FALSE(data.texture->isLoaded());  // the default texture shows meanwhile
  EXPECT_TRUE(ds().isFetching(kAddress));
  auto again = ds().getTextureData(kAddress);
  EXPECT_EQ(again.texture, data.texture);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], kAddress);

  answer(200, png);
  EXPECT_FALSE(ds().isFetching(kAddress));
  EXPECT_TRUE(data.texture->isLoaded());
  EXPECT_EQ(data.texture->width(), 6);
  EXPECT_EQ(platform::files::readText(cacheFile()), png);  // the body, unchanged

  // From the file from now on, even after the texture went.
  data.texture.reset();
  again.texture.reset();
  deck.reset();
  ds().collectGarbage();
  auto later = ds().getTextureData(kAddress);
  EXPECT_TRUE(later.texture->isLoaded());
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(DeckServiceNetworkTest, FailedAnswersAreNeverStored) {
  struct Case {
    long status;
    std::string body;
    bool transferred;
    const char* log;
  };
  const Case cases[] = {
      {404, "<html>not found</html>", true, "Network image refused with status 404"},
      {500, png, true, "Network image refused with status 500"},
      {200, "<html>login page</html>", true, "Network image is not a picture"},
      {0, "", false, "Network image failed: Connection timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    test::LogCapture logs;
    std::size_t before = asked.size();
    auto data = ds().getTextureData(kAddress);
    ASSERT_EQ(asked.size(), before + 1);  // every failure lets the next request try again
    answer(c.status, c.body, c.transferred);
    EXPECT_TRUE(logs.contains(c.log, LogLevel::Warn));
    EXPECT_FALSE(platform::files::fileExists(cacheFile()));
    EXPECT_FALSE(data.texture->isLoaded());
  }
  // A late success still fills the texture the caller holds.
  auto data = ds().getTextureData(kAddress);
  answer(200, png);
  EXPECT_TRUE(data.texture->isLoaded());
}

TEST_F(DeckServiceNetworkTest, TheDefaultFetcherHandsBackOnTheGameThread) {
  ds().setFetcher(nullptr);
  // Nothing listens on this loopback port: the answer is a failure, taken in a later frame.
  test::LogCapture logs;
  auto data = ds().getTextureData("http://127.0.0.1:9/none.png");
  EXPECT_TRUE(ds().isFetching("http://127.0.0.1:9/none.png"));
  // The refusal takes real time on another thread: frames are stepped until it is in.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ds().isFetching("http://127.0.0.1:9/none.png") && std::chrono::steady_clock::now() < deadline) {
    Engine::get().step(1.0 / 60);
  }
  EXPECT_FALSE(ds().isFetching("http://127.0.0.1:9/none.png"));
  EXPECT_TRUE(logs.contains("Network image failed:", LogLevel::Warn));
  EXPECT_FALSE(data.texture->isLoaded());
}

}  // namespace
}  // namespace kelmora
