// Graphics start-up and end, screen-mode changes and their fallbacks, the
// screen images, the frame flip and the redraw timer, headless on the engine's
// own graphics service.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/handle.h"
#include "d3d9/d3d9_layer.h"
#include "types/colorformat.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/text/font.h"
#include "graphics/draw/graph.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/os/os.h"

namespace {

// A software-mode device whose set-up fails while failures is above 0, with the
// software device's mode list and presentation.
class FlakyDevice : public DisplayDevice {
 public:
  int failures = 0;
  int setups = 0;
  int SetupDisplayDevice() override {
    ++setups;
    if (failures > 0) {
      --failures;
      return -1;
    }
    hardwareMode = 0;
    ready_ = 1;
    return 0;
  }
  void TermDisplayDevice() override { ready_ = 0; }
  void* GetDirectDrawObject() override { return ready_ ? &ready_ : nullptr; }
  int GetDisplayModeList(int* count, DisplayModeInfo** list) override {
    static const DisplayModeInfo kModes[] = {{640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 16, 60},
                                             {800, 600, 32, 60}, {1024, 768, 16, 60}, {1024, 768, 32, 60}};
    std::free(*list);
    *list = static_cast<DisplayModeInfo*>(std::malloc(sizeof kModes));
    for (size_t i = 0; i < 6; ++i) (*list)[i] = kModes[i];
    *count = 6;
    return 0;
  }
  int PresentScreen(const PresentArgs* args) override { return PresentSoftwareScreen(args); }

 private:
  int ready_ = 0;
};

// A blank graph of the current mode; -1 on failure.
int MakeGraph(int w, int h) {
  GraphCreateSettings settings{};
  SetDefaultGraphCreateSettings(&settings);
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  return SetUpGraph(&settings, handle, w, h, 0, 0, 0, 0, -1, 0) == 0 ? handle : -1;
}

bool KindReady(int kind) {
  const HandleKindManager* m = GetHandleKindManager(kind);
  return m != nullptr && m->initialized;
}

using ScreenLifecycle = ScreenFixture;

TEST_F(ScreenLifecycle, StartsAndEndsTwice) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(InitEngine(), 0) << round;
    EXPECT_EQ(ScreenState.graphicsStarted, 1);
    for (int kind : {KindGraph, KindShader, KindVertexBuffer, KindIndexBuffer, KindFont, KindMask})
      EXPECT_TRUE(KindReady(kind)) << kind;
    EXPECT_TRUE(CheckMemImgReady(&ScreenMemImg));
    EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
    EXPECT_NE(GetDefaultFontHandle(), -1);
    EXPECT_EQ(HasRestoreCallback(), 1);
    // A second start changes nothing.
    EXPECT_EQ(InitGraphics(), 0);

    // Graphics alone, ended and started again inside the running engine.
    ASSERT_EQ(EndGraphics(), 0);
    EXPECT_EQ(ScreenState.graphicsStarted, 0);
    EXPECT_FALSE(KindReady(KindGraph));
    EXPECT_FALSE(KindReady(KindFont));
    EXPECT_FALSE(CheckMemImgReady(&ScreenMemImg));
    EXPECT_EQ(EndGraphics(), 0);
    InPlaceFilterOk = 1;
    ASSERT_EQ(InitGraphics(), 0);
    EXPECT_TRUE(KindReady(KindGraph));
    EXPECT_EQ(InPlaceFilterOk, 0);  // no self-test in software mode

    ASSERT_EQ(EndEngine(), 0);
    EXPECT_EQ(ScreenState.graphicsStarted, 0);
    for (int kind : {KindGraph, KindShader, KindVertexBuffer, KindIndexBuffer, KindFont, KindMask})
      EXPECT_FALSE(KindReady(kind)) << kind;
    EXPECT_FALSE(CheckMemImgReady(&ScreenMemImg));
    EXPECT_FALSE(CheckMemImgReady(&TextMemImg));
    EXPECT_FALSE(CheckMemImgReady(&TextAlphaMemImg));
    EXPECT_EQ(SoftDraw.target, nullptr);
    EXPECT_EQ(GetDirectDrawObject(), nullptr);
  }
}

