// The GL device on a real SDL window under a virtual X server: the frame blitted
// right side up where the software presentation puts it, the hand-over of the
// window between the SDL renderer and the device's context, the swap interval
// and DirectDraw's vertical-blank wait, and captured frames numbered as the
// software presents number them.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/ddraw.h"
#include "platform/d3d9/gl_support.h"
#include "platform/gdi/capture_hooks.h"
#include "platform/gdi/present.h"
#include "platform/gdi/present_hooks.h"
#include "platform/os/os.h"
#include "platform/window/window_x11.h"
#include "wait_support.h"

namespace {

constexpr int kW = 32, kH = 24;  // the back buffer

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string full = dirs.substr(start, end - start) + "/Xvfb";
    if (end > start && access(full.c_str(), X_OK) == 0) return full;
    start = end + 1;
  }
  return {};
}

// The test picture: four quadrants, a yellow pixel at (0, 0) and a magenta one
// at the bottom right.
uint32_t PatternAt(int x, int y) {
  if (x == 0 && y == 0) return 0xFFFF00;
  if (x == kW - 1 && y == kH - 1) return 0xFF00FF;
  static constexpr uint32_t kQuadrant[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return kQuadrant[(y >= kH / 2) * 2 + (x >= kW / 2)];
}

class GLWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on PATH (scripts/deps.sh installs it)";
    ZARVO_NEED_GL();
    unsetenv("ZARVO_CAPTURE");
    ResetCaptureForTest();
    ResetD3D9Recorder();
    ResetPresentationForTest();
    ASSERT_NO_FATAL_FAILURE(StartServer(xvfb));
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ZARVO_D3D", "gl", 1);  // the window is made for OpenGL
    SelectWindowBackend("sdl");
    ASSERT_STREQ(GetWindowBackendName(), "sdl");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GLWindow";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }

  void TearDown() override {
    Close();
    SetGLWindowReadBackForTest(nullptr, nullptr, nullptr);
    SetGLSurfacelessDisabledForTest(false);
    SetGLProbeForTest(nullptr, nullptr);
    SetPlatformNoticeWriter(nullptr);
    EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
    EndPresentation();
    ShutdownWindowSystem();
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    unsetenv("ZARVO_CAPTURE");
    unsetenv("ZARVO_D3D");
    ResetWindowGLFailedForTest();
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }

  // Xvfb on a free display, which it reports on a pipe.
  void StartServer(const std::string& xvfb) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::fflush(nullptr);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int out = dup(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(out);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_, "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    const uint64_t start = RealMonotonicNs();
    for (;;) {
      const uint64_t waited = (RealMonotonicNs() - start) / 1000000ull;
      if (waited >= kWaitBoundMs) break;
      pollfd p{fds[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(kWaitBoundMs - waited));
      if (ready < 0 && errno == EINTR) continue;
      char c;
      if (ready <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "the X server reported no display";
    display_ = ":" + number;
  }

  HWND OpenWindow(DWORD exStyle, int w, int h) {
    HWND window = CreateWindowExA(exStyle, "GLWindow", "gl", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                  nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    EXPECT_NE(GetNativeWindow(window), nullptr);
    return window;
  }

  // A device on window with the test picture in its back buffer.
  void OpenDevice(HWND window, UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) {
    gltest::DeviceParams p{kW, kH};
    p.window = window;
    p.interval = interval;
    p.lockable = false;
    ASSERT_NO_FATAL_FAILURE(gltest::OpenDevice(p, &d3d_, &dev_));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const D3DRECT r{x, y, x + 1, y + 1};
        ASSERT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF000000u | PatternAt(x, y), 1.0f, 0), D3D_OK);
      }
  }

  void Close() {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    dev_ = nullptr;
    d3d_ = nullptr;
  }

  // Presents and returns the window's back buffer as the swap found it.
  std::vector<uint32_t> PresentAndRead(int* w, int* h) {
    std::vector<uint32_t> out;
    SetGLWindowReadBackForTest(&out, w, h);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SetGLWindowReadBackForTest(nullptr, nullptr, nullptr);
    return out;
  }

  const char* screen_ = "160x120x24";
  pid_t server_ = -1;
  std::string display_;
  IDirect3D9Ex* d3d_ = nullptr;
  IDirect3DDevice9Ex* dev_ = nullptr;
};

// Black outside pic; inside it the test picture scaled by whole steps.
void ExpectPicture(const std::vector<uint32_t>& out, int ow, int oh, const RECT& pic) {
  ASSERT_EQ(out.size(), static_cast<size_t>(ow) * oh);
  const int pw = pic.right - pic.left, ph = pic.bottom - pic.top;
  int wrong = 0;
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      const bool in = x >= pic.left && x < pic.right && y >= pic.top && y < pic.bottom;
      const uint32_t want = in ? PatternAt((x - pic.left) * kW / pw, (y - pic.top) * kH / ph) : 0;
      if (out[static_cast<size_t>(y) * ow + x] != want && ++wrong <= 8)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << out[static_cast<size_t>(y) * ow + x]
                      << " instead of " << want;
    }
  EXPECT_EQ(wrong, 0);
}

