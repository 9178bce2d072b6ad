// The DIB presentation through a real SDL renderer under SDL's dummy video
// driver: the renderer made at the first present, the picture scaled nearest
// into the client (window) or into the present rectangle with black bars (full
// screen), the renderer's output size followed, the swap interval, and the
// renderer's end.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/present.h"
#include "platform/gdi/present_hooks.h"

namespace {

class SdlPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("ZARVO_CAPTURE");
    SelectWindowBackend("sdl");
    ASSERT_STREQ(GetWindowBackendName(), "sdl");
    ResetPresentationForTest();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SdlPresent";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void TearDown() override {
    EndPresentation();
    ShutdownWindowSystem();
  }

  HWND Open(DWORD exStyle, int w, int h) {
    HWND window = CreateWindowExA(exStyle, "SdlPresent", "present", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                                  nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    EXPECT_NE(GetNativeWindow(window), nullptr);
    return window;
  }

  // A 32-bit top-down picture: four quadrants of their own colour.
  static constexpr uint32_t kQuadrant[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  struct Picture {
    DibInfoBlock block{};
    std::vector<uint32_t> pixels;
    Picture(int w, int h) : pixels(static_cast<size_t>(w) * h) {
      block.info.bmiHeader = {40, w, -h, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
      const uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
      std::memcpy(block.info.bmiColors, masks, sizeof masks);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[y * w + x] = kQuadrant[(y >= h / 2) * 2 + (x >= w / 2)];
    }
  };

  static uint32_t ReadBack(HWND window, int x, int y) {
    SDL_Renderer* r = SDL_GetRenderer(static_cast<SDL_Window*>(GetNativeWindow(window)));
    uint32_t v = 0xDEADBEEF;
    const SDL_Rect at{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
    return v & 0xFFFFFF;
  }
};

TEST_F(SdlPresentTest, WindowModeScalesNearestIntoTheClient) {
  HWND window = Open(0, 640, 480);
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  const Picture pic(320, 240);
  HDC dc = GetDC(window);
  ASSERT_EQ(StretchDIBits(dc, 0, 0, 640, 480, 0, 0, 320, 240, pic.pixels.data(), &pic.block.info, DIB_RGB_COLORS,
                          SRCCOPY),
            240);
  ReleaseDC(window, dc);
  EXPECT_EQ(GetLastPresentedFrame().shown, 1);
  ASSERT_NE(GetPresentRendererName(), nullptr);
  std::printf("renderer under the dummy driver: %s\n", GetPresentRendererName());
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  const Probe probes[] = {{0, 0, kQuadrant[0]},   {319, 239, kQuadrant[0]}, {320, 239, kQuadrant[1]},
                          {639, 0, kQuadrant[1]}, {0, 240, kQuadrant[2]},   {319, 479, kQuadrant[2]},
                          {320, 240, kQuadrant[3]}, {639, 479, kQuadrant[3]}};
  for (const Probe& p : probes) EXPECT_EQ(ReadBack(window, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(SdlPresentTest, FullScreenKeepsTheAspectWithBlackBars) {
  // A wide client on the desktop-sized window: bars above and below.
  HWND window = Open(WS_EX_TOPMOST, 640, 240);
  ASSERT_TRUE(IsWindowFullScreen(window));
  RECT pr{};
  ASSERT_TRUE(GetWindowPresentRect(window, &pr));
  int ww = 0, wh = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(GetNativeWindow(window)), &ww, &wh);
  ASSERT_EQ(pr.right - pr.left, ww);
  ASSERT_LT(pr.bottom - pr.top, wh);
  const Picture pic(640, 240);
  HDC dc = GetDC(window);
  ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, 640, 240, 0, 0, 0, 240, pic.pixels.data(), &pic.block.info, DIB_RGB_COLORS),
            240);
  ReleaseDC(window, dc);
  ASSERT_EQ(GetLastPresentedFrame().shown, 1);
  const int midX = ww / 2;
  EXPECT_EQ(ReadBack(window, midX, 0), 0u);
  EXPECT_EQ(ReadBack(window, midX, pr.top - 1), 0u);
  EXPECT_EQ(ReadBack(window, 0, pr.top), kQuadrant[0]);
  EXPECT_EQ(ReadBack(window, ww - 1, pr.top), kQuadrant[1]);
  EXPECT_EQ(ReadBack(window, 0, pr.bottom - 1), kQuadrant[2]);
  EXPECT_EQ(ReadBack(window, ww - 1, pr.bottom - 1), kQuadrant[3]);
  EXPECT_EQ(ReadBack(window, midX, pr.bottom), 0u);
  EXPECT_EQ(ReadBack(window, midX, wh - 1), 0u);
}

TEST_F(SdlPresentTest, TheRenderersOutputSizeIsFollowedFromPresentToPresent) {
  HWND window = Open(0, 64, 48);
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(window));
  const Picture pic(64, 48);
  auto present = [&] {
    HDC dc = GetDC(window);
    const int rows = SetDIBitsToDevice(dc, 0, 0, 64, 48, 0, 0, 0, 48, pic.pixels.data(), &pic.block.info,
                                       DIB_RGB_COLORS);
    ReleaseDC(window, dc);
    return rows;
  };
  ASSERT_EQ(present(), 48);
  EXPECT_EQ(GetLastPresentedFrame().outputWidth, 64);
  EXPECT_EQ(ReadBack(window, 0, 0), kQuadrant[0]);
  EXPECT_EQ(ReadBack(window, 63, 47), kQuadrant[3]);

  // The system makes the window larger than the client: the picture stays 1:1
  // in its middle, black around it.
  SDL_SetWindowSize(sw, 128, 96);
  ASSERT_EQ(present(), 48);
  const PresentedFrame& f = GetLastPresentedFrame();
  ASSERT_EQ(f.shown, 1);
  EXPECT_EQ(f.outputWidth, 128);
  EXPECT_EQ(f.outputHeight, 96);
  EXPECT_EQ(f.outputDest.left, 32);
  EXPECT_EQ(f.outputDest.top, 24);
  EXPECT_EQ(ReadBack(window, 0, 0), 0u);
  EXPECT_EQ(ReadBack(window, 31, 24), 0u);
  EXPECT_EQ(ReadBack(window, 32, 24), kQuadrant[0]);
  EXPECT_EQ(ReadBack(window, 95, 71), kQuadrant[3]);
  EXPECT_EQ(ReadBack(window, 96, 71), 0u);
  EXPECT_EQ(ReadBack(window, 127, 95), 0u);
}

TEST_F(SdlPresentTest, SwapIntervalFollowsTheVSyncSettingAndTheEndRemovesTheRenderer) {
  HWND window = Open(0, 64, 48);
  const Picture pic(64, 48);
  auto present = [&] {
    HDC dc = GetDC(window);
    const int rows = SetDIBitsToDevice(dc, 0, 0, 64, 48, 0, 0, 0, 48, pic.pixels.data(), &pic.block.info,
                                       DIB_RGB_COLORS);
    ReleaseDC(window, dc);
    return rows;
  };
  SetPresentVSync(1);
  ASSERT_EQ(present(), 48);
  EXPECT_EQ(GetPresentRendererVSync(), 1);
  SetPresentVSync(0);
  ASSERT_EQ(present(), 48);
  EXPECT_EQ(GetPresentRendererVSync(), 0);
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(window));
  EXPECT_NE(SDL_GetRenderer(sw), nullptr);

  EndPresentation();
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  EXPECT_EQ(SDL_GetRenderer(sw), nullptr);
  // The next present makes a renderer again.
  ASSERT_EQ(present(), 48);
  EXPECT_EQ(GetLastPresentedFrame().shown, 1);
  EXPECT_NE(SDL_GetRenderer(sw), nullptr);
  EXPECT_EQ(GetLastPresentedFrame().number, 3u);
}

TEST_F(SdlPresentTest, WithoutARendererFramesAreOnlyKeptUntilTheEnd) {
  HWND window = Open(0, 64, 48);
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(window));
  // A window holds one renderer: with another one in place ours cannot be made.
  SDL_Renderer* other = SDL_CreateRenderer(sw, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(other, nullptr);
  const Picture pic(64, 48);
  auto present = [&] {
    HDC dc = GetDC(window);
    const int rows = StretchDIBits(dc, 0, 0, 64, 48, 0, 0, 64, 48, pic.pixels.data(), &pic.block.info,
                                   DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
    return rows;
  };
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(present(), 48);
    EXPECT_EQ(GetLastPresentedFrame().shown, 0);
    EXPECT_EQ(GetLastPresentedFrame().pixels, pic.pixels);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;  // one line, not one per frame
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  EXPECT_EQ(SDL_GetRenderer(sw), other);  // left alone

  // After the end the next present tries again.
  SDL_DestroyRenderer(other);
  EndPresentation();
  ASSERT_EQ(present(), 48);
  EXPECT_EQ(GetLastPresentedFrame().shown, 1);
  EXPECT_EQ(GetLastPresentedFrame().number, 4u);
}

}  // namespace
