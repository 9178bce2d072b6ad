// The raw AVI splitter: pulls an AVI file through IAsyncReader, offers one
// output pin per uncompressed video or PCM audio stream and delivers each
// stream's chunks from a thread of its own, in file order, with their times.
#include "platform/dshow/dshow_avi.h"

#include <algorithm>
#include <cstring>

#include "platform/os/bytes.h"
#include "platform/dshow/dshow_registry.h"

namespace {

constexpr uint32_t kMaxChunk = 256u << 20;
constexpr int kMaxHeaderChunks = 4096;

constexpr uint32_t Id(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

bool ReadExact(const AviRead& read, int64_t pos, int32_t n, uint8_t* out) { return read(pos, n, out) == n; }

// A stream's headers into the layout; false for a PCM track to refuse.
bool AddStream(const std::vector<uint8_t>& strh, const std::vector<uint8_t>& strf, int index, AviLayout* out) {
  if (strh.size() < 48) return true;
  AviStream s{};
  s.index = index;
  const uint32_t type = Le32(strh.data());
  s.scale = Le32(strh.data() + 20);
  s.rate = Le32(strh.data() + 24);
  s.length = Le32(strh.data() + 32);
  if (type == Id("vids")) {
    if (strf.size() < 40 || s.scale == 0 || s.rate == 0) return true;
    BITMAPINFOHEADER bmi{};
    bmi.biSize = Le32(&strf[0]);
    bmi.biWidth = static_cast<int32_t>(Le32(&strf[4]));
    bmi.biHeight = static_cast<int32_t>(Le32(&strf[8]));
    bmi.biPlanes = Le16(&strf[12]);
    bmi.biBitCount = Le16(&strf[14]);
    bmi.biCompression = Le32(&strf[16]);
    bmi.biSizeImage = Le32(&strf[20]);
    GUID subtype = GUID_NULL;
    const uint32_t c = bmi.biCompression;
    if (c == 0 && bmi.biBitCount == 24) subtype = MEDIASUBTYPE_RGB24;
    else if (c == 0 && bmi.biBitCount == 32) subtype = MEDIASUBTYPE_RGB32;
    else if (c == MakeFourCC('Y', 'U', 'Y', '2')) subtype = MEDIASUBTYPE_YUY2;
    else if (c == MakeFourCC('U', 'Y', 'V', 'Y')) subtype = MEDIASUBTYPE_UYVY;
    else if (c == MakeFourCC('Y', 'V', 'Y', 'U')) subtype = MEDIASUBTYPE_YVYU;
    else if (c == MakeFourCC('Y', 'V', '1', '2')) subtype = MEDIASUBTYPE_YV12;
    else if (c == MakeFourCC('N', 'V', '1', '2')) subtype = MEDIASUBTYPE_NV12;
    else return true;  // not delivered
    s.video = true;
    s.type.majortype = MEDIATYPE_Video;
    s.type.subtype = subtype;
    s.type.formattype = FORMAT_VideoInfo;
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = AviUnitsToTime(1, s.scale, s.rate);
    vih.bmiHeader = bmi;
    s.type.SetFormat(&vih, sizeof vih);
  } else if (type == Id("auds")) {
    if (strf.size() < 16 || Le16(&strf[0]) != WAVE_FORMAT_PCM) return true;
    const uint32_t channels = Le16(&strf[2]), rate = Le32(&strf[4]), align = Le16(&strf[12]),
                   bits = Le16(&strf[14]);
    // The fmt rule of the sound loader: anything else divides by zero or reads forever.
    if (channels < 1 || channels > 8 || rate < 100 || rate > 200000) return false;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || align != channels * bits / 8) return false;
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = static_cast<uint16_t>(channels);
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(align);
    w.wBitsPerSample = static_cast<uint16_t>(bits);
    w.nAvgBytesPerSec = align * rate;
    s.video = false;
    s.bytesPerSecond = w.nAvgBytesPerSec;
    if (s.scale == 0 || s.rate == 0) {  // the length in blocks at the sample rate
      s.scale = 1;
      s.rate = rate;
    }
    s.type.majortype = MEDIATYPE_Audio;
    s.type.subtype = MEDIASUBTYPE_PCM;
    s.type.formattype = FORMAT_WaveFormatEx;
    s.type.lSampleSize = align;
    s.type.SetFormat(&w, sizeof w);
  } else {
    return true;
  }
  out->streams.push_back(std::move(s));
  return true;
}

}  // namespace

