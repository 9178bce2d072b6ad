// A device on the manual output and ramp buffers (each frame holds its index).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dsound/dsound.h"

WAVEFORMATEX PcmFormat(int rate, int channels, int bits);

class ManualDevice : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The primary format; the mixer renders in it.
  void SetMix(int rate, int channels, int bits);
  // A 16-bit buffer whose frame i holds i on every channel (or value when given).
  IDirectSoundBuffer* Ramp(int frames, int rate, int channels, uint32_t flags = 0x80E2, int value = -1);
  // Rendered 16-bit samples, channel by channel.
  std::vector<int16_t> Render(int frames);
  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};
