#include "kelmora/render/particles/ParticleSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/gfx/Renderer.h"

namespace kelmora::particles {

namespace {
// A frame of several seconds (a stalled device) emits no more bursts than this.
constexpr int MAX_BURSTS_PER_UPDATE = 1000;
}  // namespace

void ParticleSystem::reserve(int particles, int /*stateSize*/, int /*sprites*/, int /*states*/) {
  capacity_ = std::max(0, particles);
  particles_.reserve(static_cast<std::size_t>(capacity_));
}

void ParticleSystem::setState(double /*lifespan*/, ParticlePluginPtr behaviour) { behaviour_ = std::move(behaviour); }

void ParticleSystem::start() {
  if (frameCallback_) return;
  std::weak_ptr<ParticleSystem> weak = sharedFrom(this);
  frameCallback_ = Engine::get().addFrameCallback([weak](double dt) {
    if (auto self = weak.lock()) self->update(dt);
  });
}

void ParticleSystem::stop() {
  if (frameCallback_) Engine::get().removeFrameCallback(frameCallback_);
  frameCallback_ = 0;
  particles_.clear();
}

bool ParticleSystem::pushParticle(platform::gfx::Vec2 at, double direction) {
  if (!behaviour_ || static_cast<int>(particles_.size()) >= capacity_) return false;
  particles_.emplace_back();
  behaviour_->init(particles_.back(), at, direction);
  return true;
}

void ParticleSystem::update(double dt) {
  if (!behaviour_) return;
  auto& b = *behaviour_;
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [&](ParticleState& p) { return !b.step(p, dt); }),
                   particles_.end());
}

void ParticleSystem::draw(platform::gfx::DrawContext& ctx) {
  if (!deck_ || particles_.empty()) return;
  platform::gfx::Color base = worldColor() * ctx.layerColor;
  platform::gfx::Shader* shader = shader_ ? shader_.get() : ctx.layerShader;
  std::optional<platform::gfx::Rect> clip;
  if (scissor_) clip = scissor_->worldRect();
  ctx.setState(deck_->textures(), shader, blend_, clip);
  platform::gfx::Affine toTarget = ctx.toClip * worldMatrix();
  for (const auto& p : particles_) {
    if (p.size <= 0 || p.color.a <= 0) continue;
    platform::gfx::Affine m = toTarget * platform::gfx::Affine::translation(p.pos.x, p.pos.y) * platform::gfx::Affine::rotation(p.rotation) *
                    platform::gfx::Affine::scaling(p.size, p.size);
    deck_->emit(ctx, m, p.color * base, index_);
  }
}

void ParticleEmitter::start() {
  sinceBurst_ = 0;
  firstBurstDone_ = false;
  if (frameCallback_) return;
  std::weak_ptr<ParticleEmitter> weak = sharedFrom(this);
  frameCallback_ = Engine::get().addFrameCallback([weak](double dt) {
    if (auto self = weak.lock()) self->update(dt);
  });
}

void ParticleEmitter::stop() {
  if (frameCallback_) Engine::get().removeFrameCallback(frameCallback_);
  frameCallback_ = 0;
}

void ParticleEmitter::update(double dt) {
  if (!isActive()) return;
  auto system = system_.lock();
  if (!system) return;
  if (!firstBurstDone_) {
    firstBurstDone_ = true;
    burst(*system);
  }
  if (frequency_ <= 0) return;
  sinceBurst_ += dt;
  int bursts = 0;
  while (sinceBurst_ >= frequency_ && bursts < MAX_BURSTS_PER_UPDATE) {
    sinceBurst_ -= frequency_;
    burst(*system);
    ++bursts;
  }
  if (bursts == MAX_BURSTS_PER_UPDATE) sinceBurst_ = 0;
}

void ParticleEmitter::burst(ParticleSystem& system) {
  // Into the system's space: the emitter's world placement seen from the system.
  platform::gfx::Affine toSystem = system.worldMatrix().inverse() * worldMatrix();
  double rot = toSystem.rotationDegrees();
  for (int i = 0; i < emission_; ++i) {
    double x = Random::looks().nextReal(rect_.xMin, rect_.xMax);
    double y = Random::looks().nextReal(rect_.yMin, rect_.yMax);
    double angle = Random::looks().nextReal(minAngle_, maxAngle_);
    if (!system.pushParticle(toSystem.apply(x, y), angle + rot)) break;
  }
}

}  // namespace kelmora::particles
