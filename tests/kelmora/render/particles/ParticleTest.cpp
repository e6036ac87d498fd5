// The particle effect's life: start and stop in the layer, the emission duration, scaling and
// priority, the emitter following its carrier prop, drawing, and destroy.
#include "kelmora/render/particles/Particle.h"

#include <gtest/gtest.h>

#include "kelmora/render/particles/ParticleTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora::particles {
namespace {

// Time is advanced in frames of this length; the 0.05 s emission interval of the sparks is three
// of them.
constexpr double kFrame = 1.0 / 60;

// Tests share a loaded-on-demand effect, a bundle and an empty layer. The bundle's constructor
// writes the files and sets up the deck service, so it must exist before make() loads by
// bundle-relative name.
class ParticleTest : public ::testing::Test {
 protected:
  ParticlePtr make(const std::string& file, double scale = 1) {
    auto p = Particle::create(layer);
    p->load(file, scale);
    return p;
  }
  test::ParticleBundle bundle;
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(64, 64));
};

TEST_F(ParticleTest, LoadingBuildsSystemEmitterAndDeckButShowsNothing) {
  auto p = make("fx/sparks.pex");
  EXPECT_EQ(p->getFile(), "fx/sparks.pex");
  // The prop points back at the effect that owns it. This link is one that destroy() has to clear,
  // or the two could keep each other alive.
  EXPECT_EQ(p->getProp()->fields()["particle"].as<Particle>(), p);
  ASSERT_TRUE(p->getSystem());
  EXPECT_EQ(p->getSystem()->capacity(), 20);
  EXPECT_EQ(p->getSystem()->getBlendMode(), platform::gfx::BlendMode::Add);
  EXPECT_EQ(p->getSystem()->getDeck(), p->getDeck());
  ASSERT_TRUE(p->getDeck());
  EXPECT_TRUE(p->getDeck()->texture()) << "the texture beside the file";
  // A unit square centred on 0, before any scaling; setScl(2) makes it ±1.
  EXPECT_DOUBLE_EQ(p->getDeck()->rect().xMin, -0.5);
  EXPECT_DOUBLE_EQ(p->getDeck()->rect().yMax, 0.5);
  EXPECT_EQ(p->getEmitter()->getParent(), p->getProp());
  EXPECT_DOUBLE_EQ(p->getEmitter()->minAngle(), 0);
  EXPECT_DOUBLE_EQ(p->getEmitter()->maxAngle(), 0);
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_FALSE(p->isActive());
  EXPECT_FALSE(p->handleTouch());
}

// The order in the layer is fixed: the particle system first, the carrier prop after it. Both go
// in together and both come out on stop().
TEST_F(ParticleTest, StartInsertsSystemThenPropAndEmitsAtOnce) {
  auto p = make("fx/sparks.pex");
  p->start();
  ASSERT_EQ(layer->propCount(), 2u);
  EXPECT_EQ(layer->props()[0], p->getSystem());
  EXPECT_EQ(layer->props()[1], p->getProp());
  EXPECT_TRUE(p->isActive());
  EXPECT_EQ(p->getSystem()->particleCount(), 1u) << "the first burst comes with the start";
  Engine::get().stepSeconds(0.5, kFrame);
  // One particle at the start plus 0.5 / 0.05 = 10 more gives 11; the tolerance of 1 covers a
  // burst falling just before or after the last frame.
  EXPECT_NEAR(static_cast<double>(p->getSystem()->particleCount()), 11, 1);

  p->stop();
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_FALSE(p->isActive());
  EXPECT_FALSE(p->getSystem()->isRunning());
}