struct PlacementCase {
  const char* name;
  const char* screen;
  DWORD exStyle;
  int clientW, clientH;
  int outputW, outputH;
  RECT picture;  // in the output
};

std::ostream& operator<<(std::ostream& os, const PlacementCase& c) { return os << c.name; }

class GLWindowPlacement : public GLWindow, public ::testing::WithParamInterface<PlacementCase> {
 protected:
  void SetUp() override {
    screen_ = GetParam().screen;
    GLWindow::SetUp();
  }
};

// Window mode: the client at the window's scale. Full screen: the whole
// display, the picture keeping its shape between black bars. Row 0 is the top.
TEST_P(GLWindowPlacement, FrameLandsRightSideUpWhereTheSoftwarePutsIt) {
  const PlacementCase& c = GetParam();
  HWND window = OpenWindow(c.exStyle, c.clientW, c.clientH);
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  int ow = 0, oh = 0;
  const std::vector<uint32_t> out = PresentAndRead(&ow, &oh);
  ASSERT_EQ(ow, c.outputW);
  ASSERT_EQ(oh, c.outputH);
  ExpectPicture(out, ow, oh, c.picture);
  // The frame is counted as shown, not read back.
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.number, 1u);
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.window, window);
  EXPECT_TRUE(f.pixels.empty());
  EXPECT_EQ(f.outputDest.left, c.picture.left);
  EXPECT_EQ(f.outputDest.top, c.picture.top);
  EXPECT_EQ(f.outputDest.right, c.picture.right);
  EXPECT_EQ(f.outputDest.bottom, c.picture.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GLWindowPlacement,
    ::testing::Values(PlacementCase{"WindowAtScale1", "160x120x24", 0, 32, 24, 32, 24, {0, 0, 32, 24}},
                      PlacementCase{"WindowAtScale2", "160x120x24", 0, 64, 48, 64, 48, {0, 0, 64, 48}},
                      PlacementCase{"FullScreen", "96x96x24", WS_EX_TOPMOST, 32, 24, 96, 96, {0, 12, 96, 84}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// A 32-bit top-down picture for the software presentation.
struct SoftwarePicture {
  DibInfoBlock block{};
  std::vector<uint32_t> pixels;
  explicit SoftwarePicture(uint32_t colour) : pixels(static_cast<size_t>(kW) * kH, colour) {
    block.info.bmiHeader = {40, kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  }
  int Present(HWND window) const {
    HDC dc = GetDC(window);
    const int rows = StretchDIBits(dc, 0, 0, 2 * kW, 2 * kH, 0, 0, kW, kH, pixels.data(), &block.info,
                                   DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
    return rows;
  }
};

uint32_t RendererPixel(HWND window, int x, int y) {
  SDL_Renderer* r = SDL_GetRenderer(static_cast<SDL_Window*>(GetNativeWindow(window)));
  if (!r) return 0xDEADBEEF;
  uint32_t v = 0xDEADBEEF;
  const SDL_Rect at{x, y, 1, 1};
  EXPECT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
  return v & 0xFFFFFF;
}

// A software start, a device, back to software, a mode change and a device
// again: the renderer lives only while no device context owns the window, and
// frames are numbered on across the hand-overs.
TEST_F(GLWindow, WindowIsHandedBetweenTheRendererAndTheDevice) {
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  const SoftwarePicture grey(0x808080);
  ASSERT_EQ(grey.Present(window), kH);
  ASSERT_NE(GetPresentRendererName(), nullptr);
  EXPECT_EQ(RendererPixel(window, 5, 5), 0x808080u);

  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  int ow = 0, oh = 0;
  std::vector<uint32_t> out = PresentAndRead(&ow, &oh);
  ExpectPicture(out, ow, oh, RECT{0, 0, 2 * kW, 2 * kH});
  EXPECT_EQ(GetLastPresentedFrame().number, 2u);
  // A software present while the device owns the window makes no renderer.
  ASSERT_EQ(grey.Present(window), kH);
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  out = PresentAndRead(&ow, &oh);
  ExpectPicture(out, ow, oh, RECT{0, 0, 2 * kW, 2 * kH});

  Close();
  EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
  const SoftwarePicture teal(0x008080);
  ASSERT_EQ(teal.Present(window), kH);
  ASSERT_NE(GetPresentRendererName(), nullptr);
  EXPECT_EQ(GetLastPresentedFrame().number, 5u);
  EXPECT_EQ(GetLastPresentedFrame().shown, 1);
  EXPECT_EQ(RendererPixel(window, 5, 5), 0x008080u);

  // Full screen on the 160 x 120 display, then a device again.
  SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOPMOST));
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 2 * kW, 2 * kH, SWP_NOREDRAW);
  ASSERT_TRUE(IsWindowFullScreen(window));
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  ASSERT_TRUE(WaitUntil("the full-screen drawable", [&] {
    out = PresentAndRead(&ow, &oh);
    return ow == 160 && oh == 120;
  }));
  ExpectPicture(out, ow, oh, RECT{0, 0, 160, 120});
}

// A vendor's driver without Mesa's surfaceless platform: the capabilities come
// from a context on the game's window, none is kept for the Direct3D object,
// and the device draws with its own context there. Without a window there is
// no device.
TEST_F(GLWindow, WithoutSurfacelessTheDeviceIsMadeOnTheWindow) {
  SetGLSurfacelessDisabledForTest(true);
  EXPECT_EQ(CreateGLDirect3D(), nullptr);
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  ASSERT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetNativeWindow(window))) & SDL_WINDOW_OPENGL);
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  SetGLSurfacelessDisabledForTest(false);
  EXPECT_FALSE(D3D9GLContextLive());
  EXPECT_STRNE(LastGLRendererName(), "");
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_GE(caps.PixelShaderVersion & 0xFFFF, 0x200u);
  int ow = 0, oh = 0;
  const std::vector<uint32_t> out = PresentAndRead(&ow, &oh);
  ExpectPicture(out, ow, oh, RECT{0, 0, 2 * kW, 2 * kH});
  EXPECT_EQ(GetPresentRendererName(), nullptr);
  EXPECT_EQ(GetLastPresentedFrame().shown, 1);
}

