#include "platform/dshow/dshow_support.h"

#include <mpg123.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

HRESULT BytesStream::SetPointer(int64_t position) {
  if (position < 0 || position > static_cast<int64_t>(bytes_.size())) return S_FALSE;
  pos_ = position;
  return S_OK;
}

HRESULT BytesStream::Read(uint8_t* buffer, uint32_t bytes, int, uint32_t* read) {
  const uint64_t left = bytes_.size() - static_cast<uint64_t>(pos_);
  const uint32_t n = left < bytes ? static_cast<uint32_t>(left) : bytes;
  if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  *read = n;
  return S_OK;
}

int64_t BytesStream::Size(int64_t* available) {
  if (available) *available = static_cast<int64_t>(bytes_.size());
  return static_cast<int64_t>(bytes_.size());
}

namespace {
class BytesSource final : public PullSourceFilter {
 public:
  BytesSource(BytesStream* s, const AM_MEDIA_TYPE* mt) : PullSourceFilter("Bytes", GUID_NULL, s, mt), own_(s) {}
  ~BytesSource() override {
    delete pin_;
    pin_ = nullptr;
    delete own_;
  }

 private:
  BytesStream* own_;
};
}  // namespace

IBaseFilter* MakeBytesSource(const std::vector<uint8_t>& bytes, const GUID& subtype) {
  D_CMediaType mt;
  mt.majortype = MEDIATYPE_Stream;
  mt.subtype = subtype;
  auto* f = new BytesSource(new BytesStream(bytes), &mt);
  f->AddRef();
  return f;
}

KeepingRenderer::KeepingRenderer(const GUID& major) : D_CBaseRenderer(GUID_NULL, "Keeping"), major_(major) {}

HRESULT KeepingRenderer::CheckMediaType(const D_CMediaType* mt) {
  if (!(mt->majortype == major_)) return S_FALSE;
  return major_ == MEDIATYPE_Audio && !(mt->subtype == MEDIASUBTYPE_PCM) ? S_FALSE : S_OK;
}

HRESULT KeepingRenderer::DoRenderSample(IMediaSample* sample) {
  uint8_t* p = nullptr;
  sample->GetPointer(&p);
  std::lock_guard<std::mutex> l(m_);
  bytes_.insert(bytes_.end(), p, p + sample->GetActualDataLength());
  ++samples_;
  return S_OK;
}

std::vector<uint8_t> KeepingRenderer::Bytes() {
  std::lock_guard<std::mutex> l(m_);
  return bytes_;
}

int KeepingRenderer::Samples() {
  std::lock_guard<std::mutex> l(m_);
  return samples_;
}

KeepingRenderer* MakeKeepingRenderer(const GUID& major) {
  auto* r = new KeepingRenderer(major);
  r->AddRef();
  return r;
}

IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION dir) {
  IEnumPins* e = nullptr;
  if (FAILED(f->EnumPins(&e))) return nullptr;
  IPin* p = nullptr;
  ULONG got = 0;
  IPin* found = nullptr;
  while (!found && e->Next(1, &p, &got) == S_OK) {
    PIN_DIRECTION d;
    p->QueryDirection(&d);
    if (d == dir) {
      found = p;
    } else {
      p->Release();
    }
  }
  e->Release();
  return found;
}

int CountFilters(IFilterGraph* graph, const GUID& clsid) {
  IEnumFilters* e = nullptr;
  if (FAILED(graph->EnumFilters(&e))) return -1;
  IBaseFilter* f = nullptr;
  ULONG got = 0;
  int n = 0;
  while (e->Next(1, &f, &got) == S_OK) {
    GUID id;
    f->GetClassID(&id);
    if (id == clsid) ++n;
    f->Release();
  }
  e->Release();
  return n;
}

std::vector<int16_t> DecodeMpegDirect(const std::vector<uint8_t>& bytes, long* rate, int* channels) {
  std::vector<int16_t> out;
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  mpg123_feed(h, bytes.data(), bytes.size());
  for (;;) {
    off_t num = 0;
    unsigned char* audio = nullptr;
    size_t n = 0;
    const int r = mpg123_decode_frame(h, &num, &audio, &n);
    if (r == MPG123_NEW_FORMAT) {
      int enc = 0;
      mpg123_getformat(h, rate, channels, &enc);
    }
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    const auto* s = reinterpret_cast<const int16_t*>(audio);
    out.insert(out.end(), s, s + n / 2);
  }
  mpg123_delete(h);
  return out;
}

std::string WriteTempFile(const std::vector<uint8_t>& bytes, const char* suffix) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/zarvo_media_XXXXXX" + suffix;
  const int fd = mkstemps(path.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return "";
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok ? path : "";
}
