// Draw settings: the setters' clamps and unchanged tests, the draw area, the
// draw target (validation first, the mask flag restored, the deleted target),
// screen colours, the blend graph and the reset.
#include "core/system_hooks.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/draw_fixture.h"

namespace {

using DrawSettingsTest = DrawTest;

TEST_F(DrawSettingsTest, ResetGivesTheDefaults) {
  StartSoftware(64, 48);
  const DrawSettingsRec& s = DrawSettings;
  EXPECT_EQ(s.blendMode, 0);
  EXPECT_EQ(s.bright[0], 255);
  EXPECT_EQ(s.bright[1], 255);
  EXPECT_EQ(s.bright[2], 255);
  EXPECT_EQ(s.filterMode, 0);
  EXPECT_EQ(s.blendGraph, -1);
  EXPECT_EQ(s.alphaTestMode, -1);
  EXPECT_EQ(GetDrawingTarget(), -4);
  const int whole[4] = {0, 0, 64, 48};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.clip[i], whole[i]);
    EXPECT_EQ(MemImgDrawState.clipRect[i], whole[i]);
  }
  EXPECT_EQ(MemImgDrawState.bright, 0xFFFFFFu);
  EXPECT_EQ(s.clipEmpty, 0);
  EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
}

TEST_F(DrawSettingsTest, BlendBrightnessAndFilterSetters) {
  StartSoftware();
  struct BlendCase {
    int mode, param, storedParam;
  };
  const BlendCase blends[] = {{1, 300, 255}, {1, 300, 255}, {2, -5, 0}, {3, 128, 128}, {0, 255, 255}};
  for (const BlendCase& c : blends) {
    EXPECT_EQ(SetDrawingBlend(c.mode, c.param), 0);
    EXPECT_EQ(DrawSettings.blendMode, c.mode) << c.param;
    EXPECT_EQ(DrawSettings.blendParam, c.storedParam) << c.param;
    EXPECT_EQ(MemImgDrawState.blendMode, c.mode) << c.param;
    EXPECT_EQ(MemImgDrawState.blendParam, c.storedParam) << c.param;
  }
  // The unchanged test compares the argument before clamping: (1, 300) twice is
  // not unchanged, and a renderer state changed behind its back is stored again.
  SetDrawingBlend(1, 300);
  StoreMemImgBlend(0, 0);
  SetDrawingBlend(1, 300);
  EXPECT_EQ(MemImgDrawState.blendParam, 255);

  EXPECT_EQ(SetDrawingBrightness(300, -1, 128), 0);
  EXPECT_EQ(DrawSettings.bright[2], 255);
  EXPECT_EQ(DrawSettings.bright[1], 0);
  EXPECT_EQ(DrawSettings.bright[0], 128);
  EXPECT_EQ(MemImgDrawState.bright, 0xFF0080u);
  EXPECT_EQ(SetDrawBrightRGB(0x102030), 0);
  EXPECT_EQ(MemImgDrawState.bright, 0x102030u);

  EXPECT_EQ(SetDrawingFilter(1), 0);
  EXPECT_EQ(GetDrawingFilter(), 1);
}

TEST_F(DrawSettingsTest, ClipIsOrderedAndClampedToTheTarget) {
  StartSoftware(640, 480);
  struct Case {
    int in[4];
    int out[4];
    int empty;
  };
  const Case cases[] = {
      {{500, 400, -20, 10}, {0, 10, 500, 400}, 0},
      {{-5, -5, 700, 500}, {0, 0, 640, 480}, 0},
      {{100, 100, 100, 200}, {100, 100, 100, 200}, 1},
      {{700, 10, 650, 20}, {640, 10, 640, 20}, 1},
      {{10, 20, 30, 40}, {10, 20, 30, 40}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetDrawingClip(c.in[0], c.in[1], c.in[2], c.in[3]), 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(DrawSettings.clip[i], c.out[i]) << c.in[0] << "," << c.in[1];
      EXPECT_EQ(DrawSettings.clipF[i], static_cast<float>(c.out[i]));
      EXPECT_EQ(MemImgDrawState.clipRect[i], c.out[i]);
      EXPECT_EQ(DrawSettings.rawClip[i], c.in[i]);
    }
    EXPECT_EQ(DrawSettings.clipEmpty, c.empty) << c.in[0];
  }
}

