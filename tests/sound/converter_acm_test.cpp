// Compressed WAVE through the compression manager: decoders against SoX's
// decodes of the same files, cut data, block rules, the mask and the library.
#include <gtest/gtest.h>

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
