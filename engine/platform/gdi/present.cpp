#include "platform/gdi/present.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/gdi/capture.h"
#include "platform/gdi/present_hooks.h"
#include "platform/gdi/present_internal.h"
#include "platform/os/os.h"
#include "platform/os/sanitize.h"

namespace {

struct PresentState {
  PresentedFrame frame;
  uint64_t presented = 0;  // frames so far
  int vsync = 0;
  HWND glWindow = nullptr;  // shown by a GL context, not by the renderer
};

PresentState g_present;
std::atomic<bool> g_timing{false};
std::atomic<uint64_t> g_cpuNs{0};

// One channel of a bit-field pixel, widened to 8 bits: narrower channels by
// c x 255 / (2^width - 1) truncated, wider ones keep their top 8 bits.
struct Channel {
  int shift = 0;
  int width = 0;  // 0: the channel reads as 0
  uint8_t widen[256] = {};

  void Set(uint32_t mask) {
    shift = width = 0;
    if (mask == 0) return;
    while (!(mask >> shift & 1)) ++shift;
    while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
    if (width <= 8) {
      const uint32_t top = (1u << width) - 1;
      for (uint32_t c = 0; c <= top; ++c) widen[c] = static_cast<uint8_t>(c * 255 / top);
    }
  }

  uint32_t Of(uint32_t v) const {
    if (width == 0) return 0;
    if (width > 8) return (v >> (shift + width - 8)) & 0xFF;
    return widen[(v >> shift) & ((1u << width) - 1)];
  }
};

struct SourceRect {
  int x, top, width, height;  // top: first row counted from the top of the image
};

// d[i]: the i-th 32-bit pixel at s with its top byte cleared; s may be d.
__attribute__((no_sanitize("address", "undefined"))) void MaskRow(const uint8_t* s, uint32_t* d, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  for (; x + 4 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<size_t>(x) * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_and_si128(v, mask));
  }
#endif
  for (; x < n; ++x) {
    uint32_t v;
    std::memcpy(&v, s + static_cast<size_t>(x) * 4, 4);
    d[x] = v & 0xFFFFFF;
  }
}

void MaskedCopy32(const uint8_t* s, uint32_t* d, int n) {
#if ZARVO_ASAN
  // The copy has the row's bounds checked whole. The loop is left out of the
  // sanitizers: checked four pixels at a time, it was most of a headless run's
  // time under them.
  std::memcpy(d, s, static_cast<size_t>(n) * 4);
  s = reinterpret_cast<const uint8_t*>(d);
#endif
  MaskRow(s, d, n);
}

// The two usual 16-bit layouts, widened eight pixels at a time. A 5-bit channel
// c x 255 / 31 is (c x 1053) >> 7 and a 6-bit one c x 255 / 63 is
// (c x 259 + 3) >> 6, both exact for every c. Returns the pixels done; the
// caller converts the rest.
enum class Layout16 { Other, R5G6B5, X1R5G5B5 };

int Widen16(Layout16 layout, const uint8_t* s, uint32_t* d, int n) {
  int x = 0;
#if defined(__SSE2__)
  const bool six = layout == Layout16::R5G6B5;
  const __m128i five = _mm_set1_epi16(0x1F), sixMask = _mm_set1_epi16(0x3F);
  const __m128i m5 = _mm_set1_epi16(1053), m6 = _mm_set1_epi16(259), add6 = _mm_set1_epi16(3);
  for (; x + 8 <= n; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<size_t>(x) * 2));
    __m128i r, g;
    if (six) {
      r = _mm_srli_epi16(v, 11);
      g = _mm_and_si128(_mm_srli_epi16(v, 5), sixMask);
      g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(g, m6), add6), 6);
    } else {
      r = _mm_and_si128(_mm_srli_epi16(v, 10), five);
      g = _mm_and_si128(_mm_srli_epi16(v, 5), five);
      g = _mm_srli_epi16(_mm_mullo_epi16(g, m5), 7);
    }
    r = _mm_srli_epi16(_mm_mullo_epi16(r, m5), 7);
    const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, five), m5), 7);
    const __m128i low = _mm_or_si128(b, _mm_slli_epi16(g, 8));  // G << 8 | B
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_unpacklo_epi16(low, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_unpackhi_epi16(low, r));
  }
