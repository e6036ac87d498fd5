/*
 * Drives the audio service against a fake device and checks sound pools, volumes and the interplay
 * of playlist, secondary and switched music. SetUp writes sound and music records into the shared
 * config, from which the service takes files, volumes and limits by key. Effects play from pools
 * that preloadSounds or loadSound must create first. Music comes from the playlist until
 * switchMusic fades it out and puts another track in its place; an empty key leads back. Tests
 * move playback, fades and the playlist watchdog on by stepping the engine.
 */
#include "kelmora/foundation/system/AudioService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "platform/os/DeviceFacts.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using platform::FakeAudioDevice;

// The service shares this object with the test, so changing pos between two plays is enough to
// move the camera; setCamera need not be called again.
class FixedCamera : public AudioCamera {
 public:
  std::array<double, 3> pos{0, 0, 0};
  std::array<double, 3> getFictional3DPos() const override { return pos; }
};

struct AudioServiceTest : ::testing::Test {
  std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
  // Put in place before the first AudioService::instance() call, because by the time that returns
  // the device has been initialised. It must follow device, from which it is built.
  platform::ScopedAudioDevice scoped{device};
  // Writes through this value reach the shared config, which is how records and the on/off flags
  // get to the service. After a reset it has to be fetched again.
  Value audio = config()["audio"];

  void SetUp() override {
    // Files without an entry in lengths last 1 s, so step(1.1) outlasts them.
    device->defaultLength = 1;
    sound("click", Value::record({{"filename", "sfx/tap.ogg"}, {"volume", 0.5}}));
    sound("shot", Value::record({{"filename", "sfx/shot.ogg"}, {"volume", 0.2}, {"max", 3}}));
    sound("rare", Value::record({{"filename", "sfx/rare.ogg"}, {"ignore", true}}));
    sound("victory", Value::record({{"filename", "sfx/victory.ogg"}, {"expose", true}}));
    sound("voice", Value::record({{"filename", "sfx/voice.ogg"}, {"offset", 0.25}, {"max", 2}}));
    music("main_music", Value::record({{"filename", "music/theme.ogg"}, {"volume", 0.5}, {"loop", true}}));
    music("combat", Value::record({{"filename", "music/combat.ogg"}, {"volume", 0.8}, {"loop", true}}));
    music("second", Value::record({{"filename", "music/second.ogg"}, {"volume", 0.3}}));
    // The key is the full bundle path, as in the missing list and the recorded loads; the bare
    // file name from the record would not match.
    device->lengths[path("music/second.ogg")] = 3;
  }

  void sound(const std::string& key, Value rec) { audio["sounds"].set(key, rec); }
  void music(const std::string& key, Value rec) { audio["music"].set(key, rec); }
  std::string path(const std::string& file) { return BundleFiles::instance().pathForBundleFile(file); }

  AudioService& service() { return AudioService::instance(); }
  // Moves time on in slices of 0.05 s, so fades and the watchdog get many updates instead of one
  // large jump.
  static void step(double seconds) { Engine::get().stepSeconds(seconds, 0.05); }

  // The service with its sounds preloaded and the one-track playlist playing.
  AudioService& playing() {
    auto& a = service();
    a.preloadSounds();
    // The list must be there before playBGM, which starts with its first entry.
    a.setBGMPlaylist(std::vector<std::string>{"main_music"});
    a.playBGM();
    return a;
  }
};

