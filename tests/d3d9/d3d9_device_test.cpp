// The layer installed as the front-end's display device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

TEST_F(D3D9LayerTest, TheLayerIsTheDisplayDeviceAndFallsBackWithoutADevice) {
  ASSERT_EQ(GetDisplayDevice(), L::LayerDisplayDevice());
  setenv("ZARVO_D3D", "none", 1);
  ASSERT_EQ(SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 0);
  EXPECT_EQ(HasD3D9Device(), 0);
  EXPECT_EQ(IsD3D9DeviceLost(), 0);
  EXPECT_NE(GetDirectDrawObject(), nullptr);  // kept for the vertical blank
  EXPECT_NE(Log().find("IDirect3D9 オブジェクトの取得に失敗しました\n"), std::string::npos) << Log();
  TermDisplayDevice();
  EXPECT_EQ(GetDirectDrawObject(), nullptr);
  EXPECT_EQ(D3D9LiveObjectCount(), 0u);
}

TEST_F(D3D9LayerTest, TheRecordingDeviceGivesHardwareMode) {
  ASSERT_EQ(SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 1);
  EXPECT_EQ(HasD3D9Device(), 1);
  EXPECT_EQ(BackBufferFormat, D3DFMT_X8R8G8B8);
  SetD3D9DeviceLost(true);
  EXPECT_EQ(IsD3D9DeviceLost(), 1);
  SetD3D9DeviceLost(false);
  TermDisplayDevice();
  EXPECT_EQ(HasD3D9Device(), 0);
}

TEST_F(D3D9LayerTest, ASoftwareFrameWaitsForTheBlankOnce) {
  setenv("ZARVO_D3D", "none", 1);
  ASSERT_EQ(SetupDisplayDevice(), 0);
  const PresentArgs wait{nullptr, 1, 0}, noWait{nullptr, 0, 0};
  // Each waiting frame ends on the next 1/60 s step.
  const uint64_t t0 = GetTimeUs();
  for (int i = 0; i < 6; ++i) PresentScreen(&wait);
  const uint64_t t1 = GetTimeUs();
  EXPECT_GE(t1 - t0, 5 * 16666u);
  EXPECT_LE(t1 - t0, 6 * 16667u);
  // A presentation that waited itself spares the next DirectDraw wait.
  VirtualClockAdvanceUs(16000);
  NoteSelfSyncedPresent();
  const uint64_t t2 = GetTimeUs();
  PresentScreen(&wait);
  EXPECT_EQ(GetTimeUs(), t2);
  // Without the wait the frame does not touch the clock.
  PresentScreen(&noWait);
  EXPECT_EQ(GetTimeUs(), t2);
}

// The front-end's blend block reaches the layer whole: two stages of
// texture pointers and the alpha test; the mask code reads the back buffer.
TEST_F(D3D9LayerTest, BlendBlocksAndBackBuffersThroughTheDoor) {
  ASSERT_EQ(SetupDisplayDevice(), 0);
  EXPECT_EQ(BackBufferSurface, L::D3D9State.backBuffer);
  EXPECT_EQ(SubBackBufferSurface, nullptr);
  IDirect3DTexture9* t[2]{};
  for (auto*& x : t) ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &x, nullptr), D3D_OK);
  D3D9BlendBlock block{};
  block.alphaTestEnable = 1;
  block.alphaFunc = 6;
  block.textureFactor = 0xFFFFFFFFu;
  block.srcBlend = block.destBlend = block.blendOp = -1;
  block.stageCount = 2;
  block.stages[0] = {reinterpret_cast<uintptr_t>(t[0]), 0, 0, 2, -1, 2, 2, -1, 2};
  block.stages[1] = {reinterpret_cast<uintptr_t>(t[1]), 0, 0, 2, -1, 2, 1, -1, 2};
  const BlendBlockArgs args{&block, 0, 0};
  L::D3D9StateCache.alphaTestFunc = -1;  // no alpha-test override
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  EXPECT_EQ(ApplyD3D9BlendBlock(&args), 0);
  const std::vector<std::string> calls = D3D9CallLog();
  const std::string bind = "SetTexture(1, #" + std::to_string(D3D9ObjectId(t[1])) + ") = S_OK";
  EXPECT_NE(std::find(calls.begin(), calls.end(), bind), calls.end()) << ::testing::PrintToString(calls);
  EXPECT_EQ(L::D3D9CurrentBlend.stageCount, 2);
  EXPECT_EQ(L::D3D9CurrentBlend.stages[1].texture, reinterpret_cast<uintptr_t>(t[1]));
  EXPECT_EQ(L::D3D9CurrentBlend.alphaFunc, 6);
  EXPECT_EQ(L::D3D9StateCache.blendStatesDirty, 1);
  for (uint32_t s = 0; s < 2; ++s) L::D3D9DevSetTexture(s, nullptr);
  for (auto* x : t) L::ReleaseD3D9Object(x);
  TermDisplayDevice();
  EXPECT_EQ(BackBufferSurface, nullptr);
}

