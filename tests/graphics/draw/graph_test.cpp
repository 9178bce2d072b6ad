// Graph records: texture piece sizes, square-only splits, draw information over
// the pieces, software images, cutting and deletion; the soft-image kind.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/log_support.h"
#include "d3d9/display_fake_support.h"
#include "graphics/draw/graph.h"

namespace {

std::vector<int> Split(int length, int maximum, int exact = 0) {
  uint16_t sizes[kMaxTexturePieces];
  const int n = SplitTextureSize(length, maximum, exact, sizes);
  if (n < 0) return {-1};
  return std::vector<int>(sizes, sizes + n);
}

TEST(SplitTextureSize, PieceSizes) {
  D3D9DeviceCaps.pow2Required = 1;
  struct Case {
    int length, maximum;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {1000, 1024, {1024}},
      {1500, 1024, {1024, 512}},  // 476 left after 256: more than 3 x 256 / 4, the 256 becomes 512
      {640, 2048, {1024}},
      {480, 2048, {512}},
      {1024, 1024, {1024}},
      {1, 1024, {1}},
      {0, 1024, {1}},
      {2500, 1024, {1024, 1024, 512}},
      {1248, 1024, {1024, 128, 64, 32}},  // 96 left after 128 is not more than 3/4 of it
      {1249, 1024, {1024, 256}},          // 97 is
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.length, c.maximum), c.sizes) << c.length << " at " << c.maximum;
  EXPECT_EQ(Split(5000, 16), std::vector<int>{-1});  // more pieces than the table holds: refused
}

TEST(SplitTextureSize, ExactSizesOnlyForDrawTargetsOnCapableDevices) {
  D3D9DeviceCaps.pow2Required = 1;
  D3D9DeviceCaps.nonPow2Conditional = 0;
  EXPECT_EQ(Split(600, 1024, 1), std::vector<int>{1024});
  D3D9DeviceCaps.nonPow2Conditional = 1;
  EXPECT_EQ(Split(600, 1024, 1), std::vector<int>{600});
  EXPECT_EQ(Split(1500, 1024, 1), (std::vector<int>{1024, 512}));
  D3D9DeviceCaps.pow2Required = 0;
  D3D9DeviceCaps.nonPow2Conditional = 0;
  EXPECT_EQ(Split(600, 1024, 1), std::vector<int>{600});
  EXPECT_EQ(Split(600, 1024, 0), std::vector<int>{1024});
}

// The pieces cover the length, none exceeds the maximum, and the result never
// ends in two pieces that the final merge would join.
TEST(SplitTextureSize, PiecesCoverTheLengthAndNeverEndMergeable) {
  D3D9DeviceCaps.pow2Required = 1;
  for (int maximum : {256, 1000, 1024, 2048}) {
    for (int length = 1; length <= 3 * maximum + 7; ++length) {
      const std::vector<int> s = Split(length, maximum);
      ASSERT_GE(std::accumulate(s.begin(), s.end(), 0), length);
      for (int v : s) ASSERT_LE(v, maximum);
      if (s.size() >= 2) {
        ASSERT_FALSE(s[s.size() - 1] == s[s.size() - 2] && 2 * s.back() <= maximum);
      }
    }
  }
}

class GraphTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    ASSERT_EQ(InitGraphHandleKind(), 0);
    SetDefaultGraphCreateSettings(&settings_);
  }
  void TearDown() override {
    EndHandleKind(KindGraph);
    EndHandleKind(KindSound);
    TermDisplayDevice();
    LogFileTest::TearDown();
  }
  void UseDevice(int maxTexture, int squareOnly = 0) {
    fake_.caps.maxTextureWidth = fake_.caps.maxTextureHeight = maxTexture;
    fake_.caps.squareOnly = squareOnly;
    fake_.Install();
    ASSERT_EQ(SetupDisplayDevice(), 0);
  }
  int MakeGraph(int w, int h, int alpha = 0, int paletted = 0) {
    const int handle = AddGraphHandle();
    if (handle == -1) return -1;
    return SetUpGraph(&settings_, handle, w, h, 0, alpha, paletted, 0, -1, 0) == 0 ? handle : -1;
  }
  GraphCreateSettings settings_;
  RecordingDisplayDevice fake_;
};