TEST_F(AudioServiceTest, PreloadMakesOnePoolPerKeyExceptIgnoredOnes) {
  auto& a = service();
  EXPECT_EQ(device->initializations, 1);
  a.preloadSounds();
  EXPECT_TRUE(a.hasSound("click"));
  EXPECT_TRUE(a.hasSound("shot"));
  EXPECT_FALSE(a.hasSound("rare"));
  EXPECT_TRUE(a.playSound("rare").nothing());
  // The ignore flag holds back only the preload; loading the same record by hand makes the key
  // playable.
  a.loadSound("rare", audio["sounds"]["rare"]);
  EXPECT_TRUE(a.playSound("rare"));
  const auto* pool = a.getSound("shot");
  ASSERT_NE(pool, nullptr);
  // A pool starts with one instance even when max is 3; the others are made when they are needed.
  EXPECT_EQ(pool->sounds.size(), 1u);
  EXPECT_EQ(pool->max, Value(3));
  // The record's volume is kept beside the current one, because distance can change the latter and
  // a later play has to find its way back to 0.2.
  EXPECT_DOUBLE_EQ(pool->sounds[0].baseVolume, 0.2);
  EXPECT_DOUBLE_EQ(pool->sounds[0].sound->volume(), 0.2);
  EXPECT_FALSE(pool->sounds[0].sound->streamed());
  a.removeSoundFromCache("shot");
  EXPECT_TRUE(a.playSound("shot").nothing());
}

TEST_F(AudioServiceTest, APoolGrowsToItsMaxThenRefusesWithADebugLine) {
  auto& a = service();
  a.preloadSounds();
  test::LogCapture capture;
  AudioService::Played p[4];
  // All four requests come without a step between them, so none of the earlier plays has ended and
  // the fourth exceeds the max of 3.
  for (auto& x : p) x = a.playSound("shot");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(p[i]) << i;
  EXPECT_NE(p[0].sound, p[1].sound);
  EXPECT_NE(p[1].sound, p[2].sound);
  EXPECT_TRUE(p[3].busy);
  // A busy answer converts to false, so a caller who only tests the result treats it as not
  // played.
  EXPECT_FALSE(p[3]);
  EXPECT_TRUE(capture.containsFrom("kelmora.system.AudioService",
                                   "Sound shot requested to be played but all of it's capacity is used: 3"));
  EXPECT_EQ(a.getSound("shot")->sounds.size(), 3u);
  // Once one ends, it is taken again; the pool does not grow.
  step(1.1);
  // All three instances have run out by now, and the first one in the pool is chosen.
  EXPECT_EQ(a.playSound("shot").sound, p[0].sound);
  EXPECT_EQ(a.getSound("shot")->sounds.size(), 3u);
}

TEST_F(AudioServiceTest, WithoutMaxTheOneInstanceIsTakenEvenWhilePlaying) {
  auto& a = service();
  a.preloadSounds();
  auto first = a.playSound("click");
  // The click record has no max, so a second request gets the same instance instead of a busy
  // answer, and the pool stays at one.
  auto again = a.playSound("click");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.sound, again.sound);
  EXPECT_EQ(a.getSound("click")->sounds.size(), 1u);
}

TEST_F(AudioServiceTest, SoundsOffGiveNothingUnlessOverridden) {
  struct Case {
    const char* name;
    bool configOn;
    bool playerOn;
    bool override;
    bool plays;
  };
  // Without the override both the config and the player must allow sounds; with it, either one may
  // be off.
  const Case cases[] = {
      {"on", true, true, false, true},
      {"player off", true, false, false, false},
      {"config off", false, true, false, false},
      {"player off, override", true, false, true, true},
      {"config off, override", false, true, true, true},
  };
  for (const auto& c : cases) {
    audio.set("sounds_on", c.configOn);
    auto& a = service();
    a.preloadSounds();
    a.enableSounds(c.playerOn);
    auto r = a.playSound("click", {}, c.override);
    EXPECT_EQ(static_cast<bool>(r), c.plays) << c.name;
    if (!c.plays) {
      EXPECT_TRUE(r.nothing()) << c.name;
    }
    // The next round needs a new service that has not seen this round's flags. The reset also
    // discards the config, so audio must be fetched again and SetUp must write the records into it
    // anew.
    Services::get().resetAll();
    audio = config()["audio"];
    SetUp();
  }
}

TEST_F(AudioServiceTest, UnknownKeysGiveNothingSilently) {
  auto& a = service();
  test::LogCapture capture;
  EXPECT_TRUE(a.playSound("nope").nothing());
  EXPECT_EQ(capture.lines().size(), 0u);
}

