// Reading Particle Designer files in both forms, the values the particle system takes from them,
// and how a particle moves over its life.
#include "kelmora/render/particles/ParticlePlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kelmora/render/particles/ParticleTestSupport.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace kelmora::particles {
namespace {

// The same sparks file read at scale 1 and 2 shows what the load scale touches: the rectangle goes
// from ±10 × ±4 to ±20 × ±8 and the start size from 16 to 32, while counts and times stay.
TEST(ParticlePlugin, ReadsBothFileFormsWithTheLoadScale) {
  struct Case {
    const char* file;
    double scale;
    int maxParticles;
    // In these rows the frequency is the lifespan divided by the particle count: 1 / 20 = 0.05,
    // 0.5 / 10 = 0.05 and 2 / 4 = 0.5. With one particle per burst, one lifespan of emission just
    // fills the capacity.
    double lifespan, frequency, duration;
    platform::gfx::BlendMode blend;
    platform::gfx::Rect rect;
    double startSize;
    ParticlePlugin::Mode mode;
  };
  const Case cases[] = {
      {"sparks.pex", 1, 20, 1, 0.05, 2, platform::gfx::BlendMode::Add, {-10, -4, 10, 4}, 16, ParticlePlugin::Mode::Gravity},
      {"sparks.pex", 2, 20, 1, 0.05, 2, platform::gfx::BlendMode::Add, {-20, -8, 20, 8}, 32, ParticlePlugin::Mode::Gravity},
      {"endless.pex", 1, 10, 0.5, 0.05, -1, platform::gfx::BlendMode::Normal, {0, 0, 0, 0}, 8, ParticlePlugin::Mode::Gravity},
      {"swirl.plist", 1, 4, 2, 0.5, 0, platform::gfx::BlendMode::Multiply, {0, 0, 0, 0}, 4, ParticlePlugin::Mode::Radial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.scale));
    auto p = ParticlePlugin::parse(test::particleFixture(c.file), "/b/fx/", c.scale);
    ASSERT_TRUE(p->valid());
    EXPECT_EQ(p->getMaxParticles(), c.maxParticles);
    EXPECT_DOUBLE_EQ(p->getLifespan(), c.lifespan);
    EXPECT_DOUBLE_EQ(p->getFrequency(), c.frequency);
    EXPECT_EQ(p->getEmission(), 1);
    EXPECT_DOUBLE_EQ(p->getDuration(), c.duration);
    EXPECT_EQ(p->getBlendMode(), c.blend);
    EXPECT_DOUBLE_EQ(p->getRect().xMin, c.rect.xMin);
    EXPECT_DOUBLE_EQ(p->getRect().yMax, c.rect.yMax);
    EXPECT_DOUBLE_EQ(p->startSize, c.startSize);
    EXPECT_EQ(p->mode, c.mode);
    EXPECT_GT(ParticlePlugin::getStateSize(), 10);
  }
  // The directory given to parse comes back in front of the file's own texture name, so the result
  // can be opened as it is.
  EXPECT_EQ(ParticlePlugin::parse(test::particleFixture("sparks.pex"), "/b/fx/")->getTextureName(), "/b/fx/spark.png");
  EXPECT_EQ(ParticlePlugin::parse(test::particleFixture("swirl.plist"), "/b/fx/")->getTextureName(), "/b/fx/dot.png");
}

TEST(ParticlePlugin, BadInputGivesAnEffectWithoutParticles) {
  test::LogCapture capture;
  // In order: no text, malformed text, a well-formed document with a foreign root, and a property
  // list whose top value is an array. None may yield a null pointer, as the result is dereferenced
  // at once.
  for (const char* text : {"", "not xml <", "<other/>", "<plist><array/></plist>"}) {
    SCOPED_TRACE(text);
    auto p = ParticlePlugin::parse(text, "");
    EXPECT_FALSE(p->valid());
    EXPECT_EQ(p->getMaxParticles(), 0);
    EXPECT_DOUBLE_EQ(p->getFrequency(), 0);
  }
  // An unreadable path takes the same way out as bad text: an invalid object plus a log line, not
  // null.
  auto missing = ParticlePlugin::load("/no/such/file.pex");
  EXPECT_FALSE(missing->valid());
  EXPECT_TRUE(capture.contains("Couldn't read particle file:"));
  // Nonsense numbers read as 0 and a negative count as none.
  auto odd = ParticlePlugin::parse(
      "<particleEmitterConfig><maxParticles value='-5'/><speed value='fast'/></particleEmitterConfig>", "");
  // The root element is the expected one, so the effect counts as valid even though it can hold no
  // particles; valid() alone doesn't promise that something will show.
  EXPECT_TRUE(odd->valid());
  EXPECT_EQ(odd->getMaxParticles(), 0);
  EXPECT_DOUBLE_EQ(odd->speed, 0);
}

