// Masks: no mask screen means no work; a mask screen made by the test lets draws
// change only the pixels its plane allows; nested hooks apply once; the plane
// has the screen's size and the hooks stay inside it; the device half on the
// recording device.
#include <algorithm>
#include <cstring>

#include "graphics/draw/draw_fixture.h"

namespace mask_test {

constexpr int kW = 24, kH = 16;

class MaskTest : public DrawTest {
 protected:
  // A mask screen whose plane forbids x >= 12 (normal mode).
  void MakeMaskScreen() {
    MaskState.created = 1;
    ASSERT_EQ(CreateMaskScreen(1), 0);
    ASSERT_NE(MaskState.plane, nullptr);
    for (int y = 0; y < MaskState.planeH; ++y)
      for (int x = 12; x < MaskState.planeW; ++x) MaskState.plane[y * MaskState.planePitch + x] = 1;
  }
  void Pattern() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) screen_->Set(x, y, static_cast<uint32_t>(x << 8 | y));
  }
};

TEST_F(MaskTest, WithoutAMaskScreenNothingChanges) {
  StartSoftware(kW, kH);
  EXPECT_EQ(SetMaskScreenUsed(1), -1);
  EXPECT_EQ(IsMaskScreenUsed(), 1);  // as the reset left it
  EXPECT_EQ(MaskState.active, 0);
  const int r[4] = {0, 0, kW, kH};
  EXPECT_EQ(PrepareMaskBeforeDraw(r), 0);
  EXPECT_EQ(ApplyMaskAfterDraw(0, 0, kW, kH), 0);
  EXPECT_EQ(MaskState.nesting, 0);
  EXPECT_EQ(DrawRectangle(0, 0, kW, kH, 0x00ABCDEF, 1), 0);
  EXPECT_EQ(Screen(20, 10), 0x00ABCDEFu);
  EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
  EndMaskKind();
  EXPECT_EQ(SetMaskScreenUsed(0), -1);  // not set up
  InitMaskKind();
}

TEST_F(MaskTest, DrawsChangeOnlyAllowedPixels) {
  StartSoftware(kW, kH);
  MakeMaskScreen();
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  EXPECT_EQ(MaskState.active, 1);
  EXPECT_EQ(SoftDraw.target, &MaskState.image);
  Pattern();
  ASSERT_EQ(DrawRectangle(2, 3, 20, 9, 0x00FF0000, 1), 0);
  const int g = MakeGraph(4, 4);
  Paint(g, [](int, int) { return 0xFF00FF00u; });
  ASSERT_EQ(BlitGraph(10, 12, g, 0), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t expect = static_cast<uint32_t>(x << 8 | y);
      if (x < 12 && x >= 2 && y >= 3 && y < 9) expect = 0x00FF0000u;
      if (x < 12 && x >= 10 && y >= 12) expect = 0xFF00FF00u;
      ASSERT_EQ(Screen(x, y), expect) << x << "," << y;
    }
  EXPECT_EQ(MaskState.nesting, 0);
  EXPECT_TRUE(screen_->BorderIntact());

  // Reverse mode allows the other side.
  MaskState.reverse = 1;
  ASSERT_EQ(DrawRectangle(0, 0, kW, kH, 0x00000077, 1), 0);
  EXPECT_EQ(Screen(12, 0), 0x00000077u);
  EXPECT_EQ(Screen(11, 0), static_cast<uint32_t>(11 << 8 | 0));

  // Switched off, draws reach the screen directly again.
  ASSERT_EQ(SetMaskScreenUsed(0), 0);
  EXPECT_EQ(SoftDraw.target, &ScreenMemImg);
  ASSERT_EQ(DrawRectangle(0, 0, 1, 1, 0x00000001, 1), 0);
  EXPECT_EQ(Screen(0, 0), 1u);
  // The target setter keeps the flag as it found it.
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  ASSERT_EQ(SetDrawingTarget(-2), 0);
  EXPECT_EQ(IsMaskScreenUsed(), 1);
  EXPECT_EQ(SoftDraw.target, &MaskState.image);
}

