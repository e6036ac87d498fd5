// The expedition grades and the particle effect sets of the configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "game/core/config/GameConfig.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Json.h"
#include "support/TestFolders.h"

namespace korvane {
namespace {

using kelmora::config;
using kelmora::Value;

using kelmora::test::sourceBundle;

// Loads the configuration before each test without resetting the services first, unlike loadFresh.
// The tests here only read the table, so none depends on what another did.
struct ExpeditionsAndEffects : ::testing::Test {
  void SetUp() override { loadGameConfiguration(sourceBundle()); }
};

// A layer may give `particle` as the path itself or as a record with the path under `file`, next
// to settings such as destroyTime. Both forms come out as a plain path, and a record without
// `file` gives an empty string.
std::string particleFile(const Value& layer) {
  Value p = layer["particle"];
  return p.isString() ? p.asString() : p["file"].asString("");
}

TEST_F(ExpeditionsAndEffects, GradesHoldTheirDurationSuppliesLootAndCrew) {
  struct Row {
    const char* grade;
    const char* name;
    double duration;
    std::size_t stockKinds;
    int lootMin, lootMax;
    int workers, engineers, scientists;
  };
  const Row rows[] = {{"easy", "Easy", 1800, 2, 1, 2, 1, 0, 0},
                      {"medium", "Medium", 10800, 3, 4, 6, 3, 1, 0},
                      {"hard", "Hard", 21600, 4, 10, 12, 5, 2, 1}};
  Value grades = config()["expeditions"];
  for (const auto& r : rows) {
    Value g = grades[r.grade];
    // Stops the test here if a grade is missing, before the checks below reach into its tables.
    ASSERT_TRUE(g.isTable()) << r.grade;
    EXPECT_TRUE(kelmora::LocalizedString::isLocalizedString(g["name"])) << r.grade;
    EXPECT_EQ(g["name"].toString(), r.name);
    EXPECT_EQ(g["duration"], Value(r.duration)) << r.grade;
    // `stocks` is a list with a single record, whose keys are the kinds of supplies; its presence
    // must be certain before tablePtr() is dereferenced on the next line.
    ASSERT_EQ(g["stocks"].len(), 1u) << r.grade;
    EXPECT_EQ(g["stocks"][1].tablePtr()->count(), r.stockKinds) << r.grade;
    EXPECT_EQ(g["loot"]["quantity"][1], Value(r.lootMin)) << r.grade;
    EXPECT_EQ(g["loot"]["quantity"][2], Value(r.lootMax)) << r.grade;
    // The fallback of 0 lets a grade leave out a crew role: the easy grade passes with engineers
    // either absent or stored as 0.
    EXPECT_EQ(g["expeditioners"]["worker"].asNumber(0), r.workers) << r.grade;
    EXPECT_EQ(g["expeditioners"]["engineer"].asNumber(0), r.engineers) << r.grade;
    EXPECT_EQ(g["expeditioners"]["scientist"].asNumber(0), r.scientists) << r.grade;
  }
  EXPECT_EQ(grades["hard"]["stocks"][1]["wine"], Value(25));
  EXPECT_EQ(grades["easy"]["stocks"][1]["veggie"], Value(5));
}

TEST_F(ExpeditionsAndEffects, SetsHoldTheirLayersTimesAndPickLists) {
  Value gfx = config()["gfx"];
  EXPECT_EQ(gfx["ship_explosion"]["layers"].len(), 12u);
  EXPECT_EQ(particleFile(gfx["ship_explosion"]["layers"][12]), "particles/big_explosion/smoke.pex");
  EXPECT_EQ(gfx["ship_explosion"]["layers"][12]["particle"]["destroyTime"], Value(5));
  EXPECT_EQ(gfx["small_explosion"]["layers"].len(), 2u);
  EXPECT_EQ(gfx["small_explosion"]["long_explosions"].len(), 6u);
  EXPECT_EQ(gfx["small_explosion"]["layers"][2]["particle"]["destroyTime"], Value(2));
  // This set has an empty layer list; its particles are found in muzzle_colors, by the names
  // looped over below.
  EXPECT_EQ(gfx["laser_attack"]["layers"].len(), 0u);
  for (const char* q : {"common", "rare", "epic", "elite"}) {
    Value blast = gfx["laser_hit"]["secondary_blast_colors"][q];
    EXPECT_EQ(particleFile(blast), std::string("particles/laser_hit/secondary_blast_") + q + ".pex");
    EXPECT_EQ(blast["priority"], Value(1));
    Value muzzle = gfx["laser_attack"]["muzzle_colors"][q];
    EXPECT_EQ(particleFile(muzzle), std::string("particles/laser_attack/muzzle_") + q + ".pex");
    EXPECT_EQ(muzzle["particle"]["destroyTime"], Value(3));
  }
  Value explosion = gfx["explosion"]["layers"];
  ASSERT_EQ(explosion.len(), 6u);
  EXPECT_EQ(explosion[2]["particle"]["stopEmitTime"], Value(0.4));
  EXPECT_EQ(particleFile(explosion[6]), "particles/big_explosion/long_6.pex");
  EXPECT_EQ(gfx["dust"]["layers"][1]["particle"]["stopEmitTime"], Value(5));
  EXPECT_EQ(gfx["dust"]["layers"][1]["particle"]["destroyTime"], Value(16));
}

// Every effect file a set names gets a placeholder from the bundle generator, so none is missing at run time.
TEST_F(ExpeditionsAndEffects, EveryNamedEffectFileHasAPlaceholder) {
  Value manifest = kelmora::json::decode(kelmora::test::sourceText("bundle/placeholders.json"));
  std::set<std::string> made;
  for (std::size_t i = 1; i <= manifest["particles"].len(); ++i)
    made.insert(manifest["particles"][static_cast<int>(i)]["file"].asString());
  std::set<std::string> named;
  // Entries of a set that are not tables have no table pointer and are skipped.
  auto layers = [&](const Value& list) {
    if (auto t = list.tablePtr()) t->forEach([&](const Value&, const Value& layer) { named.insert(particleFile(layer)); });
  };
  // Goes through every entry of every set, not just `layers`, so pick lists such as
  // long_explosions and keyed ones such as muzzle_colors are covered too. A new set added to gfx
  // is therefore checked without touching this test.
  config()["gfx"].tablePtr()->forEach([&](const Value&, const Value& set) {
    set.tablePtr()->forEach([&](const Value&, const Value& entry) { layers(entry); });
  });
  // The check runs one way: each named file needs a placeholder, but a placeholder that no set
  // names is accepted.
  for (const auto& file : named) EXPECT_TRUE(made.count(file)) << file;
}

}  // namespace
}  // namespace korvane
