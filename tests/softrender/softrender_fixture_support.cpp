#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/log.h"
#include "core/syslib.h"
#include "softrender/softrender_fixture.h"

int PixelBytes(const MemImgBody* body) {
  if (body->paletteFlag) return 1;
  switch (body->format) {
    case 0: return body->alphaFlag == 1 ? 4 : 2;
    case 1: return 4;
    case 2: return 1;
    default: return 2;
  }
}

uint32_t ReadPixel(const MEMIMG& img, int x, int y) {
  const int bpp = PixelBytes(img.body);
  const uint8_t* p = img.pixels + static_cast<ptrdiff_t>(y) * img.body->pitch + x * bpp;
  uint32_t v = 0;
  for (int i = 0; i < bpp; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void WritePixel(MEMIMG& img, int x, int y, uint32_t value) {
  const int bpp = PixelBytes(img.body);
  uint8_t* p = img.pixels + static_cast<ptrdiff_t>(y) * img.body->pitch + x * bpp;
  for (int i = 0; i < bpp; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void SetPaletteEntry(MEMIMG& img, int index, uint32_t value) {
  const int size = img.body->format == 0 ? 2 : 4;
  for (int i = 0; i < size; ++i) img.body->palette[index * size + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetPaletteEntry(const MEMIMG& img, int index) {
  const int size = img.body->format == 0 ? 2 : 4;
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(img.body->palette[index * size + i]) << (8 * i);
  return v;
}

OwnedImage::OwnedImage(int format, int width, int height, int palette, int alpha, uint32_t trans) {
  EXPECT_EQ(AllocateMemImg(&img_, width, height, -1, trans, format, palette, alpha, 0, nullptr), 0);
  if (img_.body) std::memset(img_.body->pixelBuffer, 0, static_cast<size_t>(img_.body->pitch) * height);
}

OwnedImage::~OwnedImage() { FreeMemImg(&img_); }

void OwnedImage::Fill(uint32_t v) {
  for (int y = 0; y < img_.height; ++y) {
    for (int x = 0; x < img_.width; ++x) Set(x, y, v);
  }
}

SentinelTarget::SentinelTarget(int format, int width, int height, int border) : border_(border) {
  EXPECT_EQ(AllocateMemImg(&outer_, width + 2 * border, height + 2 * border, -1, 0, format, 0, 0, 0, nullptr), 0);
  MakeMemImgSubView(&view_, &outer_, border, border, width, height);
  const size_t size = static_cast<size_t>(outer_.body->pitch) * outer_.height;
  pattern_.resize(size);
  uint8_t* pattern = pattern_.data();
  for (size_t i = 0; i < size; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + 0xA5);
  std::memcpy(outer_.body->pixelBuffer, pattern_.data(), size);
}

SentinelTarget::~SentinelTarget() {
  FreeMemImg(&view_);
  FreeMemImg(&outer_);
}

void SentinelTarget::Fill(uint32_t v) {
  for (int y = 0; y < view_.height; ++y) {
    for (int x = 0; x < view_.width; ++x) Set(x, y, v);
  }
}

size_t SentinelTarget::ViewOffset() const { return static_cast<size_t>(view_.pixels - outer_.body->pixelBuffer); }

namespace {

// The first byte in [from, to) where got differs from want; to when none does.
size_t FirstChange(const uint8_t* got, const uint8_t* want, size_t from, size_t to) {
  if (from >= to || std::memcmp(got + from, want + from, to - from) == 0) return to;
  while (got[from] == want[from]) ++from;
  return from;
}

}  // namespace

::testing::AssertionResult SentinelTarget::BorderIntact() const {
  const uint8_t* buf = outer_.body->pixelBuffer;
  const size_t size = pattern_.size();
  const size_t pitch = static_cast<size_t>(outer_.body->pitch);
  const size_t bpp = static_cast<size_t>(PixelBytes(outer_.body));
  const size_t border = static_cast<size_t>(border_);
  const size_t viewBegin = border * bpp, viewEnd = (border + static_cast<size_t>(view_.width)) * bpp;
  for (size_t start = 0, row = 0; start < size; start += pitch, ++row) {
    const size_t end = std::min(start + pitch, size);
    const bool viewRow = row >= border && row < border + static_cast<size_t>(view_.height);
    // The bytes outside the view: the whole row, or those left and right of it.
    const size_t runs[2][2] = {{start, viewRow ? start + viewBegin : end}, {viewRow ? start + viewEnd : end, end}};
    for (const auto& run : runs) {
      const size_t at = FirstChange(buf, pattern_.data(), run[0], run[1]);
      if (at < run[1]) {
        return ::testing::AssertionFailure() << "sentinel byte " << at << " (row " << at / pitch << ", byte "
                                             << at % pitch << ") changed";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> SentinelTarget::Snapshot() const {
  const uint8_t* buf = outer_.body->pixelBuffer;
  return std::vector<uint8_t>(buf, buf + pattern_.size());
}

void SentinelTarget::Restore(const std::vector<uint8_t>& bytes) {
  std::memcpy(outer_.body->pixelBuffer, bytes.data(), bytes.size());
}

void ResetDrawState(int width, int height) {
  static bool prepared = false;
  if (!prepared) {
    PrepareMemImgTables();
    prepared = true;
  }
  const int clip[4] = {0, 0, width, height};
  StoreMemImgClipRect(clip);
  StoreMemImgBlend(0, 255);
  StoreMemImgBrightness(0xFFFFFF);
  BuildMemImgBlendRamp(128, 255);
}

std::vector<uint32_t> BlitRow(const BlitSetup& s, const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst) {
  const int n = static_cast<int>(src.size());
  const int scale = s.stretch ? 2 : 1;
  ResetDrawState(scale * n, 1);
  SentinelTarget target(s.format, scale * n, 1);
  for (int i = 0; i < scale * n; ++i) target.Set(i, 0, dst[i / scale]);
  OwnedImage image(s.format, n, 1, s.palette, s.alpha, s.transValue);
  for (int i = 0; i < n; ++i) {
    if (s.palette) {
      SetPaletteEntry(*image.Img(), s.firstIndex + i, src[i]);
      image.Set(i, 0, static_cast<uint32_t>(s.firstIndex + i));
    } else {
      image.Set(i, 0, src[i]);
    }
  }
  OwnedImage blend(2, n, 1);
  if (s.blendByte >= 0) blend.Fill(static_cast<uint32_t>(s.blendByte));
  StoreMemImgBlend(s.mode, s.param);
  StoreMemImgBrightness(s.bright);
  const int savedMmx = MmxUsable;
  MmxUsable = s.mmx;
  const MEMIMG* blendImg = s.blendByte >= 0 ? blend.Img() : nullptr;
  if (s.stretch) {
    const int rect[4] = {0, 0, 2 * n, 1};
    StretchBlitMemImg(target.View(), image.Img(), rect, s.trans, blendImg);
  } else if (s.rotate) {
    RotateBlitMemImg(target.View(), image.Img(), n >> 1, 0, 0.0f, 1.0f, s.trans, 0, blendImg);
  } else {
    BlitMemImg(target.View(), image.Img(), 0, 0, s.trans, blendImg);
  }
  MmxUsable = savedMmx;
  EXPECT_TRUE(target.BorderIntact());
  std::vector<uint32_t> out(n);
  for (int i = 0; i < n; ++i) {
    out[i] = target.Get(scale * i, 0);
    if (s.stretch) {
      EXPECT_EQ(target.Get(2 * i + 1, 0), out[i]) << "pixel " << i;
    }
  }
  return out;
}

namespace {
std::string HexRow(const std::vector<uint32_t>& v, int digits) {
  std::string out;
  char buf[16];
  for (uint32_t x : v) {
    std::snprintf(buf, sizeof buf, "%0*X ", digits, x);
    out += buf;
  }
  return out;
}
}  // namespace

void RunRowCases(const std::vector<RowCase>& cases, int hexDigits) {
  for (const RowCase& c : cases) {
    const std::vector<uint32_t> got = BlitRow(c.s, c.src, c.dst);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << HexRow(got, hexDigits) << " want " << HexRow(c.expected, hexDigits);
  }
}

LogCapture::LogCapture() {
  LoadSysLibs();
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarvo_sr_XXXXXX";
  if (mkdtemp(pattern.data())) folder_ = pattern;
  EXPECT_FALSE(folder_.empty());
  EXPECT_EQ(SetLogFolder(folder_.c_str()), 0);
  EXPECT_EQ(StartLog(), 0);
}

LogCapture::~LogCapture() {
  SetLogFolder("");
  std::remove((folder_ + "/Log.txt").c_str());
  rmdir(folder_.c_str());
}

std::string LogCapture::Text() const {
  std::ifstream in(folder_ + "/Log.txt", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int LogCapture::Count(const std::string& text) const {
  const std::string log = Text();
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}