// Only the outermost pair works: the inner before-hook does not copy the target
// again, the inner after-hook does not apply.
TEST_F(MaskTest, NestedHooksApplyOnce) {
  StartSoftware(kW, kH);
  MakeMaskScreen();
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  Pattern();
  const int r[4] = {0, 0, 8, 8};
  ASSERT_EQ(PrepareMaskBeforeDraw(r), 0);
  EXPECT_EQ(ReadPixel(MaskState.image, 3, 3), static_cast<uint32_t>(3 << 8 | 3));
  WritePixel(MaskState.image, 3, 3, 0x00C0FFEE);  // what a draw leaves in the mask screen
  screen_->Set(4, 4, 0x00BADBAD);                // the target changes behind it
  ASSERT_EQ(PrepareMaskBeforeDraw(r), 0);
  EXPECT_EQ(ReadPixel(MaskState.image, 3, 3), 0x00C0FFEEu);
  ASSERT_EQ(ApplyMaskAfterDraw(0, 0, 8, 8), 0);
  EXPECT_EQ(Screen(3, 3), static_cast<uint32_t>(3 << 8 | 3));
  ASSERT_EQ(ApplyMaskAfterDraw(0, 0, 8, 8), 0);
  EXPECT_EQ(Screen(3, 3), 0x00C0FFEEu);
  EXPECT_EQ(Screen(4, 4), static_cast<uint32_t>(4 << 8 | 4));  // the copy made by the outer hook
  EXPECT_EQ(MaskState.nesting, 0);
  // An unpaired after-hook does nothing.
  EXPECT_EQ(ApplyMaskAfterDraw(0, 0, 8, 8), 0);
  EXPECT_EQ(MaskState.nesting, 0);
}

// The plane has the screen's size, not the logical one of the 320 x 240 mode, and
// the hooks stay inside it even when the draw target is larger than the screen.
TEST_F(MaskTest, PlaneHasTheScreenSizeAndHooksStayInsideIt) {
  StartSoftware(kW, kH);
  Set320x240Mode(1);
  MakeMaskScreen();
  EXPECT_EQ(MaskState.planeW, kW);
  EXPECT_EQ(MaskState.planeH, kH);
  EXPECT_EQ(MaskState.planePitch, 24);
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  Pattern();
  ASSERT_EQ(DrawRectangle(kW - 2, kH - 2, kW, kH, 0x00FFFFFF, 1), 0);  // the screen's bottom-right corner
  EXPECT_EQ(Screen(kW - 1, kH - 1), static_cast<uint32_t>((kW - 1) << 8 | (kH - 1)));  // forbidden
  std::memset(MaskState.plane, 0, static_cast<size_t>(MaskState.planePitch) * MaskState.planeH);
  ASSERT_EQ(DrawRectangle(kW - 2, kH - 2, kW, kH, 0x00FFFFFF, 1), 0);
  EXPECT_EQ(Screen(kW - 1, kH - 1), 0x00FFFFFFu);

  const int big = MakeGraph(40, 30);
  Paint(big, [](int, int) { return 0u; });
  ASSERT_EQ(SetDrawingTarget(big), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 40, 30, 0x00123456, 1), 0);
  EXPECT_EQ(ReadPixel(Graph(big)->view, 5, 5), 0x00123456u);
  EXPECT_EQ(ReadPixel(Graph(big)->view, 30, 20), 0u);  // outside the plane: never applied
  EXPECT_TRUE(screen_->BorderIntact());
}