// With an empty clip every draw returns 0 without drawing, a bad handle included
// (the gate comes before the handle check).
TEST_F(DrawSettingsTest, EmptyClipMakesEveryDrawReturnZero) {
  StartSoftware(64, 48);
  const int g = MakeGraph(8, 8);
  ASSERT_NE(g, -1);
  Paint(g, [](int, int) { return 0x00FFFFFFu; });
  ASSERT_EQ(SetDrawingClip(10, 10, 10, 30), 0);
  for (int handle : {g, 12345, -1}) {
    EXPECT_EQ(BlitGraph(0, 0, handle, 0), 0);
    EXPECT_EQ(BlitGraphStretched(0, 0, 20, 20, handle, 0), 0);
    EXPECT_EQ(BlitGraphStretchedF(0.5f, 0, 20, 20, handle, 0), 0);
    EXPECT_EQ(BlitGraphRotated(10, 10, 1.0, 0.5, handle, 0, 0), 0);
    EXPECT_EQ(DrawGraphQuadF(0, 0, 8, 0, 8, 8, 0, 8, handle, 0), 0);
    EXPECT_EQ(BlitGraphTurned(0, 0, handle, 0), 0);
  }
  EXPECT_EQ(DrawRectangle(0, 0, 64, 48, 0xFFFFFF, 1), 0);
  EXPECT_EQ(DrawRectangle(0, 0, 64, 48, 0xFFFFFF, 0), 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(Screen(x, y), 0u) << x << "," << y;
  EXPECT_TRUE(screen_->BorderIntact());
  // A clip with pixels lets the draws through again.
  ASSERT_EQ(SetDrawingClip(0, 0, 64, 48), 0);
  EXPECT_EQ(BlitGraph(0, 0, 12345, 0), -1);
  EXPECT_EQ(BlitGraph(0, 0, g, 0), 0);
  EXPECT_EQ(Screen(7, 7), 0x00FFFFFFu);
}

TEST_F(DrawSettingsTest, PackScreenColorBySoftwareDepth) {
  StartSoftware(64, 48, 16);
  EXPECT_EQ(PackScreenColor(255, 0, 0), 0xF800u);
  EXPECT_EQ(PackScreenColor(0, 255, 0), 0x07E0u);
  EXPECT_EQ(PackScreenColor(8, 4, 8), 0x0821u);
  EXPECT_EQ(PackScreenColor(300, -5, 256), 0xF81Fu);  // clamped, nothing spills
  int r, g, b;
  EXPECT_EQ(UnpackScreenColor(0xF800, &r, &g, &b), 0);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  UnpackScreenColor(0x0821, &r, &g, &b);  // 1 x 255 / 31, 1 x 255 / 63, 1 x 255 / 31
  EXPECT_EQ(r, 8);
  EXPECT_EQ(g, 4);
  EXPECT_EQ(b, 8);
  GraphScreen.colorDepth = 32;
  const uint32_t fixed = GetMemImgColorFormat(MEMIMG_FORMAT_XRGB8, 0, 0)->fixedBits;
  EXPECT_EQ(PackScreenColor(255, 0, 0), 0x00FF0000u | fixed);
  EXPECT_EQ(PackScreenColor(1, 2, 3), 0x00010203u | fixed);
}

TEST_F(DrawSettingsTest, PackScreenColorFromTheDeviceFormat) {
  StartDevice(nullptr, 640, 480, 32);
  EXPECT_EQ(PackScreenColor(255, 0, 0), 0x00FF0000u | GetD3D9ColorFormat(D3DFMT_X8R8G8B8)->fixedBits);
  GraphScreen.colorDepth = 16;
  EXPECT_EQ(PackScreenColor(255, 0, 0), 0xF800u | GetD3D9ColorFormat(D3DFMT_R5G6B5)->fixedBits);
}

TEST_F(DrawSettingsTest, SameSizeTargetKeepsTheClipOtherSizeTakesTheWholeTarget) {
  StartSoftware(64, 48);
  ASSERT_EQ(SetDrawingClip(5, 6, 30, 40), 0);
  ASSERT_EQ(SetDrawingTarget(-4), 0);
  ASSERT_EQ(SetDrawingTarget(-2), 0);
  const int kept[4] = {5, 6, 30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DrawSettings.clip[i], kept[i]);

  const int g = MakeGraph(20, 10);
  ASSERT_NE(g, -1);
  ASSERT_EQ(SetDrawingTarget(g), 0);
  EXPECT_EQ(SoftDraw.target, &Graph(g)->view);
  EXPECT_EQ(DrawSettings.targetW, 20);
  EXPECT_EQ(DrawSettings.targetH, 10);
  const int whole[4] = {0, 0, 20, 10};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DrawSettings.clip[i], whole[i]);
  // The 2-D camera follows the target: centred, at D = (h / 2) / tan 30.
  EXPECT_FLOAT_EQ(CameraState.eye.x, 10.0f);
  EXPECT_FLOAT_EQ(CameraState.eye.y, 5.0f);
  EXPECT_FLOAT_EQ(CameraState.eye.z, -static_cast<float>(5.0 / 0.57735026f));
  ASSERT_EQ(SetDrawingTarget(-2), 0);
  EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
  EXPECT_EQ(DrawSettings.clip[2], 64);
}

