// The draw road on the recording device: gate order, the blend graph's size,
// the subtractive-blend emulation, what each call hands to the device, the part
// draw's clip, and vertex-array recolouring.
#include <cstring>

#include "core/system_hooks.h"
#include "graphics/draw/draw_fixture.h"
#include "types/image_records.h"

namespace {

// Records the blend mode, parameter and brightness in force at each draw, and
// copies the vertices of vertex-array draws.
class StateRecordingDevice : public RecordingDisplayDevice {
 public:
  struct Draw {
    std::string name;
    int mode, param;
    uint32_t bright;
  };
  std::vector<Draw> draws;
  std::vector<Vertex2D> vertices;
  const Vertex2D* vertexPointer = nullptr;

  int DrawD3D9Graph(const GraphDrawArgs* a) override {
    Note("Graph");
    return RecordingDisplayDevice::DrawD3D9Graph(a);
  }
  int DrawD3D9GraphStretched(const GraphStretchArgs* a) override {
    Note("Stretched");
    return RecordingDisplayDevice::DrawD3D9GraphStretched(a);
  }
  int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t c) override {
    Note("Box");
    return RecordingDisplayDevice::DrawD3D9BoxFilled(x1, y1, x2, y2, c);
  }
  int DrawD3D9VertexArray(const VertexArrayArgs* a) override {
    Note("Vertices");
    vertexPointer = a->vertices;
    vertices.assign(a->vertices, a->vertices + a->count);
    return RecordingDisplayDevice::DrawD3D9VertexArray(a);
  }

 private:
  void Note(const char* name) {
    const DrawSettingsRec& s = DrawSettings;
    draws.push_back(Draw{name, s.blendMode, s.blendParam,
                         static_cast<uint32_t>(s.bright[2]) << 16 | static_cast<uint32_t>(s.bright[1]) << 8 | s.bright[0]});
  }
};

class DrawRoadTest : public DrawTest {
 protected:
  void Start(int reverseSubtract = 1) {
    device.caps.reverseSubtract = reverseSubtract;
    StartDevice(&device);
  }
  StateRecordingDevice device;
};

TEST_F(DrawRoadTest, GatesComeBeforeTheHandleAndOnlyBlitGraphNeedsTheStartedEngine) {
  Start();
  const int g = MakeGraph(32, 32);
  ASSERT_NE(g, -1);
  EXPECT_EQ(BlitGraph(0, 0, 987654, 0), -1);
  EXPECT_EQ(BlitGraphStretched(0, 0, 5, 5, 987654, 0), -1);
  EXPECT_EQ(DrawGraphQuadF(0, 0, 5, 0, 5, 5, 0, 5, 987654, 0), -1);
  // A graph still loading is refused.
  IncHandleLoadCount(g, -1);
  EXPECT_EQ(BlitGraph(0, 0, g, 0), -1);
  DecHandleLoadCount(g);
  EXPECT_TRUE(device.Find("DrawD3D9Graph").empty());

  DrawSettings.drawingOff = 1;
  EXPECT_EQ(BlitGraph(0, 0, 987654, 0), 0);
  EXPECT_EQ(DrawRectangle(0, 0, 5, 5, 0, 1), 0);
  DrawSettings.drawingOff = 0;

  SetLibraryStartedForTests(0);
  EXPECT_EQ(BlitGraph(0, 0, g, 0), -1);
  EXPECT_EQ(BlitGraphStretched(0, 0, 5, 5, g, 0), 0);
  SetLibraryStartedForTests(1);
  EXPECT_EQ(BlitGraph(3, 4, g, 1), 0);
  const auto draws = device.Find("DrawD3D9Graph");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->Arg("x"), 3);
  EXPECT_EQ(draws[0]->Arg("fy"), 4);
  EXPECT_EQ(draws[0]->Arg("trans"), 1);
  EXPECT_EQ(draws[0]->Arg("blendGraph"), 0);
}

TEST_F(DrawRoadTest, BlendGraphSmallerThanTheGraphRefusesTheDraw) {
  Start();
  settings_.blendImage = 1;
  const int blend = MakeGraph(100, 100);
  settings_.blendImage = 0;
  const int wide = MakeGraph(128, 64), fits = MakeGraph(100, 64);
  ASSERT_EQ(SetBlendGraphParam(blend, 0, 128, 0), 0);
  EXPECT_EQ(BlitGraph(0, 0, wide, 0), -1);
  EXPECT_EQ(BlitGraphRotated(50, 50, 1.0, 0.0, wide, 0, 0), -1);
  EXPECT_TRUE(device.Find("DrawD3D9Graph").empty());
  EXPECT_TRUE(device.Find("DrawD3D9GraphRotated").empty());
  EXPECT_EQ(BlitGraph(0, 0, fits, 0), 0);
  const auto draws = device.Find("DrawD3D9Graph");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->Arg("blendGraph"), 1);
}