TEST_F(ScreenLifecycle, RefusedModesBeforeAndAfterStartUp) {
  struct Case {
    int w, h, bpp, rate;
  };
  // The last two: no screen image of that size could be made.
  const Case cases[] = {{640, 480, 24, 60}, {0, 480, 16, 60},     {640, 0, 16, 60},
                        {640, 480, 15, 0},  {-1, 480, 32, 0},     {16385, 480, 16, 60},
                        {640, 1 << 30, 32, 0}};
  for (int started = 0; started < 2; ++started) {
    if (started) {
      ASSERT_EQ(InitEngine(), 0);
    }
    for (const Case& c : cases) {
      EXPECT_EQ(SetScreenMode(c.w, c.h, c.bpp, c.rate), -1) << c.w << "x" << c.h << "x" << c.bpp;
      int w = 0, h = 0, depth = 0;
      QueryScreenState(&w, &h, &depth);
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
      EXPECT_EQ(depth, 16);
    }
  }
}

TEST_F(ScreenLifecycle, BeforeStartUpTheModeIsOnlyStored) {
  ASSERT_EQ(SetScreenMode(800, 600, 32, 60), 0);
  EXPECT_FALSE(CheckMemImgReady(&ScreenMemImg));
  EXPECT_EQ(ScreenState.graphicsStarted, 0);
  int w = 0, h = 0, depth = 0;
  QueryScreenState(&w, &h, &depth);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(MemImgDrawState.defaultFormat, MEMIMG_FORMAT_XRGB8);

  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(ScreenMemImg.width, 800);
  EXPECT_EQ(ScreenMemImg.height, 600);
  EXPECT_EQ(ScreenMemImg.body->format, MEMIMG_FORMAT_XRGB8);
  EXPECT_EQ(QueryGraphSize(kDrawScreenBack, &w, &h), 0);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  RECT client{};
  GetClientRect(GetMainWindow(), &client);
  EXPECT_EQ(client.right - client.left, 800);
}

// Every depth gives black screen-sized images: 5:6:5 at 16 bits, else 32-bit.
TEST_F(ScreenLifecycle, ScreenImagesByDepthAreClearedBlack) {
  struct Case {
    int depth, format;
  };
  const Case cases[] = {{16, MEMIMG_FORMAT_565}, {8, MEMIMG_FORMAT_XRGB8}, {32, MEMIMG_FORMAT_XRGB8}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetScreenMode(320, 200, c.depth, 60), 0);
    ASSERT_EQ(InitEngine(), 0) << c.depth;
    ASSERT_TRUE(CheckMemImgReady(&ScreenMemImg));
    EXPECT_EQ(ScreenMemImg.body->format, c.format) << c.depth;
    EXPECT_EQ(ScreenMemImg.body->alphaFlag, 0);
    EXPECT_EQ(ScreenMemImg.width, 320);
    EXPECT_EQ(ScreenMemImg.height, 200);
    for (const MEMIMG* text : {&TextMemImg, &TextAlphaMemImg}) {
      ASSERT_TRUE(CheckMemImgReady(text));
      EXPECT_EQ(text->width, 320);
      EXPECT_EQ(text->height, 200);
      EXPECT_EQ(text->body->format, c.format);
    }
    EXPECT_EQ(TextMemImg.body->alphaFlag, 0);
    EXPECT_EQ(TextAlphaMemImg.body->alphaFlag, 1);
    EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
    // Black as the format packs it (a 32-bit pixel keeps the format's fixed top byte).
    const uint32_t black = MatchColorValue(ScreenMemImg.body->colorFormat, 0, 0, 0, 0);
    EXPECT_EQ(black & 0xFFFFFF, 0u);
    int nonBlack = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) nonBlack += ScreenPixel(x, y) != black;
    EXPECT_EQ(nonBlack, 0) << c.depth;
    ASSERT_EQ(EndEngine(), 0);
  }
}

