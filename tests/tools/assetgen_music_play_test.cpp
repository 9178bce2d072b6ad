// The generated music played by the engine on the manual output, as the game
// plays it: the title MP3 once, and the first stage track past its loop point.
// Both are written as WAV files into the build folder for a person to hear.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "res_table.h"
#include "sound/sound_stream_support.h"

namespace {

class GameMusic : public StreamEngine {
 protected:
  static std::string DataPath(const char* file) { return std::string(ZARVO_BINARY_DIR) + "/data/" + file; }
  // Renders seconds of output, pass by pass, running the refill after each.
  std::vector<int16_t> Play(Handle h, double seconds) {
    std::vector<int16_t> out;
    while (out.size() < static_cast<size_t>(seconds * 44100) * 2) Pass(h, 441, &out);
    return out;
  }
  void Save(const char* name, const std::vector<int16_t>& out) {
    std::vector<uint8_t> bytes(out.size() * 2);
    for (size_t i = 0; i < out.size(); ++i) {
      bytes[2 * i] = static_cast<uint8_t>(out[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(out[i]) >> 8);
    }
    const std::vector<uint8_t> file = BuildWav({{"fmt ", FmtBody(1, 2, 44100, 16)}, {"data", bytes}});
    std::ofstream(std::string(ZARVO_BINARY_DIR) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  static double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
  }
};

// The title music is heard from its start, ends within its length and leaves
// silence; the handle stops by itself.
TEST_F(GameMusic, TitleMp3PlaysOnceToAFile) {
  Handle h = LoadSoundFile(DataPath(kTitleMusicFile).c_str(), 1, -1);
  ASSERT_NE(h, -1);
  const int lengthMs = GetSoundLengthMs(h);
  EXPECT_GT(lengthMs, 4000);
  EXPECT_LT(lengthMs, 7000);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  const std::vector<int16_t> out = Play(h, lengthMs / 1000.0 + 1.0);
  Save("title-music.wav", out);
  const size_t end = static_cast<size_t>(lengthMs) * 441 / 10 * 2;
  EXPECT_GT(Rms(out, 0, end / 2), 300.0);
  EXPECT_EQ(Rms(out, end + 44100 / 5 * 2, out.size()), 0.0);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
}

// A stage track with its loop point, as the stage plays it: after the end it
// goes on from the loop start, frame for frame what was played there before.
TEST_F(GameMusic, StageTrackLoopsSeamlesslyToAFile) {
  const BgmFile& track = kBgmFiles[bgm_n1s1];
  Handle h = LoadSoundFile(DataPath(track.file).c_str(), 1, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(SetSoundLoopStartMs(track.loop_ms, h), 0);
  const int64_t length = GetSoundLengthSamples(h);
  const int64_t loop = loop_sample(track.loop_ms);
  ASSERT_GT(length, loop + 3 * 44100);
  ASSERT_EQ(PlaySoundHandle(h, 3, 1), 0);
  const std::vector<int16_t> out = Play(h, static_cast<double>(length) / 44100 + 4.0);
  Save("stage-music-loop.wav", out);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  for (int64_t k = 0; k < 4 * 44100 - 441; ++k) {
    ASSERT_EQ(out[2 * (length + k)], out[2 * (loop + k)]) << "frame " << k << " after the loop jump";
    ASSERT_EQ(out[2 * (length + k) + 1], out[2 * (loop + k) + 1]) << "frame " << k << " after the loop jump";
  }
  EXPECT_GT(Rms(out, 2 * length, 2 * length + 44100), 300.0);
}

}  // namespace