// Looks at the effect at 1.9 s and again at 3 s, on either side of the 2 s duration. A duration of
// 0 or -1 means no end, and the first argument of start() switches a positive one off.
TEST_F(ParticleTest, TheDurationEndsTheEmissionUnlessTheStartSaysOtherwise) {
  struct Case {
    const char* file;
    bool noDuration, skipEmission;
    bool activeAfter3s;
  };
  const Case cases[] = {
      {"fx/sparks.pex", false, false, false},  // duration 2
      {"fx/sparks.pex", true, false, true},    // the duration ignored
      {"fx/endless.pex", false, false, true},  // duration -1
      {"fx/swirl.plist", false, false, true},  // duration 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.noDuration ? " without duration" : ""));
    auto p = make(c.file);
    p->start(c.noDuration, c.skipEmission);
    Engine::get().stepSeconds(1.9, kFrame);
    EXPECT_TRUE(p->isActive());
    Engine::get().stepSeconds(1.1, kFrame);
    EXPECT_EQ(p->isActive(), c.activeAfter3s);
    // Cases share one layer and one engine, so an effect left behind would go on running in the
    // next round.
    p->destroy();
  }
}

TEST_F(ParticleTest, ShowingWithoutEmittingAndParticlesOutlivingTheEmission) {
  auto quiet = make("fx/sparks.pex");
  // The second argument puts the system and prop into the layer but holds back emission, so "in
  // the layer" and "active" are separate states.
  quiet->start(false, true);
  EXPECT_EQ(layer->propCount(), 2u);
  EXPECT_FALSE(quiet->isActive());
  Engine::get().stepSeconds(0.5, kFrame);
  EXPECT_EQ(quiet->getSystem()->particleCount(), 0u);
  quiet->startEmitting();
  EXPECT_TRUE(quiet->isActive());
  quiet->destroy();

  auto p = make("fx/sparks.pex");
  p->start();
  Engine::get().stepSeconds(0.5, kFrame);
  p->stopEmitting();
  auto alive = p->getSystem()->particleCount();
  EXPECT_GT(alive, 5u);
  Engine::get().stepSeconds(0.3, kFrame);
  // The oldest particle was born at the start and is now 0.5 + 0.3 = 0.8 s old, below its life of
  // 1 s.
  EXPECT_EQ(p->getSystem()->particleCount(), alive - 0) << "no new ones, none old enough to die yet";
  Engine::get().stepSeconds(0.75, kFrame);
  // The youngest was born no later than 0.5 s, so it is gone by 1.5 s; the clock now stands at
  // 1.55 s.
  EXPECT_EQ(p->getSystem()->particleCount(), 0u) << "each lives its second out";
  EXPECT_EQ(layer->propCount(), 2u) << "stopping the emission leaves the effect in the layer";
}

// An earlier start's duration timer must not end a later start's emission.
TEST_F(ParticleTest, ARestartWithinTheDurationGetsItsFullDuration) {
  auto p = make("fx/sparks.pex");
  p->start();
  Engine::get().stepSeconds(1, kFrame);
  p->stop();
  p->start();
  Engine::get().stepSeconds(1.5, kFrame);  // past the first start's 2 s
  // The clock is at 2.5 s. The first start's timer would have fired at 2 s; the second start, made
  // at 1 s, runs until 3 s.
  EXPECT_TRUE(p->isActive());
  Engine::get().stepSeconds(0.6, kFrame);
  EXPECT_FALSE(p->isActive());

  // setVisible(true) on a running effect starts it again with a fresh duration.
  auto q = make("fx/sparks.pex");
  q->setVisible(true);
  Engine::get().stepSeconds(1.5, kFrame);
  // Kept so that the old timer can still be asked after the restart has replaced it.
  auto first = q->getDurationTimer();
  q->setVisible(true);
  EXPECT_FALSE(first->isActive());
  // The effect p only ran out of emission and still has its two props here, so q adds two and its
  // restart inserts nothing twice.
  EXPECT_EQ(layer->propCount(), 4u);
  Engine::get().stepSeconds(1, kFrame);
  // 2.5 s after the first start but only 1 s after the second, so the fresh duration is the one
  // that counts.
  EXPECT_TRUE(q->isActive());
  q->setVisible(false);
  EXPECT_FALSE(q->isActive());
  EXPECT_EQ(layer->propCount(), 2u);
}