TEST_F(AudioServiceTest, TheCallbackRunsOnceWhenThisPlayEnds) {
  auto& a = service();
  a.preloadSounds();
  int ended = 0;
  auto r = a.playSound("click", [&] { ++ended; });
  step(0.5);
  EXPECT_EQ(ended, 0);
  // 1.1 s have passed in total and the sound lasts 1 s, so the end falls within this step.
  step(0.6);
  EXPECT_EQ(ended, 1);
  // A later play without a callback does not call the old one.
  a.playSound("click");
  // The same single instance played again, so a callback left on it would have raised the count to
  // 2.
  step(1.1);
  EXPECT_EQ(ended, 1);
}

TEST_F(AudioServiceTest, AnOffsetRestartsTheInstanceThere) {
  auto& a = service();
  a.preloadSounds();
  auto r = a.playSound("voice");
  ASSERT_TRUE(r);
  // The record's offset is the starting position: 0.25 now and 0.75 after half a second. The
  // second check has a tolerance because the position adds up from small steps.
  EXPECT_DOUBLE_EQ(r.sound->position(), 0.25);
  step(0.5);
  EXPECT_NEAR(r.sound->position(), 0.75, 1e-6);
}

TEST_F(AudioServiceTest, InstancesInTheirLastHalfPercentCountAsDone) {
  auto& a = service();
  a.preloadSounds();
  auto r = a.playSound("shot");
  ASSERT_TRUE(r);
  // 0.996 of a 1 s sound lies beyond 99.5 percent. The device still reports it as playing, but the
  // service regards it as free and takes it again, where it would otherwise add a second instance
  // to the pool.
  r.sound->setPosition(0.996);
  EXPECT_TRUE(r.sound->isPlaying());
  EXPECT_FALSE(AudioService::isSoundPlaying(r.sound));
  EXPECT_EQ(a.playSound("shot").sound, r.sound);
}

TEST_F(AudioServiceTest, PositionalVolumeFallsWithDistance) {
  auto& a = service();
  a.preloadSounds();
  auto camera = std::make_shared<FixedCamera>();
  camera->pos = {100, 0, 0};
  a.setCamera(camera);
  struct Case {
    double x, y;
    double volume;  // of the base 0.2
  };
  // The volume falls in a straight line to zero at a distance of 1000: x = 600 is 500 from the
  // camera, so 0.2 * (1 - 500/1000) = 0.1, and 750 away gives 0.05. Farther out it stays at 0 and
  // does not turn negative.
  const Case cases[] = {{100, 0, 0.2}, {600, 0, 0.1}, {100, 750, 0.05}, {1100, 0, 0}, {5000, 0, 0}};
  for (const auto& c : cases) {
    auto r = a.playSoundPositional("shot", c.x, c.y);
    ASSERT_TRUE(r) << c.x;
    EXPECT_NEAR(r.sound->volume(), c.volume, 1e-9) << c.x << "," << c.y;
    // Frees the instance for the next round; the table has more cases than the pool's max of 3.
    r.sound->stop();
  }
  // The height of the camera counts; a larger distance limit carries further.
  camera->pos = {0, 0, 600};
  // From a height of 600 the result is now about 0.183; with the former limit of 1000 it would be
  // 0.08.
  a.setMaxPositionalSoundDistance(7000);
  auto r = a.playSoundPositional("shot", 0, 0);
  EXPECT_NEAR(r.sound->volume(), 0.2 * (1 - 600.0 / 7000), 1e-9);
}

TEST_F(AudioServiceTest, ASilentPositionalInstanceIsFreeForTheNextRequest) {
  auto& a = service();
  a.preloadSounds();
  auto camera = std::make_shared<FixedCamera>();
  a.setCamera(camera);
  // Too far away to be heard, yet the play succeeds and returns an instance with volume 0.
  auto far = a.playSoundPositional("shot", 5000, 0);
  ASSERT_TRUE(far);
  EXPECT_DOUBLE_EQ(far.sound->volume(), 0);
  // The silent instance is still playing but is taken instead of a new one, and its volume must go
  // back to the record's 0.2 or this play would be silent too.
  auto next = a.playSound("shot");
  EXPECT_EQ(next.sound, far.sound);
  EXPECT_DOUBLE_EQ(next.sound->volume(), 0.2);
}

