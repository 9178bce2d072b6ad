// Test support for the sound module: a RIFF WAVE writer for every chunk layout,
// ramp sounds, and an engine started with the real sound service on a chosen
// output (manual by default).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_support.h"
#include "sound/sound_internal.h"

struct WavChunk {
  std::string id;  // four characters
  std::vector<uint8_t> body;
};

// A fmt body: 16 bytes (no extra-size field) or 18.
std::vector<uint8_t> FmtBody(int tag, int channels, int rate, int bits, int size = 18);
// "RIFF" size "WAVE" and the chunks; odd bodies get their pad byte unless unpadded.
std::vector<uint8_t> BuildWav(const std::vector<WavChunk>& chunks, bool padOdd = true);
// 16-bit PCM frames whose samples hold the frame index (every channel).
std::vector<uint8_t> RampPcm16(int frames, int channels);
// A plain PCM WAVE file of a 16-bit ramp.
std::vector<uint8_t> RampWav(int frames, int channels, int rate);
std::vector<uint8_t> LeFloats(const std::vector<float>& values);

class SoundEngine : public EngineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes bytes to a file in the test folder; its path.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  SoundRecord* Record(Handle h) const { return GetSoundRecord(h); }
  // Rendered 16-bit samples of the manual output.
  std::vector<int16_t> Render(int frames) const;
  // The slot's play cursor in bytes.
  uint32_t Cursor(Handle h, int slot) const;
  const char* output_ = "manual";
};

// Registers the sound module's table (the fixtures install fakes first).
void RegisterRealSoundService();
