// Depth-surface choice, render-target resolve and the draw-screen lock on the
// recording device, with the graphs and draw settings of a test graphics table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/services.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_texture.h"

namespace L = d3d9layer;

namespace {

// What the test graphics table answers.
struct FakeGraphs {
  std::map<int, GraphTextureView> views;
  int target = -2;
  int depthGraph = -2;
  int maskUsed = 0;
};
FakeGraphs g_graphs;

void InstallFakeGraphics() {
  GraphicsService table = Services().graphics;
  table.GetGraphTextureView = [](int handle, int, GraphTextureView* out) {
    auto it = g_graphs.views.find(handle);
    if (it == g_graphs.views.end()) return -1;
    *out = it->second;
    return 0;
  };
  table.GetDrawingTarget = [] { return g_graphs.target; };
  table.GetDepthGraphHandle = [] { return g_graphs.depthGraph; };
  table.IsMaskScreenUsed = [] { return g_graphs.maskUsed; };
  RegisterGraphicsService(&table);
}

// A one-piece drawable graph of w x h with or without a depth surface of its own.
struct GraphFixture {
  OriginalImageTextures image{};
  std::vector<OriginalImagePiece> pieces;
  GraphFixture(int w, int h, int texW, int texH, bool ownDepth, int pieceCount = 1) : pieces(pieceCount) {
    image.formatIndex = 12;
    image.req.hardware = 1;
    image.req.drawTarget = 1;
    image.ownDepth = ownDepth ? 1 : 0;
    image.mipLevels = 1;
    image.pieceCount = pieceCount;
    image.pieces = pieces.data();
    for (OriginalImagePiece& p : pieces) p.w = w, p.h = h, p.texW = texW, p.texH = texH;
    EXPECT_EQ(L::CreateOriginalImageTextures(&image, 0), 0);
  }
  ~GraphFixture() { L::ReleaseOriginalImageTextures(&image); }
  GraphTextureView View() { return GraphTextureView{pieces[0].w, pieces[0].h, &image, &pieces[0], -1}; }
};

class D3D9SurfaceTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    g_graphs = FakeGraphs{};
    InstallFakeGraphics();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    ASSERT_NE(L::D3D9State.backBuffer, nullptr);
  }
  void TearDown() override {
    L::UnlockDrawScreenImage();
    g_graphs = FakeGraphs{};
    D3D9LayerTest::TearDown();
  }
  static std::vector<std::string> Calls(const char* method) {
    std::vector<std::string> out;
    for (const std::string& line : D3D9CallLog())
      if (line.rfind(method, 0) == 0) out.push_back(line);
    return out;
  }
  static std::string Obj(const void* p) { return "#" + std::to_string(D3D9ObjectId(p)); }
};

TEST_F(D3D9SurfaceTest, DepthSurfaceFollowsTheDrawScreen) {
  GraphFixture small(300, 300, 512, 512, false);
  GraphFixture wide(2048, 256, 2048, 256, false);
  GraphFixture own(256, 256, 256, 256, true);
  GraphFixture user(512, 512, 512, 512, true);
  g_graphs.views = {{1, small.View()}, {2, wide.View()}, {3, own.View()}, {4, user.View()}};
  IDirect3DSurface9* shared = L::D3D9State.sharedZBuffer;
  ASSERT_NE(shared, nullptr);
  ASSERT_LT(L::D3D9State.sharedZBufferWidth, 2048);
  ASSERT_GE(L::D3D9State.sharedZBufferHeight, 300);
  struct Case {
    const char* what;
    int target, depthGraph, mask;
    const void* want;
  };
  const Case cases[] = {
      {"graph inside the shared buffer", 1, -2, 0, shared},
      {"graph wider than the shared buffer", 2, -2, 0, nullptr},
      {"graph with its own depth", 3, -2, 0, own.pieces[0].surfaces[2]},
      {"user depth graph large enough", 3, 4, 0, user.pieces[0].surfaces[2]},
      {"user depth graph too small for the target", 2, 4, 0, nullptr},
      {"mask screen in use", 3, 4, 1, shared},
      {"back screen", -2, -2, 0, shared},
      {"back screen, user depth graph smaller than the screen", -2, 4, 0, shared},
  };
  SetD3D9CallLogging(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_graphs.target = c.target;
    g_graphs.depthGraph = c.depthGraph;
    g_graphs.maskUsed = c.mask;
    ClearD3D9CallLog();
    EXPECT_EQ(L::SelectD3D9DepthSurface(), 0);
    const std::string want = c.want ? Obj(c.want) : "null";
    EXPECT_EQ(Calls("SetDepthStencilSurface"),
              std::vector<std::string>{"SetDepthStencilSurface(" + want + ") = S_OK"});
  }
}