TEST_F(AudioServiceTest, AnExposedSoundTurnsTheMusicDownForItsLength) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  ASSERT_TRUE(track);
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
  a.playSound("victory");
  // The music drops from 0.5 to 0.1 at once, without a step in between, and comes back once the 1
  // s sound is over.
  EXPECT_DOUBLE_EQ(track->volume(), 0.1);
  step(0.9);
  EXPECT_DOUBLE_EQ(track->volume(), 0.1);
  step(0.2);
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
}

TEST_F(AudioServiceTest, OverlappingExposedSoundsRestoreTheEarlierVolume) {
  sound("defeat", Value::record({{"filename", "sfx/defeat.ogg"}, {"expose", true}}));
  device->lengths[path("sfx/defeat.ogg")] = 2;
  auto& a = playing();
  auto track = a.getCurrentBGM();
  a.playSound("victory");
  step(0.5);
  a.playSound("defeat");  // ends at 2.5 s, after the first
  step(0.7);
  // At 1.2 s the first sound has ended, but the second still holds the music down.
  EXPECT_DOUBLE_EQ(track->volume(), 0.1);
  step(1.5);
  // Both have ended by 2.7 s. The volume to restore is the 0.5 from before the first sound, not
  // the 0.1 in force when the second one began.
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
}

TEST_F(AudioServiceTest, PlayBGMStreamsTheTrackAndStartsTheWatchdog) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  ASSERT_TRUE(track);
  EXPECT_TRUE(track->streamed());
  EXPECT_TRUE(track->looping());
  EXPECT_TRUE(track->isPlaying());
  EXPECT_EQ(a.getCurrentBGMKey(), "main_music");
  EXPECT_TRUE(a.isPlaylistPlaying());
  EXPECT_TRUE(a.hasWatchdog());
  ASSERT_NE(a.getCachedMusic("main_music"), nullptr);
  // The cache holds the very object that is playing, not a second copy of the track.
  EXPECT_EQ(a.getCachedMusic("main_music")->sound, track);
  // A looping track never advances.
  step(5);
  EXPECT_EQ(a.getCurrentBGM(), track);
  // The playlist index counts from 1, so this is still the first entry.
  EXPECT_EQ(a.getPlaylistIndex(), 1);
}

TEST_F(AudioServiceTest, MusicOffLeavesTheTrackReadyButSilent) {
  // Has to be set before playing() starts the music. The track is then loaded but not started, and
  // no watchdog runs that could take its silence for the end of the track.
  audio.set("music_on", false);
  auto& a = playing();
  ASSERT_TRUE(a.getCurrentBGM());
  EXPECT_FALSE(a.getCurrentBGM()->isPlaying());
  EXPECT_FALSE(a.hasWatchdog());
}

TEST_F(AudioServiceTest, PlaylistEntriesWithoutARecordAreSkippedQuietly) {
  auto& a = service();
  // The key "nothing" has no music record, so playBGM finds no entry to play and leaves no current
  // track.
  a.setBGMPlaylist(std::vector<std::string>{"nothing"});
  a.playBGM();
  EXPECT_FALSE(a.getCurrentBGM());
}

TEST_F(AudioServiceTest, TheWatchdogAdvancesAndWrapsThePlaylist) {
  auto& a = service();
  // The playlist may be a Value list, as here, or a vector of strings, as in playing().
  a.setBGMPlaylist(Value::list({"second", "main_music"}));
  a.playBGM();
  auto first = a.getCurrentBGM();
  EXPECT_EQ(a.getCurrentBGMKey(), "second");
  step(3.05);  // "second" lasts 3 s; the watchdog notices within a second
  step(1);
  EXPECT_EQ(a.getCurrentBGMKey(), "main_music");
  EXPECT_EQ(a.getPlaylistIndex(), 2);
  a.nextBGM();  // after the last entry comes the first
  EXPECT_EQ(a.getPlaylistIndex(), 1);
  EXPECT_EQ(a.getCurrentBGMKey(), "second");
  EXPECT_TRUE(a.getCurrentBGM()->isPlaying());
}