TEST_F(ParticleTest, ScalePriorityAndAngles) {
  auto p = make("fx/sparks.pex");
  // The scale reaches both the carrier prop and the particle deck, whose rectangle doubles from
  // ±0.5 to ±1.
  p->setScl(2);
  EXPECT_DOUBLE_EQ(p->getProp()->getScl().x, 2);
  EXPECT_DOUBLE_EQ(p->getDeck()->rect().xMin, -1);
  EXPECT_DOUBLE_EQ(p->getDeck()->rect().yMax, 1);
  p->setPriority(7);
  EXPECT_DOUBLE_EQ(p->getProp()->getPriority(), 7);
  EXPECT_DOUBLE_EQ(p->getSystem()->getPriority(), 7);
  p->setEmitterAngle(10, 20);
  EXPECT_DOUBLE_EQ(p->getEmitter()->minAngle(), 10);
  EXPECT_DOUBLE_EQ(p->getEmitter()->maxAngle(), 20);
}

TEST_F(ParticleTest, TheEmitterFollowsItsCarrierProp) {
  auto p = make("fx/sparks.pex");
  p->getProp()->setLoc(100, 50);
  p->getProp()->setRot(90);
  p->start();
  Engine::get().stepSeconds(0.3, kFrame);
  // About 7 are expected (1 + 0.3 / 0.05). The assert also keeps the loop below from passing on an
  // empty list.
  ASSERT_GT(p->getSystem()->particleCount(), 3u);
  for (const auto& s : p->getSystem()->particles()) {
    // The rectangle ±10 × ±4 turned a quarter: ±4 across x, ±10 across y.
    EXPECT_LE(std::abs(s.origin.x - 100), 4 + 1e-9);
    EXPECT_LE(std::abs(s.origin.y - 50), 10 + 1e-9);
    EXPECT_LT(s.vel.x, -99) << "heading 90 turned by 90 more points left";
  }
}

TEST_F(ParticleTest, ParticlesAreDrawnWithTheirColourAndTheEmitterPlace) {
  ASSERT_TRUE(platform::gfx::Window::get().open("test", 64, 64));
  auto p = make("fx/endless.pex");
  p->getProp()->setLoc(-16, 0);
  p->start();
  Engine::get().stepSeconds(0.1, kFrame);
  platform::gfx::Stage::instance().setRenderTable({layer});
  platform::gfx::Stage::instance().render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Turns centred, y-up coordinates into image pixels counted from the top left: (-16, 0) reads
  // pixel (16, 31).
  auto at = [&](int x, int y) { return img.at(x + 32, 31 - y); };
  EXPECT_GT(at(-16, 0).r, 0.5) << "white sprites at the emitter";
  EXPECT_LT(at(16, 0).r, 0.1) << "nothing elsewhere";
}

TEST_F(ParticleTest, DestroyTakesEverythingOutAndBreaksTheLinks) {
  auto p = make("fx/sparks.pex");
  p->start();
  std::weak_ptr<Particle> weak = p;
  // Held separately so its fields can be examined after destroy(). This handle and p are both
  // released before the weak pointer is checked, so only a leftover link could keep the effect
  // alive.
  auto prop = p->getProp();
  p->destroy();
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_FALSE(p->getSystem()->getDeck());
  EXPECT_TRUE(prop->fields()["particle"].isNil());
  EXPECT_EQ(p->getDurationTimer(), nullptr);
  p->destroy();  // a second time is harmless
  p.reset();
  prop.reset();
  EXPECT_TRUE(weak.expired()) << "nothing keeps a destroyed effect alive";
}

// A failed load still builds a particle system, one without particles, so start() works as usual
// and puts both props into the layer.
TEST_F(ParticleTest, AMissingFileGivesAnEffectThatShowsNothing) {
  auto p = make("fx/none.pex");
  p->start();
  Engine::get().stepSeconds(0.5, kFrame);
  EXPECT_EQ(p->getSystem()->particleCount(), 0u);
  EXPECT_EQ(layer->propCount(), 2u);
}

}  // namespace
}  // namespace kelmora::particles
