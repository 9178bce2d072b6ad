// Stream sounds refilled by the sound thread: on the manual output the test
// renders 10 ms at a time and waits (real-time deadline) for a whole pass of
// the thread, so every frame is checked as without the thread; on the
// real-time null output play mode 0 waits for a stream's end.
#include <atomic>
#include <thread>
#include <vector>

#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "sound/sound_stream_support.h"
#include "wait_support.h"

namespace {

class StreamThread : public StreamEngine {
 protected:
  void SetUp() override {
    withThread_ = true;
    StreamEngine::SetUp();
  }
};

TEST_F(StreamThread, FirstFillThenTheDataAheadStaysBetweenThreeQuartersAndSevenEighths) { CaseFirstFillAndAhead(); }

TEST_F(StreamThread, PlayStopAndFromStart) { CasePlayStopAndFromStart(); }

TEST_F(StreamThread, KeepModeThreeHoldsItsFile) { CaseKeepModes(); }

TEST_F(StreamThread, LoopPlaysFrameExactBesideTheThread) {
  Handle h = LoadRamp(44100, 2, 44100, 0);
  ASSERT_NE(h, -1);
  ASSERT_EQ(SetSoundLoopStartMs(250, h), 0);
  auto at = [](int64_t n) { return n < 44100 ? n : 11025 + (n - 44100) % (44100 - 11025); };
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 3 * 44100, at, [&](int64_t n) {
    ASSERT_EQ(GetSoundPosition(h), at(n) * 4) << n;
    // A pass that meets the source's end writes nothing: the safe span itself.
    const int ahead = Ahead(h);
    EXPECT_GE(ahead, 132300) << n;
    EXPECT_LE(ahead, 132300 + 22048) << n;
  }));
  ASSERT_EQ(StopSoundHandle(h), 0);
}

TEST_F(StreamThread, ShortStreamEndsBesideTheThread) {
  Handle h = LoadRamp(22050, 2, 44100);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 22050 + 441, [](int64_t n) { return n < 22050 ? n : 0; }));
  ASSERT_TRUE(WaitUntil("the stream to stop itself", [&] { return CheckSoundPlaying(h) == 0; }));
  EXPECT_EQ(GetSoundPosition(h), 0);
  EXPECT_EQ(Render(441), std::vector<int16_t>(882, 0));
}

// Pausing and resuming after every pass while the thread refills: silence
// while paused, and not one frame lost or repeated.
TEST_F(StreamThread, PauseAndResumeBesideTheThread) {
  Handle h = LoadRamp(44100 * 2, 2, 44100);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 60, [](int64_t n) { return n; }, [&](int64_t) {
    SetSoundHandlesPaused(1);
    EXPECT_EQ(CheckSoundPlaying(h), 0);
    EXPECT_EQ(Render(100), std::vector<int16_t>(200, 0));
    SetSoundHandlesPaused(0);
  }));
}

// Stream sounds are made and deleted while the thread walks the stream list
// for a playing one: their nodes go in and out under the sound lock.
TEST_F(StreamThread, StreamsComeAndGoWhileTheThreadWalksTheList) {
  Handle playing = LoadRamp(44100 * 2, 2, 44100);
  ASSERT_NE(playing, -1);
  ASSERT_EQ(PlaySoundHandle(playing, 3, 1), 0);
  const std::string path = WriteFile("short.wav", RampWav(4410, 2, 44100));
  SetSoundKeepMode(2);
  for (int i = 0; i < 40; ++i) {
    Handle h = LoadSoundFile(path.c_str(), 1, -1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    Render(100);
    ASSERT_EQ(DeleteHandle(h), 0);
  }
  SetSoundKeepMode(0);
  EXPECT_EQ(CheckSoundPlaying(playing), 1);
}

// Another thread walks the stream list under the sound lock, then the buffer
// maker links a node: it takes the same lock, so the thread sanitizer sees the
// walk ordered before the link (without the lock it reports a race).
class StreamListLock : public StreamEngine {};

TEST_F(StreamListLock, BufferMakerLinksUnderTheSoundLock) {
  Handle h = CreateHandle(KindSound, -1);
  ASSERT_NE(h, -1);
  std::atomic<int> walked{0};
  std::thread walker([&] {
    EnterSoundLock();
    int count = 0;
    for (HandleNode* n = SoundState().streamHead.next; n && n != &SoundState().streamTail; n = n->next) ++count;
    LeaveSoundLock();
    walked.store(count + 1, std::memory_order_relaxed);
  });
  ASSERT_TRUE(WaitUntil("the walk", [&] { return walked.load(std::memory_order_relaxed) != 0; }));
  EXPECT_EQ(walked.load(std::memory_order_relaxed), 1);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  ASSERT_EQ(CreateSoundBuffers(&f, 0, 1, 1, h, 0), 0);
  walker.join();
  EXPECT_EQ(SoundState().streamHead.next, &Record(h)->streamNode);
  ASSERT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(SoundState().streamHead.next, &SoundState().streamTail);
}

class StreamRealTime : public StreamEngine {
 protected:
  void SetUp() override {
    withThread_ = true;
    output_ = "null";
    StreamEngine::SetUp();
  }
};

TEST_F(StreamRealTime, PlayModeZeroWaitsForTheEndOfAStream) {
  Handle h = LoadRamp(8820, 2, 44100);  // 0.2 s
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 0, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  EXPECT_EQ(GetSoundPosition(h), 0);
  EXPECT_EQ(Record(h)->active, 0);
}

}  // namespace
