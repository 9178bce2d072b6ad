// The registry of filters the graph builder may insert, and the file source.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/dshow/dshow_registry.h"

namespace {

bool IsMpegAudioSignature(const uint8_t* h, size_t n) {
  if (n >= 3 && h[0] == 'I' && h[1] == 'D' && h[2] == '3') return true;
  return n >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
}

const MediaRegistryEntry kEntries[] = {
    {CLSID_MpegAudioDecoder, "MPEG Audio Decoder", 0x600000, CreateMpegAudioDecoder, nullptr, GUID_NULL},
    {CLSID_AudioRenderer, "Audio Renderer", 0x400000, CreateAudioRendererFilter, nullptr, GUID_NULL},
    {CLSID_NullRenderer, "Null Renderer", MERIT_DO_NOT_USE, CreateNullRenderer, nullptr, GUID_NULL},
    {CLSID_AviSplitter, "AVI Splitter", 0x600000, CreateAviSplitterFilter, nullptr, GUID_NULL},
    {CLSID_FileSource, "AVI File", 0x600000, nullptr, IsAviSignature, MEDIASUBTYPE_Avi},
    {CLSID_FileSource, "MPEG Audio File", 0x600000, nullptr, IsMpegAudioSignature, MEDIASUBTYPE_MPEG1Audio},
};

std::mutex g_registryLock;
std::vector<GUID> g_disabled;
const MediaRegistryEntry* g_extra = nullptr;
size_t g_extraCount = 0;

// A native file as a pull-mode stream.
class FileStream final : public PullSourceStream {
 public:
  explicit FileStream(FILE* f) : f_(f) {
    fseeko(f_, 0, SEEK_END);
    size_ = ftello(f_);
    if (size_ < 0) size_ = 0;
    fseeko(f_, 0, SEEK_SET);
  }
  ~FileStream() override { std::fclose(f_); }
  HRESULT SetPointer(int64_t position) override {
    if (position < 0 || position > size_) return S_FALSE;
    pos_ = position;
    return S_OK;
  }
  HRESULT Read(uint8_t* buffer, uint32_t bytes, int, uint32_t* read) override {
    if (fseeko(f_, pos_, SEEK_SET) != 0) return E_FAIL;
    const size_t got = std::fread(buffer, 1, bytes, f_);
    if (got < bytes && std::ferror(f_)) return E_FAIL;
    pos_ += static_cast<int64_t>(got);
    *read = static_cast<uint32_t>(got);
    return S_OK;
  }
  int64_t Size(int64_t* available) override {
    if (available) *available = size_;
    return size_;
  }
  uint32_t Alignment() override { return 1; }
  void Lock() override { m_.lock(); }
  void Unlock() override { m_.unlock(); }

 private:
  std::mutex m_;
  FILE* f_;
  int64_t size_ = 0, pos_ = 0;
};

class FileSource final : public PullSourceFilter {
 public:
  FileSource(FileStream* stream, const AM_MEDIA_TYPE* mt)
      : PullSourceFilter("File Source", CLSID_FileSource, stream, mt), own_(stream) {}
  ~FileSource() override {
    delete pin_;  // its worker reads the stream
    pin_ = nullptr;
    delete own_;
  }

 private:
  FileStream* own_;
};

}  // namespace

std::vector<const MediaRegistryEntry*> GetMediaRegistry() {
  std::lock_guard<std::mutex> l(g_registryLock);
  std::vector<const MediaRegistryEntry*> out;
  for (const MediaRegistryEntry& e : kEntries) {
    if (std::find(g_disabled.begin(), g_disabled.end(), e.clsid) == g_disabled.end()) out.push_back(&e);
  }
  for (size_t i = 0; i < g_extraCount; ++i) out.push_back(&g_extra[i]);
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->merit > b->merit; });
  return out;
}

void SetMediaRegistryDisabled(const GUID& clsid, bool disabled) {
  std::lock_guard<std::mutex> l(g_registryLock);
  auto it = std::find(g_disabled.begin(), g_disabled.end(), clsid);
  if (disabled && it == g_disabled.end()) g_disabled.push_back(clsid);
  if (!disabled && it != g_disabled.end()) g_disabled.erase(it);
}

void SetMediaRegistryExtra(const MediaRegistryEntry* entries, size_t count) {
  std::lock_guard<std::mutex> l(g_registryLock);
  g_extra = entries;
  g_extraCount = entries ? count : 0;
}

void ResetMediaRegistryHooks() {
  std::lock_guard<std::mutex> l(g_registryLock);
  g_disabled.clear();
  g_extra = nullptr;
  g_extraCount = 0;
}

IBaseFilter* CreateFileSource(const char* path, const GUID& subtype) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  auto* stream = new (std::nothrow) FileStream(f);
  if (!stream) {
    std::fclose(f);
    return nullptr;
  }
  D_CMediaType mt;
  mt.majortype = MEDIATYPE_Stream;
  mt.subtype = subtype;
  auto* src = new (std::nothrow) FileSource(stream, &mt);
  if (!src) {
    delete stream;
    return nullptr;
  }
  src->AddRef();
  return src;
}
