/*
 * Plays pooled sound effects, a playlist track, one switched-in track that takes the playlist's
 * place, and secondary tracks beside them, all described by records of the audio configuration. A
 * watchdog moves the playlist on when _track has stopped; _paused keeps it from taking a paused
 * track for an ended one. A switch fades the playlist out, and _playlistPlaying remembers that it
 * is to return once the switched track has faded. Callbacks that run later hold a weak _alive and
 * test it before they touch the service.
 */
#include "kelmora/foundation/system/AudioService.h"

#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.system.AudioService");
  return l;
}

// Read afresh on each use, so changes to the switches or volumes in the configuration count from
// the next call.
Value audioConfig() { return config()["audio"]; }

double volumeOf(const Value& settings) { return settings["volume"].asNumber(1); }

// The brand a web build's device environment reports.
constexpr const char* kWebBrand = "HTML5";
}  // namespace

AudioService::AudioService() {
  std::weak_ptr<bool> alive = _alive;
  // Captures only the weak token, not the service, so a frame that arrives after destruction does
  // nothing.
  _frameCallback = Engine::get().addFrameCallback([alive](double dt) {
    if (!alive.expired()) platform::audio().update(dt);
  });
  initialize();
}

AudioService::~AudioService() {
  Engine::get().removeFrameCallback(_frameCallback);
  stopWatchdog();
}

// ---- Set-up and switches ------------------------------------------------------------------

void AudioService::initialize() {
  _pools.clear();
  _musicCache.clear();
  _playlist.clear();
  // Playlist positions count from 1, as in setBGMPlaylist() and nextBGM().
  _playlistIndex = 1;
  _queue.clear();
  _secondary.clear();
  _switched = {};
  platform::audio().initialize();
}

void AudioService::setBGMPlaylist(const std::vector<std::string>& playlist) {
  _playlist = playlist;
  _playlistIndex = 1;
}

// Entries that are not text are skipped and the rest close up: "a", 3, "b" becomes a playlist of
// two keys.
void AudioService::setBGMPlaylist(const Value& playlist) {
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= playlist.len(); ++i) {
    Value k = playlist[static_cast<int>(i)];
    if (k.isString()) keys.push_back(k.asString());
  }
  setBGMPlaylist(keys);
}

// Two switches must both be on: the configuration's and the one enableMusic() sets.
bool AudioService::isMusicOn() const { return audioConfig()["music_on"].truthy() && _musicEnabled; }

bool AudioService::areSoundsOn() const { return audioConfig()["sounds_on"].truthy() && _soundsEnabled; }

void AudioService::preloadSounds() {
  Value sounds = audioConfig()["sounds"];
  if (!sounds.isTable()) return;
  for (const auto& [key, settings] : sounds.asTable()->entries()) {
    if (!key.isString() || !settings.isTable()) continue;
    if (settings["ignore"].truthy()) continue;
    loadSound(key.asString(), settings);
  }
}

// Gives null for a record without a file name or a file that does not load, and then leaves
// baseVolume as the caller set it. The effect flag matters only for the file type on web builds.
AudioService::SoundPtr AudioService::createSound(const Value& settings, bool stream, double& baseVolume,
                                                  bool effect) {
  Value file = settings["filename"];
  if (!file.isString()) {
    log()->error("Sound record without a file name:", settings);
    return nullptr;
  }
  std::string name = file.asString();
  // Web builds ship their effects as MP3.
  if (effect && System::instance().getPlatform() == kWebBrand) {
    auto at = name.find(".ogg");
    // Replaces the four characters of the ending: "hit.ogg" becomes "hit.mp3". A name without
    // ".ogg" is loaded as it is.
    if (at != std::string::npos) name.replace(at, 4, ".mp3");
  }
  auto sound = platform::audio().load(BundleFiles::instance().pathForBundleFile(name), stream);
  if (!sound) return nullptr;
  baseVolume = volumeOf(settings);
  sound->setVolume(baseVolume);
  sound->setLooping(settings["loop"].truthy());
  return sound;
}

