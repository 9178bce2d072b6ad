// Compressed WAVE through the compression manager: decoders against SoX's
// decodes of the same files, cut data, block rules, the mask and the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/syslib.h"
#include "sound/converter.h"
#include "sound/converter_support.h"
#include "sound/sound_support.h"

namespace {

// Each file's first samples equal SoX's decode; past SoX's count (the fact
// chunk) only whole blocks follow.
TEST(ConverterAcmWave, DecodesAsSoxDoes) {
  struct Case {
    const char* name;
    int channels;
    int samplesPerBlock;  // 1 for G.711
  } cases[] = {
      {"msadpcm-mono", 1, 500}, {"msadpcm-stereo", 2, 500}, {"imaadpcm-mono", 1, 505},
      {"imaadpcm-stereo", 2, 505}, {"alaw-mono", 1, 1}, {"mulaw-stereo", 2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConverterOn o(ReadFixture(std::string(k.name) + ".wav"));
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.c.method, MethodAcm);
    EXPECT_EQ(o.c.output.wBitsPerSample, 16);
    EXPECT_EQ(o.c.output.nChannels, k.channels);
    std::vector<int16_t> want = AsSamples(ReadFixture(std::string(k.name) + ".sox.raw"));
    ASSERT_FALSE(want.empty());
    std::vector<int16_t> got = o.ReadAll16(3000);
    const int64_t length = GetSoundConverterLength(&o.c);
    EXPECT_EQ(static_cast<int64_t>(got.size()) * 2, length);
    EXPECT_EQ(got.size() % (static_cast<size_t>(k.samplesPerBlock) * k.channels), 0u);
    ASSERT_GE(got.size(), want.size());
    size_t diffs = 0;
    for (size_t i = 0; i < want.size(); ++i) diffs += got[i] != want[i];
    EXPECT_EQ(diffs, 0u);
  }
}

}  // namespace

namespace {

void SetLe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

size_t FindChunk(const std::vector<uint8_t>& file, const char* id) {
  for (size_t i = 12; i + 8 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, id, 4) == 0) return i;
  return 0;
}

// A data chunk that states more than the file holds is cut to the bytes there:
// whole blocks of them convert.
TEST(ConverterAcmWave, DataChunkCutToTheBytesPresent) {
  std::vector<uint8_t> file = ReadFixture("msadpcm-mono.wav");
  const size_t data = FindChunk(file, "data");
  ASSERT_NE(data, 0u);
  for (uint32_t stated : {0x7FFFFF00u, 0xFFFFFFF0u}) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(data + 8 + 3 * 256 + 100));
    SetLe32(cut, data + 4, stated);
    ConverterOn o(cut);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.c.dataSize, 3u * 256 + 100);
    EXPECT_EQ(GetSoundConverterLength(&o.c), 3 * 500 * 2);
    std::vector<int16_t> got = o.ReadAll16();
    ASSERT_EQ(got.size(), 1500u);
    std::vector<int16_t> want = AsSamples(ReadFixture("msadpcm-mono.sox.raw"));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
  }
}

// Less than one block: no estimate of the length, which is then 0.
TEST(ConverterAcmWave, LessThanABlockIsEmpty) {
  std::vector<uint8_t> file = ReadFixture("imaadpcm-mono.wav");
  const size_t data = FindChunk(file, "data");
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(data + 8 + 200));
  ConverterOn o(cut);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(GetSoundConverterLength(&o.c), 0);
  EXPECT_TRUE(o.ReadAll().empty());
}

// PCM the WAVE method would take goes through the manager when that method is
// off: a 16-byte format chunk completed, wider samples cut to their top 16 bits.
TEST(ConverterAcmWave, PcmThroughTheManager) {
  ConverterOn o(RampWav(300, 2, 8000), kConvertWave);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.c.method, MethodAcm);
  std::vector<int16_t> s = o.ReadAll16();
  ASSERT_EQ(s.size(), 600u);
  EXPECT_EQ(s[2 * 299 + 1], 299);
  std::vector<uint8_t> f16 = BuildWav({{"fmt ", FmtBody(1, 1, 8000, 8, 16)}, {"data", {0, 128, 255, 129}}});
  ConverterOn small(f16, kConvertWave);
  ASSERT_EQ(small.result, 0);
  EXPECT_TRUE(small.ReadAll16() == (std::vector<int16_t>{-32768, 0, 32512, 256}));
  // Extensible 24-bit stereo (SoX): the top two bytes of each sample.
  const std::vector<uint8_t> s24 = ReadFixture("sine-s24-stereo.wav");
  ConverterOn ext(s24);
  ASSERT_EQ(ext.result, 0);
  EXPECT_EQ(ext.c.method, MethodAcm);
  std::vector<int16_t> got = ext.ReadAll16();
  ASSERT_EQ(got.size(), 9600u);
  const size_t data = FindChunk(s24, "data") + 8;
  for (size_t i : {size_t{0}, size_t{1}, size_t{101}, size_t{9599}})
    EXPECT_EQ(got[i], static_cast<int16_t>(s24[data + 3 * i + 1] | (s24[data + 3 * i + 2] << 8))) << i;
}

// Only one "bext" is skipped before "fmt ": a LIST there fails both WAVE methods.
TEST(ConverterAcmWave, ListBeforeFormatIsRefused) {
  const std::vector<uint8_t> alaw = ReadFixture("alaw-mono.wav");
  std::vector<uint8_t> file(alaw.begin(), alaw.begin() + 12);
  const uint8_t list[12] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  file.insert(file.end(), list, list + 12);
  file.insert(file.end(), alaw.begin() + 12, alaw.end());
  EXPECT_EQ(ConverterOn(file, kConvertMp3 | kConvertGraph).result, -1);
  std::vector<uint8_t> bext(file);
  std::memcpy(bext.data() + 12, "bext", 4);
  ConverterOn o(bext, kConvertMp3 | kConvertGraph);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.c.method, MethodAcm);
}

}  // namespace

namespace {

// Format chunks the manager must not read past: extra bytes claimed beyond the
// chunk are not there for the decoder, and a huge chunk is refused.
TEST(ConverterAcmWave, FormatChunkBounds) {
  const std::vector<uint8_t> file = ReadFixture("msadpcm-mono.wav");
  const size_t fmt = FindChunk(file, "fmt ");
  const size_t data = FindChunk(file, "data");
  ASSERT_EQ(file[fmt + 4], 50);  // 18 + 32 bytes: seven coefficient pairs
  const std::vector<uint8_t> body(file.begin() + static_cast<long>(fmt + 8), file.begin() + static_cast<long>(fmt + 58));
  const std::vector<uint8_t> samples(file.begin() + static_cast<long>(data + 8), file.end());
  std::vector<uint8_t> cutBody(body.begin(), body.begin() + 30);  // claims 32 extra bytes, holds 12
  EXPECT_EQ(ConverterOn(BuildWav({{"fmt ", cutBody}, {"data", samples}}), kConvertMp3 | kConvertGraph).result, -1);
  EXPECT_EQ(ConverterOn(BuildWav({{"fmt ", body}, {"data", samples}}), kConvertMp3 | kConvertGraph).result, 0);
  std::vector<uint8_t> huge(body);
  huge.resize(65537, 0);
  EXPECT_EQ(ConverterOn(BuildWav({{"fmt ", huge}, {"data", samples}}), kConvertMp3 | kConvertGraph).result, -1);
}

}  // namespace
