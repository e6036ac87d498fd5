#include "kelmora/foundation/system/BundleFiles.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/BackgroundDownloader.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Files.h"
#include "platform/os/TempFolder.h"

using namespace kelmora;
using kelmora::test::LogRecorder;
using kelmora::test::TempFolder;
namespace files = kelmora::platform::files;

namespace {

BundleFiles::Device screen(int w, int h, std::string platformId = "ios", std::string model = "") {
  BundleFiles::Device d;
  d.width = w;
  d.height = h;
  d.platformId = std::move(platformId);
  d.model = std::move(model);
  return d;
}

// config.game as the environment pick makes it, with the game's kind of forced entry.
Value gameConfig() {
  Config::loadConfiguration("development");
  Value game = config()["game"];
  Value forced = Value::table();
  forced.set("old_ipad", Value::record({{"platform", "ios"}, {"model", "iPad2"}, {"width", 1024}, {"height", 768},
                                        {"suffix", "DEVICE_SMALL"}}));
  forced.set("old_iphone", Value::record({{"platform", "ios"}, {"model", "iPhone4"}, {"any_res", true},
                                          {"suffix", "DEVICE_SMALL"}}));
  game.set("resolution_force", forced);
  return game;
}

}  // namespace

TEST(BundleFiles, ResolutionClassFollowsTheScreenAndTheForcedEntries) {
  Value game = gameConfig();
  auto web = screen(100, 100);
  web.web = true;
  auto dev = screen(2048, 1536);
  dev.developmentClass = "DEVICE_SMALL";
  struct Case {
    BundleFiles::Device device;
    const char* expected;
  };
  const Case cases[] = {
      {screen(1334, 750), "DEVICE_MEDIUM"},
      {screen(2048, 1536), "DEVICE_LARGE"},
      {screen(480, 320), "DEVICE_SMALL"},
      {screen(1920, 1080), "DEVICE_LARGE"},
      {screen(1136, 640), "DEVICE_MEDIUM"},
      {screen(1024, 768, "ios", "iPad2,1"), "DEVICE_SMALL"},            // model prefix and exact size
      {screen(2048, 1536, "ios", "iPad2,1"), "DEVICE_LARGE"},  // size differs
      {screen(2048, 1536, "ios", "iPhone4,1"), "DEVICE_SMALL"},         // any resolution
      {screen(2048, 1536, "android", "iPhone4,1"), "DEVICE_LARGE"},     // other platform
      {web, "DEVICE_LARGE"},
      {dev, "DEVICE_SMALL"},  // the development environment lets the local device file pick
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BundleFiles::chooseResolutionClass(game, c.device), c.expected)
        << c.device.width << "x" << c.device.height << " " << c.device.model;
  }
  // Without the development switch the local device file is ignored.
  game.set("override_resolution_suffix", false);
  EXPECT_EQ(BundleFiles::chooseResolutionClass(game, dev), "DEVICE_LARGE");
  // With no table at all the default class stands.
  game.set("resolution_suffix", Value());
  EXPECT_EQ(BundleFiles::chooseResolutionClass(game, screen(2048, 1536)), "DEVICE_MEDIUM");
}

TEST(BundleFiles, SuffixesGoBeforeTheExtension) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"ui/bg.png", "--small", "ui/bg--small.png"},
      {"map/tile.atlas.json", "--large", "map/tile.atlas--large.json"},
      {"ui/bg.png", "", "ui/bg.png"},
      {"dir.v2/noext", "--large", "dir.v2/noext--large"},
  };
  for (const auto& [name, suffix, out] : cases) EXPECT_EQ(BundleFiles::withSuffix(name, suffix), out);
}

class BundleLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gameConfig();
    config()["game"].set("bundle_path", bundle.path());
  }
  void init(int w, int h) { BundleFiles::instance().initService(screen(w, h)); }
  std::string path(const std::string& name) { return BundleFiles::instance().pathForBundleFile(name); }

  TempFolder bundle;
  TempFolder downloads;
  TempFolder later;
};

TEST_F(BundleLookupTest, TheClassVariantWinsWhereverItIs) {
  auto rec = LogRecorder::attach(BundleFiles::logger());
  init(2048, 1536);
  EXPECT_EQ(BundleFiles::instance().getResolutionClass(), "DEVICE_LARGE");
  EXPECT_TRUE(rec->contains("Selected resolution class DEVICE_LARGE", Logger::INFO));
  BackgroundDownloader::instance().addPath(downloads.path());
  BackgroundDownloader::instance().addPath(later.path() + "/");

  files::writeAtomic(bundle / "map/tile.png", "plain");
  // Found nowhere with the suffix: the plain name, from the bundle.
  EXPECT_EQ(path("map/tile.png"), bundle / "map/tile.png");
  // A suffixed file in a downloaded folder wins over the plain file in the bundle.
  files::writeAtomic(later / "map/tile--large.png", "large, downloaded");
  EXPECT_EQ(path("map/tile.png"), later / "map/tile--large.png");
  files::writeAtomic(downloads / "map/tile--large.png", "large, first folder");
  EXPECT_EQ(path("map/tile.png"), downloads / "map/tile--large.png");
  files::writeAtomic(bundle / "map/tile--large.png", "large, bundle");
  EXPECT_EQ(path("map/tile.png"), bundle / "map/tile--large.png");

  // Plain names are looked up the same way; a name found nowhere is the bundle path.
  files::writeAtomic(later / "only/here.json", "{}");
  EXPECT_EQ(path("only/here.json"), later / "only/here.json");
  EXPECT_EQ(path("missing.png"), bundle / "missing.png");

  // The file service resolves its bundle path type through the lookup.
  EXPECT_EQ(FileHandler::instance().readFile("map/tile.png"), std::string("large, bundle"));
}

TEST_F(BundleLookupTest, MediumScreensUseThePlainNames) {
  init(1334, 750);
  files::writeAtomic(bundle / "ui/bg.png", "plain");
  files::writeAtomic(bundle / "ui/bg--large.png", "large");
  files::writeAtomic(bundle / "ui/bg--small.png", "small");
  EXPECT_EQ(path("ui/bg.png"), bundle / "ui/bg.png");
}

TEST_F(BundleLookupTest, OnIosACompressedImageReplacesThePng) {
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asIPhone());
  init(480, 320);
  files::writeAtomic(bundle / "ui/bg--small.png", "png");
  files::writeAtomic(bundle / "ui/bg--small.pvr", "pvr");
  files::writeAtomic(bundle / "ui/icon.png", "png");
  EXPECT_EQ(path("ui/bg.png"), bundle / "ui/bg--small.pvr");
  EXPECT_EQ(path("ui/icon.png"), bundle / "ui/icon.png");
}

TEST_F(BundleLookupTest, DesktopsNeverSwapImages) {
  init(480, 320);
  files::writeAtomic(bundle / "ui/bg.png", "png");
  files::writeAtomic(bundle / "ui/bg.pvr", "pvr");
  EXPECT_EQ(path("ui/bg.png"), bundle / "ui/bg.png");
}
