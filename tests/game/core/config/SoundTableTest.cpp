// The game's sound table as the audio service plays it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/core/config/GameConfig.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/audio/Audio.h"
#include "platform/core/Singleton.h"
#include "support/TestFolders.h"

namespace korvane {
namespace {

using kelmora::AudioService;
using kelmora::config;
using kelmora::Value;
using kelmora::platform::FakeAudioDevice;

// GoogleTest builds this fixture anew for each test, so each one gets its own fake device.
// `device` must stay declared before `scoped`: members are initialised in declaration order, and
// `scoped` is built from it.
struct SoundTable : ::testing::Test {
  std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
  kelmora::platform::ScopedAudioDevice scoped{device};
  Value audio;

  // `audio` can only be read once the configuration is loaded; until then it is an empty Value.
  void SetUp() override {
    loadGameConfiguration(kelmora::test::sourceBundle());
    audio = config()["audio"];
  }
};

TEST_F(SoundTable, HoldsEveryKeyWithItsExactFile) {
  // ASSERT rather than EXPECT: the lines below dereference the table pointer, so the test has to
  // stop here if `sounds` is no table.
  ASSERT_TRUE(audio["sounds"].isTable());
  EXPECT_EQ(audio["music_on"], Value(true));
  EXPECT_EQ(audio["sounds_on"], Value(true));
  // An exact count, so a sound added to or removed from the table needs this number changed too,
  // even if its key is not among the rows below.
  EXPECT_EQ(audio["sounds"].tablePtr()->count(), 43u);
  EXPECT_EQ(audio["music"].tablePtr()->count(), 2u);
  struct Row {
    const char* key;
    const char* file;
    double volume;
    // An empty Value here demands that the record has no `max` at all. It does not skip the check.
    Value max;
  };
  // Keys may share a file and differ only in volume: ship_explosion plays its file at 0.7,
  // station_mini_explosion the same file at 0.55. So rows are told apart by key, not by file.
  const Row rows[] = {
      {"startup_logo", "sfx/sounds/startup_logo.ogg", 0.5, {}},
      {"ship_explosion", "sfx/sounds/space/ship explosion.ogg", 0.7, {}},
      {"station_mini_explosion", "sfx/sounds/space/ship explosion.ogg", 0.55, {}},
      {"ship_thruster", "sfx/sounds/space/spaceship thruster loop.ogg", 0.25, Value(5)},
      {"station_explosion", "sfx/sounds/space/big_explosion.ogg", 0.78, {}},
      {"blaster_shoot", "sfx/sounds/battle/Blaster_Shoot.ogg", 0.2, Value(6)},
      {"marauder_hit", "sfx/sounds/battle/Laser_Hit.ogg", 0.2, Value(3)},
      {"ship_hit", "sfx/sounds/space/spaceship_hit.ogg", 0.5, Value(15)},
      {"star_appear", "sfx/sounds/space/star.ogg", 1, {}},
      {"hud_star_appear", "sfx/sounds/space/star.ogg", 0.25, {}},
      {"popup_close", "sfx/sounds/popup_open.ogg", 0.5, {}},
      {"building_selected", "sfx/sounds/tap.ogg", 0.5, {}},
      {"ai_voice", "sfx/sounds/characters/computer_speech.ogg", 0.4, Value(3)},
  };
  for (const auto& r : rows) {
    Value rec = audio["sounds"][r.key];
    EXPECT_EQ(rec["filename"], Value(r.file)) << r.key;
    EXPECT_EQ(rec["volume"], Value(r.volume)) << r.key;
    EXPECT_EQ(rec["max"], r.max) << r.key;
  }
  EXPECT_EQ(audio["sounds"]["ship_thruster"]["loop"], Value(true));
  EXPECT_EQ(audio["sounds"]["combat_victory"]["expose"], Value(true));
  EXPECT_EQ(audio["sounds"]["combat_defeat"]["expose"], Value(true));
  EXPECT_EQ(audio["sounds"]["combat_defeat"]["volume"], Value(0.8));
  EXPECT_EQ(audio["music"]["main_music"]["filename"], Value("sfx/music/korvane_theme.ogg"));
  EXPECT_EQ(audio["music"]["combat"]["filename"], Value("sfx/music/space_combat.ogg"));
  // Only the three flags of the table appear; nothing is left out of the start-up loading.
  std::set<std::string> flags;
  // Gathers the field names used by all the records into one set. The comparison below then fails
  // both ways: on a field name that is new to the table, and on one of the five that no record
  // uses any more.
  audio["sounds"].tablePtr()->forEach([&](const Value&, const Value& rec) {
    rec.tablePtr()->forEach([&](const Value& field, const Value&) { flags.insert(field.asString()); });
  });
  EXPECT_EQ(flags, (std::set<std::string>{"filename", "volume", "max", "loop", "expose"}));
}

TEST_F(SoundTable, TheServicePlaysItsLimits) {
  // The service is reached through a single shared instance, while the device belongs to this
  // test. Sounds are preloaded before any are asked for.
  auto& service = AudioService::instance();
  service.preloadSounds();
  for (const char* key : {"startup_logo", "click", "ship_thruster", "upgrade_ship"}) EXPECT_TRUE(service.hasSound(key));
  // Six blaster shots at once; the seventh is dropped and changes nothing.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(service.playSound("blaster_shoot")) << i;
  // The limit is the `max` of 6 checked in the rows above. `busy` marks a request refused because
  // all instances are taken, unlike the unknown key at the end, which gives `nothing()`.
  auto seventh = service.playSound("blaster_shoot");
  EXPECT_TRUE(seventh.busy);
  EXPECT_EQ(service.getSound("blaster_shoot")->sounds.size(), 6u);
  // A sound without `max` has one instance, which every request plays.
  auto first = service.playSound("hive_death");
  auto second = service.playSound("hive_death");
  // Without this, two requests that both failed with a null sound would compare equal below and
  // pass.
  ASSERT_TRUE(first);
  EXPECT_EQ(first.sound, second.sound);
  EXPECT_EQ(service.getSound("hive_death")->sounds.size(), 1u);
  EXPECT_TRUE(service.playSound("no_such_sound").nothing());
}

}  // namespace
}  // namespace korvane