TEST_F(ScreenLifecycle, ModeChangesInWindowMode) {
  struct Case {
    const char* what;
    int w, h, bpp, rate;
    int result;
    int screenW, screenH, depth;
  };
  const Case cases[] = {
      {"a new size and depth", 800, 600, 32, 0, 0, 800, 600, 32},
      {"the same mode", 800, 600, 32, 0, 0, 800, 600, 32},
      {"back to 640 x 480 at 16 bits", 640, 480, 16, 60, 0, 640, 480, 16},
      {"a size the desktop does not hold still runs in a window", 1600, 1200, 16, 0, 0, 1600, 1200, 16},
  };
  ASSERT_EQ(InitEngine(), 0);
  for (const Case& c : cases) {
    SetDrawingTarget(kDrawScreenBack);
    const int graph = MakeGraph(8, 8);
    ASSERT_NE(graph, -1);
    EXPECT_EQ(SetScreenMode(c.w, c.h, c.bpp, c.rate), c.result) << c.what;
    int w = 0, h = 0, depth = 0;
    QueryScreenState(&w, &h, &depth);
    EXPECT_EQ(w, c.screenW) << c.what;
    EXPECT_EQ(h, c.screenH) << c.what;
    EXPECT_EQ(depth, c.depth) << c.what;
    EXPECT_EQ(ScreenMemImg.width, c.screenW) << c.what;
    EXPECT_EQ(ScreenMemImg.body->format, c.depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8) << c.what;
    // A change deletes every graph; the screen target stays.
    const bool changed = std::string(c.what) != "the same mode";
    EXPECT_EQ(GetGraphRecord(graph, 1) == nullptr, changed) << c.what;
    EXPECT_EQ(GetDrawingTarget(), kDrawScreenBack) << c.what;
    RECT client{};
    GetClientRect(GetMainWindow(), &client);
    EXPECT_EQ(client.right - client.left, c.screenW) << c.what;
    EXPECT_EQ(client.bottom - client.top, c.screenH) << c.what;
    if (changed) {
      EXPECT_TRUE(LinesInOrder(LogLines(), {"画面モード変更処理を開始します", "画面モード変更処理は正常に終了しました"}));
    }
    DestroyGraph(graph, 0);
  }
}

// Full screen is a scaled desktop window: 320 x 240 runs as its 640 x 480
// emulation, a mode the list does not hold changes nothing.
TEST_F(ScreenLifecycle, FullScreenModes) {
  struct Case {
    const char* what;
    int startW, startH;  // stored before start-up
    int w, h, bpp, rate;
    int result;
    int logicalW, logicalH, screenW, screenH;
  };
  const Case cases[] = {
      {"320 x 240 after start-up", 640, 480, 320, 240, 16, 60, 0, 320, 240, 640, 480},
      {"320 x 240 before start-up", 320, 240, 0, 0, 0, 0, 0, 320, 240, 640, 480},
      {"an unlisted mode from 640 x 480", 640, 480, 1280, 720, 16, 60, -1, 640, 480, 640, 480},
      {"an unlisted mode from 800 x 600", 800, 600, 1280, 720, 16, 60, -1, 800, 600, 800, 600},
      {"an unlisted depth", 800, 600, 640, 480, 8, 60, -1, 800, 600, 800, 600},
      {"a listed mode", 640, 480, 1024, 768, 32, 60, 0, 1024, 768, 1024, 768},
      {"an unlisted mode keeps the emulation", 320, 240, 1280, 720, 16, 60, -1, 320, 240, 640, 480},
      {"an unlisted depth at 320 x 240 starts no emulation", 640, 480, 320, 240, 8, 60, -1, 640, 480, 640, 480},
  };
  for (const Case& c : cases) {
    SetWindowModeFlag(0);
    ASSERT_EQ(SetScreenMode(c.startW, c.startH, 16, 60), 0);
    ASSERT_EQ(InitEngine(), 0) << c.what;
    ASSERT_EQ(IsFullScreen(), 1) << c.what;
    const MemImgBody* before = ScreenMemImg.body;
    if (c.w != 0) {
      EXPECT_EQ(SetScreenMode(c.w, c.h, c.bpp, c.rate), c.result) << c.what;
      if (c.result == -1) {
        EXPECT_EQ(ScreenMemImg.body, before) << c.what;
      }
    }
    int w = 0, h = 0;
    QueryScreenState(&w, &h, nullptr);
    EXPECT_EQ(w, c.logicalW) << c.what;
    EXPECT_EQ(h, c.logicalH) << c.what;
    EXPECT_EQ(QueryGraphSize(kDrawScreenBack, &w, &h), 0);
    EXPECT_EQ(w, c.screenW) << c.what;
    EXPECT_EQ(h, c.screenH) << c.what;
    EXPECT_EQ(ScreenMemImg.width, c.screenW) << c.what;
    QueryMainScreenSize(&w, &h);
    EXPECT_EQ(w, c.logicalW) << c.what;
    EXPECT_EQ(h, c.logicalH) << c.what;
    ASSERT_EQ(EndEngine(), 0);
    ScreenState = ScreenStateRec{};
  }
}