// A refused target changes nothing: slot 0, the size, the clip and the software
// target stay, and the mask use flag is back as it was on every exit.
TEST_F(DrawSettingsTest, RefusedTargetChangesNothingAndRestoresTheMaskFlag) {
  StartSoftware(64, 48);
  const int alpha = MakeGraph(16, 16, 1);
  ASSERT_NE(alpha, -1);
  settings_.blendImage = 1;
  const int blend = MakeGraph(16, 16);
  ASSERT_NE(blend, -1);
  ASSERT_EQ(SetDrawingClip(1, 2, 3, 4), 0);
  int current = -4;
  for (int used : {1, 0}) {
    MaskState.used = used;
    for (int target : {alpha, blend, 987654, -1}) {
      EXPECT_EQ(SetDrawingTarget(target), -1) << target;
      EXPECT_EQ(GetDrawingTarget(), current);
      EXPECT_EQ(DrawSettings.targetW, 64);
      EXPECT_EQ(DrawSettings.targetH, 48);
      EXPECT_EQ(DrawSettings.clip[2], 3);
      EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
      EXPECT_EQ(IsMaskScreenUsed(), used) << target;
    }
    EXPECT_EQ(SetDrawingTarget(-2), 0);
    current = -2;
    EXPECT_EQ(IsMaskScreenUsed(), used);
  }
}

TEST_F(DrawSettingsTest, TargetRefusedBeforeGraphicsSetUp) {
  EndMaskKind();
  EndHandleKind(KindGraph);
  EXPECT_EQ(IsGraphicsSetUp(), 0);
  EXPECT_EQ(SetDrawingTarget(-4), -1);
  InitGraphHandleKind();
  InitMaskKind();
}

// Deleting the graph that is the draw target sets the front screen through the
// setter: the software target and the clip no longer refer to the freed image.
TEST_F(DrawSettingsTest, DeletingTheDrawTargetGraphReturnsToTheFrontScreen) {
  StartSoftware(64, 48);
  const int g = MakeGraph(20, 10);
  ASSERT_NE(g, -1);
  ASSERT_EQ(SetDrawingTarget(g), 0);
  ASSERT_EQ(SoftDraw.target, &Graph(g)->view);
  ASSERT_EQ(DestroyGraph(g, 0), 0);
  EXPECT_EQ(GetDrawingTarget(), -4);
  EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
  EXPECT_EQ(DrawSettings.targetW, 64);
  EXPECT_EQ(MemImgDrawState.clipRect[2], 64);
  EXPECT_EQ(DrawRectangle(0, 0, 64, 48, 0x123456, 1), 0);
  EXPECT_EQ(Screen(63, 47), 0x123456u);
  EXPECT_TRUE(screen_->BorderIntact());
}

