// Ogg Vorbis through the converter (encoded at test time), the media-graph PCM
// method through an opener that stands in for the graph, and the disable mask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "sound/converter.h"
#include "sound/converter_hooks.h"
#include "sound/converter_support.h"
#include "sound/media_encode.h"
#include "sound/sound_support.h"

namespace {

constexpr int kOnlyOgg = 31 & ~kConvertOgg;

struct OggFile {
  OggFile(int rate, int channels, double seconds, bool smallPages = false)
      : rate(rate), channels(channels), frames(static_cast<int>(seconds * rate)) {
    pages = EncodeOggPages(SinePcm(frames, rate, Hz()), rate, channels, smallPages);
    bytes = JoinPages(pages);
  }
  std::vector<double> Hz() const { return channels == 2 ? std::vector<double>{440, 660} : std::vector<double>{440}; }
  int rate, channels, frames;
  std::vector<std::vector<uint8_t>> pages;
  std::vector<uint8_t> bytes;
};

TEST(ConverterOgg, LengthFormatAndContent) {
  for (auto [rate, channels] : {std::pair{44100, 2}, std::pair{22050, 1}}) {
    SCOPED_TRACE(rate);
    OggFile f(rate, channels, 1.0);
    ConverterOn o(f.bytes);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.c.method, MethodOgg);
    EXPECT_EQ(o.c.bufferSize, 4096u);
    const WAVEFORMATEX& w = o.c.output;
    EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(static_cast<int>(w.nSamplesPerSec), rate);
    EXPECT_EQ(w.nChannels, channels);
    EXPECT_EQ(w.wBitsPerSample, 16);
    EXPECT_EQ(w.nBlockAlign, 2 * channels);
    EXPECT_EQ(w.nAvgBytesPerSec, static_cast<uint32_t>(2 * channels * rate));
    EXPECT_EQ(GetSoundConverterLength(&o.c), static_cast<int64_t>(f.frames) * channels * 2);
    std::vector<int16_t> all = o.ReadAll16(5000);
    EXPECT_EQ(static_cast<int64_t>(all.size()) * 2, GetSoundConverterLength(&o.c));
    for (int ch = 0; ch < channels; ++ch) {
      std::vector<int16_t> one = Channel(all, channels, ch);
      EXPECT_NEAR(Rms(one), 11585, 11585 * 0.1);
      EXPECT_NEAR(CrossingsPerSecond(one, rate), 2 * f.Hz()[static_cast<size_t>(ch)], 30);
    }
  }
}

// One byte a sample: unsigned, block align = channels, the same sound.
TEST(ConverterOgg, EightBitOutput) {
  OggFile f(22050, 2, 0.5);
  ConverterOn wide(f.bytes);
  ConverterOn narrow(f.bytes, 0, 1);
  ASSERT_EQ(wide.result, 0);
  ASSERT_EQ(narrow.result, 0);
  EXPECT_EQ(narrow.c.output.wBitsPerSample, 8);
  EXPECT_EQ(narrow.c.output.nBlockAlign, 2);
  EXPECT_EQ(narrow.c.output.nAvgBytesPerSec, 44100u);
  EXPECT_EQ(GetSoundConverterLength(&narrow.c), static_cast<int64_t>(f.frames) * 2);
  std::vector<int16_t> s16 = wide.ReadAll16();
  std::vector<uint8_t> u8 = narrow.ReadAll();
  ASSERT_EQ(u8.size(), s16.size());
  int worst = 0;
  for (size_t i = 0; i < u8.size(); ++i) worst = std::max(worst, std::abs((u8[i] - 128) * 256 - s16[i]));
  EXPECT_LE(worst, 512);
}

// Seeks land where a straight read does; both values of the older-decoder flag
// give the same samples.
TEST(ConverterOgg, SeeksAndOlderDecoderFlag) {
  OggFile f(44100, 2, 1.5);
  ConverterOn ref(f.bytes);
  ASSERT_EQ(ref.result, 0);
  const std::vector<uint8_t> all = ref.ReadAll();
  ConverterOn older(f.bytes, 0, 2, 1);
  ASSERT_EQ(older.result, 0);
  EXPECT_TRUE(older.ReadAll() == all);
  ConverterOn o(f.bytes);
  ASSERT_EQ(o.result, 0);
  std::vector<uint8_t> piece(4000);
  for (int64_t sample : {int64_t{30000}, int64_t{1}, int64_t{60000}, int64_t{59990}, int64_t{0}}) {
    SCOPED_TRACE(sample);
    ASSERT_EQ(SeekSoundConverter(&o.c, sample), 0);
    EXPECT_EQ(o.c.outputPos, sample * 4);
    ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 4000), 4000);
    EXPECT_EQ(std::memcmp(piece.data(), all.data() + sample * 4, 4000), 0);
  }
  // After the end, 0 until a seek.
  o.ReadAll();
  EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 4), 0);
  EXPECT_EQ(SeekSoundConverter(&o.c, 100), 0);
  EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 4), 4);
}

