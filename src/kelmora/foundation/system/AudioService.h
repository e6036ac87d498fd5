#pragma once
// Every sound of the game.
//
// Sound effects come from pools of instances per key (config.audio.sounds), so an effect can
// overlap itself up to its record's `max`; an effect marked `expose` turns the music down while it
// plays. Background music is a playlist of music keys (config.audio.music) watched once a second:
// when the current track has ended it goes on to the next. A second music (the space-combat
// music) is switched in with a fade and out again through a small queue of requests, so a key
// asked for twice in a row survives one switch-back. Sounds placed in the world fall silent with
// their distance from the camera. Music and effects can each be switched off, by configuration
// (config.audio.music_on, sounds_on) and by the player (enableMusic, enableSounds).
//
// Two faults of the plain design are mended here:
// - switching to a music key without a record leaves the playlist playing at its own volume
//   (instead of faded out and silent until the next playBGM);
// - switching back clears the pause that the switch put on the playlist, so a playlist of several
//   tracks goes on advancing afterwards; a switch-back that comes before the switched music has
//   started calls the switch off instead of leaving it to start afterwards;
// - overlapping exposed sounds bring the music back to its volume from before the first of them,
//   instead of to the turned-down volume the second one found.
//
// The sounds themselves are the platform's (platform/audio); the service pumps the platform's
// fades and stop notices once per frame.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

// What positional sounds are heard from: x and y in world units and a height.
class AudioCamera {
 public:
  virtual ~AudioCamera() = default;
  virtual std::array<double, 3> getFictional3DPos() const = 0;
};

class AudioService : public Object, public Singleton<AudioService> {
  KEL_CLASS(AudioService, "kelmora.system.AudioService", Object)
 public:
  using SoundPtr = platform::SoundPtr;
  using Callback = std::function<void()>;

  static constexpr double kDefaultFadeTime = 0.5;
  static constexpr double kDefaultMaxDistance = 1000;
  static constexpr double kExposedMusicVolume = 0.1;

  // An instance of a pool with the volume its record gives it.
  struct Instance {
    SoundPtr sound;
    double baseVolume = 1;
  };
  struct Pool {
    std::vector<Instance> sounds;  // creation order
    Value max;                     // nil: one instance, always reused
    Value offset;                  // seconds, or nil
    Value settings;                // the sound record
  };
  struct Music {
    SoundPtr sound;
    Value settings;
  };
  // The music switched in; empty when none.
  struct SwitchedMusic {
    std::string key;
    SoundPtr sound;
    bool empty() const { return key.empty() && !sound; }
  };
  // What playSound gives: nothing (sounds off, unknown key), busy (every allowed instance plays),
  // or the instance that now plays.
  struct Played {
    SoundPtr sound;
    bool busy = false;
    bool nothing() const { return !sound && !busy; }
    explicit operator bool() const { return sound != nullptr; }
  };

  AudioService();
  ~AudioService() override;

  // ---- Set-up and switches
  // Empties pools, caches, playlist, queue and secondary music, and opens the sound output.
  void initialize();
  // Music keys; the index goes back to the first.
  void setBGMPlaylist(const std::vector<std::string>& playlist);
  void setBGMPlaylist(const Value& playlist);
  void setCamera(std::weak_ptr<AudioCamera> camera) { _camera = std::move(camera); }
  void setMaxPositionalSoundDistance(double distance) { _maxPositionalDistance = distance; }
  double getMaxPositionalSoundDistance() const { return _maxPositionalDistance; }
  // Loads every sound record of config.audio.sounds that is not marked `ignore`.
  void preloadSounds();
  // A pool with one instance for the key, unless it has one already.
  void loadSound(const std::string& key, const Value& settings);
  void enableSounds(bool value) { _soundsEnabled = value; }
  void enableMusic(bool value);
  bool isMusicOn() const;
  bool areSoundsOn() const;
  void attemptStopMusic();
  void attemptResumeMusic();

  // ---- Sound effects
  Played playSound(const std::string& key, Callback callback = {}, bool override = false);
  // playSound, then the volume by the distance of (x, y, 0) from the camera.
  Played playSoundPositional(const std::string& key, double x, double y, Callback callback = {});
  // Playing, and not yet in the last half percent of its length.
  static bool isSoundPlaying(const SoundPtr& instance);
  bool hasSound(const std::string& key) const { return _pools.count(key) > 0; }
  // The key's pool, or null.
  const Pool* getSound(const std::string& key) const;
  void removeSoundFromCache(const std::string& key) { _pools.erase(key); }
  void removeMusicFromCache(const std::string& key) { _musicCache.erase(key); }

  // ---- Music
  void playBGM();
  void nextBGM();
  // With a callback, fades the playlist track out and calls it when the fade ends; without one,
  // pauses the track at once.
  void pauseMusic(Callback callback = {});
  void resumeMusic();
  void stopMusic();
  // A key switches that music in; "" switches back to the playlist.
  void switchMusic(const std::string& key);
  const SwitchedMusic& getCurrentMusic() const { return _switched; }
  const SoundPtr& getCurrentBGM() const { return _track; }
  const std::string& getCurrentBGMKey() const { return _trackName; }
  void _resume();
  void playSecondaryBGM(const std::string& key);
  SoundPtr getSecondaryBGM(const std::string& key) const;
  void playSecondaryBGMs();
  void stopSecondaryBGMs();

  // ---- State, for tests and the debug tools
  const std::vector<std::string>& getPlaylist() const { return _playlist; }
  int getPlaylistIndex() const { return _playlistIndex; }
  const std::vector<std::string>& getRequestQueue() const { return _queue; }
  bool isPlaylistPlaying() const { return _playlistPlaying; }
  bool isPaused() const { return _paused; }
  bool isFadingOut() const { return _fadingOut; }
  bool hasWatchdog() const { return _watchdog && _watchdog->isActive(); }
  const Music* getCachedMusic(const std::string& key) const;

 private:
  // `effect`: a sound effect's file, which web builds swap for its MP3 form.
  SoundPtr createSound(const Value& settings, bool stream, double& baseVolume, bool effect = false);
  void startWatchdog();
  void stopWatchdog();
  void watchdogTick();
  void playDifferentMusic(const std::string& key);
  void fadeOutSwitched();
  void onFadeOutComplete();
  SoundPtr musicInFront() const;

  std::map<std::string, Pool> _pools;
  std::map<std::string, Music> _musicCache;
  std::vector<std::string> _playlist;
  int _playlistIndex = 1;
  SoundPtr _track;
  std::string _trackName;
  SwitchedMusic _switched;
  std::vector<std::string> _queue;
  std::vector<std::pair<std::string, SoundPtr>> _secondary;
  bool _musicEnabled = true;
  bool _soundsEnabled = true;
  bool _playlistPlaying = false;
  bool _paused = false;
  bool _fadingOut = false;
  TimerPtr _watchdog;
  // The music turned down by exposed sounds, how many of them play, and its volume before.
  std::weak_ptr<platform::Sound> _exposedMusic;
  int _exposures = 0;
  double _exposedVolume = 1;
  std::weak_ptr<AudioCamera> _camera;
  double _maxPositionalDistance = kDefaultMaxDistance;
  int _frameCallback = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