REFERENCE_TIME AviUnitsToTime(uint64_t units, uint32_t scale, uint32_t rate) {
  if (rate == 0) return 0;
  const unsigned __int128 t = static_cast<unsigned __int128>(units) * scale * UNITS / rate;
  return t > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<REFERENCE_TIME>(t);
}

HRESULT ParseAvi(const AviRead& read, int64_t length, AviLayout* out) {
  *out = AviLayout{};
  uint8_t h[12];
  if (!ReadExact(read, 0, 12, h) || Le32(h) != Id("RIFF") || Le32(h + 8) != Id("AVI ")) return VFW_E_INVALID_FILE_FORMAT;
  const int64_t end = std::min<int64_t>(length, 8 + static_cast<int64_t>(Le32(h + 4)));
  int streamIndex = 0;
  int budget = kMaxHeaderChunks;
  for (int64_t pos = 12; pos + 8 <= end && budget-- > 0;) {
    uint8_t c[12];
    if (!ReadExact(read, pos, 8, c)) break;
    const uint32_t id = Le32(c), size = Le32(c + 4);
    const int64_t next = pos + 8 + size + (size & 1);
    if (id == Id("LIST") && size >= 4 && ReadExact(read, pos + 8, 4, c + 8)) {
      const uint32_t kind = Le32(c + 8);
      const int64_t listEnd = std::min(end, pos + 8 + static_cast<int64_t>(size));
      if (kind == Id("movi") && out->moviStart == 0) {
        out->moviStart = pos + 12;
        out->moviEnd = listEnd;
      } else if (kind == Id("hdrl")) {
        for (int64_t p = pos + 12; p + 8 <= listEnd && budget-- > 0;) {
          uint8_t s[12];
          if (!ReadExact(read, p, 12, s)) break;
          const uint32_t sid = Le32(s), ssize = Le32(s + 4);
          const int64_t snext = p + 8 + ssize + (ssize & 1);
          if (sid == Id("LIST") && ssize >= 4 && Le32(s + 8) == Id("strl")) {
            std::vector<uint8_t> strh, strf;
            const int64_t strlEnd = std::min(listEnd, p + 8 + static_cast<int64_t>(ssize));
            for (int64_t q = p + 12; q + 8 <= strlEnd && budget-- > 0;) {
              uint8_t k[8];
              if (!ReadExact(read, q, 8, k)) break;
              const uint32_t kid = Le32(k), ksize = Le32(k + 4);
              if ((kid == Id("strh") || kid == Id("strf")) && ksize <= 4096 && q + 8 + ksize <= strlEnd) {
                std::vector<uint8_t>& dst = kid == Id("strh") ? strh : strf;
                dst.resize(ksize);
                if (ksize && !ReadExact(read, q + 8, static_cast<int32_t>(ksize), dst.data())) dst.clear();
              }
              q += 8 + static_cast<int64_t>(ksize) + (ksize & 1);
            }
            if (!AddStream(strh, strf, streamIndex, out)) return VFW_E_INVALID_FILE_FORMAT;
            ++streamIndex;
          }
          p = snext;
        }
      }
    }
    pos = next;
  }
  if (out->moviStart == 0) return VFW_E_INVALID_FILE_FORMAT;
  // The largest chunk of each stream sizes its buffers.
  AviChunk ch{};
  int64_t pos = out->moviStart;
  while (NextAviChunk(read, *out, pos, &ch)) {
    for (AviStream& s : out->streams)
      if (s.index == ch.stream) s.maxChunk = std::max(s.maxChunk, ch.size);
    pos = ch.next;
  }
  for (const AviStream& s : out->streams)
    out->duration = std::max(out->duration, AviUnitsToTime(s.length, s.scale, s.rate));
  return S_OK;
}

