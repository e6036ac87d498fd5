// Resource packs fetched from a loopback HTTPS server: placed, refused, purged, queued.
#include "kelmora/foundation/network/BackgroundDownloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"
#include "platform/os/Crypto.h"
#include "platform/os/LoopbackServer.h"
#include "platform/os/LoopbackTls.h"
#include "platform/os/TempFolder.h"
#include "platform/os/ZipBuilder.h"

namespace kelmora {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::ZipEntry;

// What a callback was told. Tests hold it in an optional, so "not called yet" stays distinct from
// "called with a failure".
struct Outcome {
  bool present = false;
  std::vector<std::string> files;
};

class BackgroundDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is shared with the global configuration, so these settings point the downloader at
    // this test's temporary folder.
    Value game = config()["game"];
    game.set("resources_path", root / "resources");
    game.set("cache_path", root / "cache");
    downloader().setTrustedCertificates(tls.caFile());
  }
  BackgroundDownloader& downloader() { return BackgroundDownloader::instance(); }
  // An empty name gives the folder with a trailing slash, the form in which getPaths reports it.
  std::string resources(const std::string& name = "") { return root / ("resources/" + name); }

  // Answers over TLS with the loopback certificate, which SetUp has told the downloader to trust.
  std::unique_ptr<LoopbackServer> serve(int status, const std::string& body) {
    return std::make_unique<LoopbackServer>(LoopbackServer::reply(status, body), true, tls.transport());
  }
  // The scratch archive is written beside the resources and cache folders, so it does not disturb
  // checks that those are empty.
  std::string zip(const std::vector<ZipEntry>& entries) { return test::buildZip(entries, root / "scratch.zip"); }

  // A callback that keeps what it was given.
  BackgroundDownloader::Callback keep(std::optional<Outcome>& into) {
    // Writes through a reference, so the optional must outlive the download it is passed to.
    return [&into](bool present, const Value& files) {
      Outcome o{present, {}};
      // A value that is not a table has no list to read and leaves files empty. Script lists count
      // from 1, hence the loop's bounds.
      if (const auto* list = files.tablePtr()) {
        for (std::size_t i = 1; i <= list->length(); ++i) o.files.push_back(files[static_cast<double>(i)].asString());
      }
      // Sorted so that a comparison does not depend on the order in which files were unpacked.
      std::sort(o.files.begin(), o.files.end());
      into = o;
    };
  }
  // Lets the transfer in progress answer and the game thread take it, download after download.
  void settle() {
    // The limit of 20 frames keeps a stuck download from hanging the run; the caller's check on
    // the callback then fails instead.
    for (int frame = 0; frame < 20 && downloader().queued() > 0; ++frame) {
      downloader().waitForTransfer();
      Engine::get().step(1.0 / 60);
    }
  }

  test::TempFolder root;
  test::LoopbackTls tls;
};

TEST_F(BackgroundDownloaderTest, AnArchiveIsUnpackedIntoItsFolderAndSearched) {
  auto server = serve(200, zip({{"a.png", "A"}, {"sub/b.json", "{}"}}));
  std::optional<Outcome> got;
  EXPECT_TRUE(downloader().addItem(server->url("/pack.zip"), "pack.zip", keep(got)));
  settle();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->present);
  // Files of an archive are named relative to its own folder, with a leading slash. A plain file
  // is reported by its full path, as the next test shows.
  EXPECT_EQ(got->files, (std::vector<std::string>{"/a.png", "/sub/b.json"}));
  // The target "pack.zip" becomes the folder "pack/", and that folder is what gets searched.
  EXPECT_EQ(downloader().getPaths(), std::vector<std::string>{resources("pack/")});
  EXPECT_NE(server->head().find("User-Agent: Kelmora Background Downloader"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(root / "cache/bgdownloader")) << "the cached archive is gone";

  // Present now: answered at once, without a download.
  std::optional<Outcome> again;
  // Nothing needs to answer at this address, because the pack is already in place. False means
  // that no download was queued, although the callback did report success.
  EXPECT_FALSE(downloader().addItem("https://127.0.0.1:1/pack.zip", "pack.zip", keep(again)));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->files, got->files);
  EXPECT_EQ(downloader().getPaths().size(), 1u);
}