// The device half: a mask screen of power-of-two textures becomes render target
// 0; around a draw the target rectangle is copied in and the mask quad drawn back.
class MaskDevice : public RecordingDisplayDevice {
 public:
  int D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out,
                           void* shared) override {
    RecordingDisplayDevice::D3D9DevCreateTexture(w, h, levels, usage, format, pool, out, shared);
    *out = &objects[next++ % 4];
    return 0;
  }
  int ApplyD3D9BlendBlock(const BlendBlockArgs* a) override {
    RecordingDisplayDevice::ApplyD3D9BlendBlock(a);
    block = *a->block;
    return 0;
  }
  int D3D9TexGetSurfaceLevel(void* texture, int level, void** out) override {
    RecordingDisplayDevice::D3D9TexGetSurfaceLevel(texture, level, out);
    *out = &objects[next++ % 4];
    return 0;
  }
  int objects[4] = {};
  int next = 0;
  D3D9BlendBlock block{};
};

TEST_F(MaskTest, DeviceHalfOnTheRecordingDevice) {
  MaskDevice device;
  StartDevice(&device, 640, 480);
  MaskColorTextureFormat = D3DFMT_X8R8G8B8;
  MaskAlphaTextureFormat = D3DFMT_A8R8G8B8;
  BackBufferFormat = D3DFMT_X8R8G8B8;
  MaskState.created = 1;
  ASSERT_EQ(CreateMaskScreen(1), 0);
  const auto textures = device.Find("D3D9DevCreateTexture");
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0]->Arg("w"), 1024);
  EXPECT_EQ(textures[0]->Arg("h"), 512);
  EXPECT_EQ(textures[0]->Arg("usage"), 512);
  EXPECT_EQ(textures[1]->Arg("usage"), 1);
  ASSERT_NE(MaskState.screenSurface, nullptr);

  device.Clear();
  ASSERT_EQ(SetMaskScreenUsed(1), 0);
  ASSERT_EQ(device.Find("SetD3D9RenderTarget").size(), 1u);

  const int g = MakeGraph(32, 32);
  device.Clear();
  ASSERT_EQ(BlitGraph(10, 20, g, 0), 0);
  std::vector<std::string> names;
  for (const DisplayCall& c : device.calls) names.push_back(c.name);
  const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_EQ(device.Find("D3D9DevStretchRect").size(), 1u);
  EXPECT_LT(at("D3D9DevStretchRect"), at("DrawD3D9Graph"));
  EXPECT_LT(at("DrawD3D9Graph"), at("D3D9DevDrawPrimitiveUP"));
  const DisplayCall* quad = device.Find("D3D9DevDrawPrimitiveUP")[0];
  EXPECT_EQ(quad->Arg("count"), 2);
  EXPECT_EQ(quad->Arg("stride"), 28);
  EXPECT_EQ(device.Find("D3D9DevSetFVF")[0]->Arg("code"), 0x144);
  // Render target 0 is the real target for the quad, then the mask screen again.
  EXPECT_EQ(device.Find("SetD3D9RenderTarget").size(), 2u);
  // The quad's blend block: the screen's colour, the plane's alpha equal to 0.
  EXPECT_EQ(device.Find("ApplyD3D9BlendBlock").size(), 1u);
  const D3D9BlendBlock& b = device.block;
  EXPECT_EQ(b.stageCount, 2);
  EXPECT_EQ(b.stages[0].texture, reinterpret_cast<uintptr_t>(MaskState.screenTexture));
  EXPECT_EQ(b.stages[1].texture, reinterpret_cast<uintptr_t>(MaskState.imageTexture));
  EXPECT_EQ(b.stages[1].alphaArg1, 2);
  EXPECT_EQ(b.stages[1].alphaOp, 2);
  EXPECT_EQ(b.alphaTestEnable, 1);
  EXPECT_EQ(b.alphaRef, 0);
  EXPECT_EQ(b.alphaFunc, 3);
  EXPECT_EQ(b.alphaBlendEnable, 0);

  ReleaseMaskScreen();
  EXPECT_EQ(MaskState.plane, nullptr);
  EXPECT_EQ(MaskState.screenSurface, nullptr);
  EXPECT_EQ(device.Find("ReleaseD3D9Object").size(), 3u);
}

}  // namespace mask_test