// Without reverse subtract, mode 3 inverts the target rectangle with a white box,
// draws additively (mode 5) and inverts back; mode 3, its parameter and the
// brightness are as before afterwards.
TEST_F(DrawRoadTest, SubtractionIsEmulatedWithoutTheBlendOperation) {
  Start(0);
  const int g = MakeGraph(32, 32);
  SetDrawingBrightness(10, 20, 30);
  SetDrawingBlend(3, 100);
  device.draws.clear();
  device.Clear();
  EXPECT_EQ(BlitGraph(5, 6, g, 0), 0);
  ASSERT_EQ(device.draws.size(), 3u);
  const uint32_t white = 0xFFFFFF;
  EXPECT_EQ(device.draws[0].name, "Box");
  EXPECT_EQ(device.draws[0].mode, 3);
  EXPECT_EQ(device.draws[0].param, 255);
  EXPECT_EQ(device.draws[0].bright, white);
  EXPECT_EQ(device.draws[1].name, "Graph");
  EXPECT_EQ(device.draws[1].mode, 5);
  EXPECT_EQ(device.draws[1].param, 100);
  EXPECT_EQ(device.draws[1].bright, 0x0A141Eu);
  EXPECT_EQ(device.draws[2].name, "Box");
  EXPECT_EQ(device.draws[2].mode, 3);
  const auto boxes = device.Find("DrawD3D9BoxFilled");
  ASSERT_EQ(boxes.size(), 2u);
  for (const DisplayCall* b : boxes) {
    EXPECT_EQ(b->Arg("x1"), 5);
    EXPECT_EQ(b->Arg("y1"), 6);
    EXPECT_EQ(b->Arg("x2"), 37);
    EXPECT_EQ(b->Arg("y2"), 38);
    EXPECT_EQ(static_cast<uint32_t>(b->Arg("colour")), PackScreenColor(255, 255, 255));
  }
  EXPECT_EQ(DrawSettings.blendMode, 3);
  EXPECT_EQ(DrawSettings.blendParam, 100);
  EXPECT_EQ(DrawSettings.bright[2], 10);
  EXPECT_EQ(DrawSettings.bright[0], 30);

  // Boxes are emulated too; with the capability nothing is emulated.
  device.draws.clear();
  EXPECT_EQ(DrawRectangle(0, 0, 8, 8, 0x1234, 1), 0);
  EXPECT_EQ(device.draws.size(), 3u);
  D3D9DeviceCaps.reverseSubtract = 1;
  device.draws.clear();
  EXPECT_EQ(BlitGraph(5, 6, g, 0), 0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].mode, 3);
}

TEST_F(DrawRoadTest, WhatEachDrawHandsToTheDevice) {
  Start();
  const int g = MakeGraph(32, 32);
  ASSERT_EQ(BlitGraphTurned(10, 20, g, 1), 0);
  ASSERT_EQ(BlitGraphStretched(42, 20, 10, 52, g, 1), 0);
  const auto s = device.Find("DrawD3D9GraphStretched");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->args, s[1]->args);
  EXPECT_EQ(s[0]->Arg("x1"), 42);
  EXPECT_EQ(s[0]->Arg("fx2"), 10);
  EXPECT_EQ(s[0]->Arg("fy2"), 52);
  EXPECT_EQ(s[0]->Arg("intCorners"), 1);

  ASSERT_EQ(BlitGraphStretchedF(1.75f, -2.5f, 30.25f, 40.0f, g, 0), 0);
  const DisplayCall* f = device.Find("DrawD3D9GraphStretched").back();
  EXPECT_EQ(f->Arg("x1"), 1);
  EXPECT_EQ(f->Arg("y1"), -2);
  EXPECT_EQ(f->Arg("fx1"), 1.75);
  EXPECT_EQ(f->Arg("fy1"), -2.5);
  EXPECT_EQ(f->Arg("intCorners"), 0);

  ASSERT_EQ(BlitGraphRotated(100, 50, 1.5, 0.25, g, 1, 1), 0);
  const DisplayCall* r = device.Find("DrawD3D9GraphRotated").back();
  EXPECT_EQ(r->Arg("x"), 100);
  EXPECT_EQ(r->Arg("fy"), 50);
  EXPECT_EQ(r->Arg("scale"), 1.5);
  EXPECT_EQ(r->Arg("angle"), 0.25);
  EXPECT_EQ(r->Arg("turn"), 1);

  // The quad's corners come top-left, top-right, bottom-right, bottom-left and go
  // to the device as top-left, top-right, bottom-left, bottom-right.
  ASSERT_EQ(DrawGraphQuadF(1, 2, 3, 4, 5, 6, 7, 8, g, 0), 0);
  const DisplayCall* q = device.Find("DrawD3D9GraphQuad").back();
  EXPECT_EQ(q->data, (std::vector<float>{1, 2, 3, 4, 7, 8, 5, 6}));
  EXPECT_EQ(q->Arg("flags"), 0);
  // trans becomes the draw-kind word's transparency bit.
  ASSERT_EQ(DrawGraphQuadF(1, 2, 3, 4, 5, 6, 7, 8, g, 1), 0);
  EXPECT_EQ(device.Find("DrawD3D9GraphQuad").back()->Arg("flags"), 1);

  ASSERT_EQ(DrawRectangle(1, 2, 3, 4, 0xABCDEF, 0), 0);
  const DisplayCall* o = device.Find("DrawD3D9BoxOutline").back();
  EXPECT_EQ(o->Arg("x2"), 3);
  EXPECT_EQ(o->Arg("colour"), 0xABCDEF);
}

