// The software device's presentation, redraw timer and display-mode
// list: the screen image reaches the DIB stand-in with the right rectangles
// and call, the timer flips while the front screen is the draw target, and
// the fixed mode list.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/window_fixture.h"
#include "d3d9/display.h"
#include "platform/gdi/present_hooks.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender.h"

namespace {

class DisplayPresentTest : public WindowFixture {
 protected:
  void TearDown() override {
    FreeMemImg(&ScreenMemImg);
    TermDisplayDevice();
    ResetPresentationForTest();
    WindowFixture::TearDown();
  }

  // Presents ScreenMemImg as the frame flip hands it over.
  static int PresentScreenImage(int vsyncWait = 0, int emulate320x240 = 0) {
    DibInfoBlock block;
    const PresentArgs args{nullptr, vsyncWait, emulate320x240, DescribeScreenForPresent(&block)};
    return PresentScreen(&args);
  }

  // The screen image at the given depth, every pixel set from its position; the
  // frame each pixel must show, worked out from the widening rule.
  static std::vector<uint32_t> MakeScreen(int w, int h, int depth) {
    EXPECT_EQ(AllocateMemImgPlain(&ScreenMemImg, w, h, depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8), 0);
    FakeServices().screenWidth = w;
    FakeServices().screenHeight = h;
    FakeServices().colorDepth = depth;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    const int pitch = ScreenMemImg.body->pitch;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = ScreenMemImg.pixels + y * pitch;
        uint32_t& out = shown[static_cast<size_t>(y) * w + x];
        if (depth == 16) {
          uint16_t v = static_cast<uint16_t>(x * 37 + y * 1021 + 5);
          if (y == 0 && x == 0) v = 0xF800;
          if (y == 0 && x == 1) v = 0x0841;
          reinterpret_cast<uint16_t*>(p)[x] = v;
          out = (v >> 11) * 255 / 31 << 16 | ((v >> 5) & 63) * 255 / 63 << 8 | (v & 31) * 255 / 31;
        } else {
          const uint32_t v = 0xAB000000u | static_cast<uint32_t>(x * 0x010203 + y * 0x0A0B0C);
          reinterpret_cast<uint32_t*>(p)[x] = v;
          out = v & 0xFFFFFF;
        }
      }
    return shown;
  }
};

