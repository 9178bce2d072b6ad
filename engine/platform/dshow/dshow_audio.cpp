// The audio renderer: signed PCM of the formats the sound buffers take.
#include <algorithm>
#include <cstring>

#include "platform/dshow/dshow_registry.h"

namespace {

class AudioRenderer final : public D_CBaseRenderer {
 public:
  AudioRenderer() : D_CBaseRenderer(CLSID_AudioRenderer, "Audio Renderer") {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override {
    if (!(mt->majortype == MEDIATYPE_Audio) || !(mt->subtype == MEDIASUBTYPE_PCM)) return S_FALSE;
    if (!(mt->formattype == FORMAT_WaveFormatEx) || mt->cbFormat < sizeof(WAVEFORMATEX) - 2) return S_FALSE;
    WAVEFORMATEX w{};
    std::memcpy(&w, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof w));
    const unsigned bits = w.wBitsPerSample;
    if (w.wFormatTag != WAVE_FORMAT_PCM || w.nChannels < 1 || w.nChannels > 8) return S_FALSE;
    if (w.nSamplesPerSec < 100 || w.nSamplesPerSec > 200000) return S_FALSE;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || w.nBlockAlign != w.nChannels * bits / 8) return S_FALSE;
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

}  // namespace

IBaseFilter* CreateAudioRendererFilter() {
  auto* f = new (std::nothrow) AudioRenderer();
  if (f) f->AddRef();
  return f;
}
