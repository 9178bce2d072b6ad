// Loading sound files: every RIFF layout the WAVE reader meets, float samples,
// refused format chunks, cut data chunks, keep modes, missing files, the
// 181-second limit and WAVE images.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/system.h"
#include "sound/sound_support.h"

namespace {

class SoundLoad : public SoundEngine {
 protected:
  void SetUp() override {
    SoundEngine::SetUp();
    ASSERT_EQ(InitEngine(), 0);
  }
  Handle LoadBytes(const std::vector<uint8_t>& bytes) { return LoadSoundFile(WriteFile("in.wav", bytes).c_str(), 1, -1); }
  // The decoded PCM of a loaded sound, as 16-bit samples.
  std::vector<int16_t> Pcm16(Handle h) {
    SoundRecord* r = Record(h);
    std::vector<int16_t> v(static_cast<size_t>(r->pcmSize) / 2);
    std::memcpy(v.data(), r->pcm, v.size() * 2);
    return v;
  }
};

std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 0x11) { return std::vector<uint8_t>(n, fill); }

TEST_F(SoundLoad, ChunkLayouts) {
  const std::vector<uint8_t> fmt = FmtBody(1, 1, 8000, 16);
  const std::vector<uint8_t> data = RampPcm16(10, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool loads;
  } cases[] = {
      {"plain", BuildWav({{"fmt ", fmt}, {"data", data}}), true},
      {"bext first", BuildWav({{"bext", Bytes(40)}, {"fmt ", fmt}, {"data", data}}), true},
      {"odd bext, no pad", BuildWav({{"bext", Bytes(7)}, {"fmt ", fmt}, {"data", data}}, false), true},
      {"LIST before fmt", BuildWav({{"LIST", Bytes(12)}, {"fmt ", fmt}, {"data", data}}), false},
      {"two bext", BuildWav({{"bext", Bytes(4)}, {"bext", Bytes(4)}, {"fmt ", fmt}, {"data", data}}), false},
      {"odd chunks padded", BuildWav({{"fmt ", fmt}, {"LIST", Bytes(5)}, {"junk", Bytes(3)}, {"data", data}}), true},
      {"16-byte fmt", BuildWav({{"fmt ", FmtBody(1, 1, 8000, 16, 16)}, {"data", data}}), true},
      {"no data", BuildWav({{"fmt ", fmt}, {"LIST", Bytes(4)}}), false},
      {"no WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    Handle h = LoadBytes(c.file);
    EXPECT_EQ(h != -1, c.loads) << c.name;
    if (h == -1) continue;
    EXPECT_EQ(Pcm16(h), std::vector<int16_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.name;
    EXPECT_EQ(Record(h)->format.cbSize, 0) << c.name;
    EXPECT_EQ(Record(h)->format.wBitsPerSample, 16) << c.name;
  }
  EXPECT_EQ(CountContaining(LogLines(), "音声ファイルのＰＣＭへの変換に失敗しました"), 5) << Log();
}

// Format chunks: PCM of 8 to 32 bits with 1 to 8 channels and 100 to 200000 Hz,
// 32-bit float; block align and average bytes come from the other fields.
TEST_F(SoundLoad, FormatChunksCheckedAndCompleted) {
  struct Case {
    std::vector<uint8_t> fmt;
    bool loads;
  } cases[] = {
      {FmtBody(1, 2, 44100, 24), true},
      {FmtBody(1, 8, 100, 32), true},
      {FmtBody(1, 1, 200000, 8), true},
      {FmtBody(1, 0, 44100, 16), false},
      {FmtBody(1, 9, 44100, 16), false},
      {FmtBody(1, 1, 0, 16), false},
      {FmtBody(1, 1, 99, 16), false},
      {FmtBody(1, 1, 44100, 12), false},
      {FmtBody(1, 1, 44100, 0), false},
      {FmtBody(3, 1, 44100, 16), false},
      {FmtBody(3, 1, 44100, 64), false},
      {FmtBody(2, 1, 44100, 4), false},
      {FmtBody(1, 1, 44100, 16, 10), false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> fmt = c.fmt;
    if (fmt.size() >= 14) {
      // Wrong stated block align and rate: derived instead.
      fmt[8] = fmt[9] = fmt[10] = fmt[11] = 0;
      fmt[12] = 1;
      fmt[13] = 0;
    }
    Handle h = LoadBytes(BuildWav({{"fmt ", fmt}, {"data", Bytes(96)}}));
    EXPECT_EQ(h != -1, c.loads) << testing::PrintToString(c.fmt);
    if (h == -1) continue;
    const WAVEFORMATEX& f = Record(h)->format;
    EXPECT_EQ(f.nBlockAlign, f.nChannels * f.wBitsPerSample / 8);
    EXPECT_EQ(f.nAvgBytesPerSec, f.nBlockAlign * f.nSamplesPerSec);
  }
}

TEST_F(SoundLoad, SixteenByteFormatTakesBitsFromTheBlockAlign) {
  std::vector<uint8_t> fmt = FmtBody(1, 2, 8000, 16, 16);
  fmt[14] = 99;  // the stated bits are not read
  Handle h = LoadBytes(BuildWav({{"fmt ", fmt}, {"data", RampPcm16(4, 2)}}));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Record(h)->format.wBitsPerSample, 16);
  EXPECT_EQ(Record(h)->format.cbSize, 0);
}

TEST_F(SoundLoad, FloatSamplesBecomeSixteenBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Handle h = LoadBytes(BuildWav({{"fmt ", FmtBody(3, 1, 8000, 32)},
                                 {"data", LeFloats({1.0f, -1.0f, 0.5f, 0.0f, -0.5f, 2.0f, -3.0f, nan, inf, -inf,
                                                    1.0f / 65536})}}));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Pcm16(h), std::vector<int16_t>({32767, -32768, 16384, 0, -16384, 32767, -32768, 0, 32767, -32768, 0}));
  const WAVEFORMATEX& f = Record(h)->format;
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nBlockAlign, 2);
  EXPECT_EQ(f.nAvgBytesPerSec, 16000u);
}