TEST_F(GraphTest, HardwareGraphPiecesAndRequest) {
  UseDevice(2048);
  const int g = MakeGraph(640, 480);
  ASSERT_NE(g, -1);
  const GraphRecord* r = GetGraphRecord(g, 0);
  ASSERT_EQ(r->orig->pieceCount, 1);
  EXPECT_EQ(r->orig->pieces[0].texW, 1024);
  EXPECT_EQ(r->orig->pieces[0].texH, 512);
  EXPECT_EQ(r->orig->pieces[0].w, 640);
  EXPECT_EQ(r->orig->pieces[0].h, 480);
  EXPECT_EQ(r->orig->req.alphaTest, 1);
  EXPECT_EQ(r->orig->req.mipLevels, 1);
  EXPECT_EQ(r->orig->formatIndex, 5);  // 32-bit alpha-test
  EXPECT_EQ(fake_.Find("CreateOriginalImageTextures").size(), 1u);
  int tw, th;
  EXPECT_EQ(QueryGraphTextureSize(g, &tw, &th), 0);
  EXPECT_EQ(tw, 1024);
  EXPECT_EQ(th, 512);
  EXPECT_EQ(DestroyGraph(g, 0), 0);
  EXPECT_EQ(fake_.Find("ReleaseOriginalImageTextures").size(), 1u);

  fake_.createTexturesResult = -1;  // a failed texture creation leaves no handle
  EXPECT_EQ(MakeGraph(64, 64), -1);
  EXPECT_EQ(GetHandleKindManager(KindGraph)->count, 0);
}

TEST_F(GraphTest, SquareOnlyDevicesCutPiecesIntoSquares) {
  UseDevice(2048, 1);
  const int g = MakeGraph(640, 480);
  ASSERT_NE(g, -1);
  const OriginalImage* o = GetGraphRecord(g, 0)->orig;
  ASSERT_EQ(o->pieceCount, 2);
  struct P {
    int x, y, w, h, tex;
  };
  const P expect[] = {{0, 0, 512, 480, 512}, {512, 0, 128, 480, 512}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(o->pieces[i].x, expect[i].x);
    EXPECT_EQ(o->pieces[i].y, expect[i].y);
    EXPECT_EQ(o->pieces[i].w, expect[i].w);
    EXPECT_EQ(o->pieces[i].h, expect[i].h);
    EXPECT_EQ(o->pieces[i].texW, expect[i].tex);
    EXPECT_EQ(o->pieces[i].texH, expect[i].tex);
  }
  const GraphRecord* r = GetGraphRecord(g, 0);
  ASSERT_EQ(r->pieceCount, 2);
  EXPECT_EQ(r->drawInfo[1].dstX, 512);
  EXPECT_EQ(r->drawInfo[1].w, 128);
}

TEST_F(GraphTest, DrawInfoCornersOverFourPieces) {
  UseDevice(1024);
  const int g = MakeGraph(1500, 1500);
  ASSERT_NE(g, -1);
  const GraphRecord* r = GetGraphRecord(g, 0);
  ASSERT_EQ(r->pieceCount, 4);
  const GraphDrawInfo& a = r->drawInfo[0];
  EXPECT_EQ(a.w, 1024);
  EXPECT_EQ(a.corners[3].u, 1.0f);
  // Diagonal from (0, 1500) to (1500, 0): y <= 1500 - x.
  const uint8_t flagsA[4] = {1, 1, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.upperLeft[k], flagsA[k]) << k;
  const GraphDrawInfo& d = r->drawInfo[3];
  EXPECT_EQ(d.dstX, 1024);
  EXPECT_EQ(d.dstY, 1024);
  EXPECT_EQ(d.texX, 0);
  EXPECT_EQ(d.w, 476);
  EXPECT_EQ(d.corners[0].x, 1024.0f);
  EXPECT_EQ(d.corners[3].x, 1500.0f);
  EXPECT_EQ(d.corners[3].u, 476.0f / 512.0f);
  EXPECT_EQ(d.corners[3].v, 476.0f / 512.0f);
  EXPECT_EQ(d.piece, &r->orig->pieces[3]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.upperLeft[k], 0) << k;

  // A cut graph across the piece corner overlaps all four.
  const int c = CutGraph(1000, 1010, 100, 100, g);
  ASSERT_NE(c, -1);
  const GraphRecord* cr = GetGraphRecord(c, 0);
  ASSERT_EQ(cr->pieceCount, 4);
  EXPECT_EQ(cr->drawInfo[0].texX, 1000);
  EXPECT_EQ(cr->drawInfo[0].texY, 1010);
  EXPECT_EQ(cr->drawInfo[0].w, 24);
  EXPECT_EQ(cr->drawInfo[0].h, 14);
  EXPECT_EQ(cr->drawInfo[0].corners[0].u, 1000.0f / 1024.0f);
  EXPECT_EQ(cr->drawInfo[1].dstX, 24);
  EXPECT_EQ(cr->drawInfo[1].texX, 0);
  EXPECT_EQ(cr->drawInfo[3].dstY, 14);
  EXPECT_EQ(cr->drawInfo[3].h, 86);
}