bool NextAviChunk(const AviRead& read, const AviLayout& layout, int64_t pos, AviChunk* out) {
  while (pos + 8 <= layout.moviEnd) {
    uint8_t c[12];
    if (!ReadExact(read, pos, 8, c)) return false;
    const uint32_t id = Le32(c), size = Le32(c + 4);
    if (id == Id("LIST")) {  // a 'rec ' group: its chunks follow
      pos += 12;
      continue;
    }
    const int64_t next = pos + 8 + size + (size & 1);
    if (pos + 8 + static_cast<int64_t>(size) > layout.moviEnd) return false;
    out->stream = -1;
    if (c[0] >= '0' && c[0] <= '9' && c[1] >= '0' && c[1] <= '9') out->stream = (c[0] - '0') * 10 + (c[1] - '0');
    out->dataPos = pos + 8;
    out->size = size;
    out->next = next;
    return true;
  }
  return false;
}

namespace {

class AviSplitter;

// The output pins stay when it disconnects, until the next file or the end:
// callers may hold them.
class AviInputPin final : public PullReaderInputPin {
 public:
  AviInputPin(D_CBaseFilter* f, AviSplitter* s)
      : PullReaderInputPin("AVI input pin", f, MEDIASUBTYPE_Avi), splitter_(s) {}
  HRESULT CompleteConnect(IPin*) override;