// A data chunk that states more than the file holds is cut at the file's end;
// a part frame at the end is not a frame.
TEST_F(SoundLoad, TruncatedDataIsCut) {
  std::vector<uint8_t> file = BuildWav({{"fmt ", FmtBody(1, 2, 8000, 16)}, {"data", RampPcm16(1000, 2)}});
  file.resize(file.size() - 4 * 400 - 3);
  Handle h = LoadBytes(file);
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetSoundLengthSamples(h), 599);
  std::vector<uint8_t> floats = BuildWav({{"fmt ", FmtBody(3, 2, 8000, 32)}, {"data", LeFloats({0.5f, 0.5f, 0.25f})}});
  floats.resize(floats.size() - 1);  // one float and a part
  h = LoadBytes(floats);
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetSoundLengthSamples(h), 1);
  // Nothing whole at all: no buffer can hold it, so it is an empty stream sound.
  h = LoadBytes(BuildWav({{"fmt ", FmtBody(1, 1, 8000, 16)}, {"data", Bytes(1)}}));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Record(h)->streamFlag, 1);
  EXPECT_EQ(GetSoundLengthSamples(h), 0);
}

TEST_F(SoundLoad, KeepModes) {
  EXPECT_EQ(SetSoundKeepMode(2), 0);
  EXPECT_EQ(SetSoundKeepMode(4), -1);
  EXPECT_EQ(SetSoundKeepMode(-1), -1);
  SoundLoadSettings s{};
  GetSoundLoadSettings(&s);
  EXPECT_EQ(s.keepMode, 2);
  EXPECT_EQ(s.oggBytesPerSample, 2);
  std::string path = WriteFile("k.wav", RampWav(10, 1, 8000));
  Handle streamed = LoadSoundFile(path.c_str(), 1, -1);
  ASSERT_NE(streamed, -1);
  EXPECT_EQ(Record(streamed)->streamFlag, 1);
  EXPECT_EQ(Record(streamed)->sources[0].type, 2);
  ASSERT_EQ(SetSoundKeepMode(1), 0);
  GetSoundLoadSettings(&s);
  EXPECT_EQ(s.keepMode, 0);
  Handle normal = LoadSoundFile(path.c_str(), 1, -1);
  ASSERT_NE(normal, -1);
  EXPECT_EQ(Record(normal)->streamFlag, 0);
  // A file that is not a sound leaves no handle in either mode.
  std::string bad = WriteFile("bad.wav", Bytes(64));
  EXPECT_EQ(LoadSoundFile(bad.c_str(), 1, -1), -1);
  ASSERT_EQ(SetSoundKeepMode(2), 0);
  EXPECT_EQ(LoadSoundFile(bad.c_str(), 1, -1), -1);
  EXPECT_TRUE(LinesInOrder(LogLines(), {"音声データのオープンに失敗しました",
                                        "右記のＷＡＶファイルのセットアップに失敗しました：" + bad + " "}))
      << Log();
  EXPECT_EQ(GetHandleKindManager(KindSound)->count, 2);
}