std::vector<std::string> g_lines;
int KeepLine(const char* text) {
  g_lines.push_back(text);
  return -1;
}

// The default device where the probe could not answer (EGL unusable, the
// window's GL fine): the window is made for OpenGL, and the first creator reads
// the renderer of a context on it, before the first frame. On a software
// rasteriser no device is made, the software renderer's frames are shown by
// SDL's software renderer, and the line says why; on an accelerated one the
// device draws.
TEST_F(GLWindow, WithoutAProbeAnswerTheWindowContextDecides) {
  unsetenv("ZARVO_D3D");
  SetGLProbeForTest("", "");
  SetGLSurfacelessDisabledForTest(true);
  g_lines.clear();
  SetPlatformNoticeWriter(&KeepLine);
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  ASSERT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetNativeWindow(window))) & SDL_WINDOW_OPENGL);
  D3D9Library* lib = LoadD3D9Library("d3d9.dll");
  ASSERT_NE(lib, nullptr);
  auto createEx = reinterpret_cast<PFN_Direct3DCreate9Ex>(GetD3D9LibraryProc(lib, "Direct3DCreate9Ex"));
  auto create = reinterpret_cast<PFN_Direct3DCreate9>(GetD3D9LibraryProc(lib, "Direct3DCreate9"));
  ASSERT_TRUE(createEx && create);
  IDirect3D9Ex* ex = nullptr;
  const bool madeEx = createEx(D3D_SDK_VERSION, &ex) == D3D_OK;
  IDirect3D9* plain = create(D3D_SDK_VERSION);
  const std::string renderer = ProbedGLRendererName();
  ASSERT_NE(renderer, "");
  const bool software = IsSoftwareGLRenderer(renderer.c_str(), nullptr);
  EXPECT_EQ(madeEx, !software);
  EXPECT_EQ(plain != nullptr, !software);
  EXPECT_EQ(D3D9SoftwareChosenByProbe(), software);
  if (ex) ex->Release();
  if (plain) plain->Release();
  FreeD3D9Library(lib);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], software ? "Display device: the software renderer draws, as the GL renderer \"" + renderer +
                                         "\" is a software rasteriser (ZARVO_D3D=gl draws with it)\n"
                                   : "Display device: GL draws, on \"" + renderer + "\", an accelerated renderer\n");
  if (software) {
    const SoftwarePicture grey(0x808080);
    ASSERT_EQ(grey.Present(window), kH);
    ASSERT_NE(GetPresentRendererName(), nullptr);
    EXPECT_STREQ(GetPresentRendererName(), "software");
    EXPECT_EQ(RendererPixel(window, 5, 5), 0x808080u);
  }
}