TEST_F(DrawRoadTest, PartDrawClipsToThePartAndRestoresTheClip) {
  Start();
  const int g = MakeGraph(32, 32);
  ASSERT_EQ(SetDrawingClip(0, 0, 100, 100), 0);
  EXPECT_EQ(BlitGraphPart(90, 5, 4, 6, 20, 8, g, 0, 0), 0);
  const DisplayCall* d = device.Find("DrawD3D9Graph").back();
  EXPECT_EQ(d->Arg("x"), 86);
  EXPECT_EQ(d->Arg("y"), -1);
  EXPECT_EQ(BlitGraphPart(90, 5, 4, 6, 20, 8, g, 0, 1), 0);  // mirrored: x - w + srcX + part width
  const DisplayCall* t = device.Find("DrawD3D9GraphStretched").back();
  EXPECT_EQ(t->Arg("x1"), 90 - 32 + 4 + 20 + 32);
  EXPECT_EQ(t->Arg("fx2"), 90 - 32 + 4 + 20);
  EXPECT_EQ(BlitGraphPart(90, 5, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, g, 0, 0), 0);  // a part beyond int range
  for (int turn : {0, 1}) {
    EXPECT_EQ(BlitGraphPart(10, 10, 0, 0, 5, 5, 987654, 0, turn), -1);
    EXPECT_EQ(BlitGraphPart(10, 10, 0, 0, 0, 5, g, 0, turn), -1);
  }
  const int expect[4] = {0, 0, 100, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DrawSettings.clip[i], expect[i]);
    EXPECT_EQ(DrawSettings.clipF[i], static_cast<float>(expect[i]));
    EXPECT_EQ(MemImgDrawState.clipRect[i], expect[i]);
  }
}

// Vertex colours are scaled by the brightness (B, G, R) and by the blend
// parameter (A) only when either is in force; otherwise the caller's array goes
// to the device as it is.
TEST_F(DrawRoadTest, VertexArrayRecolouring) {
  Start();
  const int g = MakeGraph(16, 16);
  Vertex2D v[2] = {};
  v[0].color = 0x80FF4020;  // A 0x80, R 0xFF, G 0x40, B 0x20
  v[1].color = 0xFFFFFFFF;
  ASSERT_EQ(DrawVertexArray2D(v, 2, 4, g, 0), 0);
  EXPECT_EQ(device.vertexPointer, v);

  struct Case {
    int r, gg, b, mode, param;
    uint32_t c0, c1;
  };
  const Case cases[] = {
      // bright (128, 255, 0) in mode 0: A by the identity row.
      {128, 255, 0, 0, 100, 0x80804000u, 0xFF80FF00u},
      // white, mode 1 with 128: A x 128 / 255.
      {255, 255, 255, 1, 128, 0x40FF4020u, 0x80FFFFFFu},
      // mode 2 with 255 and white: nothing to do.
      {255, 255, 255, 2, 255, 0x80FF4020u, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SetDrawingBrightness(c.r, c.gg, c.b);
    SetDrawingBlend(c.mode, c.param);
    ASSERT_EQ(DrawVertexArray2D(v, 2, 4, -5, 1), 0);
    ASSERT_EQ(device.vertices.size(), 2u);
    EXPECT_EQ(device.vertices[0].color, c.c0) << c.mode << " " << c.param;
    EXPECT_EQ(device.vertices[1].color, c.c1) << c.mode << " " << c.param;
  }
  EXPECT_EQ(v[0].color, 0x80FF4020u);  // the caller's array is untouched
  EXPECT_EQ(DrawVertexArray2D(v, 2, 4, 987654, 0), -1);
}

TEST_F(DrawRoadTest, ClearOnTheDeviceClearsTheRectangleThenReturnsToTheClip) {
  Start();
  SetDrawingClip(10, 10, 20, 20);
  device.Clear();
  const int rect[4] = {-1, 0, 10, 10};
  ASSERT_EQ(ClearDrawingTarget(rect), 0);
  const auto vp = device.Find("SetD3D9ViewportRect");
  ASSERT_EQ(vp.size(), 2u);
  EXPECT_EQ(vp[0]->Arg("x2"), 640);  // a negative corner: the whole target
  EXPECT_EQ(vp[0]->Arg("y2"), 480);
  EXPECT_EQ(vp[1]->Arg("x1"), 10);
  ASSERT_EQ(device.Find("D3D9DevClear").size(), 1u);
  const int part[4] = {2, 3, 12, 13};
  ClearDrawingTarget(part);
  EXPECT_EQ(device.Find("SetD3D9ViewportRect")[2]->Arg("y2"), 13);
}

}  // namespace

