// Graph textures on the recording device: piece objects, the staging pool and
// the uploads, with sentinel texels around every written rectangle.
#include "d3d9/d3d9_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"
#include "graphics/draw/graph.h"

namespace L = d3d9layer;

namespace {

constexpr uint8_t kSentinel = 0xEE;

// An image record with its pieces, as the front-end lays it out.
struct ImageFixture {
  OriginalImageTextures image{};
  std::vector<OriginalImagePiece> pieces;
  ImageFixture(int formatIndex, int mipLevels, std::vector<OriginalImagePiece> p) : pieces(std::move(p)) {
    image.formatIndex = formatIndex;
    image.req.hardware = 1;
    image.req.managedPool = 1;
    image.mipLevels = mipLevels;
    image.pieceCount = static_cast<int>(pieces.size());
    image.pieces = pieces.data();
  }
};

OriginalImagePiece Piece(int x, int y, int w, int h, int texW, int texH) {
  OriginalImagePiece p{};
  p.x = x, p.y = y, p.w = w, p.h = h, p.texW = texW, p.texH = texH;
  return p;
}

class D3D9TextureTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : made_) t->Release();
    L::ReleaseAllD3D9MemTextures();
    D3D9LayerTest::TearDown();
  }
  // A lockable texture with every level filled with the sentinel.
  IDirect3DTexture9* SentinelTexture(int w, int h, int levels, D3DFORMAT format) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(L::D3D9DevCreateTexture(w, h, levels, D3DUSAGE_DYNAMIC, format, D3DPOOL_SYSTEMMEM, &t, nullptr), D3D_OK);
    made_.push_back(t);
    for (int level = 0; level < levels; ++level) {
      D3DLOCKED_RECT r{};
      EXPECT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
      D3DSURFACE_DESC d{};
      t->GetLevelDesc(level, &d);
      const bool blocks = format == D3DFMT_DXT1;
      const int rows = blocks ? (static_cast<int>(d.Height) + 3) / 4 : static_cast<int>(d.Height);
      std::memset(r.pBits, kSentinel, static_cast<size_t>(r.Pitch) * rows);
      t->UnlockRect(level);
    }
    return t;
  }
  // A copy of one level: pitch and bytes.
  static std::vector<uint8_t> ReadLevel(IDirect3DTexture9* t, int level, int rows, int* pitch) {
    D3DLOCKED_RECT r{};
    EXPECT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
    *pitch = r.Pitch;
    const auto* p = static_cast<const uint8_t*>(r.pBits);
    std::vector<uint8_t> out(p, p + static_cast<size_t>(r.Pitch) * rows);
    t->UnlockRect(level);
    return out;
  }

 private:
  std::vector<IDirect3DTexture9*> made_;
};

// ---------------------------------------------------------------------------
// Piece objects

TEST_F(D3D9TextureTest, PiecesGetTexturesAndSurfacesAndLoseThemOnRelease) {
  ImageFixture f(1, 1, {Piece(0, 0, 256, 100, 256, 128), Piece(256, 0, 44, 100, 64, 128)});
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  ASSERT_EQ(L::CreateOriginalImageTextures(&f.image, 0), 0);
  EXPECT_EQ(f.image.req.managedPool, 0);  // an extended device
  for (const OriginalImagePiece& p : f.pieces) {
    EXPECT_NE(p.texture, nullptr);
    EXPECT_NE(p.surfaces[0], nullptr);
    EXPECT_EQ(p.surfaces[1], nullptr);
    EXPECT_EQ(p.surfaces[2], nullptr);
  }
  const auto log = D3D9CallLog();
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0], "CreateTexture(256, 128, 1, 0x0, X8R8G8B8, 0) = S_OK");
  // Again: what exists is kept.
  void* texture = f.pieces[0].texture;
  ASSERT_EQ(L::CreateOriginalImageTextures(&f.image, 0), 0);
  EXPECT_EQ(f.pieces[0].texture, texture);

  L::ReleaseOriginalImageTextures(&f.image);
  for (const OriginalImagePiece& p : f.pieces) {
    EXPECT_EQ(p.texture, nullptr);
    EXPECT_EQ(p.surfaces[0], nullptr);
  }
  EXPECT_EQ(D3D9LiveObjectList().find("Texture"), std::string::npos) << D3D9LiveObjectList();
}

TEST_F(D3D9TextureTest, DrawTargetDepthRule) {
  // No multisampling anywhere and no own-depth flag: no depth surface; one it
  // had goes. With the flag: one of its own.
  ImageFixture f(12, 1, {Piece(0, 0, 64, 64, 64, 64)});
  f.image.req.drawTarget = 1;
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(L::D3D9DevCreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr),
            D3D_OK);
  f.pieces[0].surfaces[2] = depth;
  ASSERT_EQ(L::CreateOriginalImageTextures(&f.image, 0), 0);
  EXPECT_EQ(f.pieces[0].surfaces[2], nullptr);
  EXPECT_EQ(D3D9ObjectId(depth), 0);
  f.image.ownDepth = 1;
  ASSERT_EQ(L::CreateOriginalImageTextures(&f.image, 0), 0);
  EXPECT_NE(f.pieces[0].surfaces[2], nullptr);
  L::ReleaseOriginalImageTextures(&f.image);
}

