// The raw AVI splitter's parser from untrusted bytes: headers, stream types and
// the walk over the movie chunks; then each video type through the movie
// renderer's checks, and the first chunk of the stream rendered into it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dshow/dshow_avi.h"
#include "sound/movie_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const AviRead read = [&](int64_t pos, int32_t n, uint8_t* out) {
    if (pos < 0 || n <= 0 || static_cast<uint64_t>(pos) >= size) return 0;
    const int32_t m = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), size - static_cast<uint64_t>(pos)));
    std::memcpy(out, data + pos, static_cast<size_t>(m));
    return m;
  };
  AviLayout layout;
  if (ParseAvi(read, static_cast<int64_t>(size), &layout) != S_OK) return 0;
  for (const AviStream& s : layout.streams) {
    if (!s.video) continue;
    // Frames are held to 16 MiB so that a run stays within the fuzzer's memory.
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, s.type.pbFormat, sizeof vih);
    const int64_t w = vih.bmiHeader.biWidth, h = vih.bmiHeader.biHeight < 0 ? -int64_t{vih.bmiHeader.biHeight} : vih.bmiHeader.biHeight;
    HRESULT hr = S_OK;
    MovieRenderer* r = CreateMovieRenderer(nullptr, &hr);
    r->AddRef();
    if (r->CheckMediaType(&s.type) == S_OK && w * h <= (int64_t{4} << 20) && r->SetMediaType(&s.type) == S_OK) {
      AviChunk ch{};
      for (int64_t pos = layout.moviStart; NextAviChunk(read, layout, pos, &ch); pos = ch.next) {
        if (ch.stream != s.index || ch.size > (16u << 20)) continue;
        D_CMemAllocator* a = new D_CMemAllocator();
        a->NonDelegatingAddRef();
        IMediaSample* sample = nullptr;
        if (SUCCEEDED(a->SetProperties(1, static_cast<int32_t>(std::max<uint32_t>(ch.size, 1)))) && SUCCEEDED(a->Commit()) &&
            SUCCEEDED(a->GetBuffer(&sample))) {
          uint8_t* p = nullptr;
          sample->GetPointer(&p);
          sample->SetActualDataLength(read(ch.dataPos, static_cast<int32_t>(ch.size), p));
          r->DoRenderSample(sample);
          sample->Release();
        }
        a->Decommit();
        a->NonDelegatingRelease();
        break;
      }
    }
    r->Release();
  }
  return 0;
}