TEST_F(GraphTest, DrawInfoOverMoreThanFourPieces) {
  UseDevice(1024);
  const int g = MakeGraph(2500, 1500);
  ASSERT_NE(g, -1);
  const GraphRecord* r = GetGraphRecord(g, 0);
  ASSERT_EQ(r->pieceCount, 6);
  const int dstX[6] = {0, 1024, 2048, 0, 1024, 2048};
  const int dstY[6] = {0, 0, 0, 1024, 1024, 1024};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r->drawInfo[i].dstX, dstX[i]);
    EXPECT_EQ(r->drawInfo[i].dstY, dstY[i]);
    EXPECT_EQ(r->drawInfo[i].piece, &r->orig->pieces[i]);
  }
  EXPECT_EQ(r->drawInfo[2].w, 452);
  // Diagonal from (0, 1500) to (2500, 0), y <= 1500 - 0.6 x: the top-right corner
  // of the last column lies on it; the middle piece's top-left (1024, 0) is above
  // it, its bottom-left (1024, 1024) below.
  EXPECT_EQ(r->drawInfo[2].upperLeft[1], 1);
  EXPECT_EQ(r->drawInfo[1].upperLeft[0], 1);
  EXPECT_EQ(r->drawInfo[1].upperLeft[2], 0);
  EXPECT_EQ(r->drawInfo[4].upperLeft[0], 0);
  EXPECT_EQ(r->drawInfo[3].upperLeft[0], 1);  // (0, 1024)
  EXPECT_EQ(r->drawInfo[3].upperLeft[1], 0);  // (1024, 1024)
}

TEST_F(GraphTest, SoftwareGraphsGetAMemImgOfTheirDepthAndAlpha) {
  struct Case {
    int depth, alpha, paletted, blend;
    int formatIndex, memFormat;
  };
  const Case cases[] = {
      {16, 0, 0, 0, 27, MEMIMG_FORMAT_565}, {16, 1, 0, 0, 28, MEMIMG_FORMAT_565},
      {32, 0, 0, 0, 29, MEMIMG_FORMAT_XRGB8}, {32, 1, 0, 0, 30, MEMIMG_FORMAT_XRGB8},
      {32, 0, 1, 0, 29, MEMIMG_FORMAT_XRGB8}, {16, 0, 0, 1, 29, MEMIMG_FORMAT_MONO8},
  };
  settings_.transColor = 0xFF00FF;
  for (const Case& c : cases) {
    GraphScreen.colorDepth = c.depth;
    settings_.blendImage = static_cast<uint32_t>(c.blend);
    const int g = MakeGraph(40, 30, c.alpha, c.paletted);
    ASSERT_NE(g, -1);
    const GraphRecord* r = GetGraphRecord(g, 0);
    EXPECT_EQ(r->orig->formatIndex, c.formatIndex);
    EXPECT_EQ(r->orig->req.software, 1);
    const MemImgBody* body = r->orig->image.body;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->format, c.memFormat);
    EXPECT_EQ(body->alphaFlag, c.alpha);
    EXPECT_EQ(CheckMemImgReady(&r->view), 1);
    EXPECT_EQ(r->view.width, 40);
    if (c.paletted) {
      EXPECT_EQ(body->transValue, 0xFFFFu);
    }
    if (c.depth == 16 && !c.blend && !c.alpha) {
      EXPECT_EQ(body->transValue, 0xF81Fu);
    }
    if (c.depth == 32 && !c.paletted && !c.alpha) {
      EXPECT_EQ(body->transValue & 0xFFFFFFu, 0xFF00FFu);
    }
    DestroyGraph(g, 0);
  }
  GraphScreen.colorDepth = 32;
}

