// The layer installed as the front-end's display device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_engine_fixture.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_state3d.h"
#include "graphics/draw/mask.h"
#include "sound/movie_theora_internal.h"
#include "zarvo.h"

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
  const PresentArgs wait{nullptr, 1, 0, {}}, noWait{nullptr, 0, 0, {}};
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

// The raw calls of the mask, the movie player and the window reach the device;
// without one each answers -1 and hands back no object.
TEST_F(D3D9LayerTest, RawDoorCallsReachTheDevice) {
  std::vector<void*> made;
  void* texture = nullptr;
  const auto keep = [&made](int r, void* o) {
    if (r == 0 && o != nullptr) made.push_back(o);
    return r;
  };
  struct Case {
    const char* what;
    std::function<int()> call;
    const char* logged;  // start of the device call's log line
  };
  const Case cases[] = {
      {"texture", [&] {
         void* t = &t;
         const int r = D3D9DevCreateTexture(16, 8, 1, 512, D3DFMT_A8R8G8B8, 0, &t, nullptr);
         if (r != 0) {
           EXPECT_EQ(t, nullptr);
         }
         if (r == 0) texture = t;
         return keep(r, t);
       },
       "CreateTexture(16, 8, 1, 0x200, A8R8G8B8, 0) = S_OK"},
      {"surface level", [&] {
         void* s = &s;
         const int r = D3D9TexGetSurfaceLevel(texture, 0, &s);
         if (r != 0) {
           EXPECT_EQ(s, nullptr);
         }
         return keep(r, s);
       },
       nullptr},
      {"plain surface", [&] {
         void* s = &s;
         const int r = D3D9DevCreateOffscreenPlainSurface(8, 4, D3DFMT_X8R8G8B8, 0, &s, nullptr);
         if (r != 0) {
           EXPECT_EQ(s, nullptr);
         }
         return keep(r, s);
       },
       "CreateOffscreenPlainSurface(8, 4, X8R8G8B8, 0) = S_OK"},
      {"dialog box mode", [] { return D3D9DevSetDialogBoxMode(1); }, "SetDialogBoxMode(1) = S_OK"},
      {"pixel shader", [] { return D3D9DevSetPixelShader(nullptr); }, "SetPixelShader(null) = S_OK"},
      {"vertex shader", [] { return D3D9DevSetVertexShader(nullptr); }, "SetVertexShader(null) = S_OK"},
      {"fvf", [] { return D3D9DevSetFVF(0x144); }, "SetFVF(0x144) = S_OK"},
      {"depth get", [&] {
         void* s = &s;
         const int r = D3D9DevGetDepthStencilSurface(&s);
         if (r != 0) {
           EXPECT_EQ(s, nullptr);
         }
         return keep(r, s);
       },
       "GetDepthStencilSurface("},
      {"stretch", [] {
         return D3D9DevStretchRect(BackBufferSurface, nullptr, BackBufferSurface, nullptr, 0);
       },
       "StretchRect("},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), -1) << c.what << " without a device";
  EXPECT_EQ(D3D9DevSetDepthStencilSurface(nullptr), -1);
  const Vertex2D strip[4]{};
  EXPECT_EQ(D3D9DevDrawPrimitiveUP(5, 2, strip, sizeof(Vertex2D)), -1);

  ASSERT_EQ(SetupDisplayDevice(), 0);
  SetD3D9CallLogging(true);
  for (const Case& c : cases) {
    ClearD3D9CallLog();
    if (c.logged == nullptr) {
      EXPECT_EQ(c.call(), 0) << c.what;
      continue;
    }
    const int r = c.call();
    const Lines calls = D3D9CallLog();
    const std::string want = c.logged;
    const bool seen = std::any_of(calls.begin(), calls.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; });
    EXPECT_TRUE(seen) << c.what << ": " << ::testing::PrintToString(calls);
    if (want != "StretchRect(") {
      EXPECT_EQ(r, 0) << c.what;
    }
  }
  // The level surface is the texture's own.
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_NE(std::find(made.begin(), made.end(), static_cast<void*>(level)), made.end());
  level->Release();
  for (auto it = made.rbegin(); it != made.rend(); ++it) ReleaseD3D9Object(*it);
  TermDisplayDevice();
}