void AudioService::loadSound(const std::string& key, const Value& settings) {
  // The first load of a key wins; later settings for it are ignored until initialize() empties the
  // pools.
  if (_pools.count(key)) return;
  if (!settings.isTable()) return;
  Pool pool;
  pool.max = settings["max"];
  pool.offset = settings["offset"];
  pool.settings = settings;
  Instance first;
  // One instance is loaded up front, which shows whether the file is usable; playSound() adds more
  // on demand up to the record's maximum.
  first.sound = createSound(settings, settings["stream"].truthy(), first.baseVolume, true);
  // A file that does not load leaves the key unplayable (the load was logged).
  if (!first.sound) return;
  pool.sounds.push_back(std::move(first));
  _pools.emplace(key, std::move(pool));
}

void AudioService::enableMusic(bool value) {
  if (value == _musicEnabled) return;
  // The flag must change before playBGM() and playSecondaryBGMs(), since both ask isMusicOn().
  _musicEnabled = value;
  if (value) {
    playBGM();
    playSecondaryBGMs();
  } else {
    stopMusic();
    stopSecondaryBGMs();
  }
}

void AudioService::attemptStopMusic() {
  if (_musicEnabled) pauseMusic();
}

void AudioService::attemptResumeMusic() {
  if (_musicEnabled) resumeMusic();
}

// ---- Sound effects ------------------------------------------------------------------------

bool AudioService::isSoundPlaying(const SoundPtr& instance) {
  // The margin counts a sound as over slightly before its end: with a length of 10, a position of
  // 9.96 gives 10.0098, so the instance can already be reused.
  return instance && instance->isPlaying() && instance->position() * 1.005 < instance->length();
}

const AudioService::Pool* AudioService::getSound(const std::string& key) const {
  auto it = _pools.find(key);
  return it == _pools.end() ? nullptr : &it->second;
}

// The switched track counts as in front even while it is fading out, because _switched is cleared
// only when the fade completes.
AudioService::SoundPtr AudioService::musicInFront() const { return _switched.sound ? _switched.sound : _track; }

