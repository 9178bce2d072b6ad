// The converter over memory: reads to the end and after it, seeks, the disable
// mask, and the whole conversion of a cut file.
#include "sound/converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "sound/sound_support.h"

namespace {

struct Open {
  explicit Open(const std::vector<uint8_t>& bytes, int mask = 0) : data(bytes) {
    stream = OpenMemStream(data.data(), data.size());
    result = OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), mask, 2, 0);
  }
  ~Open() {
    if (result == 0) CloseSoundConverter(&c);
    CloseMemStream(stream);
  }
  std::vector<uint8_t> data;
  MemStream* stream;
  SoundConverter c;
  int result;
};

TEST(Converter, ReadsToTheEndThenZeroUntilASeek) {
  Open o(RampWav(100, 1, 8000));
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.c.method, MethodWave);
  EXPECT_EQ(GetSoundConverterLength(&o.c), 200);
  std::vector<int16_t> out(150, -1);
  EXPECT_EQ(ReadSoundConverter(&o.c, out.data(), 300), 200);
  EXPECT_EQ(out[99], 99);
  EXPECT_EQ(ReadSoundConverter(&o.c, out.data(), 2), 0);
  // Within 16 bytes of the position and not before the length: the end stays.
  EXPECT_EQ(SeekSoundConverter(&o.c, 100), 0);
  EXPECT_EQ(ReadSoundConverter(&o.c, out.data(), 2), 0);
  EXPECT_EQ(SeekSoundConverter(&o.c, 40), 0);
  EXPECT_EQ(ReadSoundConverter(&o.c, out.data(), 4), 4);
  EXPECT_EQ(out[0], 40);
  EXPECT_EQ(out[1], 41);
}

TEST(Converter, DisableMaskSkipsMethods) {
  EXPECT_EQ(Open(RampWav(10, 1, 8000), 31).result, -1);
  EXPECT_EQ(Open(RampWav(10, 1, 8000), kConvertWave | kConvertWaveAcm).result, -1);
  EXPECT_EQ(Open(RampWav(10, 1, 8000), 30).result, 0);
}

// A data chunk that claims more than is there gives what is there, whole frames.
TEST(Converter, WholeConversionOfACutFile) {
  std::vector<uint8_t> file = RampWav(100, 2, 8000);
  file.resize(file.size() - 4 * 30 - 2);
  Open o(file);
  ASSERT_EQ(o.result, 0);
  WAVEFORMATEX f{};
  void* pcm = nullptr;
  int bytes = 0;
  ASSERT_EQ(ConvertWholeSound(&o.c, &f, &pcm, &bytes), 0);
  EXPECT_EQ(bytes, 69 * 4);
  EXPECT_EQ(static_cast<int16_t*>(pcm)[68 * 2], 68);
  TrackedFree(pcm);
  // Reads stop at the same place and end.
  SeekSoundConverter(&o.c, 0);
  std::vector<uint8_t> all(1000);
  EXPECT_EQ(ReadSoundConverter(&o.c, all.data(), 1000), 69 * 4);
  EXPECT_EQ(ReadSoundConverter(&o.c, all.data(), 1000), 0);
}

TEST(Converter, NotOpenIsRefused) {
  SoundConverter c{};
  char b[4];
  EXPECT_EQ(ReadSoundConverter(&c, b, 4), -1);
  EXPECT_EQ(CloseSoundConverter(&c), -1);
  EXPECT_EQ(GetSoundConverterLength(&c), -1);
}

}  // namespace