TEST_F(ScreenLifecycle, DisplayModeQueries) {
  ASSERT_EQ(InitEngine(), 0);
  const int n = CountDisplayModes();
  EXPECT_EQ(n, 8);  // three fixed sizes and the desktop, at 16 and 32 bits
  for (int index : {-1, n, 1000}) {
    const DisplayModeInfo m = GetDisplayModeEntry(index);
    EXPECT_EQ(m.width, -1);
    EXPECT_EQ(m.height, -1);
    EXPECT_EQ(m.colorBitDepth, -1);
    EXPECT_EQ(m.refreshRate, -1);
  }
  const DisplayModeInfo last = GetDisplayModeEntry(n - 1);
  EXPECT_EQ(last.width, 1920);
  EXPECT_EQ(last.colorBitDepth, 32);
  EXPECT_EQ(HasDisplayMode(800, 600, 16), 1);
  EXPECT_EQ(HasDisplayMode(1920, 1080, 32), 1);
  EXPECT_EQ(HasDisplayMode(800, 600, 8), 0);
  EXPECT_EQ(HasDisplayMode(320, 240, 16), 0);
}

TEST_F(ScreenLifecycle, HardwareIsRefusedOnlyBeforeStartUp) {
  EXPECT_EQ(IsHardwareAllowed(), 1);
  EXPECT_EQ(SetHardwareAllowed(0), 0);
  EXPECT_EQ(IsHardwareAllowed(), 0);
  EXPECT_EQ(SetHardwareAllowed(1), 0);
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(SetHardwareAllowed(0), -1);
  EXPECT_EQ(IsHardwareAllowed(), 1);
}

// The device set-up reads the screen mode from DisplayScreen, and a depth it
// changes (a window's device takes the desktop's) reaches the screen images.
TEST_F(ScreenLifecycle, DeviceSetUpGetsTheModeAndGivesBackItsDepth) {
  struct DepthDevice : FlakyDevice {
    int desktopDepth = 0;
    DisplayScreenSettings seen{};
    int SetupDisplayDevice() override {
      seen = DisplayScreen;
      if (desktopDepth) DisplayScreen.colorDepth = desktopDepth;
      return FlakyDevice::SetupDisplayDevice();
    }
  };
  struct Case {
    int asked, desktop, depth, format;
  };
  const Case cases[] = {
      {32, 0, 32, MEMIMG_FORMAT_XRGB8},
      {32, 16, 16, MEMIMG_FORMAT_565},
      {16, 32, 32, MEMIMG_FORMAT_XRGB8},
      {32, 24, 32, MEMIMG_FORMAT_XRGB8},  // a depth no screen image has is not taken
  };
  for (const Case& c : cases) {
    DepthDevice device;
    device.desktopDepth = c.desktop;
    SetDisplayDevice(&device);
    ASSERT_EQ(SetScreenMode(800, 600, c.asked, 60), 0);
    SetVSyncWait(0);
    ASSERT_EQ(InitEngine(), 0) << c.desktop;
    EXPECT_EQ(device.seen.width, 800);
    EXPECT_EQ(device.seen.height, 600);
    EXPECT_EQ(device.seen.colorDepth, c.asked);
    EXPECT_EQ(device.seen.vsyncWait, 0);
    EXPECT_EQ(QueryColorDepth(), c.depth) << c.desktop;
    ASSERT_TRUE(CheckMemImgReady(&ScreenMemImg));
    EXPECT_EQ(ScreenMemImg.body->format, c.format) << c.desktop;
    ASSERT_EQ(EndEngine(), 0);
    SetDisplayDevice(nullptr);
  }
}

