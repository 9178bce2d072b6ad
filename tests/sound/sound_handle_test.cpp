// Sound handles on the manual output: a loaded ramp plays back exactly, the
// buffers are taken in turn, busy buffers, buffer counts, pause and resume,
// volumes, pan, frequency, position and length, and play mode 0.
#include <string>
#include <vector>

#include "core/system.h"
#include "core/window.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_support.h"

namespace {

class SoundPlay : public SoundEngine {
 protected:
  void SetUp() override {
    SoundEngine::SetUp();
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(GetDsMixFormat().nSamplesPerSec, 44100u);
  }
  Handle Load(int frames, int buffers, int channels = 2, int rate = 44100) {
    return LoadSoundFile(WriteFile("ramp.wav", RampWav(frames, channels, rate)).c_str(), buffers, -1);
  }
};

TEST_F(SoundPlay, LoadedRampPlaysBackExactly) {
  Handle h = Load(2000, 3);
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetSoundLengthSamples(h), 2000);
  EXPECT_EQ(GetSoundLengthMs(h), 45);
  EXPECT_EQ(GetSoundFrequency(h), 44100);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  std::vector<int16_t> out = Render(2100);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(out[2 * i], i) << i;
  for (int i = 2000; i < 2100; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  EXPECT_EQ(CheckSoundPlaying(h), 0);
}

TEST_F(SoundPlay, PlaysTakeTheBuffersInTurnAndTheFourthCutsTheFirst) {
  Handle h = Load(1000, 3);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Record(h)->bufferCount, 3);
  const int order[4] = {1, 2, 0, 1};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    EXPECT_EQ(Record(h)->currentBuffer, order[k]);
    Render(10);
  }
  // Buffer 1 started again 10 frames ago; 2 runs for 30, 0 for 20.
  EXPECT_EQ(Cursor(h, 1), 10u * 4);
  EXPECT_EQ(Cursor(h, 2), 30u * 4);
  EXPECT_EQ(Cursor(h, 0), 20u * 4);
  // Three instances sum: 10 + 30 + 20.
  std::vector<int16_t> out = Render(1);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
}

