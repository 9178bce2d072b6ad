// The generated effects and music, read back from the build's data folder: WAV
// layout, lengths, the marker at each loop point, and the title MP3 decoded with
// libmpg123.
#include <mpg123.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "assetgen.h"
#include "core/archive_support.h"
#include "res_table.h"

namespace {

std::string DataPath(const char* file) { return std::string(ZARVO_BINARY_DIR) + "/data/" + file; }

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The samples of a canonical 44-byte-header WAV: mono, 16-bit, 44.1 kHz PCM.
// Any other layout is a failure.
std::vector<int16_t> ReadWav(const char* file) {
  const std::vector<uint8_t> b = archtest::ReadFileBytes(DataPath(file));
  std::vector<int16_t> s;
  EXPECT_GE(b.size(), 44u) << file;
  if (b.size() < 44) return s;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << file;
  EXPECT_EQ(U32(b, 4), b.size() - 8) << file;
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ") << file;
  EXPECT_EQ(U32(b, 16), 16u) << file;
  EXPECT_EQ(U16(b, 20), 1) << file << ": PCM";
  EXPECT_EQ(U16(b, 22), 1) << file << ": mono";
  EXPECT_EQ(U32(b, 24), 44100u) << file;
  EXPECT_EQ(U32(b, 28), 88200u) << file;
  EXPECT_EQ(U16(b, 32), 2) << file;
  EXPECT_EQ(U16(b, 34), 16) << file;
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data") << file;
  EXPECT_EQ(U32(b, 40), b.size() - 44) << file;
  for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(U16(b, i)));
  return s;
}

double Rms(const std::vector<int16_t>& s, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t i = from; i < to; i++) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

int Peak(const std::vector<int16_t>& s) {
  int p = 0;
  for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

TEST(AssetgenAudio, EffectsAreShortAudibleAndAllDifferent) {
  std::set<std::vector<int16_t>> seen;
  for (const SoundFile& f : kSoundFiles) {
    const std::vector<int16_t> s = ReadWav(f.file);
    EXPECT_GE(s.size(), 44100u / 50) << f.file;   // 20 ms at least
    EXPECT_LE(s.size(), 44100u * 3 / 2) << f.file;  // 1.5 s at most
    EXPECT_GT(Peak(s), 4000) << f.file;
    EXPECT_TRUE(seen.insert(s).second) << f.file << " sounds like another effect";
  }
}

// Each track runs 3 s past its loop point, and a marker starts on the loop
// point's sample: the 10 ms from it are far louder than the 10 ms before, and
// the quarter second from it louder than the quarter second before.
TEST(AssetgenAudio, TracksCarryAMarkerFromTheirLoopSample) {
  for (const BgmFile& t : kBgmFiles) {
    const std::vector<int16_t> s = ReadWav(t.file);
    const int64_t loop = loop_sample(t.loop_ms);
    ASSERT_GT(static_cast<int64_t>(s.size()), loop + 3 * 44100) << t.file;
    const int64_t ms10 = 441, quarter = 44100 / 4;
    EXPECT_GT(Rms(s, loop, loop + ms10), 3.0 * Rms(s, loop - ms10, loop)) << t.file;
    EXPECT_GT(Rms(s, loop, loop + quarter), 2.0 * Rms(s, loop - quarter, loop)) << t.file;
    // The intro is music, not silence.
    EXPECT_GT(Rms(s, 44100, loop - quarter), 300.0) << t.file;
    EXPECT_LT(Peak(s), 32767) << t.file << " clips";
  }
}

// The title music decodes as about five seconds of mono 44.1 kHz with the
// loudness of what was encoded.
TEST(AssetgenAudio, TitleMp3DecodesToTheSynthesisedMusic) {
  ASSERT_EQ(mpg123_init(), MPG123_OK);
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0), MPG123_OK);
  ASSERT_EQ(mpg123_open(h, DataPath(kTitleMusicFile).c_str()), MPG123_OK);
  long rate = 0;
  int channels = 0, encoding = 0;
  ASSERT_EQ(mpg123_getformat(h, &rate, &channels, &encoding), MPG123_OK);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 1);
  ASSERT_EQ(encoding, MPG123_ENC_SIGNED_16);
  std::vector<int16_t> pcm;
  unsigned char buf[16384];
  size_t done = 0;
  int r;
  while ((r = mpg123_read(h, buf, sizeof buf, &done)) == MPG123_OK || r == MPG123_NEW_FORMAT || done > 0) {
    const auto* p = reinterpret_cast<const int16_t*>(buf);
    pcm.insert(pcm.end(), p, p + done / 2);
    if (r == MPG123_DONE) break;
  }
  mpg123_close(h);
  mpg123_delete(h);
  const double seconds = static_cast<double>(pcm.size()) / 44100.0;
  EXPECT_GT(seconds, 4.9);
  EXPECT_LT(seconds, 5.3);
  const assetgen::Pcm source = assetgen::SynthTitle();
  const double want = Rms(source, 0, static_cast<int64_t>(source.size()));
  const double got = Rms(pcm, 0, static_cast<int64_t>(pcm.size()));
  EXPECT_NEAR(got, want, want * 0.2);
}

}  // namespace
