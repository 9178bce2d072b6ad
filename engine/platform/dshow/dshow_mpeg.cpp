// The MPEG-audio parser and decoder filter on libmpg123: pulls the stream
// through IAsyncReader (MEDIATYPE_Stream, MPEG-1 audio or any subtype) and
// delivers signed 16-bit PCM from its streaming thread. MPEG-2.5 included.
#include <mpg123.h>

#include <cstring>

#include "platform/dshow/dshow_registry.h"

namespace {

constexpr int32_t kReadChunk = 32768;
constexpr int32_t kOutBuffer = 32768;
constexpr int64_t kProbeLimit = 1 << 20;

bool InitMpg123() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
  return ready;
}

class MpegDecoder;

class MpegInputPin final : public PullReaderInputPin {
 public:
  MpegInputPin(D_CBaseFilter* f, MpegDecoder* d)
      : PullReaderInputPin("MPEG input pin", f, MEDIASUBTYPE_MPEG1Audio), decoder_(d) {}
  HRESULT CompleteConnect(IPin* receive) override;

 private:
  MpegDecoder* decoder_;
};

class MpegOutputPin final : public D_CBaseOutputPin {
 public:
  MpegOutputPin(MpegDecoder* d, D_CBaseFilter* f) : D_CBaseOutputPin("MPEG output pin", f, u"Output"), decoder_(d) {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT GetMediaType(int position, D_CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator*, int32_t* count, int32_t* size) override {
    *count = 4;
    *size = kOutBuffer;
    return S_OK;
  }

 private:
  MpegDecoder* decoder_;
};

class MpegDecoder final : public StreamingFilter {
 public:
  MpegDecoder()
      : StreamingFilter("MPEG Audio Decoder", CLSID_MpegAudioDecoder), input_(this, this), output_(this, this) {}
  ~MpegDecoder() override { JoinStream(); }
  int GetPinCount() override { return input_.IsConnected() ? 2 : 1; }
  D_CBasePin* GetPin(int n) override {
    if (n == 0) return &input_;
    if (n == 1 && input_.IsConnected()) return &output_;
    return nullptr;
  }

  // Reads the first frames for the output format.
  HRESULT Probe(IAsyncReader* reader) {
    if (!InitMpg123()) return E_FAIL;
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return E_OUTOFMEMORY;
    HRESULT result = VFW_E_UNSUPPORTED_STREAM;
    if (mpg123_open_feed(h) == MPG123_OK) {
      std::vector<uint8_t> chunk(kReadChunk);
      for (int64_t pos = 0; pos < kProbeLimit;) {
        int32_t got = 0;
        if (FAILED(reader->SyncRead(pos, kReadChunk, chunk.data(), &got)) || got <= 0) break;
        pos += got;
        if (mpg123_feed(h, chunk.data(), static_cast<size_t>(got)) != MPG123_OK) break;
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = mpg123_decode_frame(h, &num, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT) {
          long rate = 0;
          int channels = 0, enc = 0;
          mpg123_getformat(h, &rate, &channels, &enc);
          if (rate >= 100 && rate <= 200000 && channels >= 1 && channels <= 2) {
            rate_ = static_cast<uint32_t>(rate);
            channels_ = channels;
            result = S_OK;
          }
          break;
        }
        if (r != MPG123_NEED_MORE && r != MPG123_OK) break;
      }
    }
    mpg123_delete(h);
    return result;
  }

  WAVEFORMATEX Format() const {
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = static_cast<uint16_t>(channels_);
    w.nSamplesPerSec = rate_;
    w.wBitsPerSample = 16;
    w.nBlockAlign = static_cast<uint16_t>(2 * channels_);
    w.nAvgBytesPerSec = w.nBlockAlign * rate_;
    return w;
  }

 private:
  bool ReadyToStream() override { return output_.IsConnected() && input_.Reader(); }
  void DecommitOutputs() override {
    if (output_.Allocator()) output_.Allocator()->Decommit();
  }