// Seeding twice with 3 makes the shared generator repeat itself. Ten inits lie between the second
// seeding and the draw, so a single Random call inside init would shift the sequence and change
// the value compared at the end.
TEST(ParticlePlugin, EmittingLeavesTheGamesDrawsAlone) {
  auto p = ParticlePlugin::parse(test::particleFixture("sparks.pex"), "");
  Random::seed(3);
  const double untouched = Random::next();
  Random::seed(3);
  ParticleState s;
  for (int i = 0; i < 10; ++i) p->init(s, {5, 5}, 0);
  EXPECT_EQ(Random::next(), untouched);
}

TEST(ParticlePlugin, ParticlesMoveChangeAndDieOverTheirLife) {
  auto p = ParticlePlugin::parse(test::particleFixture("sparks.pex"), "");
  ParticleState s;
  p->init(s, {5, 5}, 0);
  EXPECT_DOUBLE_EQ(s.size, 16);
  EXPECT_TRUE(p->step(s, 0.5));
  EXPECT_NEAR(s.pos.x, 5, 1e-9) << "the file's angle of 90 points up";
  // 50 units in 0.5 s is a speed of 100 per second; the leftward check below finds the same speed
  // with 10 units in 0.1 s.
  EXPECT_NEAR(s.pos.y, 55, 1e-9);
  // Half of the 1 s life has passed and 4 of the 16 are gone; the size is interpolated over the
  // life, not over the step.
  EXPECT_NEAR(s.size, 12, 1e-9);
  EXPECT_FLOAT_EQ(s.color.r, 1);
  // The two steps add up to exactly 1 s, and an age equal to the life already counts as dead.
  EXPECT_FALSE(p->step(s, 0.5)) << "its life of 1 s is over";

  // A direction turns the heading: 90 more points left.
  p->init(s, {0, 0}, 90);
  // The state that just died is used again, so init has to reset its age and position as well as
  // its heading.
  p->step(s, 0.1);
  EXPECT_NEAR(s.pos.x, -10, 1e-9);

  // Radial mode: from the largest radius to the smallest while turning.
  auto swirl = ParticlePlugin::parse(test::particleFixture("swirl.plist"), "");
  swirl->init(s, {0, 0}, 0);
  EXPECT_NEAR(s.pos.x, 50, 1e-9);
  swirl->step(s, 1);
  // After 1 s of the 2 s life the radius has gone from 50 to 30, and the position has swung a
  // quarter turn from (50, 0) to (0, 30).
  EXPECT_NEAR(s.radius, 30, 1e-9);
  EXPECT_NEAR(s.pos.x, 0, 1e-9);
  EXPECT_NEAR(s.pos.y, 30, 1e-9);

  // No finish size keeps the start size; alpha fades to the finish colour.
  auto endless = ParticlePlugin::parse(test::particleFixture("endless.pex"), "");
  endless->init(s, {0, 0}, 0);
  endless->step(s, 0.25);
  EXPECT_DOUBLE_EQ(s.size, 8);
  // 0.25 s is half of this effect's 0.5 s life, so the alpha is midway between start and finish.
  EXPECT_NEAR(s.color.a, 0.5, 1e-6);
}

TEST(ParticlePlugin, EveryEffectOfTheBuiltBundleReadsWithItsTexture) {
  const char* bin = std::getenv("KEL_BINARY_DIR");
  std::filesystem::path root = std::filesystem::path(bin ? bin : "build") / "resources/Bundle/particles";
  // This check must come before the loop, because the directory iterator throws on a missing
  // folder.
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no built bundle";
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".pex") continue;
    SCOPED_TRACE(entry.path().string());
    auto p = ParticlePlugin::load(entry.path().string());
    EXPECT_TRUE(p->valid());
    EXPECT_GT(p->getMaxParticles(), 0);
    EXPECT_TRUE(std::filesystem::exists(p->getTextureName()));
    ++seen;
  }
  // Without this count, a folder holding no .pex file would pass without checking anything.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace kelmora::particles