TEST_F(AudioServiceTest, PauseResumeAndStop) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  step(0.5);
  a.pauseMusic();
  EXPECT_FALSE(track->isPlaying());
  EXPECT_TRUE(a.isPaused());
  EXPECT_FALSE(a.isPlaylistPlaying());
  step(3);  // paused: the watchdog leaves it alone
  EXPECT_EQ(a.getCurrentBGM(), track);
  // Read after 3 s of pause; resuming has to go on from this position and not from the start.
  double at = track->position();
  a.resumeMusic();
  EXPECT_TRUE(track->isPlaying());
  EXPECT_DOUBLE_EQ(track->position(), at);
  EXPECT_FALSE(a.isPaused());
  a.stopMusic();
  EXPECT_FALSE(track->isPlaying());
  EXPECT_FALSE(a.hasWatchdog());
  EXPECT_FALSE(a.isPlaylistPlaying());
}

TEST_F(AudioServiceTest, PauseWithACallbackFadesOutFirst) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  int done = 0;
  a.pauseMusic([&] { ++done; });
  step(0.25);
  // The fade lasts about half a second, so halfway through, the volume of 0.5 has dropped to about
  // 0.25. The tolerance allows for the 0.05 s steps. The callback waits for the end of the fade.
  EXPECT_NEAR(track->volume(), 0.25, 0.03);
  EXPECT_EQ(done, 0);
  step(0.3);
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(track->volume(), 0);
}

TEST_F(AudioServiceTest, EnableMusicSwitchesThePlaylistAndSecondaryMusic) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  // Secondary music plays beside the playlist track, and enableMusic acts on both.
  a.playSecondaryBGM("second");
  auto second = a.getSecondaryBGM("second");
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->isPlaying());
  EXPECT_TRUE(second->streamed());
  a.enableMusic(false);
  EXPECT_FALSE(track->isPlaying());
  EXPECT_FALSE(second->isPlaying());
  a.enableMusic(false);  // unchanged: nothing
  // Noted so that the check below can show that switching music on again plays the loaded objects
  // without loading any file.
  int loads = static_cast<int>(device->loads.size());
  a.enableMusic(true);
  EXPECT_TRUE(track->isPlaying());
  EXPECT_TRUE(second->isPlaying());
  EXPECT_EQ(static_cast<int>(device->loads.size()), loads);
  a.playSecondaryBGM("no_such_music");
  EXPECT_FALSE(a.getSecondaryBGM("no_such_music"));
}

TEST_F(AudioServiceTest, AttemptStopAndResumeOnlyWhileMusicIsEnabled) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  a.attemptStopMusic();
  EXPECT_FALSE(track->isPlaying());
  a.attemptResumeMusic();
  EXPECT_TRUE(track->isPlaying());
  a.enableMusic(false);
  // With music disabled, the attempt has no effect and the track stays silent.
  a.attemptResumeMusic();
  EXPECT_FALSE(track->isPlaying());
}

