// Media-graph test support: a pull source over bytes in memory and a renderer
// that keeps what it is given.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/dshow/dshow_base.h"

class BytesStream final : public PullSourceStream {
 public:
  explicit BytesStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT SetPointer(int64_t position) override;
  HRESULT Read(uint8_t* buffer, uint32_t bytes, int align, uint32_t* read) override;
  int64_t Size(int64_t* available) override;
  uint32_t Alignment() override { return 1; }
  void Lock() override { m_.lock(); }
  void Unlock() override { m_.unlock(); }

 private:
  std::mutex m_;
  std::vector<uint8_t> bytes_;
  int64_t pos_ = 0;
};

// A pull source over its own copy of the bytes, offering MEDIATYPE_Stream with
// the subtype; one reference.
IBaseFilter* MakeBytesSource(const std::vector<uint8_t>& bytes, const GUID& subtype);

// Accepts one major type (audio: PCM only) and keeps the bytes rendered.
class KeepingRenderer final : public D_CBaseRenderer {
 public:
  explicit KeepingRenderer(const GUID& major = MEDIATYPE_Audio);
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  std::vector<uint8_t> Bytes();
  int Samples();

 private:
  GUID major_;
  std::mutex m_;
  std::vector<uint8_t> bytes_;
  int samples_ = 0;
};
KeepingRenderer* MakeKeepingRenderer(const GUID& major = MEDIATYPE_Audio);  // one reference
// The bytes as a new file under the temporary folder; its path.
std::string WriteTempFile(const std::vector<uint8_t>& bytes, const char* suffix);

// The first pin of the filter in the direction (a reference), or null.
IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION dir);
// The filters of the graph by class, each counted.
int CountFilters(IFilterGraph* graph, const GUID& clsid);
// The whole MPEG audio stream decoded straight with libmpg123, as s16.
std::vector<int16_t> DecodeMpegDirect(const std::vector<uint8_t>& bytes, long* rate, int* channels);