// ClearDrawingTarget's clear goes through the door to the device: the whole
// target is black again.
TEST_F(D3D9LayerTest, TheClearReachesTheDevice) {
  EXPECT_EQ(D3D9DevClear(1, 0xFF000000u, 1.0f, 0), -1);  // no device
  ASSERT_EQ(SetupDisplayDevice(), 0);
  IDirect3DSurface9* back = L::D3D9State.backBuffer;
  ASSERT_EQ(L::D3D9DevColorFill(back, nullptr, 0xFF123456u), D3D_OK);
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  EXPECT_EQ(D3D9DevClear(1, 0xFF000000u, 1.0f, 0), 0);
  const std::vector<std::string> calls = D3D9CallLog();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Clear(0, ", 0) == 0; }),
            1)
      << ::testing::PrintToString(calls);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(back->GetDesc(&d), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t first, last;
  std::memcpy(&first, locked.pBits, 4);
  std::memcpy(&last, static_cast<const uint8_t*>(locked.pBits) + (d.Height - 1) * locked.Pitch + (d.Width - 1) * 4, 4);
  EXPECT_EQ(back->UnlockRect(), D3D_OK);
  EXPECT_EQ(first & 0xFFFFFF, 0u);
  EXPECT_EQ(last & 0xFFFFFF, 0u);
  TermDisplayDevice();
}

// The surface wrappers take the device call's own arguments: the pool is the
// caller's, the lock hands back the locked rectangle.
TEST_F(D3D9LayerTest, SurfaceWrappersPassTheCallersArguments) {
  void* none = &none;
  EXPECT_EQ(CreateOffscreenSurfaceOnMainThread(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &none, nullptr, 0), -1);
  EXPECT_EQ(none, nullptr);  // no device
  ASSERT_EQ(SetupDisplayDevice(), 0);
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  void* s = nullptr;
  ASSERT_EQ(CreateOffscreenSurfaceOnMainThread(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr, 0), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(D3D9CallLog(), std::vector<std::string>{"CreateOffscreenPlainSurface(8, 4, X8R8G8B8, 0) = S_OK"});
  D3DLOCKED_RECT locked{};
  const RECT row{0, 1, 8, 2};
  ASSERT_EQ(LockSurfaceOnMainThread(s, &locked, &row, 0, 0), 0);
  EXPECT_NE(locked.pBits, nullptr);
  EXPECT_GE(locked.Pitch, 32);
  EXPECT_EQ(UnlockSurfaceOnMainThread(s, 0), 0);
  EXPECT_EQ(UnlockSurfaceOnMainThread(s, 0), -1);  // not locked
  EXPECT_EQ(LockSurfaceOnMainThread(s, nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(ColorFillOnMainThread(s, nullptr, 0xFF102030u, 0), 0);
  ReleaseD3D9Object(s);
  TermDisplayDevice();
}

}  // namespace