TEST_F(DrawSettingsTest, DeletingTheDeviceTargetGraphRebindsTheBackBuffer) {
  RecordingDisplayDevice device;
  device.caps.nonPow2Conditional = 1;
  StartDevice(&device);
  settings_.drawTarget = 1;
  const int g = MakeGraph(32, 32);
  ASSERT_NE(g, -1);
  settings_.drawTarget = 0;
  const int plain = MakeGraph(32, 32);
  EXPECT_EQ(SetDrawingTarget(plain), -1);  // not a draw target
  ASSERT_EQ(SetDrawingTarget(g), 0);
  DrawSettings.depthGraph = g;
  device.Clear();
  ASSERT_EQ(DestroyGraph(g, 0), 0);
  EXPECT_EQ(GetDrawingTarget(), -4);
  EXPECT_EQ(DrawSettings.depthGraph, -2);
  ASSERT_FALSE(device.Find("SetD3D9RenderTarget").empty());
  EXPECT_EQ(device.Find("SetD3D9RenderTarget").back()->Arg("index"), 0);
  const auto timers = device.Find("StartRedrawTimer");
  ASSERT_FALSE(timers.empty());
  EXPECT_EQ(timers.back()->Arg("flag"), 1);
}

// On the device: the reset's fog states, the filter, the vertex colour and the
// depth graph.
TEST_F(DrawSettingsTest, DeviceStates) {
  RecordingDisplayDevice device;
  device.Install();
  GraphScreen = GraphScreenInfo{640, 480, 32};
  ASSERT_EQ(SetupDisplayDevice(), 0);
  device_ = &device;
  ASSERT_EQ(ResetDrawSettings(), 0);
  ASSERT_EQ(device.Find("SetD3D9FogVertexMode").size(), 1u);
  EXPECT_EQ(device.Find("SetD3D9FogVertexMode")[0]->Arg("mode"), 3);
  EXPECT_EQ(device.Find("SetD3D9FogColor")[0]->Arg("colour"), 0xFFFFFFFF);
  EXPECT_EQ(device.Find("SetD3D9FogStartEnd")[0]->Arg("end"), 1500.0);
  EXPECT_EQ(device.Find("StartRedrawTimer").back()->Arg("flag"), 1);  // the front screen

  EXPECT_EQ(SetDrawingFilter(1), 0);
  EXPECT_EQ(SetDrawingFilter(1), 0);  // unchanged: not sent again
  ASSERT_EQ(device.Find("SetD3D9SamplerFilter").size(), 1u);

  EXPECT_EQ(DrawSettings.diffuse, 0xFFFFFFFFu);
  SetDrawingBrightness(1, 2, 3);
  SetDrawingBlend(1, 100);
  EXPECT_EQ(DrawSettings.diffuse, 0x64010203u);
  SetDrawingBlend(0, 100);
  EXPECT_EQ(DrawSettings.diffuse, 0xFF010203u);
  // Every change reaches the device's vertex colour.
  const auto sent = device.Find("SetDrawDiffuseColor");
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 2]->Arg("argb"), 0x64010203u);
  EXPECT_EQ(sent.back()->Arg("argb"), 0xFF010203u);

  const int plain = MakeGraph(16, 16);
  EXPECT_EQ(SetDepthGraph(plain), -1);  // not a draw target with a depth surface
  EXPECT_EQ(SetDepthGraph(-2), 0);
  EXPECT_EQ(DrawSettings.depthGraph, -2);
  EXPECT_FALSE(device.Find("SelectD3D9DepthSurface").empty());
}

// Extra render targets: within the device's count, draw-target graphs only,
// anything else clears the slot; a deleted graph leaves its slot.
TEST_F(DrawSettingsTest, ExtraRenderTargets) {
  RecordingDisplayDevice device;
  device.caps.simultaneousRenderTargets = 4;
  StartDevice(&device);
  settings_.drawTarget = 1;
  const int target = MakeGraph(64, 64);
  settings_.drawTarget = 0;
  const int plain = MakeGraph(64, 64);
  EXPECT_EQ(GetRenderTargetCount(), 4);
  EXPECT_EQ(SetRenderTargetN(4, target), -1);
  EXPECT_EQ(SetRenderTargetN(-1, target), -1);
  EXPECT_EQ(SetRenderTargetN(1, plain), -1);
  device.Clear();
  EXPECT_EQ(SetRenderTargetN(2, target), 0);
  EXPECT_EQ(DrawSettings.targets[2], target);
  ASSERT_EQ(device.Find("SetD3D9RenderTarget").size(), 1u);
  EXPECT_EQ(device.Find("SetD3D9RenderTarget")[0]->Arg("index"), 2);
  EXPECT_EQ(SetRenderTargetN(2, target), 0);  // unchanged
  EXPECT_EQ(device.Find("SetD3D9RenderTarget").size(), 1u);
  ASSERT_EQ(DestroyGraph(target, 0), 0);
  EXPECT_EQ(DrawSettings.targets[2], -1);
  EXPECT_EQ(SetRenderTargetN(3, 987654), 0);  // clears
  EXPECT_EQ(DrawSettings.targets[3], -1);
  EXPECT_EQ(SetRenderTargetN(0, -2), 0);  // slot 0 is the draw target
  EXPECT_EQ(GetDrawingTarget(), -2);
  ProgrammableShadersOn = 0;
  EXPECT_EQ(SetRenderTargetN(1, plain), -1);
}

