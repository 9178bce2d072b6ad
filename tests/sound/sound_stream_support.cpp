#include "sound/sound_stream_support.h"

#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "wait_support.h"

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

void StreamEngine::Pass(Handle h, int frames, std::vector<int16_t>* out) {
  std::vector<int16_t> v = Render(frames);
  if (out) out->insert(out->end(), v.begin(), v.end());
  if (!withThread_) {
    RefillAllStreamSounds();
    return;
  }
  // The thread writes when no more than the safe span lies ahead.
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(h);
  const int span = r ? GetStreamSizes(r->format.nAvgBytesPerSec, r->format.nBlockAlign).safeSpan : 0;
  const bool watch = r && r->active && !r->endWritten && CheckSoundPlaying(h) == 1;
  LeaveSoundLock();
  if (!watch) return;
  WaitUntil("the sound thread's refill", [&] {
    EnterSoundLock();
    SoundRecord* now = GetSoundRecord(h);
    const bool done = !now || now->endWritten || Ahead(h) > span || CheckSoundPlaying(h) != 1;
    LeaveSoundLock();
    return done;
  });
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