 private:
  AviSplitter* splitter_;
};

class AviOutputPin final : public D_CBaseOutputPin {
 public:
  AviOutputPin(D_CBaseFilter* f, const AviStream& s, const char16_t* name)
      : D_CBaseOutputPin("AVI output pin", f, name), stream(s) {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override { return *mt == stream.type ? S_OK : S_FALSE; }
  HRESULT GetMediaType(int position, D_CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return mt->Set(stream.type);
  }
  HRESULT DecideBufferSize(IMemAllocator*, int32_t* count, int32_t* size) override {
    *count = stream.video ? 2 : 8;
    *size = static_cast<int32_t>(std::max<uint32_t>(stream.maxChunk, 1));
    return S_OK;
  }
  AviStream stream;
  uint64_t delivered = 0;  // frames, or audio bytes (its delivery thread's)
};

class AviSplitter final : public StreamingFilter, public IMediaSeeking {
 public:
  AviSplitter() : StreamingFilter("AVI Splitter", CLSID_AviSplitter), input_(this, this) {}
  ~AviSplitter() override {
    JoinStream();
    ClearPins();
  }
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), out);
    return D_CBaseFilter::NonDelegatingQueryInterface(iid, out);
  }
  int GetPinCount() override { return 1 + static_cast<int>(outputs_.size()); }
  D_CBasePin* GetPin(int n) override {
    if (n == 0) return &input_;
    if (n >= 1 && n <= static_cast<int>(outputs_.size())) return outputs_[static_cast<size_t>(n - 1)];
    return nullptr;
  }

  HRESULT Load(IAsyncReader* reader) {
    int64_t total = 0, avail = 0;
    if (FAILED(reader->Length(&total, &avail))) return E_FAIL;
    const HRESULT hr = ParseAvi(Reader(reader), total, &layout_);
    if (FAILED(hr)) return hr;
    ClearPins();
    int video = 0, audio = 0;
    for (const AviStream& s : layout_.streams) {
      const char16_t* name = s.video ? (video++ ? u"Video 2" : u"Video") : (audio++ ? u"Audio 2" : u"Audio");
      outputs_.push_back(new AviOutputPin(this, s, name));
    }
    stop_ = layout_.duration;
    start_ = 0;
    return outputs_.empty() ? VFW_E_UNSUPPORTED_STREAM : S_OK;
  }
  void ClearPins() {
    for (AviOutputPin* p : outputs_) {
      if (p->IsConnected()) {
        IPin* other = p->GetConnected();
        other->Disconnect();
        p->Disconnect();
      }
      delete p;
    }
    outputs_.clear();
  }

  // ---- IMediaSeeking: set while stopped (the graph stops around a seek) ----
  HRESULT GetDuration(REFERENCE_TIME* out) override {
    if (!out) return E_POINTER;
    *out = layout_.duration;
    return S_OK;
  }
  HRESULT GetStopPosition(REFERENCE_TIME* out) override {
    if (!out) return E_POINTER;
    *out = stop_;
    return S_OK;
  }
  HRESULT GetCurrentPosition(REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT SetPositions(REFERENCE_TIME* cur, uint32_t cf, REFERENCE_TIME* stop, uint32_t sf) override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (cur && (cf & AM_SEEKING_AbsolutePositioning)) start_ = std::clamp<REFERENCE_TIME>(*cur, 0, layout_.duration);
    if (stop && (sf & AM_SEEKING_AbsolutePositioning)) stop_ = std::clamp<REFERENCE_TIME>(*stop, 0, layout_.duration);
    return S_OK;
  }

 private:
  static AviRead Reader(IAsyncReader* r) {
    return [r](int64_t pos, int32_t n, uint8_t* out) {
      int32_t got = 0;
      return FAILED(r->SyncRead(pos, n, out, &got)) ? 0 : got;
    };
  }
  bool ReadyToStream() override { return input_.Reader() != nullptr; }
  void DecommitOutputs() override {
    for (AviOutputPin* p : outputs_)
      if (p->Allocator()) p->Allocator()->Decommit();
  }

  // Each stream from a thread of its own, so that no renderer's wait (the
  // video's for a frame's time) holds up another stream (the sound filling its
  // buffer ahead of the play cursor).
  void Stream() override {
    const AviRead read = Reader(input_.Reader());
    std::vector<AviOutputPin*> live;
    for (AviOutputPin* p : outputs_) {
      p->delivered = 0;
      if (!p->IsConnected()) continue;
      p->DeliverNewSegment(start_, stop_, 1.0);
      live.push_back(p);
    }
    failed_ = false;
    std::vector<std::thread> others;
    for (size_t i = 1; i < live.size(); ++i) others.emplace_back([this, &read, p = live[i]] { Deliver(read, p); });
    if (!live.empty()) Deliver(read, live[0]);
    for (std::thread& t : others) t.join();
  }

  // The stream's chunks in file order, with their times, then its end.
  void Deliver(const AviRead& read, AviOutputPin* p) {
    const REFERENCE_TIME from = start_, until = stop_;
    const AviStream& s = p->stream;
    AviChunk ch{};
    int64_t pos = layout_.moviStart;
    while (!quit_ && !failed_ && NextAviChunk(read, layout_, pos, &ch)) {
      pos = ch.next;
      if (ch.stream != s.index || ch.size > kMaxChunk) continue;
      REFERENCE_TIME a, b;
      if (s.video) {
        a = AviUnitsToTime(p->delivered, s.scale, s.rate);
        b = AviUnitsToTime(p->delivered + 1, s.scale, s.rate);
        ++p->delivered;
      } else {
        a = AviUnitsToTime(p->delivered, 1, s.bytesPerSecond);
        b = AviUnitsToTime(p->delivered + ch.size, 1, s.bytesPerSecond);
        p->delivered += ch.size;
      }
      if (b <= from) continue;  // before the start position
      if (a >= until && until > 0) break;
      a -= from;
      b -= from;
      const SampleHandoff r =
          p->DeliverFilled([&](uint8_t* data, int32_t capacity, REFERENCE_TIME* start, REFERENCE_TIME* stop) {
            const int32_t n = static_cast<int32_t>(std::min<uint32_t>(ch.size, static_cast<uint32_t>(capacity)));
            *start = a;
            *stop = b;
            return read(ch.dataPos, n, data) == n ? n : -1;
          });
      if (r == SampleHandoff::kDelivered) continue;
      // Data that cannot be read or a failed sample ends the movie with an
      // error, every stream at once. Refused (flushing), stopped (the graph
      // stops its renderers before this filter) or no buffer (stopping) ends
      // this stream quietly.
      if ((r == SampleHandoff::kNoData || r == SampleHandoff::kFailed) && !quit_ && !failed_.exchange(true))
        NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
      return;
    }
    if (!quit_ && !failed_) p->DeliverEndOfStream();
  }

  AviInputPin input_;
  std::vector<AviOutputPin*> outputs_;
  AviLayout layout_;
  REFERENCE_TIME start_ = 0, stop_ = 0;
  std::atomic<bool> failed_{false};  // a stream failed: every stream ends
};

HRESULT AviInputPin::CompleteConnect(IPin*) { return splitter_->Load(reader_); }

}  // namespace

IBaseFilter* CreateAviSplitterFilter() {
  auto* f = new (std::nothrow) AviSplitter();
  if (f) f->AddRef();
  return f;
}

bool IsAviSignature(const uint8_t* h, size_t n) {
  return n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "AVI ", 4) == 0;
}
