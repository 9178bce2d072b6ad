// The default device: the GL renderer probed in a child process, the program
// started anew, software rasterisers known by name, no GL thread left in the
// process where the software renderer draws, the renderer of a device context
// where the probe could not answer, and the one line that says which device
// draws.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/gl_support.h"
#include "platform/os/os.h"

namespace {

std::vector<std::string> g_notices;
std::atomic<bool> g_watchForks{false};  // while set, forks are counted and forked children end
std::atomic<int> g_forks{0};
int KeepNotice(const char* text) {
  g_notices.push_back(text);
  return -1;
}

class DefaultDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetD3D9Recorder();
    SetGLProbeForTest(nullptr, nullptr);
    g_notices.clear();
    SetPlatformNoticeWriter(&KeepNotice);
    unsetenv("ZARVO_D3D");
  }
  void TearDown() override {
    SetPlatformNoticeWriter(nullptr);
    SetGLProbeForTest(nullptr, nullptr);
    setenv("ZARVO_D3D", "none", 1);
  }
  // The creators of a load of "d3d9.dll" make a Direct3D object.
  static bool LoadCreates() {
    D3D9Library* lib = LoadD3D9Library("d3d9.dll");
    if (!lib) return false;
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(GetD3D9LibraryProc(lib, "Direct3DCreate9"));
    IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (d3d) d3d->Release();
    FreeD3D9Library(lib);
    return d3d != nullptr;
  }
};

TEST(GLRendererKind, SoftwareRasterisersAreKnownByNameOrDriver) {
  struct Case {
    const char* renderer;
    const char* driver;
    bool software;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "swrast", true},
                        Case{"llvmpipe (LLVM 15.0.6, 128 bits)", "", true}, Case{"softpipe", "", true},
                        Case{"Software Rasterizer", "", true}, Case{"Mesa X11 swrast", nullptr, true},
                        Case{"zink (Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE)))", "zink", true},
                        Case{"D3D12 (Microsoft Basic Render Driver)", "d3d12", true},
                        Case{"some new renderer", "kms_swrast", true},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", "radeonsi", false},
                        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "iris", false},
                        Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", nullptr, false}, Case{"", "", false}})
    EXPECT_EQ(IsSoftwareGLRenderer(c.renderer, c.driver), c.software) << c.renderer << " / " << c.driver;
}

// On this machine's GL (Mesa's llvmpipe in CI) the default is the software
// renderer and no rasteriser thread runs after the choice; by name the GL
// device draws there, with its threads.
TEST_F(DefaultDevice, OnASoftwareRasteriserNoGLThreadStays) {
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
  const GLProbeAnswer answer = ProbeGLRenderer();
  if (answer == GLProbeAnswer::Unknown) {
    if (GLRequiredForTest()) FAIL() << "the probe made no GL context, and ZARVO_REQUIRE_GL=1";
    GTEST_SKIP() << "the probe made no GL context";
  }
  const std::string renderer = ProbedGLRendererName();
  if (answer == GLProbeAnswer::Accelerated) GTEST_SKIP() << "an accelerated renderer: " << renderer;
  EXPECT_TRUE(IsSoftwareGLRenderer(renderer.c_str(), nullptr)) << renderer;
  EXPECT_EQ(RasteriserThreads(), 0);
  EXPECT_EQ(SelectedD3D9Backend(), D3D9Backend::None);
  EXPECT_TRUE(D3D9SoftwareChosenByProbe());
  EXPECT_FALSE(LoadCreates());
  EXPECT_FALSE(LoadCreates());
  EXPECT_EQ(RasteriserThreads(), 0);
  EXPECT_FALSE(D3D9GLContextLive());
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0], "Display device: the software renderer draws, as the GL renderer \"" + renderer +
                              "\" is a software rasteriser (ZARVO_D3D=gl draws with it)\n");

  setenv("ZARVO_D3D", "gl", 1);
  EXPECT_FALSE(D3D9SoftwareChosenByProbe());
  IDirect3D9Ex* d3d = CreateGLDirect3D();
  ASSERT_NE(d3d, nullptr);
  EXPECT_GT(RasteriserThreads(), 0);
  EXPECT_EQ(LastGLRendererName(), renderer);
  d3d->Release();
}

