#pragma once
// A Particle Designer effect, read from its file and ready to drive a particle system.
//
// Two file forms are read: the ".pex" form (a <particleEmitterConfig> whose children carry their
// values in attributes: value, x/y, red/green/blue/alpha, texture name) and the property-list form
// (a <plist><dict> of <key>/<real|integer|string> pairs with the same names). Lengths (speeds,
// accelerations, sizes, radii, the emitter rectangle) are multiplied by the load scale.
//
// What the particle system reads from the plugin: the maximum particle count, the per-particle
// state size, the blend mode, the particle lifespan, the emission count and frequency (one
// particle every lifespan / maximum count seconds, so a full effect keeps the maximum alive), the
// emitter rectangle, the texture's full path and the emission duration (0 or less: no limit).
// The plugin is also the behaviour of the particles: it sets each one up when emitted and moves
// it every step (gravity mode: speed, gravity, radial and tangential accelerations; radial mode:
// radius and angular speed), colours, sizes and spins it over its life.
//
// Reading is total: a missing or malformed file logs and gives an effect with no particles.

#include <memory>
#include <string>

#include "platform/gfx/Math.h"
#include "platform/gfx/Prop.h"

namespace kelmora::particles {

// One live particle.
struct ParticleState {
  platform::gfx::Vec2 pos{0, 0};       // layer space
  platform::gfx::Vec2 origin{0, 0};    // where it was emitted (radial accelerations and radial mode)
  platform::gfx::Vec2 vel{0, 0};
  double radialAccel = 0, tangentialAccel = 0;
  double angle = 0, radius = 0, radiusDelta = 0, degreesPerSecond = 0;  // radial mode
  platform::gfx::Color color, colorDelta;  // colour and its change per second
  double size = 0, sizeDelta = 0;
  double rotation = 0, rotationDelta = 0;
  double age = 0, life = 1;
};

class ParticlePlugin;
using ParticlePluginPtr = std::shared_ptr<ParticlePlugin>;

class ParticlePlugin {
 public:
  enum class Mode { Gravity = 0, Radial = 1 };

  // Reads the file at its full path, lengths times `scale`.
  static ParticlePluginPtr load(const std::string& path, double scale = 1);
  // Reads the file's text; `folder` is where the texture name is looked for.
  static ParticlePluginPtr parse(const std::string& text, const std::string& folder, double scale = 1);

  bool valid() const { return valid_; }
  int getMaxParticles() const { return maxParticles; }
  // Numbers of per-particle state (the size of ParticleState in doubles).
  static int getStateSize() { return static_cast<int>(sizeof(ParticleState) / sizeof(double)); }
  platform::gfx::BlendMode getBlendMode() const { return blend; }
  // The longest a particle lives (lifespan plus its variance).
  double getLifespan() const { return lifespan + lifespanVariance; }
  int getEmission() const { return 1; }
  double getFrequency() const;
  // xMin, yMin, xMax, yMax around the emitter.
  platform::gfx::Rect getRect() const { return {-sourceVariance.x, -sourceVariance.y, sourceVariance.x, sourceVariance.y}; }
  const std::string& getTextureName() const { return texture; }
  double getDuration() const { return duration; }

  // Sets up a particle emitted at `at` (layer space), heading `direction` degrees more than the
  // file's angle.
  void init(ParticleState& p, platform::gfx::Vec2 at, double direction) const;
  // Moves the particle by dt; false when its life is over.
  bool step(ParticleState& p, double dt) const;

  // The file's values (lengths already scaled).
  Mode mode = Mode::Gravity;
  int maxParticles = 0;
  double lifespan = 0, lifespanVariance = 0;
  double angle = 0, angleVariance = 0;
  double speed = 0, speedVariance = 0;
  platform::gfx::Vec2 sourceVariance{0, 0};
  platform::gfx::Vec2 gravity{0, 0};
  double radialAccel = 0, radialAccelVariance = 0;
  double tangentialAccel = 0, tangentialAccelVariance = 0;
  platform::gfx::Color startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  platform::gfx::Color finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  double startSize = 0, startSizeVariance = 0;
  double finishSize = -1, finishSizeVariance = 0;  // below 0: keeps the start size
  double rotationStart = 0, rotationStartVariance = 0;
  double rotationEnd = 0, rotationEndVariance = 0;
  double maxRadius = 0, maxRadiusVariance = 0;
  double minRadius = 0, minRadiusVariance = 0;
  double rotatePerSecond = 0, rotatePerSecondVariance = 0;
  double duration = -1;
  int blendSource = 1, blendDestination = 771;
  platform::gfx::BlendMode blend = platform::gfx::BlendMode::Normal;
  std::string texture;  // full path

 private:
  bool valid_ = false;
};

}  // namespace kelmora::particles
