// The outputs that run on their own threads: the null output renders elapsed
// real time, and SDL2's disk driver writes what it plays to its file: a ramp, a
// sine mixed at other formats and converted, and format switches under way.
#include <sys/stat.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "platform/dsound/dsound_hooks.h"
#include "platform/dsound/dsound_support.h"
#include "wait_support.h"

namespace {

class ThreadOutput : public ManualDevice {
 protected:
  void SetUp() override {}  // each test picks its output first
  void Start(const char* output) {
    setenv("ZARVO_AUDIO", output, 1);
    ClearDsFaults();
    ASSERT_EQ(CreateDirectSoundObject(&device_), DS_OK);
    ASSERT_EQ(device_->Initialize(nullptr), DS_OK);
    ASSERT_STREQ(GetDsOutputName(), output);
    ASSERT_EQ(device_->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
    SetMix(44100, 2, 16);
  }
};

TEST_F(ThreadOutput, NullOutputConsumesRealTime) {
  Start("null");
  IDirectSoundBuffer* b = Ramp(441, 44100, 2);  // 10 ms
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  uint32_t status = 1;
  ASSERT_TRUE(WaitUntil("the output to mix", [&] {
    b->GetStatus(&status);
    return status == 0;
  }));
  EXPECT_GE(GetDsFramesMixed(), 441u);
}

TEST_F(ThreadOutput, SdlDiskDriverWritesTheRampToItsFile) {
  std::string folder = MakeTempFolder();
  std::string file = folder + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Start("sdl");
  const int frames = 4000;
  IDirectSoundBuffer* b = Ramp(frames, 44100, 2);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  uint32_t status = 1;
  ASSERT_TRUE(WaitUntil("the output to mix", [&] {
    b->GetStatus(&status);
    return status == 0;
  }));
  // The driver writes what the mixer gave once its next buffer is asked for.
  const uint64_t done = GetDsFramesMixed();
  ASSERT_TRUE(WaitUntil("the output to mix", [&] { return GetDsFramesMixed() > done + 4096; }));
  primary_->Release();
  primary_ = nullptr;
  device_->Release();
  device_ = nullptr;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  size_t at = 0;
  while (at + 1 < s.size() && !(s[at] == 1 && s[at + 1] == 1)) at += 2;
  ASSERT_LT(at + 2 * (frames - 1), s.size()) << "the ramp is not in the file";
  for (int i = 1; i < frames; ++i) {
    ASSERT_EQ(s[at + 2 * (i - 1)], i) << i;
    ASSERT_EQ(s[at + 2 * (i - 1) + 1], i) << i;
  }
  RemoveFolder(folder);
}

// SDL's disk driver, one buffer of 1024 frames every millisecond: many times
// faster than real time, asleep in between.
class DiskOutput : public ThreadOutput {
 protected:
  void StartDisk() {
    folder_ = MakeTempFolder();
    file_ = folder_ + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    Start("sdl");
  }
  void TearDown() override {
    ThreadOutput::TearDown();
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    SetDsFormatSwitchPauseMs(0);
    if (!folder_.empty()) RemoveFolder(folder_);
  }
  // Device frames (16-bit stereo) in the file so far.
  size_t FramesWritten() const {
    struct stat st {};
    return stat(file_.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) / 4 : 0;
  }
  bool AwaitFrames(size_t frames) {
    return WaitUntil("the device to play", [&] { return FramesWritten() >= frames; });
  }
  // Frames of the file from a frame on, left and right samples interleaved (the
  // driver goes on writing behind).
  std::vector<int16_t> Read(size_t from, size_t frames) const {
    std::vector<int16_t> s(2 * frames);
    std::FILE* in = std::fopen(file_.c_str(), "rb");
    if (!in) return {};
    const bool got =
        std::fseek(in, static_cast<long>(from * 4), SEEK_SET) == 0 && std::fread(s.data(), 4, frames, in) == frames;
    std::fclose(in);
    return got ? s : std::vector<int16_t>{};
  }
  // A looping 16-bit buffer at rate holding 44 periods of a sine in a tenth of a
  // second (440 Hz), on every channel.
  IDirectSoundBuffer* Sine(int rate, int channels, double amplitude) {
    const int frames = rate / 10;
    IDirectSoundBuffer* b = Ramp(frames, rate, channels, 0x80E2, 0);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        s[i * channels + c] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 44 * i / frames)));
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    return b;
  }
  std::string folder_, file_;
};

// A least-squares fit of c + a sin(wn) + b cos(wn) to one channel of a block.
struct SineFit {
  double amplitude, phase, worst;  // phase in device frames; worst: largest residual
};

SineFit FitSine(const std::vector<int16_t>& s, int channel, size_t first, int frames, double w) {
  double m[3][4] = {};
  auto basis = [&](size_t n, double* v) {
    v[0] = 1;
    v[1] = std::sin(w * static_cast<double>(n));
    v[2] = std::cos(w * static_cast<double>(n));
  };
  for (int i = 0; i < frames; ++i) {
    double v[3];
    basis(first + i, v);
    const double y = s[2 * (first + i) + channel];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += v[r] * v[c];
      m[r][3] += v[r] * y;
    }
  }
  for (int k = 0; k < 3; ++k)  // the normal equations are positive definite
    for (int r = 0; r < 3; ++r) {
      if (r == k) continue;
      const double q = m[r][k] / m[k][k];
      for (int c = k; c < 4; ++c) m[r][c] -= q * m[k][c];
    }
  const double x[3] = {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
  SineFit fit{std::hypot(x[1], x[2]), std::atan2(x[2], x[1]) / w, 0};
  for (int i = 0; i < frames; ++i) {
    double v[3];
    basis(first + i, v);
    const double r = s[2 * (first + i) + channel] - (x[0] + x[1] * v[1] + x[2] * v[2]);
    fit.worst = std::max(fit.worst, std::abs(r));
  }
  return fit;
}

