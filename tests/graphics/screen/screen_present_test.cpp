// The frame flip through the engine: the kept frame of the screen image at 16
// and 32 bits, the destination at the window scale, the 320 x 240 modes'
// quarter, the refusals, and the redraw timer while the front screen is the
// draw target.
#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "core/winproc.h"
#include "core/winservice.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"

namespace {

// Sets every screen pixel from its position; the frame each must show.
std::vector<uint32_t> PaintScreen() {
  const MEMIMG& s = ScreenMemImg;
  std::vector<uint32_t> shown(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint8_t* row = s.pixels + static_cast<size_t>(y) * s.body->pitch;
      uint32_t& out = shown[static_cast<size_t>(y) * s.width + x];
      if (s.body->format == MEMIMG_FORMAT_565) {
        const uint16_t v = static_cast<uint16_t>(x * 41 + y * 977 + 3);
        reinterpret_cast<uint16_t*>(row)[x] = v;
        out = (v >> 11) * 255 / 31 << 16 | ((v >> 5) & 63) * 255 / 63 << 8 | (v & 31) * 255 / 31;
      } else {
        const uint32_t v = 0xFF000000u | static_cast<uint32_t>(x * 0x000305 + y * 0x070100);
        reinterpret_cast<uint32_t*>(row)[x] = v;
        out = v & 0xFFFFFF;
      }
    }
  return shown;
}

using FramePresent = ScreenFixture;

TEST_F(FramePresent, KeptFrameOfTheScreenAtEachDepthAndScale) {
  struct Case {
    int depth;
    double scale;
    int destW, destH;
  };
  const Case cases[] = {{16, 1.0, 640, 480}, {32, 1.0, 640, 480}, {16, 1.5, 960, 720}, {32, 2.5, 1600, 1200}};
  SetHeadlessDesktop(2560, 1440, 32);  // every scale fits
  for (const Case& c : cases) {
    EXPECT_EQ(PresentFrame(), -1);  // not started
    ASSERT_EQ(SetScreenMode(640, 480, c.depth, 60), 0);
    SetWindowScale(c.scale, c.scale);
    ASSERT_EQ(InitEngine(), 0);
    const uint64_t before = GetLastPresentedFrame().number;
    const std::vector<uint32_t> shown = PaintScreen();
    ASSERT_EQ(PresentFrame(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.number, before + 1);
    EXPECT_EQ(f.dest.right, c.destW) << c.scale;
    EXPECT_EQ(f.dest.bottom, c.destH) << c.scale;
    EXPECT_EQ(f.pixels, shown) << c.depth;
    EXPECT_EQ(ScreenState.presenting, 0);
    ASSERT_EQ(EndEngine(), 0);
  }
}

// The 320 x 240 emulation in full screen and the 320 x 240 mode in a window
// both show the screen's top-left quarter over 640 x 480.
TEST_F(FramePresent, The320x240ModesShowTheQuarter) {
  struct Case {
    const char* what;
    int windowMode, mode320;
  };
  const Case cases[] = {{"full-screen emulation", 0, 0}, {"320 x 240 mode in a window", 1, 1}};
  for (const Case& c : cases) {
    SetWindowModeFlag(c.windowMode);
    Set320x240Mode(c.mode320);
    ASSERT_EQ(SetScreenMode(c.mode320 ? 640 : 320, c.mode320 ? 480 : 240, 32, 60), 0);
    ASSERT_EQ(InitEngine(), 0) << c.what;
    ASSERT_EQ(ScreenMemImg.width, 640);
    const std::vector<uint32_t> shown = PaintScreen();
    ASSERT_EQ(PresentFrame(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.call, PresentCall::StretchDIBits) << c.what;
    EXPECT_EQ(f.dest.right, 640);
    EXPECT_EQ(f.dest.bottom, 480);
    ASSERT_EQ(f.width, 320) << c.what;
    ASSERT_EQ(f.height, 240) << c.what;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(f.pixels[y * 320 + x], shown[y * 640 + x]) << c.what;
    ASSERT_EQ(EndEngine(), 0);
    ScreenState = ScreenStateRec{};
    Set320x240Mode(0);
  }
}

TEST_F(FramePresent, VSyncWaitGoesWithEachFrame) {
  ASSERT_EQ(InitEngine(), 0);
  for (int wait : {0, 1, 0}) {
    ASSERT_EQ(SetVSyncWait(wait), 0);
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_EQ(GetLastPresentedFrame().vsync, wait);
  }
}

TEST_F(FramePresent, AQuitRequestRefusesTheFlip) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(PresentFrame(), 0);
  const uint64_t number = GetLastPresentedFrame().number;
  SetQuitMirror();
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(FlipForRedraw(), -1);
  EXPECT_EQ(GetLastPresentedFrame().number, number);
  EXPECT_EQ(ScreenState.presenting, 0);
  ClearQuitMirror();
}

TEST_F(FramePresent, RedrawTimerFlipsWhileTheFrontScreenIsTheTarget) {
  struct Step {
    const char* what;
    int target;
    int advanceMs;
    int frames;
  };
  const Step steps[] = {
      {"before the period", kDrawScreenFront, 31, 0},
      {"first tick", kDrawScreenFront, 1, 1},
      {"re-armed", kDrawScreenFront, 32, 1},
      {"two periods", kDrawScreenFront, 64, 2},
      {"back screen: the tick ends the timer", kDrawScreenBack, 32, 0},
      {"still off", kDrawScreenBack, 96, 0},
  };
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(GetDrawingTarget(), kDrawScreenFront);  // as start-up leaves it
  // Start-up's own target changes armed the timer just now.
  for (const Step& s : steps) {
    if (GetDrawingTarget() != s.target) {
      ASSERT_EQ(SetDrawingTarget(s.target), 0);
    }
    const uint64_t before = GetLastPresentedFrame().number;
    for (int ms = 0; ms < s.advanceMs; ++ms) {
      VirtualClockAdvanceUs(1000);
      PumpMessagesUnlocked();
    }
    EXPECT_EQ(GetLastPresentedFrame().number - before, static_cast<uint64_t>(s.frames)) << s.what;
  }
}

// The whole road on the SDL window backend under the dummy video driver: the
// engine's flip reaches a real renderer, scaled by the window scale.
TEST_F(FramePresent, FlipsThroughAnSdlRenderer) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SelectWindowBackend("sdl");
  ASSERT_STREQ(GetWindowBackendName(), "sdl");
  SetWindowTitle("zarvo FramePresent.FlipsThroughAnSdlRenderer");
  SetWindowScale(1.5, 1.5);  // fits the dummy driver's 1024 x 768 display
  ASSERT_EQ(SetScreenMode(640, 480, 16, 60), 0);
  ASSERT_EQ(InitEngine(), 0);
  const std::vector<uint32_t> shown = PaintScreen();
  ASSERT_EQ(PresentFrame(), 0);
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.pixels, shown);
  SDL_Renderer* r = SDL_GetRenderer(static_cast<SDL_Window*>(GetNativeWindow(GetMainWindow())));
  ASSERT_NE(r, nullptr);
  // Screen pixel (30, 40) covers output pixel (45, 60) and half of the next.
  uint32_t v = 0;
  const SDL_Rect at{45, 60, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
  EXPECT_EQ(v & 0xFFFFFF, shown[40 * 640 + 30]);
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(GetPresentRendererName(), nullptr);
}

}  // namespace