TEST_F(AudioServiceTest, SwitchInAndBackFadesBothWays) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  a.switchMusic("combat");
  EXPECT_EQ(a.getRequestQueue(), (std::vector<std::string>{"combat"}));
  step(0.25);
  EXPECT_LT(track->volume(), 0.5);
  // The playlist track is still fading out, and the switched music becomes current only when that
  // fade is over.
  EXPECT_TRUE(a.getCurrentMusic().empty());
  step(0.3);
  auto combat = a.getCurrentMusic().sound;
  ASSERT_TRUE(combat);
  EXPECT_EQ(a.getCurrentMusic().key, "combat");
  EXPECT_FALSE(combat->streamed());  // decoded whole
  EXPECT_TRUE(combat->isPlaying());
  EXPECT_DOUBLE_EQ(combat->volume(), 0.8);
  EXPECT_FALSE(track->isPlaying());
  EXPECT_TRUE(a.isPlaylistPlaying());  // remembered for the switch-back

  // An empty key is the switch-back: it takes a request off the queue, fades the switched music
  // out and lets the playlist go on.
  a.switchMusic("");
  EXPECT_TRUE(a.isFadingOut());
  step(0.25);
  EXPECT_LT(combat->volume(), 0.8);
  EXPECT_GT(combat->volume(), 0);
  step(0.3);
  EXPECT_FALSE(a.isFadingOut());
  EXPECT_TRUE(a.getCurrentMusic().empty());
  EXPECT_FALSE(combat->isPlaying());
  EXPECT_DOUBLE_EQ(combat->volume(), 0.8);  // back to its record's volume for next time
  EXPECT_TRUE(track->isPlaying());
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
  EXPECT_TRUE(a.hasWatchdog());
  EXPECT_FALSE(a.isPaused());
  EXPECT_TRUE(a.getRequestQueue().empty());
}

TEST_F(AudioServiceTest, AKeyAskedForTwiceSurvivesOneSwitchBack) {
  auto& a = playing();
  a.switchMusic("combat");
  step(0.6);
  auto combat = a.getCurrentMusic().sound;
  // Combat is already playing, so a second request changes nothing audible and only makes the
  // queue longer.
  a.switchMusic("combat");  // queued only
  EXPECT_EQ(a.getRequestQueue(), (std::vector<std::string>{"combat", "combat"}));
  a.switchMusic("");
  step(1);
  // The switch-back removed one of the two entries. Since combat is still requested it must keep
  // playing at its full 0.8; the next switch-back empties the queue and brings the playlist back.
  EXPECT_EQ(a.getCurrentMusic().sound, combat);
  EXPECT_TRUE(combat->isPlaying());
  EXPECT_DOUBLE_EQ(combat->volume(), 0.8);
  a.switchMusic("");
  step(0.6);
  EXPECT_TRUE(a.getCurrentMusic().empty());
  EXPECT_TRUE(a.getCurrentBGM()->isPlaying());
}

TEST_F(AudioServiceTest, SwitchingWhileMusicIsOffDoesNothing) {
  auto& a = playing();
  a.enableMusic(false);
  a.switchMusic("combat");
  // With music disabled the request is not even queued, so it cannot start later when music is
  // enabled again.
  EXPECT_TRUE(a.getRequestQueue().empty());
  step(1);
  EXPECT_TRUE(a.getCurrentMusic().empty());
}

TEST_F(AudioServiceTest, ANewSwitchFinishesAFadeOutAtOnce) {
  auto& a = playing();
  a.switchMusic("combat");
  step(0.6);
  auto combat = a.getCurrentMusic().sound;
  a.switchMusic("");
  // Stops partway into the fade-out, which needs about half a second, so the next request arrives
  // while it is still running.
  step(0.2);
  a.switchMusic("combat");  // the fade-out ends now, then combat fades in again
  // Checked without a step in between: the call itself has to complete the running fade-out before
  // it deals with the new request.
  EXPECT_FALSE(a.isFadingOut());
  EXPECT_FALSE(combat->isPlaying());
  step(0.6);
  EXPECT_EQ(a.getCurrentMusic().sound, combat);  // taken from the cache
  EXPECT_TRUE(combat->isPlaying());
}

TEST_F(AudioServiceTest, AnUndefinedKeyLeavesThePlaylistPlaying) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  test::LogCapture capture;
  a.switchMusic("no_such_music");
  EXPECT_TRUE(capture.containsFrom("kelmora.system.AudioService", "Cannot play music: undefined key \"no_such_music\"",
                                   LogLevel::Error));
  // Gives a wrongly started fade time to show. The track must still be playing at 0.5 with its
  // watchdog running.
  step(1);
  EXPECT_TRUE(track->isPlaying());
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
  EXPECT_FALSE(a.isPaused());
  EXPECT_TRUE(a.hasWatchdog());
  // A switch-back after the failed request must leave the playlist as it is.
  a.switchMusic("");
  step(1);
  EXPECT_TRUE(track->isPlaying());
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
  EXPECT_TRUE(a.hasWatchdog());
}