// The override passes the sound switches but not the capacity limit. An empty result without the
// busy flag means that sounds are off or the key has no pool.
AudioService::Played AudioService::playSound(const std::string& key, Callback callback, bool override) {
  Played result;
  if (!areSoundsOn() && !override) return result;
  auto it = _pools.find(key);
  if (it == _pools.end()) return result;
  Pool& pool = it->second;

  Instance* found = nullptr;
  // Without a maximum the single instance is reused even while it plays. With a maximum of 3, the
  // first idle instance is taken, and a new one is made only while fewer than 3 exist.
  if (pool.max.isNil()) {
    if (!pool.sounds.empty()) found = &pool.sounds.front();
  } else {
    for (auto& inst : pool.sounds) {
      // An instance at volume 0 counts as free, so a positional sound that is out of range does
      // not hold a place.
      if (!isSoundPlaying(inst.sound) || inst.sound->volume() <= 0) {
        found = &inst;
        break;
      }
    }
    if (!found && static_cast<double>(pool.sounds.size()) < pool.max.asNumber(0)) {
      Instance more;
      more.sound = createSound(pool.settings, pool.settings["stream"].truthy(), more.baseVolume, true);
      if (more.sound) {
        pool.sounds.push_back(std::move(more));
        // Taken after push_back, which may move the instances and invalidate earlier pointers to
        // them.
        found = &pool.sounds.back();
      }
    }
  }
  if (!found) {
    log()->debug("Sound", key, "requested to be played but all of it's capacity is used:", pool.max);
    result.busy = true;
    return result;
  }

  SoundPtr sound = found->sound;
  // A reused instance plays at its own volume again (a positional play may have lowered it).
  sound->setVolume(found->baseVolume);
  if (pool.settings["expose"].truthy()) {
    if (auto music = musicInFront()) {
      // Overlapping exposed sounds share one turn-down: the music returns to the volume it had
      // before the first, once the last has ended.
      if (_exposures == 0 || _exposedMusic.lock() != music) {
        // With music at 0.8, the first exposed sound stores 0.8 and makes the count 1; an
        // overlapping second makes it 2 and must not store the lowered volume. The count reaches 0
        // when both have ended, and 0.8 returns.
        _exposedMusic = music;
        _exposedVolume = music->volume();
        _exposures = 0;
      }
      ++_exposures;
      music->setVolume(kExposedMusicVolume);
      std::weak_ptr<bool> alive = _alive;
      std::weak_ptr<platform::Sound> weakMusic = music;
      _::performAfterDelay(sound->length(), [this, alive, weakMusic] {
        if (alive.expired()) return;
        auto m = weakMusic.lock();
        // A timer has nothing to restore if its music is gone, if another track has been turned
        // down since, or if playBGM() has reset the count.
        if (!m || m != _exposedMusic.lock() || _exposures == 0) return;
        if (--_exposures == 0) m->setVolume(_exposedVolume);
      });
    }
  }
  if (pool.offset.isNumber()) {
    // Moves a reused instance back to its start offset. This comes before the new listener is set,
    // so the stop cannot set off the callback of the play about to begin.
    sound->stop();
    sound->setPosition(pool.offset.asNumber());
  }
  if (callback) {
    // Called once, when this play ends.
    std::weak_ptr<platform::Sound> weak = sound;
    // The listener holds the sound weakly, because a shared pointer stored inside the sound itself
    // would keep it alive for good.
    sound->setStopListener([weak, callback] {
      if (auto s = weak.lock()) s->setStopListener({});
      callback();
    });
  } else {
    // Removes a listener left by an earlier play of this instance, which would otherwise report
    // the end of the wrong play.
    sound->setStopListener({});
  }
  sound->play();
  result.sound = sound;
  return result;
}

AudioService::Played AudioService::playSoundPositional(const std::string& key, double x, double y, Callback callback) {
  Played result = playSound(key, std::move(callback));
  if (!result.sound) return result;
  auto camera = _camera.lock();
  if (!camera) return result;  // nobody to hear from: the sound keeps its own volume
  auto pos = camera->getFictional3DPos();
  double dx = pos[0] - x;
  double dy = pos[1] - y;
  double dz = pos[2];
  double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Volume falls linearly with distance. With a maximum of 100 and a camera 30 and 40 away at
  // height 0, d is 50 and the factor 0.5, so a base of 0.8 plays at 0.4. At or beyond the maximum,
  // or with no positive maximum, the sound runs silently.
  double factor = _maxPositionalDistance > 0 ? math::clamp(1 - d / _maxPositionalDistance, 0, 1) : 0;
  // The pool must exist here, since playSound() returns a sound only for a key it found.
  double base = volumeOf(getSound(key)->settings);
  result.sound->setVolume(base * factor);
  return result;
}

// ---- Playlist -----------------------------------------------------------------------------

const AudioService::Music* AudioService::getCachedMusic(const std::string& key) const {
  auto it = _musicCache.find(key);
  return it == _musicCache.end() ? nullptr : &it->second;
}

void AudioService::playBGM() {
  if (_playlist.empty()) return;
  if (_playlistIndex < 1 || _playlistIndex > static_cast<int>(_playlist.size())) _playlistIndex = 1;
  const std::string& key = _playlist[_playlistIndex - 1];
  Value settings = audioConfig()["music"][Value(key)];
  if (!settings.isTable()) return;
  // Only a different key drops the loaded track; the same key keeps its sound object, which is how
  // resumeMusic() goes on with a paused track.
  if (_track && _trackName != key) {
    _track->stop();
    _track.reset();
    _trackName.clear();
  }
  if (!_track) {
    double base = 1;
    _track = createSound(settings, true, base);
    if (!_track) return;
    _trackName = key;
    // Cached by key, so a later switch to this key uses the same sound object instead of loading
    // the file again.
    _musicCache[key] = {_track, settings};
  }
  // A fade still running from pauseMusic() would go on changing the volume set on the next line.
  if (auto f = _track->fade()) f->cancel();
  _track->setVolume(volumeOf(settings));
  _track->setLooping(settings["loop"].truthy());
  // The track is back at its record's volume, so any turn-down for exposed sounds is void and its
  // pending timers must not act.
  _exposures = 0;
  // With music off the track is loaded and prepared but not started, and no watchdog is set.
  if (!isMusicOn()) return;
  _track->play();
  _playlistPlaying = true;
  startWatchdog();
}

