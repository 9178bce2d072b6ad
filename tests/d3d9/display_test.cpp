// The display-device services: the software device (no device made), the
// texture-format choice and the recording fake behind the same free functions.
#include <gtest/gtest.h>

#include "core/services.h"
#include "d3d9/display.h"
#include "d3d9/display_fake_support.h"

namespace {

TEST(SoftwareDisplay, FallsBackToSoftwareAndAnswersNoDevice) {
  EXPECT_EQ(GetDirectDrawObject(), nullptr);
  hardwareMode = 1;  // set-up leaves the fallback's 0 whatever was there
  EXPECT_EQ(SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 0);
  EXPECT_NE(GetDirectDrawObject(), nullptr);
  EXPECT_EQ(IsDirectDrawWindowReady(), 0);  // no main window
  EXPECT_EQ(HasD3D9Device(), 0);
  EXPECT_EQ(IsD3D9DeviceLost(), 0);
  const Mat4 m{};
  EXPECT_EQ(D3D9DevSetTransform(D3DTS_PROJECTION, &m), -1);
  // The cached states answer as without a device: -1, or 0 for lighting.
  EXPECT_EQ(SetD3D9Lighting(1), 0);
  EXPECT_EQ(SetD3D9ZEnable(1), -1);
  const GraphDrawArgs draw{};
  EXPECT_EQ(DrawD3D9Graph(&draw), -1);
  EXPECT_EQ(DrawD3D9BoxFilled(0, 0, 1, 1, 0), -1);
  EXPECT_EQ(CreateOriginalImageTextures(nullptr), -1);
  EXPECT_EQ(PresentScreen(nullptr), 0);
  int count = 5;
  EXPECT_EQ(GetDisplayModeList(&count, nullptr), -1);
  EXPECT_EQ(count, 0);
  void* texture = nullptr;
  EXPECT_EQ(D3D9DevCreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, 0, &texture, nullptr), -1);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(LockDrawScreenImage(nullptr, nullptr, -2, 1, 0), -1);
  EXPECT_EQ(SetD3D9DialogMode(1), 0);
  EXPECT_EQ(GetD3D9DialogMode(), 1);
  TermDisplayDevice();
  EXPECT_EQ(GetDirectDrawObject(), nullptr);
}

TEST(SoftwareDisplay, CoreSeesTheDisplayServices) {
  const DisplayService& d = Services().display;
  EXPECT_EQ(d.GetDirectDrawObject(), nullptr);
  SetupDisplayDevice();
  EXPECT_NE(d.GetDirectDrawObject(), nullptr);
  EXPECT_EQ(Services().graphics.GetHardwareMode(), 0);
  TermDisplayDevice();
}

TEST(TextureFormat, IndexFromTheRequest) {
  struct Case {
    TextureFormatRequest req;
    int index;
  };
  auto req = [](auto fill) {
    TextureFormatRequest r{};
    r.hardware = 1;
    r.bitDepth = 32;
    fill(r);
    return r;
  };
  const Case cases[] = {
      {req([](auto& r) { r.bitDepth = 16; }), 0},
      {req([](auto&) {}), 1},
      {req([](auto& r) { r.alpha = 1, r.bitDepth = 16; }), 2},
      {req([](auto& r) { r.alpha = 1; }), 3},
      {req([](auto& r) { r.alphaTest = 1, r.bitDepth = 16; }), 4},
      {req([](auto& r) { r.alphaTest = 1; }), 5},
      {req([](auto& r) { r.compressedKind = 1, r.alpha = 1; }), 6},
      {req([](auto& r) { r.compressedKind = 5; }), 10},
      {req([](auto& r) { r.drawTarget = 1, r.bitDepth = 16; }), 11},
      {req([](auto& r) { r.drawTarget = 1; }), 12},
      {req([](auto& r) { r.drawTarget = 1, r.alpha = 1; }), 13},
      {req([](auto& r) { r.drawTarget = 1, r.bitsPerChannel = 16; }), 14},
      {req([](auto& r) { r.drawTarget = 1, r.floatChannels = 1, r.bitsPerChannel = 16; }), 15},
      {req([](auto& r) { r.drawTarget = 1, r.floatChannels = 1, r.bitsPerChannel = 32; }), 16},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 1, r.bitDepth = 8; }), 17},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 1, r.bitsPerChannel = 16; }), 18},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 1, r.floatChannels = 1, r.bitsPerChannel = 16; }), 19},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 1, r.floatChannels = 1, r.bitsPerChannel = 32; }), 20},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 2, r.bitDepth = 16; }), 21},
      {req([](auto& r) { r.drawTarget = 1, r.channelLayout = 2, r.floatChannels = 1, r.bitDepth = 64; }), 24},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTextureFormatIndex(&c.req), c.index) << c.index;
}

TEST(TextureFormat, DescriptorsOfDeviceFormats) {
  const ColorFormat* x = GetD3D9ColorFormat(D3DFMT_X8R8G8B8);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->bitDepth, 32);
  EXPECT_EQ(x->alphaMask, 0u);
  const ColorFormat* r = GetD3D9ColorFormat(D3DFMT_R5G6B5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->bytesPerPixel, 2);
  EXPECT_EQ(r->greenMask, 0x07E0u);
  EXPECT_EQ(GetD3D9ColorFormat(12345), nullptr);
  EXPECT_EQ(GetTextureColorFormat(1, 0, 0, 0)->alphaWidth, 4);
  EXPECT_EQ(GetTextureColorFormat(0, 1, 0, 0)->alphaWidth, 1);
  EXPECT_EQ(GetTextureColorFormat(0, 0, 1, 0)->bitDepth, 32);
}

TEST(RecordingDisplay, HardwareModeCapsAndCallLog) {
  {
    RecordingDisplayDevice fake;
    fake.caps.maxTextureWidth = 512;
    fake.caps.squareOnly = 1;
    fake.Install();
    EXPECT_EQ(SetupDisplayDevice(), 0);
    EXPECT_EQ(hardwareMode, 1);
    EXPECT_EQ(HasD3D9Device(), 1);
    EXPECT_EQ(D3D9DeviceCaps.maxTextureWidth, 512);
    EXPECT_EQ(D3D9DeviceCaps.squareOnly, 1);
    const RenderTargetArgs target{nullptr, 3};
    EXPECT_EQ(SetD3D9RenderTarget(&target), 0);
    FlushPendingVertices();
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[1].name, "SetD3D9RenderTarget");
    EXPECT_EQ(fake.calls[1].Arg("index"), 3);
    EXPECT_EQ(fake.calls[2].name, "FlushVertexBatch");
    EXPECT_EQ(fake.calls[2].Arg("flag"), 0);
  }
  // Gone with the fake: the software device again.
  EXPECT_EQ(hardwareMode, 0);
  EXPECT_EQ(HasD3D9Device(), 0);
}

}  // namespace