TEST_F(GraphTest, CuttingAtAndPastTheEdges) {
  const int g = MakeGraph(100, 80);
  ASSERT_NE(g, -1);
  struct Case {
    int x, y, w, h;
    int ok, gotW, gotH;
  };
  const Case cases[] = {
      {100, 0, 10, 10, 0, 0, 0},   // x at the width
      {0, 80, 10, 10, 0, 0, 0},    // y at the height
      {-1, 0, 10, 10, 0, 0, 0},
      {90, 70, 50, 50, 1, 10, 10},  // past the edge: ends at it
      {99, 79, 5, 5, 1, 1, 1},
      {10, 10, 0, 5, 0, 0, 0},      // no width left: refused
      {10, 10, 5, -3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int before = GetHandleKindManager(KindGraph)->count;
    const int cut = CutGraph(c.x, c.y, c.w, c.h, g);
    if (!c.ok) {
      EXPECT_EQ(cut, -1) << c.x << "," << c.y << "," << c.w << "," << c.h;
      EXPECT_EQ(GetHandleKindManager(KindGraph)->count, before);
      continue;
    }
    ASSERT_NE(cut, -1);
    int w, h;
    EXPECT_EQ(QueryGraphSize(cut, &w, &h), 0);
    EXPECT_EQ(w, c.gotW);
    EXPECT_EQ(h, c.gotH);
    EXPECT_EQ(GetGraphRecord(cut, 0)->view.width, c.gotW);
  }
  EXPECT_EQ(CutGraph(0, 0, 5, 5, 12345), -1);
}

TEST_F(GraphTest, ADeletedSourceKeepsTheSharedImage) {
  const int g = MakeGraph(64, 64);
  ASSERT_NE(g, -1);
  const int c = CutGraph(8, 8, 16, 16, g);
  ASSERT_NE(c, -1);
  OriginalImage* o = GetGraphRecord(g, 0)->orig;
  EXPECT_EQ(o->refs, 2);
  int deleted = -1;
  EXPECT_EQ(SetGraphDeletedFlag(g, &deleted), 0);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(DestroyGraph(g, 0), 0);
  EXPECT_EQ(deleted, 1);
  const GraphRecord* r = GetGraphRecord(c, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->orig, o);
  EXPECT_EQ(o->refs, 1);
  FillMemImgRaw(const_cast<MEMIMG*>(&r->view), nullptr, 0x123456);  // still writable
  EXPECT_EQ(r->srcX, 8);
  EXPECT_EQ(DestroyGraph(c, 0), 0);
  EXPECT_EQ(DestroyGraph(c, 0), -1);
}

struct OtherRecord {
  HandleHead head;
  int value;
};

TEST_F(GraphTest, DestroyGraphDeletesAHandleOfAnotherKind) {
  ASSERT_EQ(InitHandleKind(KindSound, sizeof(OtherRecord), 16, nullptr, nullptr, "サウンド"), 0);
  const int s = CreateHandle(KindSound, -1);
  ASSERT_NE(s, -1);
  EXPECT_EQ(DestroyGraph(s, 0), 0);
  EXPECT_EQ(GetHandleRecord(s), nullptr);
}

TEST_F(GraphTest, ScreenSizesAndBadHandles) {
  int w = 0, h = 0;
  EXPECT_EQ(QueryGraphSize(kDrawScreenBack, &w, &h), 0);
  EXPECT_EQ(w, GraphScreen.width);
  EXPECT_EQ(h, GraphScreen.height);
  EXPECT_EQ(QueryGraphSize(kDrawScreenFront, nullptr, &h), 0);
  w = h = 7;
  EXPECT_EQ(QueryGraphSize(-1, &w, &h), -1);
  EXPECT_EQ(QueryGraphTextureSize(-1, &w, &h), -1);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(IsGraphReady(-1), 0);
  const int g = MakeGraph(10, 10);
  EXPECT_EQ(IsGraphReady(g), 1);
  EXPECT_EQ(IsMultiSampleTargetGraph(g), 0);
  EXPECT_EQ(QueryGraphTextureSize(g, &w, &h), 0);
  EXPECT_EQ(w, 10);
}

TEST_F(GraphTest, AGraphStillLoadingAnswersOnlyItsSize) {
  const int g = MakeGraph(30, 20);
  ASSERT_NE(g, -1);
  ASSERT_EQ(IncHandleLoadCount(g, 0), 0);
  EXPECT_EQ(GetGraphRecord(g, 0), nullptr);
  EXPECT_NE(GetGraphRecord(g, 1), nullptr);
  EXPECT_EQ(IsGraphReady(g), 0);
  int w = 0, h = 0;
  EXPECT_EQ(QueryGraphSize(g, &w, &h), 0);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(QueryGraphTextureSize(g, &w, &h), -1);
  EXPECT_EQ(CutGraph(0, 0, 5, 5, g), -1);
  const int cut = CutGraphEx(0, 0, 5, 5, g, 1);
  EXPECT_NE(cut, -1);
  int flag = 0;
  EXPECT_EQ(SetGraphDeletedFlag(g, &flag), -1);
  ASSERT_EQ(DecHandleLoadCount(g), 0);
  EXPECT_EQ(IsGraphReady(g), 1);
}

TEST_F(GraphTest, SoftImageKind) {
  EXPECT_EQ(EndSoftImageKind(), -1);
  ASSERT_EQ(InitSoftImageKind(), 0);
  EXPECT_EQ(InitSoftImageKind(), -1);
  const int a = CreateHandle(KindSoftImage, -1), b = CreateHandle(KindSoftImage, -1);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  EXPECT_EQ(DeleteAllSoftImages(), 0);
  EXPECT_EQ(GetHandleRecord(a), nullptr);
  EXPECT_EQ(GetHandleKindManager(KindSoftImage)->count, 0);
  EXPECT_EQ(EndSoftImageKind(), 0);
  EXPECT_EQ(EndSoftImageKind(), -1);
}

}  // namespace