TEST_F(DisplayPresentTest, KeptFrameOfKnownScreenImages) {
  struct Case {
    int w, h, depth;
  };
  // 100 wide: the rows are 104 (16-bit) or 100 (32-bit) pixels apart.
  const Case cases[] = {{640, 480, 16}, {640, 480, 32}, {100, 60, 16}, {100, 60, 32}, {3, 2, 16}};
  Start(1);
  ASSERT_EQ(SetupDisplayDevice(), 0);
  uint64_t number = 0;
  for (const Case& c : cases) {
    const std::vector<uint32_t> shown = MakeScreen(c.w, c.h, c.depth);
    ASSERT_EQ(PresentScreenImage(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.number, ++number);
    EXPECT_EQ(f.call, PresentCall::SetDIBitsToDevice);
    EXPECT_EQ(f.window, GetMainWindow());
    ASSERT_EQ(f.width, c.w);
    ASSERT_EQ(f.height, c.h);
    EXPECT_EQ(f.pixels, shown) << c.w << "x" << c.h << " at " << c.depth;
    if (c.depth == 16 && c.w > 1) {
      EXPECT_EQ(f.pixels[0], 0x00FF0000u);
      EXPECT_EQ(f.pixels[1], 0x00080808u);
    }
    FreeMemImg(&ScreenMemImg);
  }
}

TEST_F(DisplayPresentTest, DestinationAtEachWindowScale) {
  struct Case {
    double scale;
    int windowMode;
    int w, h;
    PresentCall call;
  };
  const Case cases[] = {
      {1.0, 1, 640, 480, PresentCall::SetDIBitsToDevice},
      {1.5, 1, 960, 720, PresentCall::StretchDIBits},
      {1.6, 1, 1024, 768, PresentCall::StretchDIBits},
      {2.0, 1, 1280, 960, PresentCall::StretchDIBits},
      {2.5, 1, 1600, 1200, PresentCall::StretchDIBits},
      {2.0, 0, 640, 480, PresentCall::SetDIBitsToDevice},  // full screen: the screen size
  };
  SetHeadlessDesktop(2560, 1440, 32);  // every scale fits
  for (const Case& c : cases) {
    SetWindowScale(c.scale, c.scale);
    Start(c.windowMode);
    const std::vector<uint32_t> shown = MakeScreen(640, 480, 16);
    ASSERT_EQ(PresentScreenImage(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.call, c.call) << c.scale;
    EXPECT_EQ(f.dest.left, 0);
    EXPECT_EQ(f.dest.top, 0);
    EXPECT_EQ(f.dest.right, c.w) << c.scale;
    EXPECT_EQ(f.dest.bottom, c.h) << c.scale;
    EXPECT_EQ(f.source.right, 640);
    EXPECT_EQ(f.source.bottom, 480);
    EXPECT_EQ(f.pixels, shown);
    FreeMemImg(&ScreenMemImg);
    EndWindow();
  }
}

TEST_F(DisplayPresentTest, The320x240EmulationShowsTheTopLeftQuarter) {
  struct Case {
    int windowMode;
    double scale;
    int w, h;
    int flag;  // handed to the present
    bool emulated;
  };
  const Case cases[] = {
      {0, 1.0, 640, 480, 1, true},
      {1, 2.0, 640, 480, 1, true},    // the destination stays 640 x 480 at any window scale
      {0, 1.0, 800, 600, 1, false},   // only a 640 x 480 screen is emulated
      {0, 1.0, 640, 480, 0, false},   // core's screen flag is not read
  };
  for (const Case& c : cases) {
    FakeServices().emulate320x240 = 1;
    SetWindowScale(c.scale, c.scale);
    Start(c.windowMode);
    const std::vector<uint32_t> shown = MakeScreen(c.w, c.h, 32);
    ASSERT_EQ(PresentScreenImage(1, c.flag), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    if (c.emulated) {
      EXPECT_EQ(f.call, PresentCall::StretchDIBits);
      EXPECT_EQ(f.dest.right, 640);
      EXPECT_EQ(f.dest.bottom, 480);
      EXPECT_EQ(f.source.left, 0);
      EXPECT_EQ(f.source.top, 0);
      ASSERT_EQ(f.width, 320);
      ASSERT_EQ(f.height, 240);
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(f.pixels[y * 320 + x], shown[y * 640 + x]) << x << "," << y;
    } else {
      EXPECT_EQ(f.call, PresentCall::SetDIBitsToDevice);
      EXPECT_EQ(f.width, c.w);
      EXPECT_EQ(f.pixels, shown);
    }
    FreeMemImg(&ScreenMemImg);
    EndWindow();
  }
}

TEST_F(DisplayPresentTest, VSyncSettingGoesWithTheFrame) {
  Start(1);
  MakeScreen(64, 48, 16);
  for (int wait : {1, 0, 1}) {
    FakeServices().vsyncWait = 1 - wait;  // core's setting is not read
    ASSERT_EQ(PresentScreenImage(wait, 0), 0);
    EXPECT_EQ(GetLastPresentedFrame().vsync, wait);
  }
  // No arguments: no wait and no image, so nothing is shown.
  const uint64_t shown = GetLastPresentedFrame().number;
  ASSERT_EQ(PresentScreen(nullptr), 0);
  EXPECT_EQ(GetLastPresentedFrame().number, shown);
  ASSERT_EQ(PresentScreenImage(), 0);
  EXPECT_EQ(GetLastPresentedFrame().vsync, 0);
}

TEST_F(DisplayPresentTest, ScreenImagesThatCannotBeShown) {
  Start(1);
  // Not set up: nothing, and success.
  EXPECT_EQ(PresentScreenImage(), 0);
  EXPECT_EQ(GetLastPresentedFrame().number, 0u);
  struct Case {
    const char* what;
    int format, alpha, palette;
  };
  const Case cases[] = {
      {"8-bit single channel", MEMIMG_FORMAT_MONO8, 0, 0},
      {"16-bit single channel", MEMIMG_FORMAT_MONO16, 0, 0},
      {"5:6:5 with alpha", MEMIMG_FORMAT_565, 1, 0},
      {"XRGB with alpha", MEMIMG_FORMAT_XRGB8, 1, 0},
      {"palette", MEMIMG_FORMAT_XRGB8, 0, 1},
  };
  for (const Case& c : cases) {
    ScreenMemImg = MEMIMG{};
    ASSERT_EQ(AllocateMemImg(&ScreenMemImg, 8, 8, -1, 0, c.format, c.palette, c.alpha, 0, nullptr), 0) << c.what;
    EXPECT_EQ(PresentScreenImage(), -1) << c.what;
    EXPECT_EQ(GetLastPresentedFrame().number, 0u) << c.what;
    FreeMemImg(&ScreenMemImg);
  }
}

// The whole road on the SDL window backend under the dummy video driver: the
// renderer comes with the first present and goes with the device's end.
TEST_F(DisplayPresentTest, PresentsThroughAnSdlRendererUntilTheDeviceEnds) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SelectWindowBackend("sdl");
  ASSERT_STREQ(GetWindowBackendName(), "sdl");
  // The instance lock is real on this backend: a title of its own.
  SetWindowTitle("zarvo PresentsThroughAnSdlRendererUntilTheDeviceEnds");
  SetWindowScale(1.5, 1.5);  // fits the dummy driver's 1024 x 768 display
  Start(1);
  ASSERT_EQ(SetupDisplayDevice(), 0);
  const std::vector<uint32_t> shown = MakeScreen(640, 480, 16);
  ASSERT_EQ(PresentScreenImage(), 0);
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.call, PresentCall::StretchDIBits);
  EXPECT_EQ(f.pixels, shown);
  ASSERT_NE(GetPresentRendererName(), nullptr);
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(GetMainWindow()));
  SDL_Renderer* r = SDL_GetRenderer(sw);
  ASSERT_NE(r, nullptr);
  // Screen pixel (10, 20) covers output pixel (15, 30) and half of the next.
  uint32_t v = 0;
  const SDL_Rect at{15, 30, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
  EXPECT_EQ(v & 0xFFFFFF, shown[20 * 640 + 10]);

  TermDisplayDevice();
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  EXPECT_EQ(SDL_GetRenderer(sw), nullptr);
}

// ---- redraw timer ----

struct TimerStep {
  const char* what;
  int drawTarget;
  int active;
  int advanceMs;
  int flips;  // FlipForRedraw calls during the step
};

TEST_F(DisplayPresentTest, RedrawTimerFlipsWhileTheFrontScreenIsTheTarget) {
  Start(1);
  FakeServices().drawTarget = -4;
  ASSERT_EQ(StartRedrawTimer(1), 0);
  const TimerStep steps[] = {
      {"before the period", -4, 1, 31, 0},
      {"first tick", -4, 1, 1, 1},
      {"re-armed", -4, 1, 32, 1},
      {"inactive: no flip, still armed", -4, 0, 32, 0},
      {"active again", -4, 1, 32, 1},
      {"back screen: the tick ends the timer", -2, 1, 32, 0},
      {"front screen again: the timer stays off", -4, 1, 96, 0},
  };
  for (const TimerStep& s : steps) {
    FakeServices().drawTarget = s.drawTarget;
    if (IsWindowActive() != s.active) {
      SetApplicationActive(GetMainWindow(), s.active);
      PumpMessagesUnlocked();
    }
    ClearServiceTrace();
    VirtualClockAdvanceUs(static_cast<uint64_t>(s.advanceMs) * 1000);
    PumpMessagesUnlocked();
    EXPECT_EQ(Count(ServiceTrace(), "FlipForRedraw"), s.flips) << s.what;
  }
}

TEST_F(DisplayPresentTest, RedrawTimerIsNotArmedByAZeroFlag) {
  Start(1);
  FakeServices().drawTarget = -4;
  ASSERT_EQ(StartRedrawTimer(0), 0);
  ClearServiceTrace();
  VirtualClockAdvanceUs(100 * 1000);
  PumpMessagesUnlocked();
  EXPECT_EQ(Count(ServiceTrace(), "FlipForRedraw"), 0);
}

// ---- display modes ----

TEST_F(DisplayPresentTest, ModeListHasTheFixedSizesAndTheDesktopAtBothDepths) {
  struct Case {
    int desktopW, desktopH;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {1920, 1080, {{640, 480}, {800, 600}, {1024, 768}, {1920, 1080}}},
      {1024, 768, {{640, 480}, {800, 600}, {1024, 768}}},  // the desktop is listed once
      {720, 400, {{640, 480}, {800, 600}, {1024, 768}, {720, 400}}},
  };
  DisplayModeInfo* list = nullptr;
  int count = -1;
  for (const Case& c : cases) {
    SetHeadlessDesktop(c.desktopW, c.desktopH, 32);
    ASSERT_EQ(GetDisplayModeList(&count, &list), 0);  // frees the previous list
    ASSERT_EQ(count, static_cast<int>(c.sizes.size()) * 2);
    for (size_t i = 0; i < c.sizes.size(); ++i)
      for (int k = 0; k < 2; ++k) {
        const DisplayModeInfo& m = list[i * 2 + k];
        EXPECT_EQ(m.width, c.sizes[i].first);
        EXPECT_EQ(m.height, c.sizes[i].second);
        EXPECT_EQ(m.colorBitDepth, k == 0 ? 16 : 32);
        EXPECT_EQ(m.refreshRate, 60);  // headless
      }
  }
  std::free(list);
  EXPECT_EQ(GetDisplayModeList(nullptr, &list), -1);
}

}  // namespace