#else
  (void)layout;
  (void)s;
  (void)d;
  (void)n;
#endif
  return x;
}

bool KnownDc(HDC dc, HWND* window) {
  if (!dc) return false;
  if (dc == GetDC(nullptr)) {
    *window = nullptr;
    return true;
  }
  HWND w = reinterpret_cast<HWND>(dc);
  if (!IsWindow(w)) return false;
  *window = w;
  return true;
}

// Checks the description and the source rectangle (x, ySrc from the bottom) and
// converts it into the kept frame.
bool KeepSource(const BITMAPINFO* info, const void* bits, int xSrc, int ySrc, int srcWidth, int srcHeight) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  const int64_t stride = GetDibSourceStride(info);
  if (stride < 0 || GetDibSourceSize(info) < 0) return false;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (srcWidth <= 0 || srcHeight <= 0 || xSrc < 0 || ySrc < 0) return false;
  if (static_cast<int64_t>(xSrc) + srcWidth > h.biWidth || static_cast<int64_t>(ySrc) + srcHeight > rows)
    return false;
  const SourceRect r{xSrc, rows - ySrc - srcHeight, srcWidth, srcHeight};

  Channel red, green, blue;
  if (bpp != 24) {
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32) {
      masks[0] = 0xFF0000;
      masks[1] = 0xFF00;
      masks[2] = 0xFF;
    }
    if (h.biCompression == BI_BITFIELDS) {
      for (int i = 0; i < 3; ++i) masks[i] = GetDibMask(info, i);
      const uint32_t inside = bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
      if ((masks[0] | masks[1] | masks[2]) == 0) return false;
      if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return false;
      if ((masks[0] | masks[1] | masks[2]) & ~inside) return false;
    }
    red.Set(masks[0]);
    green.Set(masks[1]);
    blue.Set(masks[2]);
  }

  // 8-bit channels in their usual places need no widening: a masked copy.
  const bool plain32 = bpp == 32 && red.shift == 16 && red.width == 8 && green.shift == 8 && green.width == 8 &&
                       blue.shift == 0 && blue.width == 8;
  Layout16 layout16 = Layout16::Other;
  if (bpp == 16 && red.width == 5 && green.shift == 5 && blue.shift == 0 && blue.width == 5) {
    if (red.shift == 11 && green.width == 6) layout16 = Layout16::R5G6B5;
    if (red.shift == 10 && green.width == 5) layout16 = Layout16::X1R5G5B5;
  }
  PresentedFrame& f = g_present.frame;
  f.pixels.resize(static_cast<size_t>(r.width) * r.height);
  f.width = r.width;
  f.height = r.height;
  f.source = {r.x, r.top, r.x + r.width, r.top + r.height};
  const uint8_t* base = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < r.height; ++y) {
    const int imageRow = r.top + y;
    const int storedRow = h.biHeight < 0 ? imageRow : rows - 1 - imageRow;
    const uint8_t* s = base + storedRow * stride;
    uint32_t* d = f.pixels.data() + static_cast<size_t>(y) * r.width;
    if (plain32) {
      MaskedCopy32(s + static_cast<size_t>(r.x) * 4, d, r.width);
      continue;
    }
    int x = 0;
    if (layout16 != Layout16::Other) x = Widen16(layout16, s + static_cast<size_t>(r.x) * 2, d, r.width);
    for (; x < r.width; ++x) {
      const int sx = r.x + x;
      if (bpp == 24) {
        const uint8_t* p = s + sx * 3;
        d[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        continue;
      }
      uint32_t v;
      if (bpp == 16) {
        v = static_cast<uint32_t>(s[sx * 2]) | static_cast<uint32_t>(s[sx * 2 + 1]) << 8;
      } else {
        std::memcpy(&v, s + sx * 4, 4);
      }
      d[x] = red.Of(v) << 16 | green.Of(v) << 8 | blue.Of(v);
    }
  }
  return true;
}