void AudioService::startWatchdog() {
  // Keeps to one watchdog at a time; two could each advance the playlist.
  stopWatchdog();
  std::weak_ptr<bool> alive = _alive;
  _watchdog = Engine::get().every(1, [this, alive] {
    if (!alive.expired()) watchdogTick();
  });
}

void AudioService::stopWatchdog() {
  if (_watchdog) _watchdog->cancel();
  _watchdog.reset();
}

void AudioService::watchdogTick() {
  if (_paused) return;
  if (_track && _track->isPlaying()) return;
  stopWatchdog();
  nextBGM();
}

void AudioService::nextBGM() {
  if (!isMusicOn()) return;
  if (_track) _track->stop();
  _playlistPlaying = false;
  // Wraps from the last track to the first: with three tracks 1 gives 2, 2 gives 3, and 3 % 3 + 1
  // gives 1. A playlist of one track starts again.
  if (!_playlist.empty()) _playlistIndex = _playlistIndex % static_cast<int>(_playlist.size()) + 1;
  playBGM();
}

void AudioService::pauseMusic(Callback callback) {
  if (_track) {
    if (callback) {
      // With a callback the track fades and is not paused here; the callback has to do that. If no
      // fade could be made, it runs at once.
      auto fade = _track->fadeTo(0, kDefaultFadeTime, callback);
      if (!fade) callback();
    } else {
      _track->pause();
    }
  }
  _playlistPlaying = false;
  _paused = true;
}

void AudioService::resumeMusic() {
  _paused = false;
  playBGM();
}

void AudioService::stopMusic() {
  if (_track) _track->stop();
  stopWatchdog();
  if (_switched.sound) _switched.sound->stop();
  _playlistPlaying = false;
}

// ---- Switched music -----------------------------------------------------------------------

void AudioService::switchMusic(const std::string& key) {
  if (!isMusicOn()) return;
  // Completes a fade-out in progress first, so the request below starts with no switched track and
  // does not mix with a half-finished one.
  if (_fadingOut) {
    if (_switched.sound && _switched.sound->fade()) _switched.sound->fade()->cancel();
    onFadeOutComplete();
  }
  stopWatchdog();
  if (key.empty()) {
    std::string last;
    std::string before;
    // Noted before the entries are removed. An empty key takes up to two requests off the queue:
    // with a, a the music stays as it is, while with a, b the switched track fades out.
    bool both = _queue.size() >= 2;
    if (!_queue.empty()) {
      last = _queue.back();
      _queue.pop_back();
    }
    if (!_queue.empty()) {
      before = _queue.back();
      _queue.pop_back();
    }
    if (both && last == before) return;
    if (_switched.sound) {
      fadeOutSwitched();
      return;
    }
    // Nothing switched in yet: a switch still fading the playlist out is called off, and the
    // playlist goes on as it was.
    if (_track && _track->fade() && _track->fade()->isActive()) _track->fade()->cancel();
    if (_playlistPlaying) {
      _paused = false;
      playBGM();
    }
    return;
  }
  // Queued even when this key is already playing, because a later empty key compares the last two
  // requests.
  _queue.push_back(key);
  if (key != _switched.key) playDifferentMusic(key);
}

