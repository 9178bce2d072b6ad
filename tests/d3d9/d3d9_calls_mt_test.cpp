// A loader thread reaches the device through the main-thread wrappers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "d3d9/d3d9_loader_fixture.h"

namespace L = d3d9layer;

namespace {

struct LoaderWork {
  IDirect3DTexture9* staging = nullptr;
  IDirect3DTexture9* texture = nullptr;
  HRESULT results[5] = {1, 1, 1, 1, 1};
  bool pitchSeen = false;
};

LoaderWork g_work;
std::atomic<bool> g_loaderDone{false};

void UploadOnLoader(AsyncLoadEntry*) {
  LoaderWork& w = g_work;
  w.results[0] = L::CreateTextureOnMainThread(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &w.staging, nullptr, 1);
  w.results[1] = L::CreateTextureOnMainThread(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                              &w.texture, nullptr, 1);
  if (w.staging && w.texture) {
    // The locked rectangle is in place when the call returns here.
    D3DLOCKED_RECT locked{};
    w.results[2] = L::LockTextureOnMainThread(w.staging, 0, &locked, nullptr, 0, 1);
    w.pitchSeen = locked.Pitch >= 64 && locked.pBits != nullptr;
    if (locked.pBits)
      for (int y = 0; y < 16; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0x7F, 64);
    w.results[3] = L::UnlockTextureOnMainThread(w.staging, 0, 1);
    w.results[4] = L::UpdateTextureOnMainThread(w.staging, w.texture, 1);
  }
  g_loaderDone = true;
}

using D3D9MainThreadWrappers = D3D9LoaderTest;

TEST_F(D3D9MainThreadWrappers, ALoaderThreadCreatesLocksAndUpdatesATexture) {
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ASSERT_NO_FATAL_FAILURE(StartLoaders(2));
  AsyncLoadEntry* e = AllocAsyncLoadEntry(0);
  e->func = UploadOnLoader;
  ASSERT_EQ(AddAsyncLoadEntry(e), 0);
  ASSERT_TRUE(WaitServing("the loader's upload", [] { return g_loaderDone.load(); }));
  for (HRESULT hr : g_work.results) EXPECT_EQ(hr, D3D_OK);
  EXPECT_TRUE(g_work.pitchSeen);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(L::LockTextureOnMainThread(g_work.texture, 0, &locked, nullptr, D3DLOCK_READONLY, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[15 * locked.Pitch + 63], 0x7F);
  L::UnlockTextureOnMainThread(g_work.texture, 0, 0);
  StopLoaders();
  L::ReleaseD3D9Object(g_work.staging);
  L::ReleaseD3D9Object(g_work.texture);
}

}  // namespace
