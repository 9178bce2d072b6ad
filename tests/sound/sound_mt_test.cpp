// The sound thread and the real-time null output: the end always joins the
// thread, play mode 0 waits for the end of a sound that the output plays in
// real time, and pausing runs beside the thread's refill passes.
#include <time.h>

#include <functional>

#include "core/system.h"
#include "core/window.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "sound/sound_support.h"
#include "wait_support.h"

namespace {

class SoundThread : public SoundEngine {
 protected:
  void SetUp() override {
    output_ = "null";
    SoundEngine::SetUp();
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_STREQ(GetDsOutputName(), "null");
  }
};

TEST_F(SoundThread, EndJoinsTheThreadEvenWhenThePumpIsQuitting) {
  if (!HasSoundThread()) GTEST_SKIP() << "one processor: no sound thread";
  Handle h = LoadSoundFile(WriteFile("a.wav", RampWav(4410, 2, 44100)).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  SetQuitFlag();
  ASSERT_EQ(TermSoundSystem(), 0);
  EXPECT_EQ(HasSoundThread(), 0);
  EXPECT_EQ(SoundState().stopState.load(), 2);
  EXPECT_EQ(GetDsBufferCount(), 0);
}

TEST_F(SoundThread, NullOutputPlaysInRealTimeAndPlayModeZeroWaitsForTheEnd) {
  const uint64_t before = GetDsFramesMixed();
  ASSERT_TRUE(WaitUntil("the output to mix", [&] { return GetDsFramesMixed() > before + 441; }));
  Handle h = LoadSoundFile(WriteFile("b.wav", RampWav(2205, 2, 44100)).c_str(), 1, -1);  // 50 ms
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 0, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
}

TEST_F(SoundThread, PauseAndResumeBesideTheThread) {
  Handle h = LoadSoundFile(WriteFile("c.wav", RampWav(44100, 2, 44100)).c_str(), 2, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  for (int i = 0; i < 20; ++i) {
    SetSoundHandlesPaused(1);
    EXPECT_EQ(CheckSoundPlaying(h), 0);
    SetSoundHandlesPaused(0);
    EXPECT_EQ(CheckSoundPlaying(h), 1);
  }
  const uint64_t before = GetDsFramesMixed();
  ASSERT_TRUE(WaitUntil("the output to mix", [&] { return GetDsFramesMixed() > before + 441; }));
  EXPECT_GT(GetSoundPosition(h), 0);
}

}  // namespace
