#pragma once
// The sound system: sounds loaded from files that play, pause, stop, loop, seek, change and fade
// their volume, and tell a listener when they stop.
//
// The program talks to one AudioDevice: SDL_mixer by default (SdlAudioDevice), or a FakeAudioDevice
// installed with ScopedAudioDevice, whose sounds play on the engine's frames alone, so tests step
// frames instead of listening. The device does its timed work (fades, stop notices, the play
// position) in update(dt), which the audio service calls once per frame on the game thread; every
// listener and fade completion therefore runs on the game thread, between frames.
//
// Volumes range from 0 to 1. Positions and lengths are in seconds.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelmora::platform {

class AudioDevice;
class Sound;

// A volume change over time, begun by Sound::fadeTo. It ends by itself when its time is up;
// finish() ends it at once (the sound takes the target volume and the completion runs).
class Fade {
 public:
  bool isActive() const { return active_; }
  void finish();
  // Ends it where it stands, without the completion.
  void cancel() { active_ = false; }

 private:
  friend class Sound;
  friend class AudioDevice;
  void advance(double dt);
  std::weak_ptr<Sound> sound_;
  double from_ = 0;
  double to_ = 0;
  double duration_ = 0;
  double elapsed_ = 0;
  bool active_ = true;
  std::function<void()> done_;
};
using FadePtr = std::shared_ptr<Fade>;

class Sound : public std::enable_shared_from_this<Sound> {
 public:
  virtual ~Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Plays from the current position; a paused sound resumes where it was.
  virtual void play() = 0;
  virtual void pause() = 0;
  // Stops and goes back to the start. Stopping a playing sound tells the stop listener.
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
  virtual double position() const = 0;
  virtual double length() const = 0;
  // Where the next play() starts.
  virtual void setPosition(double seconds) = 0;

  double volume() const { return volume_; }
  void setVolume(double volume);
  bool looping() const { return looping_; }
  void setLooping(bool looping) { looping_ = looping; }
  const std::string& path() const { return path_; }
  bool streamed() const { return stream_; }

  // Called when the sound stops: at its end (unless it loops) or by stop() while it plays. One
  // listener at a time; an empty function removes it.
  void setStopListener(std::function<void()> listener) { stopListener_ = std::move(listener); }

  // Moves the volume to `target` over `seconds`, replacing a fade under way, and calls `done` when
  // it ends. Gives nothing, and only sets the volume, when there is nothing to fade (no time, or
  // the volume is already there); `done` is then not called.
  FadePtr fadeTo(double target, double seconds, std::function<void()> done = {});
  const FadePtr& fade() const { return fade_; }

 protected:
  Sound(AudioDevice& device, std::string path, bool stream)
      : device_(device), path_(std::move(path)), stream_(stream) {}
  // The backend applies volume() to what is heard.
  virtual void applyVolume() = 0;
  // Backends call this when the sound stopped (reached its end or was stopped while playing).
  void notifyStopped();

  AudioDevice& device_;

 private:
  std::string path_;
  bool stream_;
  double volume_ = 1;
  bool looping_ = false;
  std::function<void()> stopListener_;
  FadePtr fade_;
};
using SoundPtr = std::shared_ptr<Sound>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the sound output; false (logged) when there is none. Loading still works without it.
  virtual bool initialize() = 0;
  virtual bool initialized() const = 0;
  // A sound for the file, decoded into memory or streamed; nothing (logged) when it cannot load.
  virtual SoundPtr load(const std::string& path, bool stream) = 0;
  // Once per frame: advances the fades, then the backend's own bookkeeping (play positions, stop
  // notices).
  void update(double dt);

 protected:
  virtual void pump(double dt) = 0;

 private:
  friend class Sound;
  std::vector<std::weak_ptr<Fade>> fades_;
};

// The device in use: SDL_mixer unless a test put another in place.
AudioDevice& audio();

// SDL_mixer. Every sound is decoded into memory (SDL_mixer streams only one music at a time, and
// the game plays its playlist, its switched music and secondary music side by side), so `stream`
// is noted but does not change how a sound plays. A looping sound always loops from its start.
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  bool initialize() override;
  bool initialized() const override { return open_; }
  SoundPtr load(const std::string& path, bool stream) override;

  // Which of this device's sounds owns a mixer channel.
  class SdlSound;
  void claimChannel(int channel, SdlSound* owner);
  void releaseChannel(int channel, SdlSound* owner);
  int playOnFreeChannel(void* chunk, int loops);

 protected:
  void pump(double dt) override;

 private:
  bool open_ = false;
  // A machine without an audio device says so once; every later sound stays silent.
  bool failed_ = false;
  int channels_ = 0;
  std::map<int, SdlSound*> owners_;
};

// A device without output: sounds have the lengths a test gives and move on only in update(dt).
class FakeAudioDevice : public AudioDevice {
 public:
  class FakeSound;
  bool initialize() override {
    ++initializations;
    return true;
  }
  bool initialized() const override { return initializations > 0; }
  SoundPtr load(const std::string& path, bool stream) override;

  // Lengths by path (others: defaultLength); paths listed in `missing` fail to load.
  std::map<std::string, double> lengths;
  double defaultLength = 1;
  std::vector<std::string> missing;
  // Every load asked for: path and whether it was streamed.
  struct Load {
    std::string path;
    bool stream;
  };
  std::vector<Load> loads;
  int initializations = 0;
  // The sounds made so far, in load order.
  std::vector<std::weak_ptr<FakeSound>> sounds;

 protected:
  void pump(double dt) override;
};

class FakeAudioDevice::FakeSound : public Sound {
 public:
  FakeSound(AudioDevice& device, std::string path, bool stream, double length)
      : Sound(device, std::move(path), stream), length_(length) {}
  void play() override;
  void pause() override { playing_ = false; }
  void stop() override;
  bool isPlaying() const override { return playing_; }
  double position() const override { return position_; }
  double length() const override { return length_; }
  void setPosition(double seconds) override { position_ = seconds; }
  void advance(double dt);
  int plays = 0;
  int stops = 0;

 protected:
  void applyVolume() override {}

 private:
  double length_;
  double position_ = 0;
  bool playing_ = false;
};

// Test seam: puts a device in place for the scope's lifetime.
class ScopedAudioDevice {
 public:
  explicit ScopedAudioDevice(std::shared_ptr<AudioDevice> device);
  ~ScopedAudioDevice();
  ScopedAudioDevice(const ScopedAudioDevice&) = delete;
  ScopedAudioDevice& operator=(const ScopedAudioDevice&) = delete;

 private:
  std::shared_ptr<AudioDevice> previous_;
};

}  // namespace kelmora::platform
