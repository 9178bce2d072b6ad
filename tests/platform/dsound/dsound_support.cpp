#include "platform/dsound/dsound_support.h"

#include <cstdlib>
#include <cstring>

#include "platform/dsound/dsound_hooks.h"

WAVEFORMATEX PcmFormat(int rate, int channels, int bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(channels);
  f.nSamplesPerSec = static_cast<uint32_t>(rate);
  f.wBitsPerSample = static_cast<uint16_t>(bits);
  f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

void ManualDevice::SetUp() {
  setenv("ZARVO_AUDIO", "manual", 1);
  ClearDsFaults();
  ASSERT_EQ(CreateDirectSoundObject(&device_), DS_OK);
  ASSERT_EQ(device_->Initialize(nullptr), DS_OK);
  ASSERT_EQ(device_->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
  SetMix(44100, 2, 16);
}

void ManualDevice::TearDown() {
  for (IDirectSoundBuffer* b : buffers_) b->Release();
  if (primary_) primary_->Release();
  if (device_) device_->Release();
  EXPECT_EQ(GetDsBufferCount(), 0);
}

void ManualDevice::SetMix(int rate, int channels, int bits) {
  WAVEFORMATEX f = PcmFormat(rate, channels, bits);
  ASSERT_EQ(primary_->SetFormat(&f), DS_OK);
}

IDirectSoundBuffer* ManualDevice::Ramp(int frames, int rate, int channels, uint32_t flags, int value) {
  WAVEFORMATEX f = PcmFormat(rate, channels, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = flags;
  desc.dwBufferBytes = static_cast<uint32_t>(frames) * f.nBlockAlign;
  desc.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  if (!b) return nullptr;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  auto* s = static_cast<int16_t*>(p1);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s[i * channels + c] = static_cast<int16_t>(value >= 0 ? value : i);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  buffers_.push_back(b);
  return b;
}

std::vector<int16_t> ManualDevice::Render(int frames) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(DsManualRender(frames, &bytes), 0);
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}
