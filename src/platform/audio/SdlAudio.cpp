/*
 * Plays sounds through SDL_mixer, one mixer channel per playing sound. SdlAudioDevice opens the
 * mixer on the first load, decodes each sound fully into memory, and keeps owners_, the table of
 * which sound holds which channel. A sound enters the table when play gets a channel and leaves it
 * on a halt, at its end, or when the mixer hands its channel to another sound. pump must run each
 * frame, since it moves play positions on and notices sounds that have finished.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/CoreLog.h"

namespace kelmora::platform {

namespace {
constexpr const char* kLog = "platform.audio";

void logError(const std::string& what) { coreLog(LogLevel::Error, kLog, what + ": " + Mix_GetError()); }

struct ChunkDeleter {
  void operator()(Mix_Chunk* c) const {
    if (c) Mix_FreeChunk(c);
  }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
}  // namespace

// One sound: its decoded samples, and the mixer channel while it plays. The play position is kept
// here (SDL_mixer does not report it for chunks): it advances with the frames while the sound
// plays, and a start past 0 plays a chunk that begins inside the samples.
class SdlAudioDevice::SdlSound : public Sound {
 public:
  SdlSound(SdlAudioDevice& device, std::string path, bool stream, ChunkPtr chunk, double bytesPerSecond,
           int frameBytes)
      : Sound(device, std::move(path), stream),
        sdl_(device),
        chunk_(std::move(chunk)),
        bytesPerSecond_(bytesPerSecond),
        frameBytes_(frameBytes) {}

  ~SdlSound() override { halt(); }

  void play() override {
    // A paused sound still holds its channel, so it resumes where it stopped instead of starting
    // again.
    if (channel_ >= 0 && paused_) {
      Mix_Resume(channel_);
      paused_ = false;
      return;
    }
    if (channel_ >= 0 && Mix_Playing(channel_)) return;
    halt();
    if (position_ >= length()) position_ = 0;
    Mix_Chunk* which = chunk_.get();
    if (position_ > 0 && !looping()) {
      auto offset = static_cast<Uint32>(position_ * bytesPerSecond_);
      // Rounded down to a whole frame, or the channels and sample bytes would be read out of step.
      // With 4-byte frames at 176400 bytes per second, 1.00001 s gives byte 176401, cut to 176400.
      offset -= offset % static_cast<Uint32>(frameBytes_);
      if (offset < chunk_->alen) {
        // The new chunk borrows the bytes of chunk_ without copying them, so chunk_ must outlive
        // it.
        part_.reset(Mix_QuickLoad_RAW(chunk_->abuf + offset, chunk_->alen - offset));
        which = part_.get();
      }
    } else {
      position_ = 0;
    }
    if (!which) return;
    int ch = sdl_.playOnFreeChannel(which, looping() ? -1 : 0);
    if (ch < 0) return;
    channel_ = ch;
    paused_ = false;
    sdl_.claimChannel(ch, this);
    // A mixer channel keeps the volume its previous sound left, so it is set again on each start.
    applyVolume();
  }

  void pause() override {
    if (channel_ >= 0 && !paused_) {
      Mix_Pause(channel_);
      paused_ = true;
    }
  }

  void stop() override {
    // Read before halt clears channel_. A sound that is paused or already quiet sends no stop
    // notice.
    bool was = isPlaying();
    halt();
    position_ = 0;
    if (was) notifyStopped();
  }

  // Mix_Playing also counts a paused channel as playing, hence the check of paused_.
  bool isPlaying() const override { return channel_ >= 0 && !paused_ && Mix_Playing(channel_); }
  double position() const override { return position_; }
  double length() const override { return bytesPerSecond_ > 0 ? chunk_->alen / bytesPerSecond_ : 0; }
  void setPosition(double seconds) override {
    position_ = seconds > 0 ? seconds : 0;
    if (channel_ >= 0) {
      // A new start point takes effect at the next play.
      halt();
    }
  }

  // Frame bookkeeping: the position moves on; a channel that has gone quiet ends the sound.
  void tick(double dt) {
    if (channel_ < 0 || paused_) return;
    if (!Mix_Playing(channel_)) {
      ended();
      return;
    }
    position_ += dt;
    double len = length();
    // A loop wraps and keeps the remainder: with a length of 2 s, 2.01 becomes 0.01.
    if (looping() && len > 0) position_ = std::fmod(position_, len);
    else if (position_ > len) position_ = len;
  }

  // The channel was taken by another sound, or has gone quiet.
  void ended() {
    if (channel_ < 0) return;
    sdl_.releaseChannel(channel_, this);
    channel_ = -1;
    paused_ = false;
    part_.reset();
    position_ = 0;
    notifyStopped();
  }

  // Unlike ended, this releases nothing: claimChannel has already erased the table entry, and the
  // channel now plays the other sound.
  void channelTaken() {
    channel_ = -1;
    paused_ = false;
    position_ = 0;
    notifyStopped();
  }

 protected:
  void applyVolume() override {
    if (channel_ >= 0) Mix_Volume(channel_, static_cast<int>(std::lround(volume() * MIX_MAX_VOLUME)));
  }

 private:
  // Gives up the channel without a stop notice and leaves position_ alone, so play and setPosition
  // can call it and keep the start point.
  void halt() {
    if (channel_ >= 0) {
      sdl_.releaseChannel(channel_, this);
      Mix_HaltChannel(channel_);
      channel_ = -1;
    }
    paused_ = false;
    part_.reset();
  }

  SdlAudioDevice& sdl_;
  ChunkPtr chunk_;
  // Set only while playing from a point past 0. Declared after chunk_, so it is destroyed first.
  ChunkPtr part_;
  double bytesPerSecond_;
  int frameBytes_;
  int channel_ = -1;
  bool paused_ = false;
  double position_ = 0;
};

SdlAudioDevice::~SdlAudioDevice() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudioDevice::initialize() {
  if (open_) return true;
  // A failed opening is remembered, so later loads return at once and do not log the error again.
  if (failed_) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    coreLog(LogLevel::Error, kLog, std::string("no audio output: ") + SDL_GetError());
    failed_ = true;
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logError("cannot open the mixer");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    failed_ = true;
    return false;
  }
  channels_ = Mix_AllocateChannels(32);
  open_ = true;
  return true;
}

SoundPtr SdlAudioDevice::load(const std::string& path, bool stream) {
  if (!open_ && !initialize()) return nullptr;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    coreLog(LogLevel::Error, kLog, "cannot open sound " + path);
    return nullptr;
  }
  // The 1 makes SDL_mixer close rw, also when decoding fails.
  ChunkPtr chunk(Mix_LoadWAV_RW(rw, 1));
  if (!chunk) {
    logError("cannot decode sound " + path);
    return nullptr;
  }
  int freq = 0;
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  // Decoding converts samples to the mixer's output format, so sizes come from there: 16-bit
  // stereo has 4-byte frames, which at 44100 Hz is 176400 bytes per second.
  int frameBytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frameBytes <= 0) frameBytes = 4;
  double bytesPerSecond = static_cast<double>(freq) * frameBytes;
  return std::make_shared<SdlSound>(*this, path, stream, std::move(chunk), bytesPerSecond, frameBytes);
}

int SdlAudioDevice::playOnFreeChannel(void* chunk, int loops) {
  auto* c = static_cast<Mix_Chunk*>(chunk);
  int ch = Mix_PlayChannel(-1, c, loops);
  if (ch < 0) {
    // Every channel busy: make room for more.
    channels_ = Mix_AllocateChannels(channels_ * 2 > 0 ? channels_ * 2 : 32);
    ch = Mix_PlayChannel(-1, c, loops);
  }
  if (ch < 0) logError("cannot play a sound");
  return ch;
}

void SdlAudioDevice::claimChannel(int channel, SdlSound* owner) {
  auto it = owners_.find(channel);
  if (it != owners_.end() && it->second != owner) {
    // The mixer reused a channel whose sound ended before the last frame noticed.
    SdlSound* previous = it->second;
    // Erased before the notice, which may run code that changes the table and would leave the
    // iterator invalid.
    owners_.erase(it);
    previous->channelTaken();
  }
  owners_[channel] = owner;
}

void SdlAudioDevice::releaseChannel(int channel, SdlSound* owner) {
  auto it = owners_.find(channel);
  // The owner check keeps a late release from dropping the entry of a sound that has since taken
  // the channel.
  if (it != owners_.end() && it->second == owner) owners_.erase(it);
}

void SdlAudioDevice::pump(double dt) {
  // tick can erase from owners_, so the loop walks a copy.
  std::vector<SdlSound*> playing;
  playing.reserve(owners_.size());
  for (auto& [ch, s] : owners_) playing.push_back(s);
  for (auto* s : playing) {
    // A stop notice may stop or replace other sounds; skip those that left the table.
    bool still = false;
    for (auto& [ch, o] : owners_) still = still || o == s;
    if (!still) continue;
    // Holds the sound alive through tick, even if its stop notice drops the last other reference.
    auto keep = s->weak_from_this().lock();
    if (keep) s->tick(dt);
  }
}

}  // namespace kelmora::platform