TEST_F(SoundLoad, MissingFileLogsBothLines) {
  std::string path = folder_ + "/none.wav";
  EXPECT_EQ(LoadSoundFile(path.c_str(), 3, -1), -1);
  EXPECT_TRUE(LinesInOrder(LogLines(), {"右記のファイルのオープンに失敗しました：" + path,
                                        "右記の音声ファイルのロードに失敗しました_1：" + path}))
      << Log();
  EXPECT_EQ(GetHandleKindManager(KindSound)->count, 0);
}

// 100 Hz, 8 bits, mono: 100 bytes a second.
TEST_F(SoundLoad, UnderOneHundredEightyOneSecondsIsANormalSoundAndLongerAStream) {
  Handle h = LoadBytes(BuildWav({{"fmt ", FmtBody(1, 1, 100, 8)}, {"data", Bytes(18090, 0x80)}}));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Record(h)->streamFlag, 0);
  EXPECT_EQ(GetSoundLengthMs(h), 180900);
  Handle longer = LoadBytes(BuildWav({{"fmt ", FmtBody(1, 1, 100, 8)}, {"data", Bytes(18100, 0x80)}}));
  ASSERT_NE(longer, -1);
  EXPECT_EQ(Record(longer)->streamFlag, 1);
  EXPECT_EQ(Record(longer)->sources[0].type, 2);
  EXPECT_EQ(GetSoundLengthMs(longer), 181000);
}

TEST_F(SoundLoad, WaveImageLoadsBack) {
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  std::vector<uint8_t> pcm = RampPcm16(50, 1);
  void* image = nullptr;
  int size = 0;
  ASSERT_EQ(MakeWaveImage(&image, &size, &f, 18, pcm.data(), static_cast<int>(pcm.size())), 0);
  EXPECT_EQ(size, 46 + 100);
  Handle h = CreateHandle(KindSound, -1);
  SoundLoadSettings s{0, 0, 2, 0};
  ASSERT_EQ(LoadSoundFromImage(&s, h, image, size, 2, -1, 0), 0);
  EXPECT_EQ(Pcm16(h)[49], 49);
  EXPECT_EQ(Record(h)->bufferCount, 2);
  EXPECT_EQ(LoadSoundFromImage(&s, h, image, size, 11, -1, 0), -1);
  TrackedFree(image);
  DeleteHandle(h);
}

}  // namespace

namespace {

// Files written by another program (see tests/fixtures/sound/README.md).
TEST_F(SoundLoad, FilesMadeBySox) {
  const std::string dir = std::string(ZARVO_FIXTURES) + "/sound/";
  struct Case {
    const char* name;
    int channels, bits, rate, frames, peak;  // peak: 0 unchecked
  } cases[] = {
      {"sine-u8-mono.wav", 1, 8, 22050, 2205, 0},
      {"sine-s16-stereo.wav", 2, 16, 44100, 4410, 0},
      {"sine-f32-mono.wav", 1, 16, 44100, 4410, 16384},
      // Extensible tag: through the compression manager, to 16 bits.
      {"sine-s24-stereo.wav", 2, 16, 48000, 4800, 0},
  };
  for (const Case& c : cases) {
    Handle h = LoadSoundFile((dir + c.name).c_str(), 1, -1);
    ASSERT_NE(h, -1) << c.name;
    const WAVEFORMATEX& f = Record(h)->format;
    EXPECT_EQ(f.nChannels, c.channels) << c.name;
    EXPECT_EQ(f.wBitsPerSample, c.bits) << c.name;
    EXPECT_EQ(static_cast<int>(f.nSamplesPerSec), c.rate) << c.name;
    EXPECT_EQ(GetSoundLengthSamples(h), c.frames) << c.name;
    if (c.peak == 0) continue;
    int peak = 0;
    for (int16_t s : Pcm16(h)) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(peak, c.peak, c.peak / 50) << c.name;
  }
}

}  // namespace