void SetOutput(PresentedFrame* f, HWND window, const RECT& dest, int ow, int oh) {
  if (ow <= 0 || oh <= 0) return;
  f->outputWidth = ow;
  f->outputHeight = oh;
  f->outputDest = DestInOutput(window, dest, ow, oh);
}

int PresentUntimed(PresentCall call, HDC dc, const RECT& dest, const BITMAPINFO* info, const void* bits, int xSrc,
                   int ySrc, int srcWidth, int srcHeight) {
  HWND window = nullptr;
  if (!KnownDc(dc, &window)) return 0;
  if (dest.right <= dest.left || dest.bottom <= dest.top) return 0;
  if (!KeepSource(info, bits, xSrc, ySrc, srcWidth, srcHeight)) return 0;
  PresentedFrame& f = g_present.frame;
  f.number = ++g_present.presented;
  f.call = call;
  f.window = window;
  f.dest = dest;
  f.shown = 0;
  f.vsync = g_present.vsync;
  f.outputWidth = f.outputHeight = 0;
  f.outputDest = {0, 0, 0, 0};
  if (window) {
    int ow = 0, oh = 0;
    if (window == g_present.glWindow)
      f.shown = 1;
    else if (std::strcmp(GetWindowBackendName(), "sdl") == 0)
      f.shown = ShowFrameOnWindow(window, f.pixels.data(), f.width, f.height, dest, g_present.vsync, &ow, &oh) ? 1 : 0;
    if (ow <= 0 || oh <= 0) GetWindowOutputSize(window, &ow, &oh);
    SetOutput(&f, window, dest, ow, oh);
  }
  if (CaptureWanted(f.number)) {
    if (f.outputWidth > 0) {
      const std::vector<uint32_t> shown = ComposePresentedOutput(f);
      CaptureFrame(f.number, shown.data(), f.outputWidth, f.outputHeight);
    } else {
      CaptureFrame(f.number, f.pixels.data(), f.width, f.height);
    }
  }
  return srcHeight;
}

int Present(PresentCall call, HDC dc, const RECT& dest, const BITMAPINFO* info, const void* bits, int xSrc, int ySrc,
            int srcWidth, int srcHeight) {
  if (!g_timing.load(std::memory_order_relaxed))
    return PresentUntimed(call, dc, dest, info, bits, xSrc, ySrc, srcWidth, srcHeight);
  const uint64_t t0 = ThreadCpuNs();
  const int result = PresentUntimed(call, dc, dest, info, bits, xSrc, ySrc, srcWidth, srcHeight);
  g_cpuNs.fetch_add(ThreadCpuNs() - t0, std::memory_order_relaxed);
  return result;
}

