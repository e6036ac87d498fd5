#pragma once
// The particle system and its timed emitter, the scene-graph side of a particle effect.
//
// ParticleSystem: a prop that draws every live particle as its deck's quad, placed, turned,
// sized and tinted by the particle (particles live in the system's own space, which is the layer
// space when the system sits in a layer unparented). While started it moves its particles every
// frame through its state's behaviour (a ParticlePlugin) and drops those whose life is over.
// It holds at most its capacity; emissions beyond that are dropped.
//
// ParticleEmitter: a transform that, while active, emits `emission` particles into its system
// every `frequency` seconds, each at a random point of its rectangle (in its own space, so it
// follows its parent's place, rotation and scale) heading a random angle of its range plus its
// world rotation. Long frames emit every burst they cover.

#include <memory>
#include <vector>

#include "kelmora/render/particles/ParticlePlugin.h"
#include "platform/gfx/Prop.h"

namespace kelmora::particles {

class ParticleSystem;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;

class ParticleSystem : public platform::gfx::Prop {
  KEL_CLASS(ParticleSystem, "kelmora.particles.ParticleSystem", platform::gfx::Prop)
 public:
  // Room for `particles` particles of `stateSize` numbers each and `sprites` sprites, and
  // `states` states (one behaviour serves them all).
  void reserve(int particles, int stateSize, int sprites, int states = 1);
  int capacity() const { return capacity_; }
  // The state's lifespan and behaviour.
  void setState(double lifespan, ParticlePluginPtr behaviour);
  const ParticlePluginPtr& behaviour() const { return behaviour_; }

  void start();
  void stop();
  bool isRunning() const { return frameCallback_ != 0; }
  // Emits one particle at `at` (system space) heading `direction` degrees; false when full or
  // without a behaviour.
  bool pushParticle(platform::gfx::Vec2 at, double direction);
  // Advances every particle by dt.
  void update(double dt);
  // Brings the state up to date now rather than at the next frame.
  void forceUpdate() { update(0); }
  void clearParticles() { particles_.clear(); }

  const std::vector<ParticleState>& particles() const { return particles_; }
  std::size_t particleCount() const { return particles_.size(); }

  std::optional<platform::gfx::Rect> localBounds() const override { return std::nullopt; }
  void draw(platform::gfx::DrawContext& ctx) override;

 protected:
  void onDestroy() override { stop(); }

 private:
  int capacity_ = 0;
  ParticlePluginPtr behaviour_;
  std::vector<ParticleState> particles_;
  int frameCallback_ = 0;
};

class ParticleEmitter;
using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;

class ParticleEmitter : public platform::gfx::Transform {
  KEL_CLASS(ParticleEmitter, "kelmora.particles.ParticleEmitter", platform::gfx::Transform)
 public:
  void setSystem(const ParticleSystemPtr& system) { system_ = system; }
  void setAngle(double minDegrees, double maxDegrees) { minAngle_ = minDegrees; maxAngle_ = maxDegrees; }
  double minAngle() const { return minAngle_; }
  double maxAngle() const { return maxAngle_; }
  void setEmission(int count) { emission_ = count; }
  int emission() const { return emission_; }
  void setFrequency(double seconds) { frequency_ = seconds; }
  double frequency() const { return frequency_; }
  void setRect(const platform::gfx::Rect& rect) { rect_ = rect; }
  const platform::gfx::Rect& rect() const { return rect_; }

  // Starting emits the first burst at the next update (or forceUpdate).
  void start();
  void stop();
  bool isActive() const { return frameCallback_ != 0; }
  void update(double dt);
  void forceUpdate() { update(0); }

 protected:
  void onDestroy() override { stop(); }

 private:
  void burst(ParticleSystem& system);

  std::weak_ptr<ParticleSystem> system_;
  double minAngle_ = 0, maxAngle_ = 0;
  int emission_ = 1;
  double frequency_ = 0;
  platform::gfx::Rect rect_;
  double sinceBurst_ = 0;
  bool firstBurstDone_ = false;
  int frameCallback_ = 0;
};

}  // namespace kelmora::particles
