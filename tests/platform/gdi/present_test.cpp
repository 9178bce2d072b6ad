// The DIB presentation stand-in: pixels widened into the kept frame, GDI's
// bottom-up source rectangle, the calls it refuses, frame numbers, and the
// frame capture written as PNG. The SDL renderer has its own file.
#include "platform/gdi/present.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/capture.h"
#include "platform/gdi/capture_hooks.h"
#include "platform/gdi/present_hooks.h"

namespace {

// A DIB: its description (masks after the header) and its rows as stored.
struct Dib {
  DibInfoBlock block{};
  std::vector<uint8_t> bits;

  Dib(int w, int h, int bpp, uint32_t compression) {
    BITMAPINFOHEADER& hd = block.info.bmiHeader;
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<uint16_t>(bpp);
    hd.biCompression = compression;
    bits.assign(static_cast<size_t>(Stride()) * Rows(), 0);
  }
  int Rows() const { return std::abs(block.info.bmiHeader.biHeight); }
  int Stride() const { return (block.info.bmiHeader.biWidth * block.info.bmiHeader.biBitCount + 31) / 32 * 4; }
  void Masks(uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t m[3] = {r, g, b};
    std::memcpy(block.info.bmiColors, m, sizeof m);
  }
  // Pixel (x, y) with y counted from the top of the picture.
  void Put(int x, int y, uint32_t v) {
    const int row = block.info.bmiHeader.biHeight < 0 ? y : Rows() - 1 - y;
    const int bytes = block.info.bmiHeader.biBitCount / 8;
    uint8_t* p = bits.data() + static_cast<size_t>(row) * Stride() + x * bytes;
    for (int k = 0; k < bytes; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
  }
  const BITMAPINFO* Info() const { return &block.info; }
};

HDC ScreenDc() { return GetDC(nullptr); }

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectWindowBackend("headless");
    ResetPresentationForTest();
    ResetCaptureForTest();
    unsetenv("ZARVO_CAPTURE");
    unsetenv("ZARVO_CAPTURE_DIR");
  }
  void TearDown() override {
    ResetPresentationForTest();
    ResetCaptureForTest();
    ShutdownWindowSystem();
  }
};

TEST_F(PresentTest, PixelsAreWidenedIntoTheKeptFrame) {
  struct Case {
    int bpp;
    uint32_t compression;
    uint32_t masks[3];  // all 0: the BI_RGB layout
    uint32_t pixel;
    uint32_t kept;
  };
  const Case cases[] = {
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xF800, 0x00FF0000},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x0000FF00},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x001F, 0x000000FF},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x0841, 0x00080808},  // 1, 2, 1: truncated
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x7BEF, 0x007B7D7B},  // 15, 31, 15
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0x00FFFFFF},
      {16, BI_RGB, {0, 0, 0}, 0x7C00, 0x00FF0000},  // 5:5:5
      {16, BI_RGB, {0, 0, 0}, 0x0421, 0x00080808},
      {32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 0xAB123456, 0x00123456},  // the fourth byte is dropped
      {32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 0x00123456, 0x00563412},
      {32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFC00, 0x00FFFF00},  // 10 bits keep the top 8
      {32, BI_RGB, {0, 0, 0}, 0xFF010203, 0x00010203},
      {24, BI_RGB, {0, 0, 0}, 0x00A1B2C3, 0x00A1B2C3},
  };
  for (const Case& c : cases) {
    Dib dib(3, -1, c.bpp, c.compression);
    if (c.compression == BI_BITFIELDS) dib.Masks(c.masks[0], c.masks[1], c.masks[2]);
    dib.Put(1, 0, c.pixel);
    ASSERT_EQ(SetDIBitsToDevice(ScreenDc(), 0, 0, 3, 1, 0, 0, 0, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 1)
        << c.bpp << " " << std::hex << c.pixel;
    const PresentedFrame& f = GetLastPresentedFrame();
    ASSERT_EQ(f.pixels.size(), 3u);
    EXPECT_EQ(f.pixels[0], 0u);
    EXPECT_EQ(f.pixels[1], c.kept) << c.bpp << " " << std::hex << c.pixel;
  }
}

