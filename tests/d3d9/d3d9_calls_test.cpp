// The call wrappers on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

TEST_F(D3D9LayerTest, BufferCreationOnTheMainThreadNeedsADevice) {
  SetD3D9CallLogging(true);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  EXPECT_EQ(L::CreateVertexBufferOnMainThread(64, 0, 0, D3DPOOL_MANAGED, &vb, 0), -1);
  EXPECT_EQ(L::CreateIndexBufferOnMainThread(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, 0), -1);
  EXPECT_TRUE(D3D9CallLog().empty());
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ClearD3D9CallLog();
  EXPECT_EQ(L::CreateVertexBufferOnMainThread(64, 0, 0, D3DPOOL_MANAGED, &vb, 0), 0);
  EXPECT_EQ(L::CreateIndexBufferOnMainThread(64, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, 0), 0);
  // A refused creation is -1, not the device's code.
  EXPECT_EQ(L::CreateIndexBufferOnMainThread(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, 0) , -1);
  EXPECT_EQ(D3D9CallLog().size(), 3u);
  void* data = nullptr;
  EXPECT_EQ(L::LockBufferOnMainThread(vb, 16, 16, &data, 0, 0), D3D_OK);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(L::UnlockBufferOnMainThread(vb, 0), D3D_OK);
  EXPECT_EQ(L::UnlockBufferOnMainThread(vb, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(L::ReleaseD3D9ObjectOnMainThread(vb, 0), 0);
  L::ReleaseD3D9Object(ib);
}

TEST_F(D3D9LayerTest, DeviceLossAndReleasesThroughTheAccessors) {
  EXPECT_EQ(L::HasD3D9Device(), 0);
  EXPECT_EQ(L::ReleaseD3D9Device(), 0);
  EXPECT_EQ(Log(), "");  // nothing to release, nothing logged
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(L::IsD3D9DeviceLost(), 0);
  SetD3D9DeviceLost(true);
  EXPECT_EQ(L::IsD3D9DeviceLost(), 1);
  SetD3D9DeviceLost(false);
  EXPECT_EQ(L::IsD3D9DeviceLost(), 0);
  // DirectDraw is there, the main window is not.
  EXPECT_NE(L::GetDirectDrawObject(), nullptr);
  EXPECT_EQ(L::IsDirectDrawWindowReady(), 0);
}

TEST_F(D3D9LayerTest, WrappersHandBackTheDevicesAnswer) {
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(L::CreateOffscreenSurfaceOnMainThread(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr, 0), D3D_OK);
  const RECT outside{0, 0, 9, 9};
  EXPECT_EQ(L::ColorFillOnMainThread(s, &outside, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(L::ColorFillOnMainThread(s, nullptr, 0xFF336699u, 0), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(L::LockSurfaceOnMainThread(s, &locked, nullptr, D3DLOCK_READONLY, 0), D3D_OK);
  EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0x00336699u);
  EXPECT_EQ(L::UnlockSurfaceOnMainThread(s, 0), D3D_OK);
  FailD3D9Call("ColorFill", 1, E_OUTOFMEMORY);
  EXPECT_EQ(L::ColorFillOnMainThread(s, nullptr, 0, 0), E_OUTOFMEMORY);
  EXPECT_EQ(L::ReleaseD3D9ObjectOnMainThread(s, 0), 0);
}

}  // namespace