TEST_F(DrawSettingsTest, ClipOnTheDeviceSetsViewportAndScissor) {
  StartDevice(nullptr, 640, 480);
  ASSERT_EQ(SetDrawingClip(500, 400, -20, 10), 0);
  const auto vp = device_->Find("SetD3D9Viewport");
  ASSERT_FALSE(vp.empty());
  EXPECT_EQ(vp.back()->Arg("x"), 0);
  EXPECT_EQ(vp.back()->Arg("y"), 10);
  EXPECT_EQ(vp.back()->Arg("w"), 500);
  EXPECT_EQ(vp.back()->Arg("h"), 390);
  EXPECT_EQ(vp.back()->Arg("maxZ"), 1.0);
  const auto sc = device_->Find("SetD3D9ScissorRect");
  ASSERT_FALSE(sc.empty());
  EXPECT_EQ(sc.back()->Arg("bottom"), 400);
  // Without a device the clip is kept but the call fails.
  TermDisplayDevice();
  EXPECT_EQ(SetDrawingClip(1, 1, 5, 5), -1);
  EXPECT_EQ(DrawSettings.clip[2], 5);
}

TEST_F(DrawSettingsTest, BlendGraphSetsTheSoftBlendImageAndItsSizeIsChecked) {
  StartSoftware(64, 48);
  settings_.blendImage = 1;
  const int blend = MakeGraph(100, 100);
  settings_.blendImage = 0;
  const int small = MakeGraph(100, 100), wide = MakeGraph(128, 64);
  ASSERT_NE(blend, -1);
  EXPECT_EQ(SetBlendGraphParam(987654, 0, 0, 0), -1);
  EXPECT_EQ(SetBlendGraphRange(blend, 300, -3), 0);
  EXPECT_EQ(DrawSettings.blendGraph, blend);
  EXPECT_EQ(DrawSettings.blendBorder, 255);
  EXPECT_EQ(DrawSettings.blendRange, 0);
  EXPECT_EQ(SoftDraw.blend, &Graph(blend)->orig->image);
  EXPECT_EQ(CheckBlendGraphSize(Graph(small)), 0);
  EXPECT_EQ(CheckBlendGraphSize(Graph(wide)), 1);
  // Deleting the blend graph leaves no image behind for the renderer.
  ASSERT_EQ(DestroyGraph(blend, 0), 0);
  EXPECT_EQ(SoftDraw.blend, nullptr);
  EXPECT_EQ(CheckBlendGraphSize(Graph(small)), -1);
  EXPECT_EQ(SetBlendGraphParam(-1, 0, 0, 0), 0);
  EXPECT_EQ(DrawSettings.blendGraph, -1);
}

TEST_F(DrawSettingsTest, VSyncWaitBeforeAndAfterStart) {
  SetLibraryStartedForTests(0);
  EXPECT_EQ(SetVSyncWait(1), 0);
  EXPECT_EQ(IsVSyncWait(), 1);
  EXPECT_EQ(DrawSettings.vsyncAtStart, 1);
  SetLibraryStartedForTests(1);
  EXPECT_EQ(SetVSyncWait(0), 0);
  EXPECT_EQ(IsVSyncWait(), 0);
  EXPECT_EQ(DrawSettings.vsyncAtStart, 1);
  // The reset keeps it.
  StartSoftware();
  EXPECT_EQ(IsVSyncWait(), 0);
}

}  // namespace