void AudioService::playDifferentMusic(const std::string& key) {
  Value settings = audioConfig()["music"][Value(key)];
  if (!settings.isTable()) {
    // Checked before the playlist fades: a key without a record must not silence the music.
    log()->error("Cannot play music: undefined key \"" + key + "\"");
    // switchMusic() has stopped the watchdog, and the playlist goes on playing, so it must be
    // started again.
    if (_playlistPlaying) startWatchdog();
    return;
  }
  // pauseMusic() clears the flag; restoring it afterwards lets onFadeOutComplete() know that the
  // playlist should come back.
  bool wasPlaying = _playlistPlaying;
  std::weak_ptr<bool> alive = _alive;
  pauseMusic([this, alive, key, settings] {
    if (alive.expired()) return;
    // The fade has only brought the volume to 0; pausing keeps the track's place for its return.
    if (_track) _track->pause();
    Music* cached = nullptr;
    auto it = _musicCache.find(key);
    if (it != _musicCache.end() && it->second.sound) cached = &it->second;
    SoundPtr sound;
    if (cached) {
      sound = cached->sound;
    } else {
      double base = 1;
      sound = createSound(settings, false, base);
      if (!sound) return;
      _musicCache[key] = {sound, settings};
    }
    // A cached sound may still carry a fade, which would pull down the volume set next.
    if (auto f = sound->fade()) f->cancel();
    sound->setVolume(volumeOf(settings));
    sound->setLooping(settings["loop"].truthy());
    _switched = {key, sound};
    // With music off the track is still recorded as switched in, and _resume() can start it later.
    if (isMusicOn()) sound->play();
  });
  _playlistPlaying = wasPlaying;
}

void AudioService::fadeOutSwitched() {
  if (!_switched.sound) return;
  _fadingOut = true;
  std::weak_ptr<bool> alive = _alive;
  auto fade = _switched.sound->fadeTo(0, kDefaultFadeTime, [this, alive] {
    if (!alive.expired()) onFadeOutComplete();
  });
  // Without a fade no callback will come, so the switch back is completed here.
  if (!fade) onFadeOutComplete();
}

void AudioService::onFadeOutComplete() {
  // switchMusic() may have completed the fade already; the flag makes a second call do nothing.
  if (!_fadingOut) return;
  _fadingOut = false;
  if (_switched.sound) {
    _switched.sound->stop();
    Value settings = audioConfig()["music"][Value(_switched.key)];
    // The sound stays in _musicCache, so its volume is put back from the fade's 0.
    _switched.sound->setVolume(volumeOf(settings));
  }
  _switched = {};
  if (_playlistPlaying) {
    // The switch paused the playlist; switching back ends that pause, so the watchdog goes on
    // advancing a playlist of several tracks.
    _paused = false;
    playBGM();
  }
}

void AudioService::_resume() {
  if (_switched.sound && !_switched.sound->isPlaying()) _switched.sound->play();
  startWatchdog();
}

// ---- Secondary music ----------------------------------------------------------------------

AudioService::SoundPtr AudioService::getSecondaryBGM(const std::string& key) const {
  for (const auto& [k, s] : _secondary) {
    if (k == key) return s;
  }
  return nullptr;
}

void AudioService::playSecondaryBGM(const std::string& key) {
  Value settings = audioConfig()["music"][Value(key)];
  if (!settings.isTable()) return;
  SoundPtr sound = getSecondaryBGM(key);
  if (!sound) {
    double base = 1;
    sound = createSound(settings, true, base);
    if (!sound) return;
    _secondary.emplace_back(key, sound);
  }
  // With music off the sound is still added to the list, so enableMusic(true) starts it through
  // playSecondaryBGMs().
  if (isMusicOn()) sound->play();
}

void AudioService::playSecondaryBGMs() {
  if (!isMusicOn()) return;
  for (auto& [k, s] : _secondary) s->play();
}

// Stopped sounds stay in the list, ready for the next playSecondaryBGMs().
void AudioService::stopSecondaryBGMs() {
  for (auto& [k, s] : _secondary) s->stop();
}

}  // namespace kelmora