  // Delivers bytes of PCM in output samples; false when delivery stopped.
  bool Push(const uint8_t* data, size_t bytes) {
    const size_t frame = 2 * static_cast<size_t>(channels_);
    while (bytes > 0) {
      size_t n = 0;
      const SampleHandoff r =
          output_.DeliverFilled([&](uint8_t* p, int32_t capacity, REFERENCE_TIME* a, REFERENCE_TIME* b) {
            n = std::min<size_t>(bytes, static_cast<size_t>(capacity) / frame * frame);
            std::memcpy(p, data, n);
            *a = frames_ * UNITS / rate_;
            frames_ += static_cast<int64_t>(n / frame);
            *b = frames_ * UNITS / rate_;
            return static_cast<int32_t>(n);
          });
      if (r != SampleHandoff::kDelivered) return false;
      data += n;
      bytes -= n;
    }
    return true;
  }

  // Waits for one request on the reader's worker; false on quit or failure.
  bool ReadChunk(IAsyncReader* reader, IMediaSample* buf, int64_t pos, int32_t* got) {
    if (FAILED(reader->Request(buf, pos, kReadChunk, 0))) return false;
    for (;;) {
      IMediaSample* back = nullptr;
      uintptr_t user = 0;
      const HRESULT hr = reader->WaitForNext(100, &back, &user);
      if (back) {
        *got = back->GetActualDataLength();
        return SUCCEEDED(hr) && !quit_;
      }
      if (hr != E_ABORT) return false;
      if (quit_) {  // hand the request back before leaving
        reader->BeginFlush();
        reader->WaitForNext(30000, &back, &user);
        reader->EndFlush();
        return false;
      }
    }
  }

  void Stream() override {
    IAsyncReader* reader = input_.Reader();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    D_CMemAllocator* readAlloc = new (std::nothrow) D_CMemAllocator();
    IMediaSample* buf = nullptr;
    bool ok = h && readAlloc;
    if (readAlloc) readAlloc->NonDelegatingAddRef();
    ok = ok && mpg123_format_none(h) == MPG123_OK &&
         mpg123_format(h, static_cast<long>(rate_), channels_, MPG123_ENC_SIGNED_16) == MPG123_OK &&
         mpg123_open_feed(h) == MPG123_OK;
    ok = ok && SUCCEEDED(readAlloc->SetProperties(1, kReadChunk)) && SUCCEEDED(readAlloc->Commit()) &&
         SUCCEEDED(readAlloc->GetBuffer(&buf));
    frames_ = 0;
    output_.DeliverNewSegment(0, INT64_MAX, 1.0);
    bool failed = !ok, stopped = false;
    int64_t pos = 0;
    while (ok && !quit_) {
      int32_t got = 0;
      if (!ReadChunk(reader, buf, pos, &got)) {
        stopped = true;
        break;
      }
      if (got <= 0) break;
      pos += got;
      uint8_t* p = nullptr;
      buf->GetPointer(&p);
      if (mpg123_feed(h, p, static_cast<size_t>(got)) != MPG123_OK) {
        failed = true;
        break;
      }
      for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = mpg123_decode_frame(h, &num, &audio, &bytes);
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
          if (bytes && !Push(audio, bytes)) {
            stopped = true;
            break;
          }
          continue;
        }
        if (r != MPG123_NEED_MORE) failed = r == MPG123_ERR;
        break;
      }
      if (stopped || failed) break;
    }
    if (buf) buf->Release();
    if (readAlloc) {
      readAlloc->Decommit();
      readAlloc->NonDelegatingRelease();
    }
    if (h) mpg123_delete(h);
    if (quit_ || stopped) return;
    if (failed) {
      NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
      return;
    }
    output_.DeliverEndOfStream();
  }

  friend class MpegOutputPin;
  MpegInputPin input_;
  MpegOutputPin output_;
  uint32_t rate_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
};

HRESULT MpegInputPin::CompleteConnect(IPin*) { return decoder_->Probe(reader_); }

HRESULT MpegOutputPin::CheckMediaType(const D_CMediaType* mt) {
  D_CMediaType mine;
  GetMediaType(0, &mine);
  return *mt == mine ? S_OK : S_FALSE;
}

HRESULT MpegOutputPin::GetMediaType(int position, D_CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  mt->InitMediaType();
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = MEDIASUBTYPE_PCM;
  mt->formattype = FORMAT_WaveFormatEx;
  const WAVEFORMATEX w = decoder_->Format();
  mt->lSampleSize = w.nBlockAlign;
  return mt->SetFormat(&w, sizeof w) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

IBaseFilter* CreateMpegAudioDecoder() {
  auto* f = new (std::nothrow) MpegDecoder();
  if (f) f->AddRef();
  return f;
}