// Shaders and the vertex format set through the door become the cache's: the
// next draw that needs its own sends them again.
TEST_F(D3D9LayerTest, RawShaderAndFormatCallsKeepTheCacheTrue) {
  ASSERT_EQ(SetupDisplayDevice(), 0);
  const auto& scene = L::D3D9SceneCache;
  ASSERT_EQ(D3D9DevSetFVF(0x2C4), 0);
  EXPECT_EQ(L::D3D9StateCache.fvf, 0x2C4u);
  EXPECT_EQ(L::D3D9StateCache.vertexDeclaration, nullptr);
  DrawStatesChanged = 0;
  ASSERT_EQ(D3D9DevSetPixelShader(MaskBlendShader), 0);
  EXPECT_EQ(scene.pixelShader, MaskBlendShader);
  EXPECT_EQ(DrawStatesChanged, 1);
  ASSERT_EQ(D3D9DevSetPixelShader(nullptr), 0);
  EXPECT_EQ(scene.pixelShader, nullptr);
  ASSERT_EQ(D3D9DevSetVertexShader(nullptr), 0);
  EXPECT_EQ(scene.vertexShader, nullptr);
  DrawStatesChanged = 0;
  UpdateFixedShaderIndex();
  EXPECT_EQ(DrawStatesChanged, 1);
  TermDisplayDevice();
}

// The mask's texture formats are chosen with the device and forgotten with it;
// the font's glyph format is the layer's.
TEST_F(D3D9LayerTest, MaskFormatsComeWithTheDevice) {
  ASSERT_EQ(SetupDisplayDevice(), 0);
  EXPECT_EQ(MaskColorTextureFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(MaskAlphaTextureFormat, D3DFMT_A8R8G8B8);  // the recording profile has no A8 texture
  EXPECT_EQ(GetTextureColorFormat(1, 0, 0, 0), L::GetTextureColorFormat(1, 0, 0, 0));
  TermDisplayDevice();
  EXPECT_EQ(MaskColorTextureFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(MaskAlphaTextureFormat, D3DFMT_UNKNOWN);
}

// ---------------------------------------------------------------------------
// The whole engine on the layer and the recording device

class DoorEngineTest : public LayerEngineFixture {
 protected:
  void SetUp() override {
    LayerEngineFixture::SetUp();
    StartHardware();
  }
  static long Count(const Lines& calls, const std::string& start) {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
};

// A draw under the mask screen: its textures are made, the target copied in,
// and the mask quad drawn back; the next draw sends its own vertex format again.
TEST_F(DoorEngineTest, AMaskDrawnInHardwareModeGoesThrough) {
  MaskState.created = 1;
  ASSERT_EQ(CreateMaskScreen(1), 0);
  ASSERT_NE(MaskState.imageTexture, nullptr);
  ASSERT_NE(MaskState.screenTexture, nullptr);
  ASSERT_NE(MaskState.screenSurface, nullptr);
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  ASSERT_EQ(DrawRectangle(10, 20, 40, 50, 0x00FF8040u, 1), 0);
  Lines calls = D3D9CallLog();
  EXPECT_EQ(Count(calls, "StretchRect("), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "SetFVF(0x144)"), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "DrawPrimitiveUP(5, 2, "), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(d3d9layer::D3D9SceneCache.pixelShader, nullptr);
  ASSERT_EQ(SetMaskScreenUsed(0), 0);
  ClearD3D9CallLog();
  ASSERT_EQ(DrawRectangle(10, 20, 40, 50, 0x00FF8040u, 1), 0);
  d3d9layer::FlushVertexBatch(0);
  calls = D3D9CallLog();
  const auto fvf = std::find(calls.begin(), calls.end(), "SetFVF(0x44) = S_OK");
  const auto draw = std::find_if(calls.begin(), calls.end(),
                                 [](const std::string& l) { return l.rfind("DrawPrimitiveUP(", 0) == 0; });
  ASSERT_NE(draw, calls.end()) << ::testing::PrintToString(calls);
  EXPECT_LT(fvf, draw) << ::testing::PrintToString(calls);
}

// The movie player asks the device for its YUV surfaces in order. The memory
// device has no FourCC formats: each is refused, and the player keeps to the
// RGB image.
TEST_F(DoorEngineTest, MovieSurfacesAreAskedOfTheDevice) {
  auto player = std::make_unique<TheoraPlayer>();
  player->info.width = 64;
  player->info.height = 32;
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  ASSERT_EQ(CreateTheoraSurface(player.get(), 0), 0);
  const Lines calls = D3D9CallLog();
  EXPECT_EQ(Count(calls, "CreateOffscreenPlainSurface(64, 32, ?, 0) = D3DERR_INVALIDCALL"), 3)
      << ::testing::PrintToString(calls);
  EXPECT_EQ(player->surface, nullptr);
  EXPECT_EQ(player->fourcc, 0u);
  EXPECT_EQ(ReleaseTheoraSurface(player.get(), 0), 0);
}

}  // namespace
