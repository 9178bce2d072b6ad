// Compressed files through the sound system: loaded whole into memory on a
// started engine (the compression library loaded by start-up).
#include <gtest/gtest.h>

#include "core/system.h"
#include "sound/converter_support.h"
#include "sound/media_encode.h"
#include "sound/sound_support.h"

namespace {

class ConverterLoad : public SoundEngine {
 protected:
  void SetUp() override {
    SoundEngine::SetUp();
    ASSERT_EQ(InitEngine(), 0);
  }
};

TEST_F(ConverterLoad, Mp3OggAndAdpcmFiles) {
  const std::vector<int16_t> pcm = SinePcm(11025, 22050, {440});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int rate, channels, frames;
  } cases[] = {
      {"a.mp3", ReadFixture("mp3-44k-mono-noinfo.mp3"), 44100, 1, 21 * 1152},
      {"b.ogg", JoinPages(EncodeOggPages(pcm, 22050, 1)), 22050, 1, 11025},
      {"c.wav", ReadFixture("imaadpcm-stereo.wav"), 8000, 2, 4 * 505},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Handle h = LoadSoundFile(WriteFile(k.name, k.bytes).c_str(), 1, -1);
    ASSERT_NE(h, -1);
    const WAVEFORMATEX& f = Record(h)->format;
    EXPECT_EQ(static_cast<int>(f.nSamplesPerSec), k.rate);
    EXPECT_EQ(f.nChannels, k.channels);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(GetSoundLengthSamples(h), k.frames);
  }
}

}  // namespace
