// The hardware presentation on the recording device: the rectangles handed to
// swap chain 0, the sub back buffer, the minimised window and the wait for the
// vertical blank on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system.h"
#include "core/winservice.h"
#include "core/winstate.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_texture.h"

namespace L = d3d9layer;

namespace {

// A display whose blanks come at once; it counts the waits.
class CountingDirectDraw final : public IDirectDraw7 {
 public:
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Initialize(const GUID*) override { return S_OK; }
  HRESULT SetCooperativeLevel(HWND, uint32_t) override { return S_OK; }
  HRESULT WaitForVerticalBlank(uint32_t, HANDLE) override {
    ++waits;
    return S_OK;
  }
  int waits = 0;
};

class D3D9PresentTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    ASSERT_NE(L::D3D9State.swapChain, nullptr);
    savedDirectDraw_ = L::D3D9State.directDraw;
    L::D3D9State.directDraw = &ddraw;
    L::D3D9State.vsyncPeriodUs = 16667;
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    L::D3D9State.directDraw = savedDirectDraw_;
    g_win.minimised = 0;
    SetWindowModeFlag(1);
    SetWindowScale(1.0, 1.0);
    D3D9LayerTest::TearDown();
  }
  // The calls of the log whose method starts with one of the names.
  static std::vector<std::string> Calls(std::initializer_list<const char*> methods) {
    std::vector<std::string> out;
    for (const std::string& line : D3D9CallLog())
      for (const char* m : methods)
        if (line.rfind(m, 0) == 0) out.push_back(line);
    return out;
  }
  std::string Chain() const { return "#" + std::to_string(D3D9ObjectId(L::D3D9State.swapChain)); }

  CountingDirectDraw ddraw;

 private:
  IDirectDraw7* savedDirectDraw_ = nullptr;
};

TEST_F(D3D9PresentTest, RectanglesHandedToTheSwapChain) {
  struct Case {
    const char* what;
    int window;
    double scale;
    int emulate;
    const char* rects;
  };
  const Case cases[] = {
      {"window at scale 1.5", 1, 1.5, 0, "(0,0,640,480), (0,0,960,720)"},
      {"window at scale 1", 1, 1.0, 0, "(0,0,640,480), (0,0,640,480)"},
      {"window, 320 x 240 emulated", 1, 1.5, 1, "(0,0,320,240), (0,0,640,480)"},
      {"full screen", 0, 1.0, 0, "null, null"},
      {"full screen, 320 x 240 emulated", 0, 1.0, 1, "(0,0,320,240), (0,0,640,480)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWindowModeFlag(c.window);
    SetWindowScale(c.scale, c.scale);
    ClearD3D9CallLog();
    PresentArgs args{nullptr, 0, c.emulate, {}};
    EXPECT_EQ(L::LayerDisplayDevice()->PresentScreen(&args), 0);
    EXPECT_EQ(Calls({"Present"}), std::vector<std::string>{"Present(" + Chain() + ", " + c.rects + ", 0x0) = S_OK"});
  }
}

TEST_F(D3D9PresentTest, EmulationNeedsA640By480Screen) {
  L::D3D9Screen.width = 800;
  L::D3D9Screen.height = 600;
  const PresentArgs args{nullptr, 0, 1, {}};
  const L::PresentRects r = L::ComputePresentRects(&args);
  EXPECT_EQ(r.emulate320x240, 0);
  EXPECT_EQ(r.source.right, 800);
  EXPECT_EQ(r.dest.bottom, 600);
}

TEST_F(D3D9PresentTest, SubBackBufferIsCopiedFirst) {
  ASSERT_EQ(L::CreateSubBackBuffer(), 0);
  ASSERT_NE(L::D3D9State.subBackBuffer, nullptr);
  ClearD3D9CallLog();
  const PresentArgs args{nullptr, 0, 0, {}};
  ASSERT_EQ(L::PresentHardwareScreen(&args), 0);
  const std::string sub = "#" + std::to_string(D3D9ObjectId(L::D3D9State.subBackBuffer));
  const std::string back = "#" + std::to_string(D3D9ObjectId(L::D3D9State.backBuffer));
  const auto calls = Calls({"StretchRect", "Present"});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "StretchRect(" + sub + ", null, " + back + ", null, 0) = S_OK");
  EXPECT_EQ(calls[1].rfind("Present(", 0), 0u);
  // A failed copy loses the frame.
  FailD3D9Call("StretchRect", 1);
  ClearD3D9CallLog();
  EXPECT_EQ(L::PresentHardwareScreen(&args), -1);
  EXPECT_TRUE(Calls({"Present"}).empty());
}

TEST_F(D3D9PresentTest, PendingVerticesAreDrawnAndTheSceneEndedBeforePresent) {
  // A quit left by an earlier case in the same process would discard the vertices.
  ClearQuitMirror();
  L::BatchDrawSuppressed = 0;
  L::BeginD3D9Scene();
  L::ResetVertexBatch(0);
  L::AppendBatchVertices(4, 6);
  ClearD3D9CallLog();
  const PresentArgs args{nullptr, 0, 0, {}};
  ASSERT_EQ(L::PresentHardwareScreen(&args), 0);
  const auto calls = Calls({"DrawPrimitiveUP", "EndScene", "Present", "BeginScene"});
  ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "DrawPrimitiveUP(4, 2, 20) = S_OK");
  EXPECT_EQ(calls[1], "EndScene() = S_OK");
  EXPECT_EQ(calls[2].rfind("Present(", 0), 0u);
  EXPECT_EQ(L::D3D9SceneOpen, 0);
  // No scene open: nothing to end.
  ClearD3D9CallLog();
  ASSERT_EQ(L::PresentHardwareScreen(&args), 0);
  EXPECT_TRUE(Calls({"EndScene"}).empty());
}

TEST_F(D3D9PresentTest, FailedPresentGivesMinusOne) {
  FailD3D9Call("Present", 1, D3DERR_DEVICELOST);
  const PresentArgs args{nullptr, 1, 0, {}};
  EXPECT_EQ(L::PresentHardwareScreen(&args), -1);
}

TEST_F(D3D9PresentTest, WaitForTheBlankOnlyAfterAQuickPresent) {
  struct Case {
    const char* what;
    int alwaysRun, vsync, minimised;
    uint64_t presentUs;  // virtual time the present takes
    int presents, waits;
  };
  const Case cases[] = {
      {"quick present", 1, 1, 0, 0, 1, 1},
      {"present of 499 us", 1, 1, 0, 499, 1, 1},
      {"present of 500 us", 1, 1, 0, 500, 1, 0},
      {"not always-run", 0, 1, 0, 0, 1, 0},
      {"no vertical-sync wait", 1, 0, 0, 0, 1, 0},
      {"minimised: no present, still held by the wait", 1, 1, 1, 0, 0, 1},
      {"minimised without waiting", 0, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAlwaysRun(c.alwaysRun);
    g_win.minimised = c.minimised;
    ResetD3D9Recorder();
    SetD3D9CallLogging(true);
    ChargeD3D9Call("Present", c.presentUs);
    ddraw.waits = 0;
    L::D3D9State.lastVBlankUs = 0;
    const PresentArgs args{nullptr, c.vsync, 0, {}};
    EXPECT_EQ(L::PresentHardwareScreen(&args), 0);
    EXPECT_EQ(Calls({"Present"}).size(), static_cast<size_t>(c.presents));
    EXPECT_EQ(ddraw.waits, c.waits);
  }
}

}  // namespace