TEST_F(AudioServiceTest, AfterASwitchBackAPlaylistOfSeveralTracksStillAdvances) {
  auto& a = service();
  a.setBGMPlaylist(Value::list({"second", "main_music"}));
  a.playBGM();
  a.switchMusic("combat");
  step(0.6);
  a.switchMusic("");
  step(0.6);
  EXPECT_EQ(a.getCurrentBGMKey(), "second");
  EXPECT_FALSE(a.isPaused());
  // Longer than the 3 s of "second", so the track ends during this step. That the next one follows
  // shows that the watchdog came back after the switch.
  step(4);  // "second" ends; the watchdog moves on
  EXPECT_EQ(a.getCurrentBGMKey(), "main_music");
  EXPECT_TRUE(a.getCurrentBGM()->isPlaying());
}

TEST_F(AudioServiceTest, ASwitchBackBeforeTheSwitchedMusicStartsCallsItOff) {
  auto& a = playing();
  auto track = a.getCurrentBGM();
  a.switchMusic("combat");
  // The playlist is still fading out, so combat has not started when the switch-back comes; the
  // fade must be undone and the volume return to 0.5.
  step(0.2);
  a.switchMusic("");
  step(1);
  EXPECT_TRUE(a.getCurrentMusic().empty());
  EXPECT_TRUE(track->isPlaying());
  EXPECT_DOUBLE_EQ(track->volume(), 0.5);
}

TEST_F(AudioServiceTest, WithoutAPlaylistTrackASwitchOnlyQueues) {
  auto& a = service();
  a.switchMusic("combat");
  step(1);
  EXPECT_TRUE(a.getCurrentMusic().empty());
  // playBGM was not called, so there is no track to fade out. The request waits in the queue, and
  // nothing starts by itself.
  EXPECT_EQ(a.getRequestQueue(), (std::vector<std::string>{"combat"}));
}

TEST_F(AudioServiceTest, ResumeReplaysTheSwitchedMusic) {
  auto& a = playing();
  a.switchMusic("combat");
  step(0.6);
  auto combat = a.getCurrentMusic().sound;
  // Paused on the sound itself and not through the service, so _resume has to start it again. It
  // picks the switched music, not the playlist track, and the watchdog runs afterwards.
  combat->pause();
  a._resume();
  EXPECT_TRUE(combat->isPlaying());
  EXPECT_TRUE(a.hasWatchdog());
}

TEST_F(AudioServiceTest, WebBuildsLoadTheMp3FormOfEffectsOnly) {
  auto web = std::make_shared<platform::FakeDeviceFacts>();
  web->brand = "HTML5";
  platform::ScopedDeviceFacts onWeb(web);
  auto& a = playing();
  bool effect = false, track = false;
  // Looks through the recorded loads for both paths. The record names sfx/tap.ogg, so finding the
  // .mp3 path shows that the extension was changed for the effect, while the music keeps .ogg.
  for (const auto& l : device->loads) {
    effect = effect || l.path == path("sfx/tap.mp3");
    track = track || l.path == path("music/theme.ogg");
  }
  EXPECT_TRUE(effect);
  EXPECT_TRUE(track);
  EXPECT_TRUE(a.hasSound("click"));
}

TEST_F(AudioServiceTest, FilesThatDoNotLoadLeaveTheKeyUnplayable) {
  // Marked as missing before the preload. The failed file costs only its own key, and the
  // remaining sounds are still loaded.
  device->missing.push_back(path("sfx/tap.ogg"));
  auto& a = service();
  a.preloadSounds();
  EXPECT_FALSE(a.hasSound("click"));
  EXPECT_TRUE(a.playSound("click").nothing());
  EXPECT_TRUE(a.hasSound("shot"));
}

}  // namespace
}  // namespace kelmora