// What the device set-up changes in the mode comes back: a refused refresh
// rate is dropped, and a 320 x 240 mode the display lacks becomes 640 x 480 at
// half size.
TEST_F(ScreenLifecycle, DeviceSetUpGivesBackADroppedRateAndTheHalfSizeFallback) {
  struct FallbackDevice : FlakyDevice {
    bool dropRate = false, halve = false;
    DisplayScreenSettings seen{};
    int SetupDisplayDevice() override {
      seen = DisplayScreen;
      if (dropRate) DisplayScreen.refreshRate = 0;
      if (halve) {
        DisplayScreen.width = 640;
        DisplayScreen.height = 480;
        DisplayScreen.halfSizeMode = 1;
      }
      return FlakyDevice::SetupDisplayDevice();
    }
  };
  struct Case {
    int w, h, rate;
    bool dropRate, halve;
    int rateAfter, wAfter, hAfter, half;
  };
  const Case cases[] = {
      {800, 600, 75, false, false, 75, 800, 600, 0},
      {800, 600, 75, true, false, 0, 800, 600, 0},
      {320, 240, 0, false, true, 0, 640, 480, 1},
  };
  for (const Case& c : cases) {
    FallbackDevice device;
    device.dropRate = c.dropRate;
    device.halve = c.halve;
    SetDisplayDevice(&device);
    ASSERT_EQ(SetScreenMode(c.w, c.h, 32, c.rate), 0);
    ASSERT_EQ(InitEngine(), 0) << c.w;
    EXPECT_EQ(device.seen.refreshRate, c.rate);
    EXPECT_EQ(device.seen.halfSizeMode, 0);
    EXPECT_EQ(ScreenState.refreshRate, c.rateAfter) << c.w;
    int w = 0, h = 0;
    GetScreenSizeVars(&w, &h);
    EXPECT_EQ(w, c.wAfter);
    EXPECT_EQ(h, c.hAfter);
    EXPECT_EQ(DrawSettings.mode320x240, c.half);
    ASSERT_EQ(EndEngine(), 0);
    SetDisplayDevice(nullptr);
    Set320x240Mode(0);
  }
}

// The fallbacks of a mode change whose start-up fails: (a) a 320 x 240 screen
// as 640 x 480 with the 320 x 240 mode, (b) the previous mode, (c) 640 x 480 at
// 16 bits and the default rate.
TEST_F(ScreenLifecycle, ModeChangeFallbacks) {
  struct Case {
    const char* what;
    int w, h, bpp, rate;
    int failures;
    int result;
    int screenW, screenH, depth, rate2;
    int logicalW, logicalH;
  };
  const Case cases[] = {
      {"(a) 320 x 240 as 640 x 480", 320, 240, 16, 0, 1, -2, 640, 480, 16, 0, 320, 240},
      {"(b) the previous mode", 800, 600, 16, 0, 1, -1, 1024, 768, 32, 60, 1024, 768},
      {"(c) 640 x 480 at 16 bits", 800, 600, 32, 60, 2, -2, 640, 480, 16, 0, 640, 480},
      {"(a), (b) then (c)", 320, 240, 32, 60, 3, -2, 640, 480, 16, 0, 320, 240},
  };
  for (const Case& c : cases) {
    FlakyDevice device;
    SetDisplayDevice(&device);
    ASSERT_EQ(SetScreenMode(1024, 768, 32, 60), 0);
    ASSERT_EQ(InitEngine(), 0) << c.what;
    device.failures = c.failures;
    device.setups = 0;
    EXPECT_EQ(SetScreenMode(c.w, c.h, c.bpp, c.rate), c.result) << c.what;
    EXPECT_EQ(device.setups, c.failures + 1) << c.what;
    int w = 0, h = 0;
    GetScreenSizeVars(&w, &h);
    EXPECT_EQ(w, c.screenW) << c.what;
    EXPECT_EQ(h, c.screenH) << c.what;
    EXPECT_EQ(QueryColorDepth(), c.depth) << c.what;
    EXPECT_EQ(ScreenState.refreshRate, c.rate2) << c.what;
    QueryScreenState(&w, &h, nullptr);
    EXPECT_EQ(w, c.logicalW) << c.what;
    EXPECT_EQ(h, c.logicalH) << c.what;
    EXPECT_EQ(ScreenState.graphicsStarted, 1);
    EXPECT_EQ(ScreenMemImg.width, c.screenW) << c.what;
    ASSERT_EQ(EndEngine(), 0);
    SetDisplayDevice(nullptr);
    ScreenState = ScreenStateRec{};
    Set320x240Mode(0);
  }
}