// A window not made for OpenGL: the device draws with the surfaceless context
// and its frames are shown by the renderer, which that context must not block.
TEST_F(GLWindow, WindowWithoutOpenGLShowsTheFrameThroughTheRenderer) {
  setenv("ZARVO_D3D", "recording", 1);
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  setenv("ZARVO_D3D", "gl", 1);
  ASSERT_FALSE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetNativeWindow(window))) & SDL_WINDOW_OPENGL);
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  for (int frame = 1; frame <= 2; ++frame) {
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.shown, 1) << frame;
    ASSERT_NE(GetPresentRendererName(), nullptr);
    EXPECT_EQ(RendererPixel(window, 0, 0), PatternAt(0, 0)) << frame;
    EXPECT_EQ(RendererPixel(window, 2 * kW - 1, 2 * kH - 1), PatternAt(kW - 1, kH - 1)) << frame;
    EXPECT_EQ(RendererPixel(window, 2 * kW - 3, 2), PatternAt(kW - 2, 1)) << frame;
  }
}

// GL failed on the window's display before (an X error while a visual or a
// context was made): a window for the GL device is made plain, no context is
// made on it, and SDL's software renderer shows the frames.
TEST_F(GLWindow, AfterGLFailedOnTheDisplayTheSoftwarePathShowsTheFrames) {
  NoteWindowGLFailed("a context", "X error 2 in request 150.3");
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  EXPECT_FALSE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetNativeWindow(window))) & SDL_WINDOW_OPENGL);
  SetGLSurfacelessDisabledForTest(true);  // the device could only use the window
  IDirect3D9Ex* d3d = CreateGLDirect3D();
  SetGLSurfacelessDisabledForTest(false);
  EXPECT_EQ(d3d, nullptr);
  if (d3d) d3d->Release();
  const SoftwarePicture grey(0x808080);
  ASSERT_EQ(grey.Present(window), kH);
  EXPECT_STREQ(GetPresentRendererName(), "software");
  EXPECT_EQ(RendererPixel(window, 5, 5), 0x808080u);
}

