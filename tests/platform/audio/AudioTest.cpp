/*
 * Checks the sound behaviour callers depend on, first on a fake device and then on the SDL_mixer
 * one. The fake tests reach their device through audio() and move time by hand with update(), so
 * positions, fades and stop callbacks come out exact. The SDL tests write small WAV files into a
 * temporary folder and load them through a device of their own. In both groups a sound that cannot
 * be loaded is a null pointer.
 */
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/CoreLog.h"
#include "platform/os/TempFolder.h"

using namespace kelmora::platform;

namespace {

// A mono 16-bit WAV file of silence.
std::string silentWav(double seconds, int rate = 22050) {
  // The frame count drives every size below: 0.5 seconds at 22050 gives 11025 frames, and at two
  // bytes each 22050 bytes of data.
  auto n = static_cast<std::uint32_t>(seconds * rate);
  std::string w = "RIFF";
  // Bytes are written lowest first, as WAV requires, whatever the byte order of the machine.
  auto u32 = [&w](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) w += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  auto u16 = [&w](std::uint16_t v) {
    w += static_cast<char>(v & 0xFF);
    w += static_cast<char>(v >> 8);
  };
  // The RIFF size leaves out its own first eight bytes: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data header make 36, plus the samples.
  u32(36 + n * 2);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * 2));
  u16(2);
  u16(16);
  w += "data";
  u32(n * 2);
  w.append(n * 2, '\0');
  return w;
}

void write(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
  // statement, so the file is complete before a test loads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The device is declared before scoped because members are built in order and scoped takes the
// finished pointer.
struct FakeFixture : ::testing::Test {
  std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
  ScopedAudioDevice scoped{device};
};

}  // namespace

TEST_F(FakeFixture, SoundsMoveOnOnlyWithTheFramesAndTellTheirEnd) {
  device->lengths["a.wav"] = 1.0;
  auto s = audio().load("a.wav", false);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->length(), 1.0);
  int stops = 0;
  s->setStopListener([&] { ++stops; });
  s->play();
  device->update(0.4);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->position(), 0.4, 1e-9);
  s->pause();
  device->update(5);
  EXPECT_NEAR(s->position(), 0.4, 1e-9);
  s->play();  // resumes where it was
  // 0.4 + 0.7 passes the length of 1.0, so the sound ends: the listener hears it once and the
  // position returns to 0 instead of keeping the extra 0.1.
  device->update(0.7);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(stops, 1);
  EXPECT_DOUBLE_EQ(s->position(), 0);
}

TEST_F(FakeFixture, LoopingSoundsWrapAndStopOnlyWhenStopped) {
  auto s = audio().load("loop.wav", true);
  int stops = 0;
  s->setStopListener([&] { ++stops; });
  s->setLooping(true);
  s->play();
  // No length is set for loop.wav, so the expected 0.5 rests on the fake's default length.
  // Wrapping round does not call the stop listener.
  device->update(2.5);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->position(), 0.5, 1e-9);
  EXPECT_EQ(stops, 0);
  s->stop();
  EXPECT_EQ(stops, 1);
  s->stop();  // stopping a stopped sound tells nobody
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(device->loads.back().stream);
}

TEST_F(FakeFixture, MissingFilesGiveNothing) {
  device->missing.push_back("gone.wav");
  EXPECT_EQ(audio().load("gone.wav", false), nullptr);
}