// (d): when even 640 x 480 at 16 bits cannot start, the program ends.
TEST_F(ScreenLifecycle, ModeChangeThatCannotStartAtAllIsFatal) {
  EXPECT_EXIT(
      {
        FlakyDevice device;
        SetDisplayDevice(&device);
        if (InitEngine() != 0) std::_Exit(3);
        device.failures = 3;
        SetScreenMode(800, 600, 32, 60);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_TRUE(LinesInOrder(LogLines(), {"画面モード変更処理を開始します", "予期せぬ画面モード変更不能現象が起きました2"}));
}

// Switching between a window and full screen keeps a 320 x 240 screen: as its
// 640 x 480 emulation in full screen, as itself in a window.
TEST_F(ScreenLifecycle, WindowModeSwitchKeepsA320x240Screen) {
  struct Step {
    int windowMode;
    int screenW, screenH;
  };
  const Step steps[] = {{0, 640, 480}, {1, 320, 240}, {0, 640, 480}};
  ASSERT_EQ(SetScreenMode(320, 240, 16, 60), 0);
  ASSERT_EQ(InitEngine(), 0);
  for (const Step& s : steps) {
    ASSERT_EQ(ChangeWindowMode(s.windowMode), 0) << s.windowMode;
    EXPECT_EQ(IsFullScreen(), s.windowMode ? 0 : 1);
    int w = 0, h = 0;
    QueryScreenState(&w, &h, nullptr);
    EXPECT_EQ(w, 320) << s.windowMode;
    EXPECT_EQ(h, 240) << s.windowMode;
    EXPECT_EQ(QueryGraphSize(kDrawScreenBack, &w, &h), 0);
    EXPECT_EQ(w, s.screenW) << s.windowMode;
    EXPECT_EQ(h, s.screenH) << s.windowMode;
    EXPECT_EQ(ScreenMemImg.width, s.screenW) << s.windowMode;
    EXPECT_EQ(ScreenState.emulate320x240, s.windowMode ? 0 : 1);
  }
}

// The default font is made again after a change with its face, size and
// thickness.
TEST_F(ScreenLifecycle, ModeChangeKeepsTheDefaultFont) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(SetDefaultFontFace("", 24, 3), 0);
  ASSERT_EQ(SetScreenMode(800, 600, 32, 0), 0);
  const int after = GetDefaultFontHandle();
  ASSERT_NE(after, -1);
  EXPECT_EQ(GetFontSize(after), 24);
  int size = 0, thick = 0;
  ASSERT_EQ(QueryFontInfo(nullptr, &size, &thick, after), 0);
  EXPECT_EQ(thick, 3);
}

}  // namespace

namespace {

// A hardware start on the recording device: the device gets the front-end's
// records before it initialises its states, and no filter shader is loaded.
TEST_F(ScreenLifecycle, HardwareStartLeavesEveryFilterShaderUnloaded) {
  setenv("ZARVO_D3D", "recording", 1);
  for (int32_t& h : FilterShaderHandles) h = 7;
  SetDisplayDevice(d3d9layer::LayerDisplayDevice());
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(hardwareMode, 1);
  for (int i = 0; i < kFilterShaderHandles; ++i) ASSERT_EQ(FilterShaderHandles[i], -1) << i;
  EXPECT_EQ(TextureAddressSettings.u[0], 3);  // unset: clamp
  EXPECT_EQ(EndEngine(), 0);
  setenv("ZARVO_D3D", "none", 1);
}

}  // namespace