TEST_F(BackgroundDownloaderTest, APlainFileIsMovedIntoTheResourcesFolder) {
  const std::string body = "texture bytes";
  auto server = serve(200, body);
  std::optional<Outcome> got;
  EXPECT_TRUE(downloader().addDownloadPack(
      Value::record({{"url", server->url("/t.png")}, {"target", "art/t.png"}, {"sha256", platform::sha256Hex(body)}}),
      keep(got)));
  settle();
  ASSERT_TRUE(got && got->present);
  EXPECT_EQ(got->files, std::vector<std::string>{resources("art/t.png")});
  EXPECT_TRUE(downloader().hasTarget("art/t.png"));
  // For a plain file the resources folder itself joins the search paths, and not the subfolder
  // "art".
  EXPECT_EQ(downloader().getPaths(), std::vector<std::string>{resources()});
}

TEST_F(BackgroundDownloaderTest, FailedOrHostileDownloadsFailWholeAndLeaveNothing) {
  // Small limits let short bodies exceed them: 3000 bytes is over the download cap of 2000, and an
  // entry of 1500 is over the entry cap of 1000.
  config()["game"].set("background_downloader", Value::record({{"max_download_bytes", 2000}, {"max_entry_bytes", 1000}}));
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string target;
    std::string sha256;
  };
  const std::string bigEntry(1500, 'x');
  // The bad archives each start with a harmless ok.png, so a downloader that unpacked entry by
  // entry and stopped at the bad one would leave a file behind and fail the checks below.
  const Case cases[] = {
      {"a server error", 500, "oops", "p.zip", ""},
      {"a not-found page", 404, "missing", "file.png", ""},
      {"an empty answer", 200, "", "file.png", ""},
      {"a body that is not what was expected", 200, "other bytes", "file.png", platform::sha256Hex("expected")},
      {"a download over the cap", 200, std::string(3000, 'x'), "file.png", ""},
      {"not an archive", 200, "plain text", "p.zip", ""},
      {"an archive stepping out", 200, zip({{"ok.png", "1"}, {"../../outside.png", "2"}}), "p.zip", ""},
      {"an archive with a link", 200, zip({{"ok.png", "1"}, {"evil", "/etc", true}}), "p.zip", ""},
      {"an archive entry over its cap", 200, zip({{"ok.png", "1"}, {"big.bin", bigEntry}}), "p.zip", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = serve(c.status, c.body);
    std::optional<Outcome> got;
    // The request itself looks fine and is accepted; the failure comes later, through the
    // callback.
    EXPECT_TRUE(downloader().addItem(server->url("/x"), c.target, keep(got), c.sha256));
    settle();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->present);
    EXPECT_EQ(downloader().queued(), 0u);
    // A failed download may or may not have created the folder, so a missing folder and an empty
    // one are both accepted.
    EXPECT_TRUE(!fs::exists(resources()) || fs::is_empty(resources()));
    // Where "../../outside.png" would land when resolved from resources/p/: two steps up is the
    // test's root.
    EXPECT_FALSE(fs::exists(root / "outside.png"));
    EXPECT_TRUE(downloader().getPaths().empty());
  }
}

TEST_F(BackgroundDownloaderTest, UnsafeRequestsAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string source;
    std::string target;
    std::string sha256;
  };
  const Case cases[] = {
      {"plain http", "http://127.0.0.1:1/p.zip", "p.zip", ""},
      {"another scheme", "file:///etc/passwd", "passwd", ""},
      {"a parent step in the target", "https://127.0.0.1:1/p", "../p.png", ""},
      {"an absolute target", "https://127.0.0.1:1/p", "/tmp/p.png", ""},
      {"a bare archive tail", "https://127.0.0.1:1/p", ".zip", ""},
      {"a malformed checksum", "https://127.0.0.1:1/p", "p.png", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Outcome> got;
    // There is no settle() here: the refusal has to come back before addItem returns, with nothing
    // left in the queue.
    EXPECT_FALSE(downloader().addItem(c.source, c.target, keep(got), c.sha256));
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->present);
    EXPECT_EQ(downloader().queued(), 0u);
  }
  // A link inside the resources folder leads nowhere either.
  fs::create_directories(resources());
  // The target "elsewhere/p.png" has no parent step in it, so the text of the path alone does not
  // show that it leaves the folder. The link on disk has to be noticed.
  fs::create_directory_symlink(root.path(), resources("elsewhere"));
  std::optional<Outcome> got;
  EXPECT_FALSE(downloader().addItem("https://127.0.0.1:1/p", "elsewhere/p.png", keep(got)));
  EXPECT_FALSE(downloader().hasTarget("elsewhere.zip")) << "an archive folder that is a link is not a pack";
}

