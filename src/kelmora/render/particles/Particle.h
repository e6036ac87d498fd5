#pragma once
// One particle effect from a Particle Designer file: a particle system, its timed emitter and a
// carrier prop that places the emitter and through which owners handle the effect (the prop's
// field "particle" is this object).
//
// load() reads the file (a bundle name) at a scale and builds the system, the emitter and the
// deck of the file's texture; start() puts the system and the carrier prop into the layer and
// emits; stop() takes them out. The file's emission duration (0 or less: none) ends the emission
// through a one-shot timer; a newer start or a stop cancels the pending one, so an earlier
// start's timer never cuts a later emission short.
//
// The carrier prop and this object refer to each other; destroy() breaks the link (owners
// destroy their effects), and takes everything out of the layer.

#include <memory>
#include <string>

#include "kelmora/render/particles/ParticlePlugin.h"
#include "kelmora/render/particles/ParticleSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"

namespace kelmora::particles {

class Particle;
using ParticlePtr = std::shared_ptr<Particle>;

class Particle : public Object {
  KEL_CLASS(Particle, "kelmora.particles.Particle", Object)
 public:
  // A particle made for the layer (initialize done).
  static ParticlePtr create(const platform::gfx::LayerPtr& layer);

  // Keeps the layer and makes the carrier prop.
  void initialize(const platform::gfx::LayerPtr& layer);
  void load(const std::string& filename, double scale = 1);

  void setEmitterAngle(double minDegrees, double maxDegrees);
  const std::string& getFile() const { return _particleFile; }
  const ParticleEmitterPtr& getEmitter() const { return _emitter; }
  bool isActive() const { return _emitter && _emitter->isActive(); }

  void start(bool noDuration = false, bool skipEmission = false);
  void startEmitting(bool noDuration = false);
  // Particles already out live out their lifespan.
  void stopEmitting();
  void stop();
  void setScl(double scale);
  void setPriority(double priority);
  bool handleTouch() const { return false; }
  void setVisible(bool visible);

  const platform::gfx::PropPtr& getProp() const { return prop; }
  const ParticleSystemPtr& getSystem() const { return _particle; }
  const ParticlePluginPtr& getPlugin() const { return _plugin; }
  const std::shared_ptr<platform::gfx::QuadDeck>& getDeck() const { return _deck; }
  // The pending duration timer, if any.
  const TimerPtr& getDurationTimer() const { return _durationTimer; }

 protected:
  void onDestroy() override;

 private:
  void cancelDurationTimer();

  platform::gfx::PropPtr prop;
  std::weak_ptr<platform::gfx::Layer> _layer;
  ParticlePluginPtr _plugin;
  std::string _particleFile;
  ParticleSystemPtr _particle;
  ParticleEmitterPtr _emitter;
  std::shared_ptr<platform::gfx::QuadDeck> _deck;
  TimerPtr _durationTimer;
};

}  // namespace kelmora::particles