// Every 16-bit value of the two usual layouts, in rows long enough for the
// eight-pixel steps and with a ragged end, from an odd first column: each
// channel is c x 255 / (2^width - 1), truncated.
TEST_F(PresentTest, EverySixteenBitValueIsWidenedExactly) {
  struct Layout {
    uint32_t compression;
    uint32_t masks[3];
    int shifts[3], widths[3];
  };
  const Layout layouts[] = {
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {11, 5, 0}, {5, 6, 5}},
      {BI_RGB, {0, 0, 0}, {10, 5, 0}, {5, 5, 5}},
      {BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {5, 5, 5}},
      {BI_BITFIELDS, {0x001F, 0x07E0, 0xF800}, {0, 5, 11}, {5, 6, 5}},  // red and blue swapped
  };
  constexpr int kWidth = 262, kShown = 259, kRows = 256;
  for (const Layout& l : layouts) {
    Dib dib(kWidth, kRows, 16, l.compression);
    if (l.compression == BI_BITFIELDS) dib.Masks(l.masks[0], l.masks[1], l.masks[2]);
    uint32_t next = 0;
    for (int y = 0; y < kRows; ++y)
      for (int x = 1; x <= kShown; ++x) dib.Put(x, y, next++ & 0xFFFF);
    ASSERT_EQ(SetDIBitsToDevice(ScreenDc(), 0, 0, kShown, kRows, 1, 0, 0, kRows, dib.bits.data(), dib.Info(),
                                DIB_RGB_COLORS),
              kRows);
    const PresentedFrame& f = GetLastPresentedFrame();
    ASSERT_EQ(f.pixels.size(), static_cast<size_t>(kShown) * kRows);
    int wrong = 0;
    for (uint32_t i = 0; i < f.pixels.size(); ++i) {
      const uint32_t v = i & 0xFFFF;
      uint32_t want = 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t top = (1u << l.widths[c]) - 1;
        want = want << 8 | ((v >> l.shifts[c]) & top) * 255 / top;
      }
      if (f.pixels[i] != want && ++wrong <= 5)
        ADD_FAILURE() << std::hex << "mask " << l.masks[0] << " value " << v << ": " << f.pixels[i] << " not " << want;
    }
  }
}