TEST_F(SoundPlay, FromStartZeroOnABusySoundLeavesItPlaying) {
  Handle h = Load(1000, 1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  Render(10);
  EXPECT_EQ(PlaySoundHandle(h, 1, 0), 0);
  Render(10);
  EXPECT_EQ(Cursor(h, 0), 20u * 4);
  // Stopped, from-start 0 resumes where it stood.
  ASSERT_EQ(StopSoundHandle(h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_EQ(Render(1)[0], 20);
  EXPECT_EQ(GetSoundPosition(h), 21 * 4);
  EXPECT_EQ(GetSoundTimeMs(h), 0);
  EXPECT_EQ(SetSoundPosition(44 * 4, h), 0);
  EXPECT_EQ(Render(1)[0], 44);
}

TEST_F(SoundPlay, BufferCountsZeroAndEleven) {
  Handle none = Load(100, 0);
  ASSERT_NE(none, -1);
  EXPECT_EQ(Record(none)->bufferCount, 0);
  EXPECT_EQ(PlaySoundHandle(none, 1, 1), -1);
  EXPECT_EQ(StopSoundHandle(none), 0);
  Handle many = Load(100, 11);
  ASSERT_NE(many, -1);
  EXPECT_EQ(Record(many)->bufferCount, 10);
  // A refused duplicate shortens the list.
  SetDsFault(DsOp::DuplicateSoundBuffer, 3);
  Handle fewer = Load(100, 5);
  ASSERT_NE(fewer, -1);
  EXPECT_EQ(Record(fewer)->bufferCount, 3);
}

TEST_F(SoundPlay, PauseTwiceThenResume) {
  Handle looped = Load(100, 1);
  Handle stopped = Load(100, 1);
  ASSERT_EQ(PlaySoundHandle(looped, 3, 1), 0);
  ASSERT_EQ(PlaySoundHandle(stopped, 1, 1), 0);
  SetSoundHandlesPaused(1);
  EXPECT_EQ(CheckSoundPlaying(looped), 0);
  EXPECT_EQ(Record(looped)->wasPlaying[0], 1);
  SetSoundHandlesPaused(1);  // the first pause's flags stay
  EXPECT_EQ(Record(looped)->wasPlaying[0], 1);
  ASSERT_EQ(StopSoundHandle(stopped), 0);
  SetSoundHandlesPaused(0);
  EXPECT_EQ(CheckSoundPlaying(looped), 1);
  EXPECT_EQ(CheckSoundPlaying(stopped), 0);
  uint32_t status = 0;
  Record(looped)->slots[0].buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  EXPECT_EQ(Record(looped)->pauseTaken[0], 0);
}

TEST_F(SoundPlay, Volume255Scale) {
  Handle h = Load(100, 2);
  const int cases[][2] = {{255, 0}, {256, 0}, {1000, 0}, {128, -299}, {64, -600}, {1, -2406}, {0, -10000}, {-5, -10000}};
  for (const auto& c : cases) {
    ASSERT_EQ(SetSoundVolume255(c[0], h), 0);
    EXPECT_EQ(Record(h)->volume, c[1]) << c[0];
    EXPECT_EQ(GetSoundVolumeRaw(h), c[1] + 10000) << c[0];
    int32_t other = 1;
    Record(h)->slots[1].buffer->GetVolume(&other);
    EXPECT_EQ(other, c[1]);
  }
  EXPECT_EQ(SetSoundVolume255(100, -1), -1);
  EXPECT_EQ(SetSoundVolumeRaw(12000, h), 0);
  EXPECT_EQ(Record(h)->volume, 0);
  EXPECT_EQ(SetSoundVolumeRaw(-3, h), 0);
  EXPECT_EQ(Record(h)->volume, -10000);
}

TEST_F(SoundPlay, PanAndFrequencyReachEveryBuffer) {
  Handle h = Load(400, 2);
  ASSERT_EQ(SetSoundPan(20000, h), 0);
  EXPECT_EQ(GetSoundPan(h), 10000);
  ASSERT_EQ(SetSoundFrequency(22050, h), 0);
  EXPECT_EQ(GetSoundFrequency(h), 22050);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  std::vector<int16_t> out = Render(20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(out[2 * i], 0) << i;  // right pan: the left side is silent
    EXPECT_EQ(out[2 * i + 1], i / 2) << i;
  }
  ASSERT_EQ(SetSoundFrequency(-1, h), 0);
  EXPECT_EQ(Record(h)->frequency, 0);
  EXPECT_EQ(GetSoundFrequency(h), 44100);
}

TEST_F(SoundPlay, InvalidHandlesAndNoDevice) {
  EXPECT_EQ(PlaySoundHandle(-1, 1, 1), -1);
  EXPECT_EQ(StopSoundHandle(0x12345678), -1);
  EXPECT_EQ(CheckSoundPlaying(-1), -1);
  Handle h = Load(100, 1);
  EXPECT_EQ(SetSoundLoopStartMs(-1, h), 0);
  EXPECT_EQ(SetSoundLoopStartMs(0, -1), -1);
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), -1);
  EXPECT_EQ(LoadSoundFile("x.wav", 1, -1), -1);
}

TEST_F(SoundPlay, PlayModeZeroReturnsAtOnceWhenQuitting) {
  Handle h = Load(44100 * 10, 1);
  SetQuitFlag();
  EXPECT_EQ(PlaySoundHandle(h, 0, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 1);  // nothing rendered: still sounding
}

TEST_F(SoundPlay, MsAndSamples) {
  EXPECT_EQ(MsToSamples(44100, 1000), 44100);
  EXPECT_EQ(MsToSamples(44100, 1), 44);
  EXPECT_EQ(SamplesToMs(44099, 44100), 999);
  EXPECT_EQ(MsToSamples(200000, 100000000), 20000000000LL);
}

}  // namespace
