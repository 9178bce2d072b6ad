// The layer installed as the front-end's display device.
#include <gtest/gtest.h>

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

}  // namespace