// A 4 x 4 picture whose pixel (x, y) holds y * 16 + x.
Dib NumberedPicture(bool topDown) {
  Dib dib(4, topDown ? -4 : 4, 32, BI_RGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dib.Put(x, y, static_cast<uint32_t>(y * 16 + x));
  return dib;
}

TEST_F(PresentTest, SourceYCountsFromTheBottomForBothRowOrders) {
  struct Case {
    int xSrc, ySrc, w, h;
    int firstX, firstY;  // top-left pixel of the kept rectangle, counted from the top
  };
  const Case cases[] = {
      {0, 0, 4, 4, 0, 0},
      {1, 1, 2, 2, 1, 1},
      {0, 2, 2, 2, 0, 0},  // the top-left quarter
      {2, 0, 2, 2, 2, 2},  // the bottom-right quarter
      {3, 0, 1, 1, 3, 3},
  };
  for (bool topDown : {true, false}) {
    const Dib dib = NumberedPicture(topDown);
    for (const Case& c : cases) {
      ASSERT_EQ(StretchDIBits(ScreenDc(), 0, 0, 8, 8, c.xSrc, c.ySrc, c.w, c.h, dib.bits.data(), dib.Info(),
                              DIB_RGB_COLORS, SRCCOPY),
                c.h);
      const PresentedFrame& f = GetLastPresentedFrame();
      ASSERT_EQ(f.width, c.w);
      ASSERT_EQ(f.height, c.h);
      EXPECT_EQ(f.source.left, c.firstX);
      EXPECT_EQ(f.source.top, c.firstY);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          EXPECT_EQ(f.pixels[y * c.w + x], static_cast<uint32_t>((c.firstY + y) * 16 + c.firstX + x))
              << "top-down " << topDown << " at " << x << "," << y;
    }
  }
}

TEST_F(PresentTest, FramesAreNumberedFromOneWithTheirCallAndDestination) {
  const Dib dib = NumberedPicture(true);
  EXPECT_EQ(GetLastPresentedFrame().number, 0u);
  ASSERT_EQ(SetDIBitsToDevice(ScreenDc(), 0, 0, 4, 4, 0, 0, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 4);
  EXPECT_EQ(GetLastPresentedFrame().number, 1u);
  EXPECT_EQ(GetLastPresentedFrame().call, PresentCall::SetDIBitsToDevice);
  EXPECT_EQ(GetLastPresentedFrame().window, nullptr);
  EXPECT_EQ(GetLastPresentedFrame().shown, 0);

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "PresentTarget";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND w = CreateWindowExA(0, "PresentTarget", "t", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HDC dc = GetDC(w);
  ASSERT_EQ(StretchDIBits(dc, 2, 3, 10, 20, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
  ReleaseDC(w, dc);
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.number, 2u);
  EXPECT_EQ(f.call, PresentCall::StretchDIBits);
  EXPECT_EQ(f.window, w);
  EXPECT_EQ(f.dest.left, 2);
  EXPECT_EQ(f.dest.top, 3);
  EXPECT_EQ(f.dest.right, 12);
  EXPECT_EQ(f.dest.bottom, 23);
  EXPECT_EQ(f.shown, 0);  // headless: kept only
  EXPECT_EQ(GetPresentRendererName(), nullptr);
}

TEST_F(PresentTest, RefusedCallsKeepNothing) {
  const Dib good = NumberedPicture(true);
  Dib palette(4, -4, 8, BI_RGB);
  Dib overlapping(4, -4, 16, BI_BITFIELDS);
  overlapping.Masks(0xF800, 0x0FE0, 0x001F);
  Dib outside(4, -4, 16, BI_BITFIELDS);
  outside.Masks(0xF8000, 0x07E0, 0x001F);
  Dib noMasks(4, -4, 16, BI_BITFIELDS);
  const void* bits = good.bits.data();
  const BITMAPINFO* info = good.Info();
  const HDC screen = ScreenDc();
  int stranger = 0;
  const HDC unknown = reinterpret_cast<HDC>(&stranger);
  struct Case {
    const char* what;
    int result;
  };
  const Case cases[] = {
      {"unknown DC", StretchDIBits(unknown, 0, 0, 4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"null DC", SetDIBitsToDevice(nullptr, 0, 0, 4, 4, 0, 0, 0, 4, bits, info, DIB_RGB_COLORS)},
      {"null bits", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, nullptr, info, DIB_RGB_COLORS, SRCCOPY)},
      {"null info", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, bits, nullptr, DIB_RGB_COLORS, SRCCOPY)},
      {"palette", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, palette.bits.data(), palette.Info(), DIB_RGB_COLORS,
                                SRCCOPY)},
      {"overlapping masks", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, overlapping.bits.data(),
                                          overlapping.Info(), DIB_RGB_COLORS, SRCCOPY)},
      {"mask outside the pixel",
       StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, outside.bits.data(), outside.Info(), DIB_RGB_COLORS, SRCCOPY)},
      {"no masks",
       StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, noMasks.bits.data(), noMasks.Info(), DIB_RGB_COLORS, SRCCOPY)},
      {"source right of the image", StretchDIBits(screen, 0, 0, 4, 4, 1, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"source above the image", StretchDIBits(screen, 0, 0, 4, 4, 0, 1, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"negative source", StretchDIBits(screen, 0, 0, 4, 4, -1, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"empty source", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 0, 4, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"mirrored destination", StretchDIBits(screen, 4, 0, -4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY)},
      {"empty destination", SetDIBitsToDevice(screen, 0, 0, 0, 4, 0, 0, 0, 4, bits, info, DIB_RGB_COLORS)},
      {"huge destination", SetDIBitsToDevice(screen, 0, 0, 0x80000000u, 4, 0, 0, 0, 4, bits, info, DIB_RGB_COLORS)},
      {"raster operation", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, 0x00EE0086)},
      {"palette colour use", StretchDIBits(screen, 0, 0, 4, 4, 0, 0, 4, 4, bits, info, 1, SRCCOPY)},
      {"band", SetDIBitsToDevice(screen, 0, 0, 4, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS)},
      {"band start", SetDIBitsToDevice(screen, 0, 0, 4, 4, 0, 0, 1, 4, bits, info, DIB_RGB_COLORS)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(GetLastPresentedFrame().number, 0u);
  EXPECT_TRUE(GetLastPresentedFrame().pixels.empty());
}

// ---- capture ----

struct ReadPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> xrgb;
};

bool ReadPng(const std::string& path, ReadPicture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->xrgb.resize(static_cast<size_t>(out->width) * out->height);
  for (size_t i = 0; i < out->xrgb.size(); ++i)
    out->xrgb[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return true;
}

std::string TempFolder() {
  const std::string name = std::string("zarvo-capture-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                           std::to_string(getpid());
  const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PresentTest, CaptureWritesTheAskedFramesAsPngThatReadBackEqual) {
  struct Case {
    const char* setting;
    std::vector<std::string> files;  // after frames 1 to 5
  };
  const Case cases[] = {
      {"2", {"capture-000002.png"}},
      {"every:2", {"capture-000002.png", "capture-000004.png"}},
      {"every:1", {"capture-000001.png", "capture-000002.png", "capture-000003.png", "capture-000004.png",
                   "capture-000005.png"}},
      {"9", {}},
      {"every:0", {}},
      {"0", {}},
      {"-3", {}},
      {"2x", {}},
      {"every:", {}},
      {"", {}},
  };
  // A picture that changes with each frame: the frame number in red.
  Dib dib(5, -3, 16, BI_BITFIELDS);
  dib.Masks(0xF800, 0x07E0, 0x001F);
  for (const Case& c : cases) {
    const std::string folder = TempFolder();
    setenv("ZARVO_CAPTURE", c.setting, 1);
    setenv("ZARVO_CAPTURE_DIR", folder.c_str(), 1);
    ResetPresentationForTest();
    ResetCaptureForTest();
    std::vector<std::vector<uint32_t>> kept;
    for (int frame = 1; frame <= 5; ++frame) {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) dib.Put(x, y, static_cast<uint32_t>(frame << 11 | x << 5 | y));
      ASSERT_EQ(StretchDIBits(ScreenDc(), 0, 0, 10, 6, 0, 0, 5, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                              SRCCOPY),
                3);
      kept.push_back(GetLastPresentedFrame().pixels);
    }
    EXPECT_EQ(FilesIn(folder), c.files) << c.setting;
    for (const std::string& name : c.files) {
      ReadPicture pic;
      ASSERT_TRUE(ReadPng(folder + "/" + name, &pic)) << name;
      EXPECT_EQ(pic.width, 5);
      EXPECT_EQ(pic.height, 3);
      const int frame = std::atoi(name.c_str() + 8);
      EXPECT_EQ(pic.xrgb, kept[frame - 1]) << name;
    }
    std::filesystem::remove_all(folder);
  }
}

TEST_F(PresentTest, CaptureGoesToTheCurrentFolderWithoutAFolderSetting) {
  const std::string folder = TempFolder();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  setenv("ZARVO_CAPTURE", "1", 1);
  const Dib dib = NumberedPicture(true);
  ASSERT_EQ(SetDIBitsToDevice(ScreenDc(), 0, 0, 4, 4, 0, 0, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 4);
  std::filesystem::current_path(before);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"capture-000001.png"});
  std::filesystem::remove_all(folder);
}

TEST_F(PresentTest, CaptureIntoAMissingFolderFailsQuietlyAndKeepsPresenting) {
  const std::string folder = TempFolder();
  setenv("ZARVO_CAPTURE", "every:1", 1);
  setenv("ZARVO_CAPTURE_DIR", (folder + "/missing").c_str(), 1);
  const Dib dib = NumberedPicture(true);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(StretchDIBits(ScreenDc(), 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
              4);
  EXPECT_EQ(GetLastPresentedFrame().number, 2u);
  EXPECT_TRUE(FilesIn(folder).empty());
  std::filesystem::remove_all(folder);
}

// ---- the window's output ----

// A headless window of the engine's kind and a 640 x 480 picture whose every
// pixel is its own: 0x800000 | x << 10 | y.
class OutputTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    SetHeadlessDesktop(1920, 1080, 32);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Out";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) picture_.Put(x, y, Pixel(x, y));
  }
  void TearDown() override {
    SetHeadlessOutputSize(0, 0);
    PresentTest::TearDown();
  }
  static uint32_t Pixel(int x, int y) { return 0x800000u | static_cast<uint32_t>(x) << 10 | static_cast<uint32_t>(y); }

  HWND Open(bool full, int clientW, int clientH) {
    return full ? CreateWindowExA(WS_EX_TOPMOST, "Out", "o", WS_POPUP, 0, 0, clientW, clientH, nullptr, nullptr,
                                  nullptr, nullptr)
                : CreateWindowExA(0, "Out", "o", WS_POPUP, 0, 0, clientW, clientH, nullptr, nullptr, nullptr, nullptr);
  }
  // The picture stretched to destW x destH at the client's top left, as the
  // engine presents it.
  void Present(HWND w, int destW, int destH) {
    HDC dc = GetDC(w);
    ASSERT_EQ(StretchDIBits(dc, 0, 0, destW, destH, 0, 0, 640, 480, picture_.bits.data(), picture_.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              480);
    ReleaseDC(w, dc);
  }

  struct Probe {
    int x, y;       // in the output
    int sx, sy;     // the picture's pixel there; -1: black
  };
  static void Check(const std::vector<Probe>& probes, const char* what) {
    const PresentedFrame& f = GetLastPresentedFrame();
    const std::vector<uint32_t> out = ComposePresentedOutput(f);
    ASSERT_EQ(out.size(), static_cast<size_t>(f.outputWidth) * f.outputHeight) << what;
    for (const Probe& p : probes) {
      const uint32_t want = p.sx < 0 ? 0u : Pixel(p.sx, p.sy);
      EXPECT_EQ(out[static_cast<size_t>(p.y) * f.outputWidth + p.x], want) << what << " at " << p.x << "," << p.y;
    }
  }

  Dib picture_{640, -480, 32, BI_RGB};
};

TEST_F(OutputTest, TheFrameFillsTheOutputByModeWithBlackBars) {
  struct Case {
    const char* what;
    bool full;
    int clientW, clientH, destW, destH;  // the engine's client and destination
    int outW, outH;                      // the stand-in output; 0: the client
    RECT dest;                           // where the picture lands in the output
    std::vector<Probe> probes;           // corners of the picture and the output, its centre
  };
  const Case cases[] = {
      {"window 1:1", false, 640, 480, 640, 480, 0, 0, {0, 0, 640, 480},
       {{0, 0, 0, 0}, {639, 0, 639, 0}, {0, 479, 0, 479}, {639, 479, 639, 479}, {320, 240, 320, 240}}},
      {"window at scale 1.5 in a larger output", false, 960, 720, 960, 720, 1280, 1024, {160, 152, 1120, 872},
       {{0, 0, -1, 0}, {1279, 1023, -1, 0}, {159, 152, -1, 0}, {160, 151, -1, 0}, {1120, 871, -1, 0},
        {160, 152, 0, 0}, {1119, 152, 639, 0}, {160, 871, 0, 479}, {1119, 871, 639, 479}, {640, 512, 320, 240},
        // Nearest at 1.5 x: output offsets 0, 1, 2, 3 show pixels 0, 1, 1, 2.
        {161, 153, 1, 1}, {162, 154, 1, 1}, {163, 155, 2, 2}}},
      {"full screen on 1280 x 1024", true, 640, 480, 640, 480, 1280, 1024, {0, 32, 1280, 992},
       {{0, 0, -1, 0}, {1279, 31, -1, 0}, {0, 992, -1, 0}, {1279, 1023, -1, 0}, {0, 32, 0, 0},
        {1279, 32, 639, 0}, {0, 991, 0, 479}, {1279, 991, 639, 479}, {640, 512, 320, 240}, {1, 33, 0, 0}}},
      {"full screen on 640 x 480", true, 640, 480, 640, 480, 640, 480, {0, 0, 640, 480},
       {{0, 0, 0, 0}, {639, 479, 639, 479}, {320, 240, 320, 240}}},
  };
  for (const Case& c : cases) {
    SetHeadlessOutputSize(c.outW, c.outH);
    HWND w = Open(c.full, c.clientW, c.clientH);
    ASSERT_NE(w, nullptr) << c.what;
    ASSERT_NO_FATAL_FAILURE(Present(w, c.destW, c.destH));
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.outputWidth, c.outW ? c.outW : c.clientW) << c.what;
    EXPECT_EQ(f.outputHeight, c.outH ? c.outH : c.clientH) << c.what;
    EXPECT_EQ(f.outputDest.left, c.dest.left) << c.what;
    EXPECT_EQ(f.outputDest.top, c.dest.top) << c.what;
    EXPECT_EQ(f.outputDest.right, c.dest.right) << c.what;
    EXPECT_EQ(f.outputDest.bottom, c.dest.bottom) << c.what;
    Check(c.probes, c.what);
    DestroyWindow(w);
  }
}

TEST_F(OutputTest, AResizeBetweenPresentsIsFollowedAndCaptured) {
  const std::string folder = TempFolder();
  setenv("ZARVO_CAPTURE", "every:1", 1);
  setenv("ZARVO_CAPTURE_DIR", folder.c_str(), 1);
  HWND w = Open(true, 640, 480);
  ASSERT_NE(w, nullptr);
  SetHeadlessOutputSize(1280, 1024);
  ASSERT_NO_FATAL_FAILURE(Present(w, 640, 480));
  Check({{0, 31, -1, 0}, {0, 32, 0, 0}, {1279, 991, 639, 479}}, "before");
  const std::vector<uint32_t> first = ComposePresentedOutput(GetLastPresentedFrame());

  // Wider than the shape now: bars left and right, 2.25 x.
  SetHeadlessOutputSize(1920, 1080);
  ASSERT_NO_FATAL_FAILURE(Present(w, 640, 480));
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.outputWidth, 1920);
  EXPECT_EQ(f.outputDest.left, 240);
  EXPECT_EQ(f.outputDest.right, 1680);
  Check({{239, 0, -1, 0}, {240, 0, 0, 0}, {1679, 1079, 639, 479}, {1680, 1079, -1, 0}, {960, 540, 320, 240}}, "after");

  // Each capture is the output as it was then.
  ReadPicture pic;
  ASSERT_TRUE(ReadPng(folder + "/capture-000001.png", &pic));
  EXPECT_EQ(pic.width, 1280);
  EXPECT_EQ(pic.height, 1024);
  EXPECT_TRUE(pic.xrgb == first);
  ASSERT_TRUE(ReadPng(folder + "/capture-000002.png", &pic));
  EXPECT_EQ(pic.width, 1920);
  EXPECT_EQ(pic.height, 1080);
  EXPECT_TRUE(pic.xrgb == ComposePresentedOutput(f));
  std::filesystem::remove_all(folder);
}

TEST(CapturePng, RefusesBadArguments) {
  const uint32_t one = 0x123456;
  EXPECT_EQ(WriteXrgbPng(nullptr, &one, 1, 1), -1);
  EXPECT_EQ(WriteXrgbPng("", &one, 1, 1), -1);
  EXPECT_EQ(WriteXrgbPng("/tmp/zarvo-never.png", nullptr, 1, 1), -1);
  EXPECT_EQ(WriteXrgbPng("/tmp/zarvo-never.png", &one, 0, 1), -1);
  EXPECT_EQ(WriteXrgbPng("/tmp/zarvo-never.png", &one, 1, -1), -1);
  EXPECT_FALSE(std::filesystem::exists("/tmp/zarvo-never.png"));
}

}  // namespace
