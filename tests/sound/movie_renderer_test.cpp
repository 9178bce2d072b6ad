// The movie renderer filter: the types it takes, its frame store and samples.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/image/imageload.h"
#include "graphics/image/yuv.h"
#include "sound/movie_renderer.h"

namespace {

D_CMediaType Video(const GUID& subtype, int32_t w, int32_t h, int shortBy = 0) {
  D_CMediaType t;
  t.majortype = MEDIATYPE_Video;
  t.subtype = subtype;
  t.formattype = FORMAT_VideoInfo;
  VIDEOINFOHEADER v{};
  v.bmiHeader.biSize = 40;
  v.bmiHeader.biWidth = w;
  v.bmiHeader.biHeight = h;
  t.SetFormat(&v, static_cast<uint32_t>(sizeof v - shortBy));
  return t;
}

struct Renderer {
  Renderer() : r(CreateMovieRenderer(nullptr, &hr)) { r->AddRef(); }
  ~Renderer() { r->Release(); }
  HRESULT hr = E_FAIL;
  MovieRenderer* r;
};

// A sample holding the bytes.
struct Sample {
  explicit Sample(const std::vector<uint8_t>& bytes) {
    alloc->NonDelegatingAddRef();
    alloc->SetProperties(1, static_cast<int32_t>(bytes.size()) + 16);
    alloc->Commit();
    alloc->GetBuffer(&s);
    uint8_t* p = nullptr;
    s->GetPointer(&p);
    std::memcpy(p, bytes.data(), bytes.size());
    s->SetActualDataLength(static_cast<int32_t>(bytes.size()));
  }
  ~Sample() {
    s->Release();
    alloc->Decommit();
    alloc->NonDelegatingRelease();
  }
  D_CMemAllocator* alloc = new D_CMemAllocator();
  IMediaSample* s = nullptr;
};

TEST(MovieRenderer, CheckMediaTypeTakesUncompressedVideoWithSaneSides) {
  Renderer m;
  ASSERT_EQ(m.hr, S_OK);
  EXPECT_EQ(m.r->CheckMediaType(nullptr), E_POINTER);
  D_CMediaType audio = Video(MEDIASUBTYPE_RGB24, 4, 4);
  audio.majortype = MEDIATYPE_Audio;
  D_CMediaType wave = Video(MEDIASUBTYPE_RGB24, 4, 4);
  wave.formattype = FORMAT_WaveFormatEx;
  const GUID rgb8{0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
  struct Case {
    const char* name;
    D_CMediaType type;
    HRESULT result;
    int32_t code;
  } cases[] = {
      {"NV11", Video(MEDIASUBTYPE_NV11, 8, 2), S_OK, MovieNV11},
      {"YVYU", Video(MEDIASUBTYPE_YVYU, 8, 2), S_OK, MovieYVYU},
      {"UYVY", Video(MEDIASUBTYPE_UYVY, 8, 2), S_OK, MovieUYVY},
      {"YUY2", Video(MEDIASUBTYPE_YUY2, 8, 2), S_OK, MovieYUY2},
      {"NV12", Video(MEDIASUBTYPE_NV12, 8, 2), S_OK, MovieNV12},
      {"YV12", Video(MEDIASUBTYPE_YV12, 8, 2), S_OK, MovieYV12},
      {"RGB32", Video(MEDIASUBTYPE_RGB32, 8, 2), S_OK, MovieRGB32},
      {"RGB24", Video(MEDIASUBTYPE_RGB24, 8, -2), S_OK, MovieRGB24},
      {"wave format", wave, E_INVALIDARG, -1},
      {"audio", audio, E_FAIL, -1},
      {"palettised", Video(rgb8, 8, 2), E_FAIL, -1},
      {"compressed", Video(FourCCSubtype(MakeFourCC('M', 'J', 'P', 'G')), 8, 2), E_FAIL, -1},
      {"block one byte short", Video(MEDIASUBTYPE_RGB32, 8, 2, 1), E_FAIL, -1},
      {"height INT_MIN", Video(MEDIASUBTYPE_RGB32, 8, INT_MIN), E_FAIL, -1},
      {"height 0", Video(MEDIASUBTYPE_RGB32, 8, 0), E_FAIL, -1},
      {"width 0", Video(MEDIASUBTYPE_RGB32, 0, 2), E_FAIL, -1},
      {"width negative", Video(MEDIASUBTYPE_RGB32, -8, 2), E_FAIL, -1},
      {"width past the cap", Video(MEDIASUBTYPE_RGB32, kImageMaxSide + 1, 2), E_FAIL, -1},
      {"height past the cap", Video(MEDIASUBTYPE_RGB32, 8, -(kImageMaxSide + 1)), E_FAIL, -1},
      {"sides at the cap", Video(MEDIASUBTYPE_RGB32, kImageMaxSide, -kImageMaxSide), S_OK, MovieRGB32},
  };
  for (Case& c : cases) {
    m.r->format = -1;
    EXPECT_EQ(m.r->CheckMediaType(&c.type), c.result) << c.name;
    if (c.result == S_OK) { EXPECT_EQ(m.r->format, c.code) << c.name; }
  }
}

TEST(MovieRenderer, SetMediaTypeSizesTheStore) {
  struct Case {
    GUID subtype;
    int32_t w, h;
    int32_t pitch, height, bottomUp;
  } cases[] = {
      {MEDIASUBTYPE_RGB24, 321, 2, 964, 2, 1},
      {MEDIASUBTYPE_RGB24, 4, -3, 12, 3, 0},
      {MEDIASUBTYPE_RGB32, 5, 3, 20, 3, 1},
      {MEDIASUBTYPE_YUY2, 6, 4, 24, 4, 0},  // YUV: always top-down, 32-bit
      {MEDIASUBTYPE_YV12, 6, -4, 24, 4, 0},
  };
  for (const Case& c : cases) {
    Renderer m;
    const D_CMediaType t = Video(c.subtype, c.w, c.h);
    ASSERT_EQ(m.r->SetMediaType(&t), S_OK);
    EXPECT_EQ(m.r->pitch, c.pitch) << c.w;
    EXPECT_EQ(m.r->height, c.height) << c.w;
    EXPECT_EQ(m.r->bottomUp, c.bottomUp) << c.w;
    EXPECT_NE(m.r->frameStore, nullptr);
    EXPECT_EQ(m.r->newFrame, 0);
  }
}

TEST(MovieRenderer, BottomUpRgb32IsStoredTopDown) {
  Renderer m;
  const D_CMediaType t = Video(MEDIASUBTYPE_RGB32, 2, 3);
  ASSERT_EQ(m.r->SetMediaType(&t), S_OK);
  std::vector<uint8_t> rows(2 * 4 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i / 8);  // row number
  Sample s(rows);
  ASSERT_EQ(m.r->DoRenderSample(s.s), S_OK);
  EXPECT_EQ(m.r->newFrame, 1);
  EXPECT_EQ(m.r->frameStore[0], 2);  // the last source row comes first
  EXPECT_EQ(m.r->frameStore[8], 1);
  EXPECT_EQ(m.r->frameStore[16], 0);
}

TEST(MovieRenderer, Yuy2IsStoredAs32BitPixels) {
  Renderer m;
  const D_CMediaType t = Video(MEDIASUBTYPE_YUY2, 2, 1);
  ASSERT_EQ(m.r->SetMediaType(&t), S_OK);
  Sample s({200, 90, 60, 160});  // Y0 U Y1 V
  ASSERT_EQ(m.r->DoRenderSample(s.s), S_OK);
  uint8_t first[4], second[4];
  YuvToBgra(200, 90, 160, first);
  YuvToBgra(60, 90, 160, second);
  EXPECT_EQ(std::memcmp(m.r->frameStore, first, 4), 0);
  EXPECT_EQ(std::memcmp(m.r->frameStore + 4, second, 4), 0);
}

TEST(MovieRenderer, SampleOneByteShortIsRefused) {
  struct Case {
    GUID subtype;
    int32_t w, h;
    size_t bytes;  // a whole frame
  } cases[] = {
      {MEDIASUBTYPE_RGB24, 3, 2, 24},  // rows of 9 bytes padded to 12
      {MEDIASUBTYPE_RGB32, 3, -2, 24},
      {MEDIASUBTYPE_YUY2, 4, 2, 16},
      {MEDIASUBTYPE_YV12, 4, 2, 12},
      {MEDIASUBTYPE_NV12, 4, 2, 12},
  };
  for (const Case& c : cases) {
    Renderer m;
    const D_CMediaType t = Video(c.subtype, c.w, c.h);
    ASSERT_EQ(m.r->SetMediaType(&t), S_OK);
    Sample shortOne(std::vector<uint8_t>(c.bytes - 1, 7));
    EXPECT_EQ(m.r->DoRenderSample(shortOne.s), E_INVALIDARG) << c.bytes;
    EXPECT_EQ(m.r->newFrame, 0);
    Sample whole(std::vector<uint8_t>(c.bytes, 7));
    EXPECT_EQ(m.r->DoRenderSample(whole.s), S_OK) << c.bytes;
    EXPECT_EQ(m.r->newFrame, 1);
  }
}

}  // namespace