TEST_F(BackgroundDownloaderTest, TheServerMustProveItselfAndStayOnHttps) {
  {
    // Not trusted: a certificate nobody vouches for.
    downloader().setTrustedCertificates("");
    auto server = serve(200, "bytes");
    std::optional<Outcome> got;
    downloader().addItem(server->url("/p"), "p.png", keep(got));
    settle();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->present);
  }
  // Trust is restored so that the next download can fail for its redirection and not for the
  // certificate.
  downloader().setTrustedCertificates(tls.caFile());
  // Serves plain http and would answer with 200, so following the redirection would produce a
  // file.
  test::LoopbackServer plain(LoopbackServer::reply(200, "bytes"));
  test::LoopbackServer redirect("HTTP/1.1 302 Found\r\nLocation: " + plain.url("/p") +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                                true, tls.transport());
  std::optional<Outcome> got;
  downloader().addItem(redirect.url("/p"), "p.png", keep(got));
  settle();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->present) << "a redirection to plain http is not followed";
  EXPECT_FALSE(fs::exists(resources("p.png")));
}

TEST_F(BackgroundDownloaderTest, QueuingAVersionPurgesTheOlderOnes) {
  fs::create_directories(resources("pack_v1"));
  std::ofstream(resources("pack_v1/old.png")) << "1";
  // An older version can also be a plain file where a folder would be expected, and it is purged
  // just the same.
  std::ofstream(resources("pack_v2")) << "a file holding version 2";
  fs::create_directories(resources("pack_v3"));
  fs::create_directories(resources("other_v1"));
  std::ofstream(resources("icon_v1.png")) << "1";
  std::ofstream(resources("icon_v1.jpg")) << "1";

  // Merely asking for a target does the purging. Versions 1 and 2 go, version 3 stays, and the
  // pack named "other" is untouched.
  EXPECT_TRUE(downloader().hasTarget("pack_v3.zip")) << "version 3 is there already";
  EXPECT_FALSE(fs::exists(resources("pack_v1")));
  EXPECT_FALSE(fs::exists(resources("pack_v2")));
  EXPECT_TRUE(fs::exists(resources("other_v1")));

  // The older icon goes even though version 2 is not there yet, so a purge does not wait for the
  // replacement.
  EXPECT_FALSE(downloader().hasTarget("icon_v2.png"));
  EXPECT_FALSE(fs::exists(resources("icon_v1.png")));
  EXPECT_TRUE(fs::exists(resources("icon_v1.jpg"))) << "another extension is another pack";

  // A purge that would step outside never runs: the target is refused first.
  fs::create_directories(root / "pack_v1");
  // Read naively, this target would make root/pack_v1 an older version of the same pack, so the
  // folder made above would be deleted.
  EXPECT_FALSE(downloader().hasTarget("../pack_v2.zip"));
  EXPECT_TRUE(fs::exists(root / "pack_v1"));
}

TEST_F(BackgroundDownloaderTest, DownloadsRunOneAtATimeInRequestOrder) {
  auto first = serve(200, "first");
  auto second = serve(404, "");
  std::vector<std::string> order;
  // The name is captured by value because the callback runs long after the argument is gone; order
  // is captured by reference and collects the results.
  auto note = [&order](const std::string& name) {
    return [&order, name](bool present, const Value&) { order.push_back(name + (present ? " ok" : " failed")); };
  };
  EXPECT_TRUE(downloader().addItem(first->url("/a"), "a.png", note("a")));
  // A target that is already queued still returns true, but it adds no second download, and this
  // callback is not called: "a twice" is absent from the final order.
  EXPECT_TRUE(downloader().addItem(first->url("/a"), "a.png", note("a twice"))) << "already queued";
  EXPECT_TRUE(downloader().addItem(second->url("/b"), "b.png", note("b")));
  EXPECT_EQ(downloader().queued(), 2u);
  // No request has reached the second server, although its download was accepted.
  EXPECT_TRUE(second->head().empty()) << "the second waits for the first";
  settle();
  // The failure of b is reported like any other result, in its turn after a.
  EXPECT_EQ(order, (std::vector<std::string>{"a ok", "b failed"}));
}

}  // namespace
}  // namespace kelmora