// The probe's child is this program started anew, which answers before its own
// start-up: never a fork of this process, whose other threads may hold locks
// that the driver's loading needs in the child. A forked child would run the
// fork handlers, and here end at once without an answer.
TEST_F(DefaultDevice, TheProbeForksNothing) {
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
  static const int registered = pthread_atfork(
      [] {
        if (g_watchForks) ++g_forks;
      },
      nullptr,
      [] {
        if (g_watchForks) _exit(0);
      });
  ASSERT_EQ(registered, 0);
  g_forks = 0;
  g_watchForks = true;
  const GLProbeAnswer answer = ProbeGLRenderer();
  g_watchForks = false;
  EXPECT_EQ(g_forks, 0);
  if (GLRequiredForTest()) {
    EXPECT_NE(answer, GLProbeAnswer::Unknown);
  }
}

// Where the probe could not answer, the first creator reads the renderer of a
// context the device would draw with (headless the surfaceless one) and lets
// it go: on a software rasteriser neither creator makes a device, so the
// software renderer draws and its frames are shown without GL; on an
// accelerated one both do. Which, is said once, by the creators.
TEST_F(DefaultDevice, WithoutAProbeAnswerTheDeviceContextDecides) {
  const bool gl = GLContextForTest();
  if (!gl && GLRequiredForTest()) FAIL() << "no GL context, and ZARVO_REQUIRE_GL=1";
  SetGLProbeForTest("", "");
  EXPECT_EQ(SelectedD3D9Backend(), D3D9Backend::GL);
  for (int load = 0; load < 2; ++load) {
    D3D9Library* lib = LoadD3D9Library("d3d9.dll");
    ASSERT_NE(lib, nullptr);
    auto createEx = reinterpret_cast<PFN_Direct3DCreate9Ex>(GetD3D9LibraryProc(lib, "Direct3DCreate9Ex"));
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(GetD3D9LibraryProc(lib, "Direct3DCreate9"));
    ASSERT_TRUE(createEx && create);
    if (load == 0) {
      EXPECT_TRUE(g_notices.empty()) << "said before a context was read";
    }
    IDirect3D9Ex* ex = nullptr;
    const bool madeEx = createEx(D3D_SDK_VERSION, &ex) == D3D_OK;
    IDirect3D9* plain = create(D3D_SDK_VERSION);
    const std::string renderer = ProbedGLRendererName();
    const bool software = IsSoftwareGLRenderer(renderer.c_str(), nullptr);
    EXPECT_EQ(renderer.empty(), !gl);
    EXPECT_EQ(madeEx, gl && !software) << renderer;
    EXPECT_EQ(plain != nullptr, gl && !software) << renderer;
    EXPECT_EQ(D3D9SoftwareChosenByProbe(), gl && software);
    EXPECT_EQ(SelectedD3D9Backend(), gl && software ? D3D9Backend::None : D3D9Backend::GL);
    if (ex) ex->Release();
    if (plain) plain->Release();
    FreeD3D9Library(lib);
    EXPECT_FALSE(D3D9GLContextLive());
    ASSERT_EQ(g_notices.size(), 1u);
    const std::string line = !gl        ? "the software renderer draws: no GL 3.3 core context can be made"
                             : software ? "the software renderer draws, as the GL renderer \"" + renderer +
                                              "\" is a software rasteriser (ZARVO_D3D=gl draws with it)"
                                        : "GL draws, on \"" + renderer + "\", an accelerated renderer";
    EXPECT_EQ(g_notices[0], "Display device: " + line + "\n");
  }
}

// Which device draws is said once per process, by the first load; the tests'
// recording device says nothing, so that the set-up's log stays as it was, and
// where the probe could not answer, a load leaves it to the creators.
TEST_F(DefaultDevice, TheChoiceIsSaidOnce) {
  struct Case {
    const char* env;
    const char* renderer;
    const char* line;
  };
  for (const Case& c :
       {Case{nullptr, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
             "GL draws, on \"Mesa Intel(R) UHD Graphics 620 (KBL GT2)\", an accelerated renderer"},
        Case{"auto", "", nullptr},  // the creators say it, once they have read a context
        Case{"none", "llvmpipe", "the software renderer draws (ZARVO_D3D=none)"},
        Case{"recording", "llvmpipe", nullptr}}) {
    SetGLProbeForTest(c.renderer, "");
    g_notices.clear();
    if (c.env)
      setenv("ZARVO_D3D", c.env, 1);
    else
      unsetenv("ZARVO_D3D");
    for (int load = 0; load < 2; ++load) FreeD3D9Library(LoadD3D9Library("d3d9.dll"));
    if (!c.line) {
      EXPECT_TRUE(g_notices.empty()) << c.env;
      continue;
    }
    ASSERT_EQ(g_notices.size(), 1u) << c.line;
    EXPECT_EQ(g_notices[0], std::string("Display device: ") + c.line + "\n");
  }
}

}  // namespace