// A lost page is a hole: the output goes on after it.
TEST(ConverterOgg, HoleIsSkipped) {
  OggFile f(44100, 1, 3.0, true);
  ASSERT_GT(f.pages.size(), 8u);
  std::vector<std::vector<uint8_t>> pages = f.pages;
  pages.erase(pages.begin() + static_cast<long>(pages.size() / 3));
  ConverterOn o(JoinPages(pages));
  ASSERT_EQ(o.result, 0);
  const size_t got = o.ReadAll().size();
  EXPECT_GT(got, static_cast<size_t>(GetSoundConverterLength(&o.c)) * 8 / 10);
  EXPECT_LT(got, static_cast<size_t>(GetSoundConverterLength(&o.c)));
}

// Offsets reach the stream's seek whole, beyond 32 bits.
TEST(ConverterOgg, SeekOffsetsStay64Bit) {
  static int64_t seen = 0;
  static int seenOrigin = -1;
  StreamFuncs funcs{};
  funcs.seek = [](StreamValue, int64_t offset, int origin) {
    seen = offset;
    seenOrigin = origin;
    return 0;
  };
  SoundConverter c{};
  c.funcs = funcs;
  ov_callbacks cb = GetConverterOggCallbacks();
  EXPECT_EQ(cb.seek_func(&c, 5000000000LL, 1), 0);
  EXPECT_EQ(seen, 5000000000LL);
  EXPECT_EQ(seenOrigin, 1);
  EXPECT_EQ(cb.seek_func(nullptr, 0, 0), -1);
  EXPECT_EQ(cb.tell_func(nullptr), -1);
  EXPECT_EQ(cb.close_func(&c), 0);
}

TEST(ConverterMask, AllBitsAndAllButOgg) {
  OggFile ogg(22050, 1, 0.2);
  const std::vector<uint8_t> wav = RampWav(1000, 1, 8000);
  const std::vector<uint8_t> mp3 = ReadFixture("mp3-44k-mono-noinfo.mp3");
  struct Case {
    const std::vector<uint8_t>* bytes;
    int mask, result, method;
  } cases[] = {
      {&ogg.bytes, 31, -1, 0},       {&wav, 31, -1, 0},           {&mp3, 31, -1, 0},
      {&ogg.bytes, kOnlyOgg, 0, MethodOgg}, {&wav, kOnlyOgg, -1, 0}, {&mp3, kOnlyOgg, -1, 0},
      {&wav, kConvertWave, 0, MethodAcm},   {&mp3, 0, 0, MethodAcm}, {&ogg.bytes, 0, 0, MethodOgg},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.mask << " " << k.bytes->size());
    ConverterOn o(*k.bytes, k.mask);
    EXPECT_EQ(o.result, k.result);
    if (k.result == 0) {
      EXPECT_EQ(o.c.method, k.method);
    }
  }
}

// The graph method's PCM, filled here as the graph would fill it.
int OpenRampGraph(SoundConverter* c) {
  const std::vector<uint8_t> pcm = RampPcm16(30000, 2);
  ConverterGraphState& g = c->state.graph;
  g.pcm = static_cast<uint8_t*>(TrackedAlloc(pcm.size(), __FILE__, __LINE__));
  std::memcpy(g.pcm, pcm.data(), pcm.size());
  g.capacity = g.bytes = static_cast<uint32_t>(pcm.size());
  c->output = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
  c->bufferSize = 32000;
  return 0;
}

TEST(ConverterGraph, FillSeekLengthAndClose) {
  // Built in: the graph cannot open yet, and says nothing.
  EXPECT_EQ(ConverterOn(std::vector<uint8_t>(500, 7)).result, -1);
  SetGraphMethodOpener(OpenRampGraph);
  const int blocks = TrackedBlockCount();
  {
    ConverterOn o(std::vector<uint8_t>(500, 7));
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.c.method, MethodGraph);
    EXPECT_EQ(GetSoundConverterLength(&o.c), 120000);
    std::vector<int16_t> all = o.ReadAll16(7000);
    ASSERT_EQ(all.size(), 60000u);
    EXPECT_EQ(all[2 * 29999 + 1], static_cast<int16_t>(29999));
    std::vector<int16_t> piece(4);
    ASSERT_EQ(SeekSoundConverter(&o.c, 12345), 0);
    ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 8), 8);
    EXPECT_EQ(piece[0], 12345);
    EXPECT_EQ(piece[3], 12346);
    // Past the end: nothing.
    ASSERT_EQ(SeekSoundConverter(&o.c, 40000), 0);
    EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 8), 0);
  }
  EXPECT_EQ(TrackedBlockCount(), blocks);
  SetGraphMethodOpener(nullptr);
}

}  // namespace
