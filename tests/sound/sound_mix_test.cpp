// An effect over a music track, both loaded as the game loads them, mixed
// through the manual output and written to sound-mix.wav in the build folder
// for a person to play. The mix is the sum of its parts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_support.h"

namespace {

constexpr int kRate = 44100;

std::vector<uint8_t> Pcm(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> v(samples.size() * 2);
  std::memcpy(v.data(), samples.data(), v.size());
  return v;
}

// Two seconds of a soft chord, stereo.
std::vector<int16_t> Track() {
  std::vector<int16_t> s(kRate * 2 * 2);
  const double notes[3] = {220.0, 277.18, 329.63};
  for (int i = 0; i < kRate * 2; ++i) {
    double t = static_cast<double>(i) / kRate, v = 0;
    for (double f : notes) v += std::sin(2 * M_PI * f * t);
    int16_t x = static_cast<int16_t>(v * 3000);
    s[2 * i] = s[2 * i + 1] = x;
  }
  return s;
}

// A quarter-second falling chirp, mono, fading out.
std::vector<int16_t> Effect() {
  std::vector<int16_t> s(kRate / 4);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += 2 * M_PI * (1800.0 - 5000.0 * t) / kRate;
    s[i] = static_cast<int16_t>(std::sin(phase) * 12000 * (1.0 - 4 * t));
  }
  return s;
}

void WriteWav(const std::string& path, const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> file = BuildWav({{"fmt ", FmtBody(1, 2, kRate, 16)}, {"data", pcm}});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

using SoundMix = SoundEngine;

TEST_F(SoundMix, EffectOverATrackToAFile) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(SetSoundKeepMode(0), 0);
  const std::vector<int16_t> track = Track(), effect = Effect();
  Handle music = LoadSoundFile(WriteFile("track.wav", BuildWav({{"fmt ", FmtBody(1, 2, kRate, 16)},
                                                                {"data", Pcm(track)}}))
                                   .c_str(),
                               3, -1);
  Handle se = LoadSoundFile(WriteFile("se.wav", BuildWav({{"fmt ", FmtBody(1, 1, kRate, 16)}, {"data", Pcm(effect)}}))
                                .c_str(),
                            3, -1);
  ASSERT_NE(music, -1);
  ASSERT_NE(se, -1);
  ASSERT_EQ(PlaySoundHandle(music, 3, 1), 0);
  std::vector<uint8_t> mixed;
  const int kStep = kRate / 2;
  for (int k = 0; k < 8; ++k) {
    if (k % 2 == 1) {
      ASSERT_EQ(PlaySoundHandle(se, 1, 1), 0);
    }
    ASSERT_EQ(DsManualRender(kStep, &mixed), 0);
  }
  WriteWav(std::string(ZARVO_BINARY_DIR) + "/sound-mix.wav", mixed);
  // Frame n of the mix: the looping track plus the effect where it sounds.
  const int16_t* out = reinterpret_cast<const int16_t*>(mixed.data());
  for (int n = 0; n < 8 * kStep; n += 97) {
    int want = track[(n % (kRate * 2)) * 2];
    int since = n % (2 * kStep) - kStep;
    if (n >= kStep && since >= 0 && since < static_cast<int>(effect.size())) want += effect[since];
    want = std::clamp(want, -32768, 32767);
    ASSERT_EQ(out[2 * n], want) << n;
    ASSERT_EQ(out[2 * n + 1], want) << n;
  }
}

}  // namespace