// A 440 Hz sine mixed at other rates, mono and stereo, 8 and 16 bits, reaches the
// 44100 Hz device whole: fitted block by block, each block follows the sine
// closely and keeps the first block's phase (a converter that drops part of a
// frame now and then clicks and slips).
TEST_F(DiskOutput, ConvertedSineHasNoDiscontinuity) {
  StartDisk();
  struct Case {
    int rate, channels, bits;
  } cases[] = {
      {48000, 1, 16}, {48000, 2, 16}, {48000, 1, 8}, {48000, 2, 8}, {32000, 1, 16}, {32000, 2, 16},
      {32000, 1, 8},  {32000, 2, 8},  {22050, 1, 16}, {22050, 2, 16}, {22050, 1, 8},  {22050, 2, 8},
  };
  constexpr double kAmplitude = 16000;
  constexpr int kBlock = 1024, kBlocks = 16;
  const double w = 2 * M_PI * 440 / 44100;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bits << " bits");
    SetMix(c.rate, c.channels, c.bits);
    IDirectSoundBuffer* tone = Sine(c.rate, c.channels, kAmplitude);
    ASSERT_EQ(tone->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // A buffer mixed before the last case's Stop can reach the file after it:
    // two more mixes put it there. The tone starts within a few device buffers
    // of the mark (or before: this thread may be held up); the fit starts a
    // buffer later.
    for (int k = 0; k < 2; ++k) {
      const uint64_t mixed = GetDsFramesMixed();
      ASSERT_TRUE(WaitUntil("the device to mix", [&] { return GetDsFramesMixed() > mixed; }));
    }
    const size_t mark = FramesWritten();
    constexpr int kOnsetWithin = 8192, kSettle = 1024;
    const size_t frames = kOnsetWithin + kSettle + kBlock * kBlocks;
    ASSERT_TRUE(AwaitFrames(mark + frames));
    ASSERT_EQ(tone->Stop(), DS_OK);
    const std::vector<int16_t> s = Read(mark, frames);
    ASSERT_FALSE(s.empty());
    size_t onset = 0;
    while (onset < kOnsetWithin && std::abs(s[2 * onset]) < kAmplitude / 4) ++onset;
    ASSERT_LT(onset, static_cast<size_t>(kOnsetWithin)) << "no tone";
    const size_t first = onset + kSettle;
    // An 8-bit mix keeps the top byte of each sample: its steps of 256 show.
    const double bound = c.bits == 8 ? 300 : 60;
    for (int ch = 0; ch < 2; ++ch) {
      const SineFit start = FitSine(s, ch, first, kBlock, w);
      EXPECT_NEAR(start.amplitude, kAmplitude, kAmplitude / 50) << "channel " << ch;
      double worst = 0, slip = 0;
      for (int k = 0; k < kBlocks; ++k) {
        const SineFit fit = FitSine(s, ch, first + static_cast<size_t>(k) * kBlock, kBlock, w);
        worst = std::max(worst, fit.worst);
        slip = std::max(slip, std::abs(std::remainder(fit.phase - start.phase, 2 * M_PI / w)));
      }
      EXPECT_LE(worst, bound) << "channel " << ch;
      EXPECT_LE(slip, 0.05) << "channel " << ch;
    }
  }
}

// The mix format changes again and again while the device plays a constant
// level, each change pausing between the store of the format and the output's
// hearing of it, long enough for the device to ask for sound: no mix of one
// format ever goes through a converter made for another (an 8-bit mix read as
// 16 bits, or the reverse, plays near full scale).
TEST_F(DiskOutput, FormatSwitchNeverMixesThroughTheOldConverter) {
  StartDisk();
  SetMix(22050, 1, 16);
  // 4096 is exact in 8 and in 16 bits.
  IDirectSoundBuffer* level = Ramp(2205, 22050, 1, 0x80E2, 4096);
  ASSERT_EQ(level->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  struct Format {
    int rate, channels, bits;
  } formats[] = {{22050, 1, 8}, {48000, 2, 16}, {32000, 2, 8}, {22050, 2, 16}, {48000, 1, 8}, {32000, 1, 16}};
  SetDsFormatSwitchPauseMs(5);
  constexpr int kSwitches = 36;
  for (int i = 0; i < kSwitches; ++i) {
    const Format& f = formats[i % 6];
    SetMix(f.rate, f.channels, f.bits);
    // The device plays some of this format before the next switch.
    const uint64_t mixed = GetDsFramesMixed();
    ASSERT_TRUE(WaitUntil("the device to mix", [&] { return GetDsFramesMixed() > mixed; }));
  }
  SetDsFormatSwitchPauseMs(0);
  const size_t frames = FramesWritten() + 4096;
  ASSERT_TRUE(AwaitFrames(frames));
  const std::vector<int16_t> s = Read(0, frames);
  ASSERT_FALSE(s.empty());
  size_t wild = 0;
  for (int16_t v : s) wild += std::abs(v) > 8192;
  EXPECT_EQ(wild, 0u) << "of " << s.size() << " samples";
}

}  // namespace
