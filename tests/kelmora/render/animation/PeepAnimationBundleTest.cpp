// The worker animation file of the bundle: it parses, has the animations the workers play in
// eight directions, and every frame it names is a frame of the generated worker atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

namespace kelmora {
namespace {

TEST(PeepAnimationBundle, EveryAnimationAndFrameIsThere) {
  const std::filesystem::path bundle = kelmora::test::assembledBundle();
  if (!kelmora::test::bundleHas("peeps/peeps.atlas")) GTEST_SKIP() << "the bundle is not assembled";
  Value game = Value::table();
  game.set("bundle_path", bundle.string());
  config().set("game", game);
  auto& decks = DeckService::instance();
  decks.initService();
  ASSERT_TRUE(decks.loadAtlasMetadata("peeps/peeps.atlas", false));

  test::LogCapture logs;
  const std::vector<std::string> parts{"male_worker", "female_worker"};
  auto& service = AnimationService::instance();
  service.addParts("peeps/peep.json", parts);
  ASSERT_TRUE(service.isLoaded("peeps/peep.json"));
  EXPECT_EQ(logs.count(LogLevel::Warn), 0u);
  for (const char* name : {"idle", "walk", "carry", "attack"}) {
    for (int direction = 0; direction < 360; direction += 45) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(direction));
      auto a = service.getAnimation("peeps/peep.json", name, direction);
      ASSERT_TRUE(a);
      EXPECT_TRUE(a->playable());
      for (const auto& part : parts) {
        ASSERT_EQ(a->parts[part].size(), static_cast<std::size_t>(a->frames));
        for (const auto& deck : a->parts[part]) EXPECT_TRUE(deck && deck->_atlas) << part;
      }
    }
  }
}

}  // namespace
}  // namespace kelmora
