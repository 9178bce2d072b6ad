// The sound mixer with 16 playing voices (16-bit stereo at the mix rate, volume
// and pan set) against SDL_MixAudioFormat summing the same 16 voices: 1024
// frames of 16-bit stereo at 44100 Hz per iteration.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_hooks.h"

namespace {

constexpr int kVoices = 16;
constexpr int kFrames = 1024;

std::vector<int16_t> Voice(int k) {
  std::vector<int16_t> v(44100 * 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>((static_cast<int>(i) * (k + 3)) % 4000 - 2000);
  return v;
}

void BM_MixerSixteenVoices(benchmark::State& state) {
  setenv("ZARVO_AUDIO", "manual", 1);
  IDirectSound* device = nullptr;
  CreateDirectSoundObject(&device);
  device->Initialize(nullptr);
  device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
  DSBUFFERDESC pd{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
  IDirectSoundBuffer* primary = nullptr;
  device->CreateSoundBuffer(&pd, &primary, nullptr);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  primary->SetFormat(&f);
  std::vector<IDirectSoundBuffer*> voices;
  for (int k = 0; k < kVoices; ++k) {
    std::vector<int16_t> data = Voice(k);
    DSBUFFERDESC d{36, 0x80E2, static_cast<uint32_t>(data.size() * 2), 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    device->CreateSoundBuffer(&d, &b, nullptr);
    void *p1, *p2;
    uint32_t n1, n2;
    b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
    std::memcpy(p1, data.data(), n1);
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(-600);
    b->SetPan((k - 8) * 500);
    b->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(b);
  }
  std::vector<uint8_t> out(kFrames * 4);
  for (auto _ : state) {
    DsMixInto(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  for (IDirectSoundBuffer* b : voices) b->Release();
  primary->Release();
  device->Release();
}
BENCHMARK(BM_MixerSixteenVoices);

void BM_SdlMixAudioFormatSixteenVoices(benchmark::State& state) {
  std::vector<std::vector<int16_t>> voices;
  for (int k = 0; k < kVoices; ++k) voices.push_back(Voice(k));
  std::vector<uint8_t> out(kFrames * 4);
  size_t pos = 0;
  for (auto _ : state) {
    std::memset(out.data(), 0, out.size());
    for (const auto& v : voices)
      SDL_MixAudioFormat(out.data(), reinterpret_cast<const Uint8*>(v.data() + pos), AUDIO_S16LSB,
                         static_cast<Uint32>(out.size()), SDL_MIX_MAXVOLUME / 2);
    pos = (pos + kFrames * 2) % (voices[0].size() - kFrames * 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SdlMixAudioFormatSixteenVoices);

}  // namespace