TEST_F(FakeFixture, FadesReachTheirTargetAndCompleteOnce) {
  auto s = audio().load("a.wav", false);
  int done = 0;
  auto f = s->fadeTo(0, 0.5, [&] { ++done; });
  ASSERT_TRUE(f);
  // Half of the fade's time has passed, so the volume is halfway from 1 to 0.
  device->update(0.25);
  EXPECT_NEAR(s->volume(), 0.5, 1e-9);
  EXPECT_EQ(done, 0);
  device->update(0.25);
  EXPECT_DOUBLE_EQ(s->volume(), 0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(f->isActive());
  device->update(1);
  EXPECT_EQ(done, 1);
  // Nothing to fade: the volume is set and no fade is started.
  EXPECT_EQ(s->fadeTo(0, 0.5, [&] { ++done; }), nullptr);
  EXPECT_EQ(s->fadeTo(0.8, 0), nullptr);
  EXPECT_DOUBLE_EQ(s->volume(), 0.8);
  // The callback given to the call that started no fade has not run, so code waiting for it must
  // check for the null result.
  EXPECT_EQ(done, 1);
}

TEST_F(FakeFixture, ANewFadeReplacesTheOldAndFinishJumpsToTheEnd) {
  auto s = audio().load("a.wav", false);
  int first = 0, second = 0;
  s->fadeTo(0, 1, [&] { ++first; });
  device->update(0.5);
  // The old fade is dropped at volume 0.5 without its callback, and the new one starts from there.
  auto f = s->fadeTo(1, 1, [&] { ++second; });
  device->update(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_DOUBLE_EQ(s->volume(), 1);
  auto g = s->fadeTo(0.2, 10, [&] { ++second; });
  // finish() sets the target volume and also runs the completion callback, so second becomes 2.
  g->finish();
  EXPECT_DOUBLE_EQ(s->volume(), 0.2);
  EXPECT_EQ(second, 2);
  // Volumes outside 0 to 1 are clamped to the nearer end.
  s->setVolume(3);
  EXPECT_DOUBLE_EQ(s->volume(), 1);
  s->setVolume(-1);
  EXPECT_DOUBLE_EQ(s->volume(), 0);
}

// The SDL_mixer device on SDL's dummy output (SDL_AUDIODRIVER=dummy in the tests).
TEST(SdlAudioDevice, LoadsPlaysPausesAndStopsDecodedFiles) {
  kelmora::test::TempFolder dir;
  // WAV bytes under an .ogg name: the mixer goes by the bytes.
  write(dir / "tone.ogg", silentWav(0.5));
  SdlAudioDevice device;
  ASSERT_TRUE(device.initialize());
  auto s = device.load(dir / "tone.ogg", false);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->length(), 0.5, 0.01);
  int stops = 0;
  s->setStopListener([&] { ++stops; });
  s->setVolume(0.5);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  // The position follows the seconds passed to update(), not the real-time output, which is why so
  // tight a tolerance holds.
  device.update(0.1);
  EXPECT_NEAR(s->position(), 0.1, 1e-9);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(stops, 1);
  EXPECT_DOUBLE_EQ(s->position(), 0);
  // A start inside the file plays from there.
  s->setPosition(0.25);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->position(), 0.25, 1e-9);
  s->stop();
}

// More sounds than the channels the mixer starts with. The output plays in real time on its own
// thread, so the sounds loop: a sound that ends while a slow machine is still starting the others
// would free its channel and hide a missing one.
TEST(SdlAudioDevice, ManySoundsAtOnceGetChannels) {
  kelmora::test::TempFolder dir;
  write(dir / "a.wav", silentWav(0.1));
  SdlAudioDevice device;
  ASSERT_TRUE(device.initialize());
  std::vector<SoundPtr> sounds;
  int stops = 0;
  // SDL_mixer starts with 8 channels, so 40 sounds at once make the device allocate more.
  for (int i = 0; i < 40; ++i) {
    sounds.push_back(device.load(dir / "a.wav", false));
    ASSERT_TRUE(sounds.back());
    sounds.back()->setLooping(true);
    sounds.back()->setStopListener([&] { ++stops; });
    sounds.back()->play();
  }
  // Checked after the last play(), so an early sound that lost its channel to a later one would
  // show here.
  for (auto& s : sounds) EXPECT_TRUE(s->isPlaying());
  // No sound took another's channel.
  device.update(0.05);
  for (auto& s : sounds) EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(stops, 0);
}

TEST(SdlAudioDevice, BadFilesGiveNothing) {
  kelmora::test::TempFolder dir;
  // The text starts like a WAV file, so the refusal has to come from reading the content.
  write(dir / "junk.wav", "RIFF nonsense, not a sound");
  SdlAudioDevice device;
  device.initialize();
  EXPECT_EQ(device.load(dir / "missing.wav", false), nullptr);
  EXPECT_EQ(device.load(dir / "junk.wav", false), nullptr);
}

TEST(SdlAudioDevice, AMachineWithoutOutputSaysSoOnceAndStaysSilent) {
  kelmora::test::TempFolder dir;
  write(dir / "a.wav", silentWav(0.5));
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the string getenv returned; old then serves just to
  // tell whether the variable was set.
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  int errors = 0;
  int tap = kelmora::addLogTap([&](kelmora::LogLevel level, std::string_view, std::string_view) {
    if (level >= kelmora::LogLevel::Error) ++errors;
  });
  {
    // initialize() is not called here, so the loads themselves meet the missing output. Five
    // failures must log one error between them.
    SdlAudioDevice device;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(device.load(dir / "a.wav", false), nullptr);
  }
  // The tap refers to the local errors counter, so it has to go before the test returns. It
  // outlives the device, so errors logged during its destruction count too.
  kelmora::removeLogTap(tap);
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(errors, 1);
}
