// The sound mixer per game frame with the game's usual voices: the primary at
// 44100 Hz 16-bit stereo, the engine's looping silence (stereo), the music
// (mono 16-bit, looping) and N sound effects (mono 16-bit, volume and pan
// set). One iteration mixes the 735 frames of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_hooks.h"

namespace {

constexpr int kFramesPerGameFrame = 44100 / 60;

struct Device {
  IDirectSound* device = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  std::vector<IDirectSoundBuffer*> voices;

  Device() {
    setenv("ZARVO_AUDIO", "manual", 1);
    CreateDirectSoundObject(&device);
    device->Initialize(nullptr);
    device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
    DSBUFFERDESC pd{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
    device->CreateSoundBuffer(&pd, &primary, nullptr);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    primary->SetFormat(&f);
  }
  ~Device() {
    for (IDirectSoundBuffer* b : voices) b->Release();
    primary->Release();
    device->Release();
  }

  void Add(int channels, int frames, int volume, int pan, int seed) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, static_cast<uint16_t>(channels), 44100,
                   static_cast<uint32_t>(88200 * channels), static_cast<uint16_t>(2 * channels), 16, 0};
    DSBUFFERDESC d{36, 0x80E2, static_cast<uint32_t>(frames * 2 * channels), 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    device->CreateSoundBuffer(&d, &b, nullptr);
    void *p1, *p2;
    uint32_t n1, n2;
    b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
    int16_t* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = static_cast<int16_t>((static_cast<int>(i) * (seed + 3)) % 20000 - 10000);
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(volume);
    b->SetPan(pan);
    b->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(b);
  }
};

// Arg: the sound effects playing beside the silence and the music.
void BM_MixGameFrame(benchmark::State& state) {
  Device dev;
  dev.Add(2, 100, 0, 0, 0);             // the silence
  dev.Add(1, 44100 * 20, -300, 0, 1);   // the music
  const int effects = static_cast<int>(state.range(0));
  for (int k = 0; k < effects; ++k) dev.Add(1, 6000 + 1500 * k, -k * 150, (k % 3 - 1) * 800, k + 2);
  std::vector<uint8_t> out(kFramesPerGameFrame * 4);
  for (auto _ : state) {
    DsMixInto(out.data(), kFramesPerGameFrame);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerGameFrame);
}
BENCHMARK(BM_MixGameFrame)->Arg(0)->Arg(4)->Arg(8);

}  // namespace