namespace {

// Answers the draw-screen lock with a 32-bit picture whose pixel (x, y) is
// 0x00yyxx (in the locked screen's coordinates) and keeps what each texture
// transfer is handed.
class ScreenReadDevice : public RecordingDisplayDevice {
 public:
  struct Transfer {
    RECT src;
    int dstX, dstY;
    uint32_t first;  // the image's pixel at the source rectangle's corner
  };
  std::vector<Transfer> transfers;
  RECT locked{};
  int lockedPiece = -9;
  bool refuseLock = false;

  int LockDrawScreenImage(const RECT* r, BaseImage* out, int target, int readOnly, int piece) override {
    RecordingDisplayDevice::LockDrawScreenImage(r, out, target, readOnly, piece);
    if (refuseLock) return -1;
    locked = *r;
    lockedPiece = piece;
    const int w = r->right - r->left, h = r->bottom - r->top;
    pixels_.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels_[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(r->top + y) << 8 | static_cast<uint32_t>(r->left + x);
    *out = BaseImage{};
    SetColorFormatXRGB8(&out->format);
    out->width = w, out->height = h, out->pitch = w * 4;
    out->pixels = reinterpret_cast<uint8_t*>(pixels_.data());
    return 0;
  }
  int TransferImageToD3D9Texture(const TextureTransferArgs* a) override {
    uint32_t first;
    std::memcpy(&first, a->image->pixels + a->srcRect.top * a->image->pitch + a->srcRect.left * 4, 4);
    transfers.push_back(Transfer{a->srcRect, a->dstX, a->dstY, first});
    return RecordingDisplayDevice::TransferImageToD3D9Texture(a);
  }

 private:
  std::vector<uint32_t> pixels_;
};

class TargetCopyTest : public DrawTest {
 protected:
  ScreenReadDevice device;
};

TEST_F(TargetCopyTest, CopyIntoAHardwareGraphReadsTheScreenAndTransfersTheRectangle) {
  StartDevice(&device);
  const int g = MakeGraph(16, 8);
  ASSERT_NE(g, -1);
  ASSERT_EQ(Graph(g)->orig->req.drawTarget, 0);
  device.Clear();
  ASSERT_EQ(CopyTargetToGraph(100, 50, 116, 58, g, 0), 0);
  EXPECT_EQ(device.locked.left, 100);
  EXPECT_EQ(device.locked.bottom, 58);
  EXPECT_EQ(device.lockedPiece, 0);
  ASSERT_EQ(device.transfers.size(), 1u);
  const ScreenReadDevice::Transfer& t = device.transfers[0];
  EXPECT_EQ(t.src.left, 0);
  EXPECT_EQ(t.src.top, 0);
  EXPECT_EQ(t.src.right, 16);
  EXPECT_EQ(t.src.bottom, 8);
  EXPECT_EQ(t.dstX, 0);
  EXPECT_EQ(t.dstY, 0);
  EXPECT_EQ(t.first, 50u << 8 | 100u);
  EXPECT_EQ(device.Find("UnlockDrawScreenImage").size(), 1u);
  // A lock the device refuses: nothing transferred.
  device.refuseLock = true;
  EXPECT_EQ(CopyTargetToGraph(100, 50, 116, 58, g, 0), -1);
  EXPECT_EQ(device.transfers.size(), 1u);
}

}  // namespace
