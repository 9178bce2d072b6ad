// The audio renderer: PCM into a one-second streaming buffer of the sound
// stand-in's mixer, kept ahead of the play cursor; IBasicAudio's volume and
// balance go to the buffer. End of stream waits until everything written has
// played. Without a device it renders nothing.
#include <algorithm>
#include <cstring>

#include "platform/dshow/dshow_registry.h"

namespace {

std::mutex g_deviceLock;
IDirectSound* g_soundDevice = nullptr;  // a reference
std::atomic<uint32_t> g_writeDelayMs{0};

class AudioRenderer final : public D_CBaseRenderer, public IBasicAudio {
 public:
  AudioRenderer() : D_CBaseRenderer(CLSID_AudioRenderer, "Audio Renderer") {}
  ~AudioRenderer() override { CloseBuffer(); }
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (iid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), out);
    return D_CBaseRenderer::NonDelegatingQueryInterface(iid, out);
  }

  HRESULT CheckMediaType(const D_CMediaType* mt) override {
    if (!(mt->majortype == MEDIATYPE_Audio) || !(mt->subtype == MEDIASUBTYPE_PCM)) return S_FALSE;
    if (!(mt->formattype == FORMAT_WaveFormatEx) || !mt->pbFormat || mt->cbFormat < 16) return S_FALSE;
    WAVEFORMATEX w{};
    std::memcpy(&w, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof w));
    const unsigned bits = w.wBitsPerSample;
    if (w.wFormatTag != WAVE_FORMAT_PCM || w.nChannels < 1 || w.nChannels > 8) return S_FALSE;
    if (w.nSamplesPerSec < 100 || w.nSamplesPerSec > 200000) return S_FALSE;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || w.nBlockAlign != w.nChannels * bits / 8) return S_FALSE;
    return S_OK;
  }
  HRESULT SetMediaType(const D_CMediaType* mt) override {
    std::memcpy(&format_, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof format_));
    format_.cbSize = 0;
    format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
    return S_OK;
  }
  bool ScheduledByClock() const override { return false; }  // paced by the buffer's room

  void OnStartStreaming() override {
    std::lock_guard<std::mutex> l(bufferLock_);
    if (buffer_) return;
    std::lock_guard<std::mutex> d(g_deviceLock);
    if (!g_soundDevice) return;
    size_ = format_.nAvgBytesPerSec / format_.nBlockAlign * format_.nBlockAlign;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = size_;
    desc.lpwfxFormat = &format_;
    if (g_soundDevice->CreateSoundBuffer(&desc, &buffer_, nullptr) != DS_OK) {
      buffer_ = nullptr;
      return;
    }
    device_ = g_soundDevice;
    device_->AddRef();
    written_ = played_ = 0;
    lastCursor_ = 0;
    running_ = false;
    lowWater_ = format_.nAvgBytesPerSec / 5 / format_.nBlockAlign * format_.nBlockAlign;
    Clear(0, size_);
    buffer_->SetVolume(volume_);
    buffer_->SetPan(balance_);
  }
  void OnStopStreaming() override { CloseBuffer(); }
  void OnRunning(bool running) override {
    std::lock_guard<std::mutex> l(bufferLock_);
    if (!buffer_) return;
    running_ = running;
    if (running) {
      buffer_->Play(0, 0, DSBPLAY_LOOPING);
    } else {
      buffer_->Stop();
    }
  }

  HRESULT DoRenderSample(IMediaSample* sample) override {
    uint8_t* data = nullptr;
    sample->GetPointer(&data);
    uint32_t left = static_cast<uint32_t>(std::max(sample->GetActualDataLength(), 0));
    left -= left % format_.nBlockAlign;
    while (left > 0) {
      uint32_t room = 0;
      {
        std::lock_guard<std::mutex> l(bufferLock_);
        if (!buffer_) return S_OK;  // no device: nothing to play through
        Track();
        if (const uint32_t ms = g_writeDelayMs.load()) SleepRealMs(static_cast<int>(ms));
        // Close to the play cursor the mixer may read a place before the write
        // reaches it: the buffer stands still while it is written.
        const bool hold = running_ && static_cast<int64_t>(written_ - played_) < static_cast<int64_t>(lowWater_);
        if (hold) {
          buffer_->Stop();
          Track();
        }
        // Starved: the cursor ran past the data into silence; the track goes on
        // where the cursor stands.
        if (played_ > written_) written_ = played_;
        room = size_ - static_cast<uint32_t>(written_ - played_);
        room -= room % format_.nBlockAlign;
        const uint32_t n = std::min(room, left);
        if (n > 0) {
          Write(data, n);
          data += n;
          left -= n;
        }
        if (hold) buffer_->Play(0, 0, DSBPLAY_LOOPING);
        if (n > 0) continue;
      }
      if (!Wait()) return S_FALSE;
    }
    return S_OK;
  }

  HRESULT EndOfStream() override {
    // Everything written plays out first.
    for (;;) {
      {
        std::lock_guard<std::mutex> l(bufferLock_);
        if (!buffer_) break;
        Track();
        if (played_ >= written_) break;
      }
      if (!Wait()) return S_FALSE;
    }
    {
      // The looping buffer would play its old contents again.
      std::lock_guard<std::mutex> l(bufferLock_);
      if (buffer_) Clear(0, size_);
    }
    return D_CBaseRenderer::EndOfStream();
  }

  HRESULT put_Volume(int32_t v) override {
    if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> l(bufferLock_);
    volume_ = v;
    if (buffer_) buffer_->SetVolume(v);
    return S_OK;
  }
  HRESULT get_Volume(int32_t* v) override {
    if (!v) return E_POINTER;
    *v = volume_;
    return S_OK;
  }
  HRESULT put_Balance(int32_t b) override {
    if (b < DSBPAN_LEFT || b > DSBPAN_RIGHT) return E_INVALIDARG;
    std::lock_guard<std::mutex> l(bufferLock_);
    balance_ = b;
    if (buffer_) buffer_->SetPan(b);
    return S_OK;
  }
  HRESULT get_Balance(int32_t* b) override {
    if (!b) return E_POINTER;
    *b = balance_;
    return S_OK;
  }

 private:
  // A short real-time wait for room or for the buffer to play out (also while
  // paused, when the buffer stands still); false once stopping or flushing.
  bool Wait() { return WaitWhileRendering(10); }
  // The bytes played so far, from the play cursor's movement (under
  // bufferLock_). What the cursor passed becomes silence, so that the mixer
  // finds silence wherever it runs past the data.
  void Track() {
    uint32_t cursor = 0;
    if (buffer_->GetCurrentPosition(&cursor, nullptr) != DS_OK) return;
    const uint32_t moved = (cursor + size_ - lastCursor_) % size_;
    Clear(lastCursor_, moved);
    played_ += moved;
    lastCursor_ = cursor;
  }
  void Write(const uint8_t* data, uint32_t n) {
    void *p1, *p2;
    uint32_t n1, n2;
    if (buffer_->Lock(static_cast<uint32_t>(written_ % size_), n, &p1, &n1, &p2, &n2, 0) != DS_OK) return;
    std::memcpy(p1, data, n1);
    if (p2) std::memcpy(p2, data + n1, n2);
    buffer_->Unlock(p1, n1, p2, n2);
    written_ += n;
  }
  void Clear(uint32_t at, uint32_t n) {
    if (n == 0) return;
    void *p1, *p2;
    uint32_t n1, n2;
    if (buffer_->Lock(at, n, &p1, &n1, &p2, &n2, 0) != DS_OK) return;
    const int fill = format_.wBitsPerSample == 8 ? 0x80 : 0;
    std::memset(p1, fill, n1);
    if (p2) std::memset(p2, fill, n2);
    buffer_->Unlock(p1, n1, p2, n2);
  }
  void CloseBuffer() {
    std::lock_guard<std::mutex> l(bufferLock_);
    if (buffer_) {
      buffer_->Stop();
      buffer_->Release();
    }
    buffer_ = nullptr;
    if (device_) device_->Release();
    device_ = nullptr;
  }

  WAVEFORMATEX format_{};
  std::mutex bufferLock_;
  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  uint32_t size_ = 0, lastCursor_ = 0;
  uint32_t lowWater_ = 0;  // a fifth of a second: a lead under it is written with the buffer held still
  uint64_t written_ = 0, played_ = 0;
  bool running_ = false;  // the buffer plays (the renderer runs)
  std::atomic<int32_t> volume_{0}, balance_{0};
};

}  // namespace

void SetAudioRendererDevice(IDirectSound* device) {
  std::lock_guard<std::mutex> l(g_deviceLock);
  if (device) device->AddRef();
  if (g_soundDevice) g_soundDevice->Release();
  g_soundDevice = device;
}

void SetAudioRendererWriteDelay(uint32_t ms) { g_writeDelayMs = ms; }

IBaseFilter* CreateAudioRendererFilter() {
  auto* f = new (std::nothrow) AudioRenderer();
  if (f) f->AddRef();
  return f;
}