TEST_F(D3D9TextureTest, CreationFailures) {
  struct Case {
    const char* what;
    const char* fault;
    const char* logged;
  };
  const Case cases[] = {
      {"no format", nullptr, "指定のフォーマットで作成できるテクスチャフォーマットがありませんでした"},
      {"texture", "CreateTexture", "テクスチャの作成に失敗しました"},
      {"surface level", "GetSurfaceLevel", "テクスチャのサーフェスアドレスの取得に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageFixture f(c.fault ? 1 : 24, 1, {Piece(0, 0, 32, 32, 32, 32)});
    if (!c.fault) TextureFormatTable[24] = D3DFMT_UNKNOWN;
    if (c.fault) FailD3D9Call(c.fault, 1);
    Mark();
    EXPECT_EQ(L::CreateOriginalImageTextures(&f.image, 0), -1);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    L::ReleaseOriginalImageTextures(&f.image);
  }
  ImageFixture soft(1, 1, {Piece(0, 0, 32, 32, 32, 32)});
  soft.image.req.hardware = 0;
  EXPECT_EQ(L::CreateOriginalImageTextures(&soft.image, 0), 0);
  EXPECT_EQ(soft.pieces[0].texture, nullptr);
}

// ---------------------------------------------------------------------------
// Staging pool

TEST_F(D3D9TextureTest, SixteenUploadsOfOneKindAtOnce) {
  std::vector<int> slots;
  for (int i = 0; i < 16; ++i) slots.push_back(L::AcquireD3D9MemTexture(64, 64, 1, 1, 0));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(slots[i], i);
  EXPECT_EQ(L::AcquireD3D9MemTexture(64, 64, 1, 1, 0), -1);
  EXPECT_EQ(L::AcquireD3D9MemTexture(32, 64, 1, 1, 0), 16);  // another size
  ASSERT_EQ(L::ReleaseD3D9MemTexture(5), 0);
  IDirect3DTexture9* kept = L::MemTexturePool.slots[5].texture;
  EXPECT_EQ(L::AcquireD3D9MemTexture(64, 64, 1, 1, 0), 5);
  EXPECT_EQ(L::MemTexturePool.slots[5].texture, kept);
  EXPECT_EQ(L::MemTexturePool.slots[5].useCount, 2);
  EXPECT_EQ(L::MemTexturePool.count, 17);
}

TEST_F(D3D9TextureTest, FullPoolEvictsTheLastLeastUsedFreeSlot) {
  for (int i = 0; i < L::kMemTextureSlotCount; ++i) ASSERT_EQ(L::AcquireD3D9MemTexture(i + 1, 1, 1, 1, 0), i);
  for (int i = 0; i < L::kMemTextureSlotCount; ++i) {
    L::ReleaseD3D9MemTexture(i);
    L::MemTexturePool.slots[i].useCount = i == 10 || i == 20 ? 3 : 5;
  }
  L::MemTexturePool.slots[30].useCount = 1;
  L::MemTexturePool.slots[30].inUse = 1;  // in use: never evicted
  EXPECT_EQ(L::AcquireD3D9MemTexture(2, 2, 1, 1, 0), 20);
  const L::MemTextureSlot& s = L::MemTexturePool.slots[20];
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.useCount, 1);
  EXPECT_EQ(L::MemTexturePool.count, L::kMemTextureSlotCount);
  // Every slot in use: nothing to take.
  for (L::MemTextureSlot& slot : L::MemTexturePool.slots) slot.inUse = 1;
  EXPECT_EQ(L::AcquireD3D9MemTexture(4, 2, 1, 1, 0), -1);
}

TEST_F(D3D9TextureTest, FailedStagingTextureLeavesTheSlotFree) {
  FailD3D9Call("CreateTexture", 1);
  Mark();
  EXPECT_EQ(L::AcquireD3D9MemTexture(16, 16, 1, 1, 0), -1);
  EXPECT_NE(Log().find("メモリテクスチャの作成に失敗しました"), std::string::npos);
  EXPECT_EQ(L::MemTexturePool.slots[0].valid, 0);
  EXPECT_EQ(L::MemTexturePool.count, 0);
  EXPECT_EQ(L::AcquireD3D9MemTexture(16, 16, 1, 1, 0), 0);
}

// ---------------------------------------------------------------------------
// Uploads