// Captured frames are read back and captured with the software's numbering;
// the others are only counted.
TEST_F(GLWindow, CapturedFramesAreReadBackWithTheSameNumbers) {
  char folder[] = "/tmp/zarvo-glcap-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("ZARVO_CAPTURE", "every:2", 1);
  setenv("ZARVO_CAPTURE_DIR", folder, 1);
  ResetCaptureForTest();
  HWND window = OpenWindow(0, 2 * kW, 2 * kH);
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window));
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(GetLastPresentedFrame().pixels.empty());
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.number, 2u);
  EXPECT_EQ(f.shown, 1);
  ASSERT_EQ(f.width, kW);
  ASSERT_EQ(f.height, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(f.pixels[y * kW + x], PatternAt(x, y)) << x << "," << y;
  // The captured picture is the window's output: the client at scale 2.
  const std::vector<uint32_t> shown = ComposePresentedOutput(f);
  ASSERT_EQ(f.outputWidth, 2 * kW);
  ExpectPicture(shown, f.outputWidth, f.outputHeight, RECT{0, 0, 2 * kW, 2 * kH});
  struct stat st {};
  const std::string dir(folder);
  EXPECT_NE(stat((dir + "/capture-000001.png").c_str(), &st), 0);
  EXPECT_EQ(stat((dir + "/capture-000002.png").c_str(), &st), 0);
  std::remove((dir + "/capture-000002.png").c_str());
  rmdir(folder);
  unsetenv("ZARVO_CAPTURE_DIR");
}

struct IntervalCase {
  const char* name;
  UINT interval;
  bool egl;  // SDL's window contexts through EGL, which takes a swap interval under Xvfb
};

std::ostream& operator<<(std::ostream& os, const IntervalCase& c) { return os << c.name; }

class GLWindowInterval : public GLWindow, public ::testing::WithParamInterface<IntervalCase> {
 protected:
  void SetUp() override {
    if (GetParam().egl) setenv("SDL_VIDEO_X11_FORCE_EGL", "1", 1);
    GLWindow::SetUp();
  }
  void TearDown() override {
    GLWindow::TearDown();
    unsetenv("SDL_VIDEO_X11_FORCE_EGL");
  }
};

// Nanoseconds DirectDraw's wait moved the virtual clock, from just after a blank.
uint64_t WaitNs(IDirectDraw7* dd) {
  SetVirtualClockNs(1000000000ull + 1000);
  int64_t before = 0, after = 0;
  QueryPerformanceCounter(&before);
  EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), S_OK);
  QueryPerformanceCounter(&after);
  return static_cast<uint64_t>(after - before);
}

// The swap interval follows the presentation interval. After a swap that
// waited for the blank, DirectDraw's next wait returns at once and the one
// after waits again; where the system refuses the interval, the wait still
// waits (the test runs on the virtual clock).
TEST_P(GLWindowInterval, AFrameWaitsForTheBlankOnce) {
  const IntervalCase& c = GetParam();
  ASSERT_EQ(GetClockMode(), ClockMode::Virtual);
  HWND window = OpenWindow(0, kW, kH);
  ASSERT_NO_FATAL_FAILURE(OpenDevice(window, c.interval));
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(CreateDirectDraw7(&dd), S_OK);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const bool asked = c.interval != D3DPRESENT_INTERVAL_IMMEDIATE;
  EXPECT_EQ(GetLastPresentedFrame().vsync, asked ? 1 : 0);
  const int taken = SDL_GL_GetSwapInterval();
  if (c.egl) { EXPECT_EQ(taken, asked ? 1 : 0); }
  const bool spared = asked && taken == 1;
  const uint64_t blank = 1000000000ull / 60;
  EXPECT_EQ(WaitNs(dd) < blank / 2, spared);
  EXPECT_GT(WaitNs(dd), blank / 2);
  dd->Release();
}

INSTANTIATE_TEST_SUITE_P(Intervals, GLWindowInterval,
                         ::testing::Values(IntervalCase{"One", D3DPRESENT_INTERVAL_ONE, true},
                                           IntervalCase{"Default", D3DPRESENT_INTERVAL_DEFAULT, true},
                                           IntervalCase{"Immediate", D3DPRESENT_INTERVAL_IMMEDIATE, true},
                                           IntervalCase{"OneOnGlx", D3DPRESENT_INTERVAL_ONE, false}),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
