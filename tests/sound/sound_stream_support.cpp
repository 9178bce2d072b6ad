#include "sound/sound_stream_support.h"

#include <dirent.h>
#include <unistd.h>

#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "wait_support.h"

namespace {

int64_t Same(int64_t n) { return n; }

}  // namespace

void StreamEngine::SetUp() {
  SetSoundThreadDisabled(withThread_ ? 0 : 1);
  SoundEngine::SetUp();
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(GetDsMixFormat().nSamplesPerSec, 44100u);
  if (withThread_ && !HasSoundThread()) GTEST_SKIP() << "one processor: no sound thread";
}

void StreamEngine::TearDown() {
  SoundEngine::TearDown();
  SetSoundThreadDisabled(0);
}

Handle StreamEngine::LoadRamp(int frames, int channels, int rate, int keepMode, const std::string& name) {
  SetSoundKeepMode(keepMode);
  Handle h = LoadSoundFile(WriteFile(name, RampWav(frames, channels, rate)).c_str(), 1, -1);
  SetSoundKeepMode(0);
  return h;
}

int StreamEngine::Ahead(Handle h) const {
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(h);
  int ahead = -1;
  if (r && r->streamFlag) {
    int c = static_cast<int>(Cursor(h, 0));
    ahead = (r->writePos - c + r->streamBufferSize) % r->streamBufferSize;
  }
  LeaveSoundLock();
  return ahead;
}

void StreamEngine::Pass(Handle, int frames, std::vector<int16_t>* out) {
  std::vector<int16_t> v = Render(frames);
  if (out) out->insert(out->end(), v.begin(), v.end());
  if (!withThread_) {
    RefillAllStreamSounds();
    return;
  }
  // A whole pass of the thread after the frames were rendered: one ending
  // now may have read the cursor before.
  const uint64_t seen = GetStreamRefillPasses();
  WaitUntil("the sound thread's refill", [&] { return GetStreamRefillPasses() >= seen + 2; });
}

StreamEngine::StreamFields StreamEngine::State(Handle h) const {
  EnterSoundLock();
  StreamFields f{};
  if (SoundRecord* r = GetSoundRecord(h)) {
    f.streamFlag = r->streamFlag;
    f.writePos = r->writePos;
    f.safePos = r->safePos;
    f.active = r->active;
    f.allDone = r->allDone;
  }
  LeaveSoundLock();
  return f;
}

bool StreamEngine::PlayAndCheck(Handle h, int first, int frames, const std::function<int64_t(int64_t)>& expect,
                                const std::function<void(int64_t)>& each) {
  int64_t n = first, rendered = first;
  while (rendered < first + frames) {
    std::vector<int16_t> out;
    Pass(h, 441, &out);
    rendered += static_cast<int64_t>(out.size() / 2);
    for (size_t i = 0; i < out.size() / 2 && n < first + frames; ++i, ++n) {
      const int16_t want = static_cast<int16_t>(expect(n));
      if (out[2 * i] != want) {
        ADD_FAILURE() << "frame " << n << ": " << out[2 * i] << ", expected " << want;
        return false;
      }
    }
    if (each) each(rendered);
    if (::testing::Test::HasFatalFailure()) return false;
  }
  return true;
}

// 44100 Hz 16-bit stereo and 22050 Hz: the first fill, then the data ahead of
// the cursor after every pass lies above the safe span and at most a chunk over.
void StreamEngine::CaseFirstFillAndAhead() {
  struct Case {
    int rate;
    int firstFill, chunk, safeSpan;
  } cases[] = {{44100, 132300, 22048, 132300}, {22050, 66148, 11024, 66152}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Handle h = LoadRamp(c.rate * 4, 2, c.rate);  // 4 s
    ASSERT_NE(h, -1);
    EXPECT_EQ(State(h).streamFlag, 1);
    EXPECT_EQ(State(h).active, 1);
    EXPECT_EQ(State(h).writePos, c.firstFill);
    EXPECT_EQ(State(h).safePos, 0);
    EXPECT_EQ(CheckSoundPlaying(h), 0);
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    // Frames of the mix at 44100 Hz; a 22050 Hz frame sounds twice.
    const int step = 44100 / c.rate;
    int passes = 0;
    ASSERT_TRUE(PlayAndCheck(h, 0, 3 * 44100, [&](int64_t n) { return n / step; }, [&](int64_t) {
      ++passes;
      const int ahead = Ahead(h);
      EXPECT_GT(ahead, c.safeSpan) << "pass " << passes;
      EXPECT_LE(ahead, c.safeSpan + c.chunk) << "pass " << passes;
    }));
    EXPECT_EQ(GetSoundPosition(h), 3 * 44100 / step * 4);
    ASSERT_EQ(StopSoundHandle(h), 0);
    DeleteHandle(h);
  }
}

// Without a mode switch a stopped stream goes on; a finished stream switched
// from once to loop starts again, and looping wraps to its start.
void StreamEngine::CasePlayStopAndFromStart() {
  Handle h = LoadRamp(22050, 2, 44100);  // 0.5 s
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  EXPECT_EQ(PlaySoundHandle(h, 1, 0), -1);  // playing, from-start 0
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 10, Same));
  // From-start 1 while playing starts again.
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 441 * 10, Same));
  // Stop, then from-start 0 goes on from there without a new first fill.
  ASSERT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  const int w = State(h).writePos;
  Pass(h);  // a stopped stream is left as it is
  EXPECT_EQ(State(h).writePos, w);
  EXPECT_EQ(GetSoundPosition(h), 441 * 10 * 4);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  EXPECT_EQ(State(h).writePos, w);
  ASSERT_TRUE(PlayAndCheck(h, 441 * 10, 441 * 10, Same));
  // The end has been written; stopped and played from-start 0 as a loop, it
  // starts from the beginning and wraps at its end.
  EXPECT_EQ(State(h).allDone, 1);
  ASSERT_EQ(StopSoundHandle(h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 3, 0), 0);
  ASSERT_TRUE(PlayAndCheck(h, 0, 22050 * 3, [](int64_t n) { return n % 22050; },
                           [&](int64_t n) { ASSERT_EQ(GetSoundPosition(h), n % 22050 * 4) << n; }));
  ASSERT_EQ(StopSoundHandle(h), 0);
}

// Keep mode 2 reads the file into memory and closes it; keep mode 3 plays from
// the open file until the handle goes.
void StreamEngine::CaseKeepModes() {
  auto opened = [](const std::string& path) {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
      char target[4096];
      ssize_t n = readlinkat(dirfd(d), e->d_name, target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) ++count;
    }
    closedir(d);
    return count;
  };
  struct Case {
    int keepMode, type, openFiles;
  } cases[] = {{2, 2, 0}, {3, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepMode);
    std::string name = "keep" + std::to_string(c.keepMode) + ".wav";
    Handle h = LoadRamp(44100 * 2, 2, 44100, c.keepMode, name);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Record(h)->sources[0].type, c.type);
    const std::string path = folder_ + "/" + name;
    EXPECT_EQ(opened(path), c.openFiles);
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    ASSERT_TRUE(PlayAndCheck(h, 0, 44100, Same));
    ASSERT_EQ(DeleteHandle(h), 0);
    EXPECT_EQ(opened(path), 0);
  }
}
