/*
 * Runs volume fades, holds the audio device in use, and plays the fake device's sounds by adding
 * up frame time. Each frame update() moves the fades, then pump() does the device's own work. A
 * sound owns its fade, while the device's list and the fade's link back to the sound are weak, so
 * neither keeps a sound alive. Callbacks may start new fades or sounds, which is why lists are
 * copied before they are walked.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/CoreLog.h"

namespace kelmora::platform {

namespace {
double clampVolume(double v) {
  // Written as a negation so that NaN also becomes 0.
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

std::shared_ptr<AudioDevice>& current() {
  // Never destroyed: sounds held by services that outlive static destruction still find it.
  static auto* d = new std::shared_ptr<AudioDevice>();
  return *d;
}
}  // namespace

AudioDevice& audio() {
  auto& d = current();
  if (!d) d = std::make_shared<SdlAudioDevice>();
  return *d;
}

// previous_ takes the old device before the body replaces it. Nested scopes must end in reverse
// order to put the right one back.
ScopedAudioDevice::ScopedAudioDevice(std::shared_ptr<AudioDevice> device) : previous_(current()) {
  current() = std::move(device);
}

ScopedAudioDevice::~ScopedAudioDevice() { current() = std::move(previous_); }

// ---- Fades ------------------------------------------------------------------------------------

void Fade::advance(double dt) {
  if (!active_) return;
  auto sound = sound_.lock();
  if (!sound) {
    active_ = false;
    return;
  }
  elapsed_ += dt;
  // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1, which would
  // otherwise end a one-second fade a frame late.
  if (elapsed_ >= duration_ - 1e-9) {
    finish();
    return;
  }
  sound->setVolume(from_ + (to_ - from_) * (elapsed_ / duration_));
}

void Fade::finish() {
  if (!active_) return;
  // Cleared before the callback, so a completion that calls finish() again does nothing and cannot
  // run twice.
  active_ = false;
  if (auto sound = sound_.lock()) sound->setVolume(to_);
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

// ---- Sound ------------------------------------------------------------------------------------

void Sound::setVolume(double volume) {
  volume_ = clampVolume(volume);
  applyVolume();
}

FadePtr Sound::fadeTo(double target, double seconds, std::function<void()> done) {
  if (fade_) fade_->cancel();
  fade_.reset();
  target = clampVolume(target);
  if (!(seconds > 0) || std::fabs(target - volume_) < 1e-9) {
    setVolume(target);
    return nullptr;
  }
  auto f = std::make_shared<Fade>();
  f->sound_ = weak_from_this();
  f->from_ = volume_;
  f->to_ = target;
  f->duration_ = seconds;
  f->done_ = std::move(done);
  fade_ = f;
  device_.fades_.push_back(f);
  return f;
}

void Sound::notifyStopped() {
  // The listener may replace itself (a sound played again from its own stop notice).
  auto listener = stopListener_;
  if (listener) listener();
}

void AudioDevice::update(double dt) {
  // Fades begun by a completion start next frame.
  auto fades = fades_;
  for (auto& w : fades) {
    if (auto f = w.lock()) f->advance(dt);
  }
  std::erase_if(fades_, [](const std::weak_ptr<Fade>& w) {
    auto f = w.lock();
    return !f || !f->isActive();
  });
  pump(dt);
}

// ---- Fake device ------------------------------------------------------------------------------

SoundPtr FakeAudioDevice::load(const std::string& path, bool stream) {
  loads.push_back({path, stream});
  if (std::find(missing.begin(), missing.end(), path) != missing.end()) {
    coreLog(LogLevel::Error, "platform.audio", "cannot load sound " + path);
    return nullptr;
  }
  auto it = lengths.find(path);
  auto s = std::make_shared<FakeSound>(*this, path, stream, it == lengths.end() ? defaultLength : it->second);
  sounds.push_back(s);
  return s;
}

void FakeAudioDevice::pump(double dt) {
  auto all = sounds;
  for (auto& w : all) {
    if (auto s = w.lock()) s->advance(dt);
  }
  std::erase_if(sounds, [](const std::weak_ptr<FakeSound>& w) { return w.expired(); });
}

void FakeAudioDevice::FakeSound::play() {
  ++plays;
  if (position_ >= length_) position_ = 0;
  playing_ = true;
}

void FakeAudioDevice::FakeSound::stop() {
  ++stops;
  bool was = playing_;
  playing_ = false;
  position_ = 0;
  if (was) notifyStopped();
}

void FakeAudioDevice::FakeSound::advance(double dt) {
  if (!playing_) return;
  position_ += dt;
  if (position_ < length_) return;
  if (looping() && length_ > 0) {
    // Keeps the overshoot so loops stay in time: at length 2, a position of 2.25 becomes 0.25. The
    // length test above avoids a remainder by zero.
    position_ = std::fmod(position_, length_);
    return;
  }
  // Stopped and rewound before the notice, so a listener that calls play() starts from 0 and is
  // not undone afterwards.
  playing_ = false;
  position_ = 0;
  notifyStopped();
}

}  // namespace kelmora::platform
