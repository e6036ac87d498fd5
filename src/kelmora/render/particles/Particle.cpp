#include "kelmora/render/particles/Particle.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace kelmora::particles {

namespace {
LoggerHandle log("kelmora.particles.Particle");
}  // namespace

ParticlePtr Particle::create(const platform::gfx::LayerPtr& layer) {
  auto p = std::make_shared<Particle>();
  p->initialize(layer);
  return p;
}

void Particle::initialize(const platform::gfx::LayerPtr& layer) {
  _layer = layer;
  prop = std::make_shared<platform::gfx::Prop>();
  prop->fields().set("particle", Value(sharedFrom(this)));
}

void Particle::load(const std::string& filename, double scale) {
  _particleFile = filename;
  _plugin = ParticlePlugin::load(BundleFiles::instance().pathForBundleFile(filename), scale);

  _particle = std::make_shared<ParticleSystem>();
  _particle->reserve(_plugin->getMaxParticles(), ParticlePlugin::getStateSize(), _plugin->getMaxParticles(), 1);
  _particle->setBlendMode(_plugin->getBlendMode());
  _particle->setState(_plugin->getLifespan(), _plugin);

  _emitter = std::make_shared<ParticleEmitter>();
  _emitter->setSystem(_particle);
  _emitter->setAngle(0, 0);
  _emitter->setEmission(_plugin->getEmission());
  _emitter->setFrequency(_plugin->getFrequency());
  _emitter->setRect(_plugin->getRect());

  if (!_plugin->getTextureName().empty()) {
    _deck = DeckService::instance().deckForImage(_plugin->getTextureName(), false, true).first;
  } else {
    _deck = std::make_shared<platform::gfx::QuadDeck>();
  }
  _deck->setRect(-0.5, -0.5, 0.5, 0.5);
  _particle->setDeck(_deck);

  if (prop) _emitter->setParent(prop);
  log->debug("loaded", filename);
}

void Particle::setEmitterAngle(double minDegrees, double maxDegrees) {
  if (_emitter) _emitter->setAngle(minDegrees, maxDegrees);
}

void Particle::start(bool noDuration, bool skipEmission) {
  auto layer = _layer.lock();
  if (!_particle || !layer) return;
  layer->insertProp(_particle);
  layer->insertProp(prop);
  _particle->start();
  if (!skipEmission) startEmitting(noDuration);
  _particle->forceUpdate();
  _emitter->forceUpdate();
}

void Particle::startEmitting(bool noDuration) {
  if (!_emitter) return;
  _emitter->start();
  // A newer start owns the emission: an older duration timer must not end it.
  cancelDurationTimer();
  double duration = _plugin ? _plugin->getDuration() : 0;
  if (!noDuration && duration > 0) {
    std::weak_ptr<Particle> weak = sharedFrom(this);
    _durationTimer = _::performAfterDelay(duration, [weak] {
      if (auto self = weak.lock()) {
        self->_durationTimer.reset();
        if (self->_emitter) self->_emitter->stop();
      }
    });
  }
}

void Particle::stopEmitting() {
  cancelDurationTimer();
  if (_emitter) _emitter->stop();
}

void Particle::stop() {
  cancelDurationTimer();
  if (_emitter) _emitter->stop();
  if (_particle) _particle->stop();
  if (auto layer = _layer.lock()) {
    if (_particle) layer->removeProp(_particle);
    if (prop) layer->removeProp(prop);
  }
}

void Particle::setScl(double scale) {
  if (prop) prop->setScl(scale);
  if (_deck) _deck->setRect(-0.5 * scale, -0.5 * scale, 0.5 * scale, 0.5 * scale);
}

void Particle::setPriority(double priority) {
  if (prop) prop->setPriority(priority);
  if (_particle) _particle->setPriority(priority);
}

void Particle::setVisible(bool visible) {
  if (visible) start();
  else stop();
}

void Particle::cancelDurationTimer() {
  if (_durationTimer) _durationTimer->cancel();
  _durationTimer.reset();
}

void Particle::onDestroy() {
  stop();
  if (_particle) _particle->setDeck(nullptr);
  if (_emitter) _emitter->setParent(nullptr);
  if (prop) prop->fields().set("particle", Value());
}

}  // namespace kelmora::particles