// A 32-bit image whose pixel (x, y) is 0xFF000000 | y << 8 | x.
struct Image32 {
  BaseImage img{};
  std::vector<uint8_t> bits;
  Image32(int w, int h) : bits(static_cast<size_t>(w) * h * 4) {
    SetColorFormatARGB8(&img.format);
    img.width = w, img.height = h, img.pitch = w * 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t v = 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
        std::memcpy(&bits[(static_cast<size_t>(y) * w + x) * 4], &v, 4);
      }
    img.pixels = bits.data();
  }
};

uint32_t Texel(const std::vector<uint8_t>& level, int pitch, int x, int y) {
  uint32_t v;
  std::memcpy(&v, &level[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4], 4);
  return v;
}

TEST_F(D3D9TextureTest, SpareColumnAndRowRepeatTheEdge) {
  // A 256 x 128 texture whose piece uses 200 x 100: the rectangle ending there
  // also writes column 200 and row 100; nothing further.
  ImageFixture f(3, 1, {Piece(0, 0, 200, 100, 256, 128)});
  IDirect3DTexture9* t = SentinelTexture(256, 128, 1, D3DFMT_A8R8G8B8);
  Image32 src(200, 100);
  L::TextureUpload u{t, &f.image, &f.pieces[0], &src.img, nullptr, RECT{150, 60, 200, 100}, 150, 60, 0, 0, 0};
  ASSERT_EQ(L::TransferImageToD3D9Texture(u), 0);
  int pitch = 0;
  const auto level = ReadLevel(t, 0, 128, &pitch);
  const uint32_t s = 0xEEEEEEEEu;
  EXPECT_EQ(Texel(level, pitch, 150, 60), 0xFF003C96u);
  EXPECT_EQ(Texel(level, pitch, 199, 99), 0xFF0063C7u);
  EXPECT_EQ(Texel(level, pitch, 200, 70), Texel(level, pitch, 199, 70));
  EXPECT_EQ(Texel(level, pitch, 170, 100), Texel(level, pitch, 170, 99));
  EXPECT_EQ(Texel(level, pitch, 200, 100), 0xFF0063C7u);
  EXPECT_EQ(Texel(level, pitch, 201, 70), s);
  EXPECT_EQ(Texel(level, pitch, 170, 101), s);
  EXPECT_EQ(Texel(level, pitch, 149, 60), s);
  EXPECT_EQ(Texel(level, pitch, 150, 59), s);
}

TEST_F(D3D9TextureTest, DxtImageInTwoPiecesCopiesEachPiecesBlocks) {
  // A 12 x 8 DXT1 image (3 x 2 blocks, block (c, r) filled with 0x10 r + c + 1)
  // in an 8-wide piece and a 4-wide one, each in an 8 x 8 texture.
  TextureFormatTable[6] = D3DFMT_DXT1;
  ImageFixture f(6, 1, {Piece(0, 0, 8, 8, 8, 8), Piece(8, 0, 4, 8, 8, 8)});
  std::vector<uint8_t> blocks(3 * 2 * 8);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) std::memset(&blocks[(r * 3 + c) * 8], 0x10 * r + c + 1, 8);
  BaseImage img{};
  SetColorFormatARGB8(&img.format);
  img.format.kind = COLOR_FORMAT_DXT1;
  img.format.bitDepth = 4;
  img.width = 12, img.height = 8, img.pixels = blocks.data();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const OriginalImagePiece& p = f.pieces[i];
    IDirect3DTexture9* t = SentinelTexture(8, 8, 1, D3DFMT_DXT1);
    L::TextureUpload u{t, &f.image, &p, &img, nullptr, RECT{p.x, 0, p.x + p.w, 8}, 0, 0, 0, 0, 0};
    ASSERT_EQ(L::TransferImageToD3D9Texture(u), 0);
    int pitch = 0;
    const auto level = ReadLevel(t, 0, 2, &pitch);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        const int imageCol = p.x / 4 + c;
        const uint8_t want = imageCol < 3 ? static_cast<uint8_t>(0x10 * r + imageCol + 1) : kSentinel;
        for (int b = 0; b < 8; ++b) EXPECT_EQ(level[r * pitch + c * 8 + b], want) << r << "," << c;
      }
  }
}

TEST_F(D3D9TextureTest, PlainImageIntoDxtTextureIsRefusedAsSuccess) {
  TextureFormatTable[6] = D3DFMT_DXT1;
  ImageFixture f(6, 1, {Piece(0, 0, 8, 8, 8, 8)});
  IDirect3DTexture9* t = SentinelTexture(8, 8, 1, D3DFMT_DXT1);
  Image32 src(8, 8);
  L::TextureUpload u{t, &f.image, &f.pieces[0], &src.img, nullptr, RECT{0, 0, 8, 8}, 0, 0, 0, 0, 0};
  Mark();
  EXPECT_EQ(L::TransferImageToD3D9Texture(u), 0);
  EXPECT_NE(Log().find("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません"), std::string::npos);
  int pitch = 0;
  for (uint8_t b : ReadLevel(t, 0, 2, &pitch)) ASSERT_EQ(b, kSentinel);
}