TEST_F(D3D9SurfaceTest, BackScreenIsReadThroughACopyOfExactlyTheRectangle) {
  L::D3D9Caps.useBackBufferLock = 0;
  IDirect3DSurface9* back = L::D3D9State.backBuffer;
  const RECT fill{10, 20, 30, 40};
  ASSERT_EQ(L::D3D9DevColorFill(back, &fill, 0xFF123456u), D3D_OK);
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  const size_t live = D3D9LiveObjectCount();
  BaseImage img{};
  const RECT r{10, 20, 30, 40};
  ASSERT_EQ(L::LockDrawScreenImage(&r, &img, -1, 1, 0), 0);
  EXPECT_EQ(Calls("CreateRenderTarget"), std::vector<std::string>{"CreateRenderTarget(20, 20, X8R8G8B8, 0, 0, 0) = S_OK"});
  EXPECT_EQ(Calls("CreateOffscreenPlainSurface").size(), 1u);
  EXPECT_EQ(D3D9LiveObjectCount(), live + 1);  // the locked copy only
  EXPECT_EQ(img.width, 20);
  EXPECT_EQ(img.height, 20);
  EXPECT_EQ(img.pitch, 80);
  EXPECT_EQ(img.mipCount, 0);
  EXPECT_EQ(img.format.bitDepth, 32);
  uint32_t first, last;
  std::memcpy(&first, img.pixels, 4);
  std::memcpy(&last, img.pixels + 19 * img.pitch + 19 * 4, 4);
  EXPECT_EQ(first & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(last & 0xFFFFFF, 0x123456u);
  // A second lock before the unlock is refused.
  BaseImage again{};
  EXPECT_EQ(L::LockDrawScreenImage(&r, &again, -1, 1, 0), -1);
  EXPECT_EQ(L::UnlockDrawScreenImage(), 0);
  EXPECT_EQ(D3D9LiveObjectCount(), live);
  EXPECT_EQ(L::LockDrawScreenImage(&r, &again, -1, 1, 0), 0);
}

TEST_F(D3D9SurfaceTest, DirectLockWhenTheCapsAllowIt) {
  L::D3D9Caps.useBackBufferLock = 1;
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  BaseImage img{};
  const RECT r{0, 0, 640, 480};
  ASSERT_EQ(L::LockDrawScreenImage(&r, &img, -2, 1, 0), 0);
  EXPECT_TRUE(Calls("CreateRenderTarget").empty());
  EXPECT_EQ(L::ScreenLockState.lockedSurface, L::D3D9State.backBuffer);
  EXPECT_EQ(L::UnlockDrawScreenImage(), 0);
  EXPECT_EQ(L::ScreenLockState.lockedSurface, nullptr);
}

TEST_F(D3D9SurfaceTest, LockRectangleIsCheckedAgainstTheLockedScreen) {
  GraphFixture graph(64, 32, 64, 32, false, 2);
  g_graphs.views = {{7, graph.View()}};
  struct Case {
    const char* what;
    RECT r;
    int screen, piece, want;
  };
  const Case cases[] = {
      {"right at the screen width", {600, 0, 640, 10}, -2, 0, 0},
      {"left equal to right", {10, 0, 10, 10}, -2, 0, -1},
      {"past the screen", {0, 0, 641, 10}, -2, 0, -1},
      {"negative top", {0, -1, 10, 10}, -2, 0, -1},
      {"whole graph", {0, 0, 64, 32}, 7, 0, 0},
      {"inside the screen, past the graph", {0, 0, 100, 10}, 7, 0, -1},
      {"second piece", {0, 0, 64, 32}, 7, 1, 0},
      {"piece -1", {0, 0, 8, 8}, 7, -1, -1},
      {"piece equal to the count", {0, 0, 8, 8}, 7, 2, -1},
      {"current draw screen is the graph", {0, 0, 64, 33}, -1, 0, -1},
  };
  g_graphs.target = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseImage img{};
    EXPECT_EQ(L::LockDrawScreenImage(&c.r, &img, c.screen, 1, c.piece), c.want);
    L::UnlockDrawScreenImage();
  }
}

TEST_F(D3D9SurfaceTest, FailedCopyStepsLeaveNothingAlive) {
  L::D3D9Caps.useBackBufferLock = 0;
  struct Case {
    const char* fault;
    const char* logged;
  };
  const Case cases[] = {
      {"CreateRenderTarget", "バックバッファロック用描画可能サーフェスの作成に失敗しました"},
      {"CreateOffscreenPlainSurface", "バックバッファロック用システムメモリサーフェスの作成に失敗しました"},
      {"StretchRect", nullptr},
      {"GetRenderTargetData", nullptr},
      {"LockRect@Surface", nullptr},
  };
  const RECT r{0, 0, 32, 32};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const size_t live = D3D9LiveObjectCount();
    FailD3D9Call(c.fault, 1);
    Mark();
    BaseImage img{};
    EXPECT_EQ(L::LockDrawScreenImage(&r, &img, -2, 1, 0), -1);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(D3D9LiveObjectCount(), live) << D3D9LiveObjectList();
    EXPECT_EQ(L::ScreenLockState.locked, 0);
    if (c.logged) {
      EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
    ResetD3D9Recorder();
  }
}

TEST_F(D3D9SurfaceTest, ResolveCopiesTheRenderTargetIntoTheTexture) {
  GraphFixture graph(64, 64, 64, 64, false);
  OriginalImagePiece& p = graph.pieces[0];
  EXPECT_EQ(L::ResolveD3D9RenderTarget(&p), -1);  // no render-target surface
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(L::D3D9DevCreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &rt, nullptr), D3D_OK);
  p.surfaces[1] = rt;
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  EXPECT_EQ(L::ResolveD3D9RenderTarget(&p), 0);
  // A texture level has no number of its own in the log.
  EXPECT_EQ(Calls("StretchRect"), std::vector<std::string>{"StretchRect(" + Obj(rt) + ", null, ?, null, 0) = S_OK"});
}

}  // namespace