// Nearest sample of n source pixels for position i of a run of m: the source
// pixel under the centre of output pixel i.
inline int Nearest(int64_t i, int64_t m, int n) { return static_cast<int>((2 * i + 1) * n / (2 * m)); }

}  // namespace

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse) {
  if (!info || colorUse != DIB_RGB_COLORS || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return 0;
  const int32_t rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  if (startScan != 0 || static_cast<int64_t>(scanLines) != rows) return 0;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const RECT dest = {xDest, yDest, static_cast<LONG>(int64_t{xDest} + w), static_cast<LONG>(int64_t{yDest} + h)};
  return Present(PresentCall::SetDIBitsToDevice, dc, dest, info, bits, xSrc, ySrc, w, h);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop) {
  if (colorUse != DIB_RGB_COLORS || rop != SRCCOPY || destWidth <= 0 || destHeight <= 0) return 0;
  const RECT dest = {xDest, yDest, static_cast<LONG>(int64_t{xDest} + destWidth),
                     static_cast<LONG>(int64_t{yDest} + destHeight)};
  return Present(PresentCall::StretchDIBits, dc, dest, info, bits, xSrc, ySrc, srcWidth, srcHeight);
}

RECT DestInOutput(HWND window, const RECT& dest, int outputWidth, int outputHeight) {
  RECT client = {0, 0, 0, 0}, pr = {0, 0, 0, 0};
  GetClientRect(window, &client);
  const int cw = client.right, ch = client.bottom;
  pr = FitClientIntoOutput(cw, ch, outputWidth, outputHeight, IsWindowFullScreen(window));
  if (cw <= 0 || ch <= 0) return dest;
  const int64_t pw = pr.right - pr.left, ph = pr.bottom - pr.top;
  auto x = [&](int64_t v) { return static_cast<LONG>(pr.left + v * pw / cw); };
  auto y = [&](int64_t v) { return static_cast<LONG>(pr.top + v * ph / ch); };
  return RECT{x(dest.left), y(dest.top), x(dest.right), y(dest.bottom)};
}

std::vector<uint32_t> ComposePresentedOutput(const PresentedFrame& f) {
  if (f.outputWidth <= 0 || f.outputHeight <= 0) return {};
  std::vector<uint32_t> out(static_cast<size_t>(f.outputWidth) * f.outputHeight, 0);
  const RECT& d = f.outputDest;
  const int64_t dw = int64_t{d.right} - d.left, dh = int64_t{d.bottom} - d.top;
  if (dw <= 0 || dh <= 0 || f.width <= 0 || f.height <= 0) return out;
  const int x0 = std::max<LONG>(d.left, 0), x1 = std::min<LONG>(d.right, f.outputWidth);
  const int y0 = std::max<LONG>(d.top, 0), y1 = std::min<LONG>(d.bottom, f.outputHeight);
  std::vector<int> column(static_cast<size_t>(std::max(x1 - x0, 0)));
  for (int x = x0; x < x1; ++x) column[x - x0] = Nearest(x - d.left, dw, f.width);
  for (int y = y0; y < y1; ++y) {
    const uint32_t* s = f.pixels.data() + static_cast<size_t>(Nearest(y - d.top, dh, f.height)) * f.width;
    uint32_t* o = out.data() + static_cast<size_t>(y) * f.outputWidth;
    for (int x = x0; x < x1; ++x) o[x] = s[column[x - x0]];
  }
  return out;
}

void SetPresentVSync(int on) { g_present.vsync = on ? 1 : 0; }

void EndPresentation() { EndSdlOutput(); }

void HandWindowToGL(HWND window) {
  EndSdlOutput();
  g_present.glWindow = window;
}

void HandWindowBackFromGL(HWND window) {
  if (g_present.glWindow == window) g_present.glWindow = nullptr;
}

uint64_t NextPresentNumber() { return g_present.presented + 1; }

void CountFrameShownByGL(HWND window, const RECT& dest) {
  PresentedFrame& f = g_present.frame;
  f = PresentedFrame{};
  f.number = ++g_present.presented;
  f.call = PresentCall::None;
  f.window = window;
  f.dest = dest;
  f.shown = 1;
  f.vsync = g_present.vsync;
  int ow = 0, oh = 0;
  GetWindowOutputSize(window, &ow, &oh);
  SetOutput(&f, window, dest, ow, oh);
}

const PresentedFrame& GetLastPresentedFrame() { return g_present.frame; }
const char* GetPresentRendererName() { return SdlOutputRendererName(); }
int GetPresentRendererVSync() { return SdlOutputVSync(); }

void SetPresentTiming(bool on) { g_timing = on; }
uint64_t GetPresentCpuNs() { return g_cpuNs.load(); }

void ResetPresentationForTest() {
  EndSdlOutput();
  g_present = PresentState{};
}