TEST_F(D3D9TextureTest, MipChainAtAnOffsetWritesOnlyEachLevelsRectangle) {
  // 100 x 60 placed at x 28 of a 128 x 64 texture of four levels: the chain is
  // built at 128 x 64 and each level's rectangle is (28, 0, 128, 60) >> level.
  ImageFixture f(3, 4, {Piece(0, 0, 128, 64, 128, 64)});
  IDirect3DTexture9* t = SentinelTexture(128, 64, 4, D3DFMT_A8R8G8B8);
  Image32 src(100, 60);
  L::TextureUpload u{t, &f.image, &f.pieces[0], &src.img, nullptr, RECT{0, 0, 100, 60}, 28, 0, 0, 0, 0};
  ASSERT_EQ(L::TransferImageToD3D9TextureMips(u), 0);
  const RECT rects[4] = {{28, 0, 128, 60}, {14, 0, 64, 30}, {7, 0, 32, 15}, {3, 0, 16, 7}};
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    const int w = 128 >> level, h = 64 >> level;
    int pitch = 0;
    const auto bits = ReadLevel(t, level, h, &pitch);
    const RECT& r = rects[level];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        const uint32_t v = Texel(bits, pitch, x, y);
        if (!inside) {
          ASSERT_EQ(v, 0xEEEEEEEEu) << x << "," << y;
        } else {
          ASSERT_NE(v, 0xEEEEEEEEu) << x << "," << y;
          if (level == 0) {
            ASSERT_EQ(v, 0xFF000000u | static_cast<uint32_t>(y) << 8 | (x - 28)) << x << "," << y;
          }
        }
      }
  }
}

TEST_F(D3D9TextureTest, UploadThroughTheDisplayDeviceUsesAStagingTexture) {
  // The front-end's road: a pooled texture for the piece, the transfer into it,
  // the device texture updated from it, the slot free again.
  const size_t bytes = sizeof(OriginalImage) + sizeof(OriginalImagePiece);
  std::vector<uint8_t> block(bytes);
  auto* o = reinterpret_cast<OriginalImage*>(block.data());
  o->formatIndex = 3;
  o->req.hardware = 1;
  o->mipLevels = 1;
  o->pieceCount = 1;
  o->pieces = reinterpret_cast<OriginalImagePiece*>(o + 1);
  o->pieces[0] = Piece(0, 0, 16, 16, 16, 16);
  OriginalImagePiece* p = &o->pieces[0];
  DisplayDevice* d = L::LayerDisplayDevice();
  ASSERT_EQ(d->CreateOriginalImageTextures(o), 0);
  const int slot = d->AcquirePieceMemTexture(p, 0, o);
  ASSERT_EQ(slot, 0);
  Image32 src(16, 16);
  TextureTransferArgs t{};
  t.image = &src.img;
  t.srcRect = RECT{0, 0, 16, 16};
  t.orig = o;
  t.piece = p;
  ASSERT_EQ(d->TransferImageToD3D9Texture(&t), 0);
  SetD3D9CallLogging(true);
  ClearD3D9CallLog();
  ASSERT_EQ(d->UpdateTextureOnMainThread(nullptr, p->texture, 0), 0);
  const auto log = D3D9CallLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "UpdateTexture(#" + std::to_string(D3D9ObjectId(L::MemTexturePool.slots[0].texture)) + ", #" +
                        std::to_string(D3D9ObjectId(p->texture)) + ") = S_OK");
  ASSERT_EQ(d->ReleaseD3D9MemTexture(slot, 0), 0);
  EXPECT_EQ(L::MemTexturePool.slots[0].inUse, 0);
  EXPECT_EQ(d->UpdateTextureOnMainThread(nullptr, p->texture, 0), -1);  // no upload holds a slot

  // Written directly: the piece's texture is in the default pool of an extended
  // device and does not lock, so a staging texture carries the pixels.
  t.texture = p->texture;
  ClearD3D9CallLog();
  ASSERT_EQ(d->TransferImageToD3D9Texture(&t), 0);
  std::vector<std::string> updates;
  for (const std::string& line : D3D9CallLog())
    if (line.rfind("UpdateTexture(", 0) == 0) updates.push_back(line);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NE(updates[0].find(", #" + std::to_string(D3D9ObjectId(p->texture)) + ") = S_OK"), std::string::npos);
  EXPECT_EQ(L::MemTexturePool.slots[0].inUse, 0);
  d->ReleaseOriginalImageTextures(o);
}

}  // namespace