namespace {

TEST(TextureFormatRequest, FromTheCreationWords) {
  GraphCreateSettings s;
  TextureFormatRequest r;
  hardwareMode = 1;
  GraphScreen.colorDepth = 16;

  SetDefaultGraphCreateSettings(&s);
  MakeTextureFormatRequest(&s, 100, 30, 0, 0, 0, &r, -1);
  EXPECT_EQ(r.hardware, 1);
  EXPECT_EQ(r.software, 0);
  EXPECT_EQ(r.drawTarget, 0);
  EXPECT_EQ(r.directWrite, 1);
  EXPECT_EQ(r.alphaTest, 1);
  EXPECT_EQ(r.bitDepth, 16);  // the screen's depth without alpha
  EXPECT_EQ(r.mipLevels, 1);

  MakeTextureFormatRequest(&s, 100, 30, 1, 0, 3, &r, 5);
  EXPECT_EQ(r.alphaTest, 0);
  EXPECT_EQ(r.bitDepth, 32);  // 32 with alpha
  EXPECT_EQ(r.compressedKind, 3);
  EXPECT_EQ(r.mipLevels, 5);  // the caller's count

  s.mipLevels = -1;  // a full chain: 100 x 30 -> 50 x 15 -> ... -> 1 x 1
  MakeTextureFormatRequest(&s, 100, 30, 0, 0, 0, &r, -1);
  EXPECT_EQ(r.mipLevels, 7);
  s.mipLevels = 0x103;
  MakeTextureFormatRequest(&s, 100, 30, 0, 0, 0, &r, -1);
  EXPECT_EQ(r.mipLevels, 3);

  SetDefaultGraphCreateSettings(&s);
  s.blendImage = 1;
  MakeTextureFormatRequest(&s, 8, 8, 0, 0, 0, &r, -1);
  EXPECT_EQ(r.blendImage, 1);
  EXPECT_EQ(r.alpha, 1);
  EXPECT_EQ(r.bitDepth, 32);

  SetDefaultGraphCreateSettings(&s);
  s.drawTarget = 1;
  s.drawTargetAlpha = 1;
  s.multisampleType = 4;
  s.mipLevels = -1;
  MakeTextureFormatRequest(&s, 64, 64, 0, 0, 0, &r, -1);
  EXPECT_EQ(r.drawTarget, 1);
  EXPECT_EQ(r.alpha, 1);
  EXPECT_EQ(r.directWrite, 0);
  EXPECT_EQ(r.alphaTest, 0);
  EXPECT_EQ(r.mipLevels, 1);
  EXPECT_EQ(r.multisampleCount, 4);
  EXPECT_EQ(GetTextureFormatIndex(&r), 13);

  hardwareMode = 0;
  SetDefaultGraphCreateSettings(&s);
  s.colorBitDepth = 32;
  MakeTextureFormatRequest(&s, 8, 8, 0, 1, 2, &r, 4);
  EXPECT_EQ(r.software, 1);
  EXPECT_EQ(r.drawTarget, 1);  // software: 1 unless a blend image
  EXPECT_EQ(r.compressedKind, 0);
  EXPECT_EQ(r.mipLevels, 0);
  EXPECT_EQ(r.paletted, 1);
  EXPECT_EQ(r.bitDepth, 32);
  GraphScreen.colorDepth = 32;
}

}  // namespace
