// Model material textures: the images built from a material's files (sizes,
// normals, half turn, pairing, bad files), the gradient graph, the table without
// graphics, and a device loss of the whole engine that loads the materials'
// graphs again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/services.h"
#include "core/winproc.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_engine_fixture.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_model.h"
#include "graphics/draw/graph.h"
#include "graphics/image/baseimage.h"

namespace L = d3d9layer;

namespace {

// An uncompressed top-down 32-bit TGA file of w x h pixels 0x00RRGGBB.
std::vector<uint8_t> Tga(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  std::vector<uint8_t> f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int v : {w, h}) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
  }
  f.push_back(32);
  f.push_back(0x28);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      f.insert(f.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16), 0xFF});
    }
  return f;
}

std::vector<uint8_t> Flat(int w, int h, uint32_t colour) {
  return Tga(w, h, [=](int, int) { return colour; });
}

uint32_t Rgb(const BaseImage& img, int x, int y) { return GetBaseImagePixelARGB(&img, x, y) & 0xFFFFFF; }

// The smooth stretch may take one off a channel.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// A copy of the bytes in tracked memory, as a material owns them.
void* Owned(const std::vector<uint8_t>& bytes) {
  void* p = TrackedAlloc(bytes.size(), __FILE__, __LINE__);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

const char kLoadFailed[] = "３Ｄモデルのテクスチャ画像の読み込みに失敗しました";

class ModelTextureImageTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(InitBaseImageModule(), 0);
    savedCaps_ = L::D3D9Caps;
    saved_ = Services().graphics;
  }
  void TearDown() override {
    RegisterGraphicsService(&saved_);
    L::D3D9Caps = savedCaps_;
    EndBaseImageModule();
    D3D9LayerTest::TearDown();
  }
  L::D3D9CapsRecord savedCaps_;
  GraphicsService saved_;
};

TEST_F(ModelTextureImageTest, MaterialFilesBecomeAPairOfTextureImages) {
  const uint32_t red = 0xFF0000, blue = 0x0000FF;
  const std::vector<uint8_t> none;
  struct Case {
    const char* what;
    std::vector<uint8_t> colour, alpha;
    int normalMap, turn;
    uint32_t maxTexture;  // 0: no limit
    int w, h;             // of both images
    uint32_t first, last;  // colour pixels (0, 0) and (w - 1, h - 1)
  };
  const Case cases[] = {
      {"power-of-two sides stay", Flat(4, 2, red), none, 0, 0, 0, 4, 2, red, red},
      {"other sides grow to the next power of two", Flat(3, 5, red), none, 0, 0, 0, 4, 8, red, red},
      {"within half the device's largest texture", Flat(3, 5, red), none, 0, 0, 4, 2, 2, red, red},
      {"a half turn", Tga(2, 1, [=](int x, int) { return x ? blue : red; }), none, 0, 1, 0, 2, 1, blue, red},
      {"a flat height map faces up", Flat(4, 4, 0x808080), none, 1, 0, 0, 4, 4, 0x7F7FFF, 0x7F7FFF},
      // Red 0 then 128 along x: a rise, then (wrapping) a fall.
      {"a height map's slopes wrap around", Tga(2, 2, [](int x, int) { return x ? 0x800000u : 0u; }), none, 1, 0, 0, 2,
       2, 0x467FF1, 0xB87FF1},
      {"a smaller colour image takes the alpha image's size", Flat(2, 2, red), Flat(4, 4, 0x808080), 0, 0, 0, 4, 4,
       red, red},
      {"a colour image wider than the alpha gives it its size", Flat(8, 2, red), Flat(4, 4, 0x808080), 0, 0, 0, 8, 2,
       red, red},
      {"alpha alone: opaque white of the alpha image's final size", none, Flat(3, 3, 0x808080), 0, 0, 0, 4, 4,
       0xFFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    L::D3D9Caps.caps.MaxTextureWidth = L::D3D9Caps.caps.MaxTextureHeight = c.maxTexture;
    const int blocks = TrackedBlockCount();
    BaseImage colour, alpha;
    ASSERT_EQ(L::BuildModelNormalImage(&colour, &alpha, c.colour.empty() ? nullptr : c.colour.data(),
                                       static_cast<uint32_t>(c.colour.size()), c.alpha.empty() ? nullptr : c.alpha.data(),
                                       static_cast<uint32_t>(c.alpha.size()), c.normalMap, 1.0f, c.turn),
              0)
        << c.what;
    EXPECT_EQ(colour.width, c.w) << c.what;
    EXPECT_EQ(colour.height, c.h) << c.what;
    EXPECT_PRED2(Near, Rgb(colour, 0, 0), c.first) << c.what;
    EXPECT_PRED2(Near, Rgb(colour, c.w - 1, c.h - 1), c.last) << c.what;
    if (c.alpha.empty()) {
      EXPECT_EQ(alpha.pixels, nullptr) << c.what;
    } else {
      EXPECT_EQ(alpha.width, c.w) << c.what;
      EXPECT_EQ(alpha.height, c.h) << c.what;
      EXPECT_PRED2(Near, Rgb(alpha, c.w - 1, c.h - 1), 0x808080u) << c.what;
    }
    ReleaseBaseImage(&colour);
    ReleaseBaseImage(&alpha);
    EXPECT_EQ(TrackedBlockCount(), blocks) << c.what;
  }
}

TEST_F(ModelTextureImageTest, ABadOrMissingFileFailsWithNothingLeft) {
  const std::vector<uint8_t> good = Flat(4, 4, 0x123456), junk(40, 0xEE);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* colour;
    const std::vector<uint8_t>* alpha;
    bool logged;
  };
  const Case cases[] = {
      {"a colour file that is no image", &junk, nullptr, true},
      {"an alpha file that is no image after a good colour file", &good, &junk, true},
      {"no file at all", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    Mark();
    const int blocks = TrackedBlockCount();
    BaseImage colour, alpha;
    EXPECT_EQ(L::BuildModelNormalImage(&colour, &alpha, c.colour ? c.colour->data() : nullptr,
                                       c.colour ? static_cast<uint32_t>(c.colour->size()) : 0,
                                       c.alpha ? c.alpha->data() : nullptr,
                                       c.alpha ? static_cast<uint32_t>(c.alpha->size()) : 0, 1, 1.0f, 0),
              -1)
        << c.what;
    EXPECT_EQ(colour.pixels, nullptr) << c.what;
    EXPECT_EQ(alpha.pixels, nullptr) << c.what;
    EXPECT_EQ(TrackedBlockCount(), blocks) << c.what;
    EXPECT_EQ(Log().find(kLoadFailed) != std::string::npos, c.logged) << c.what << "\n" << Log();
  }
}

TEST_F(ModelTextureImageTest, WithoutGraphicsEveryImageCallFailsCleanly) {
  RegisterGraphicsService(nullptr);
  const std::vector<uint8_t> good = Flat(4, 4, 0x123456);
  BaseImage colour, alpha;
  EXPECT_EQ(L::BuildModelNormalImage(&colour, &alpha, good.data(), static_cast<uint32_t>(good.size()), nullptr, 0, 0,
                                     1.0f, 0),
            -1);
  EXPECT_EQ(colour.pixels, nullptr);
  EXPECT_EQ(L::BuildModelGradientImage(-1), -1);
  EXPECT_EQ(L::BuildModelGradientImage(3), -1);
}

// ---------------------------------------------------------------------------
// The whole engine on the layer and the recording device.

// Every graph load of the restore, with what it was given, passed on to graphics.
struct GraphLoad {
  int handle;
  int w, h;
  uint32_t first;  // colour pixel (0, 0), RGB
  bool alpha;
  int result;
};
std::vector<GraphLoad> g_loads;
std::vector<int> g_reloads;
GraphicsService g_real;

class ModelTextureEngineTest : public LayerEngineFixture {
 protected:
  void SetUp() override {
    LayerEngineFixture::SetUp();
    g_real = Services().graphics;
    g_loads.clear();
    g_reloads.clear();
  }
  void TearDown() override {
    LayerEngineFixture::TearDown();
    RegisterGraphicsService(&g_real);
    for (Handle& h : L::ModelDefaultGraphs) h = -1;
  }
  static void WatchGraphLoads() {
    GraphicsService watched = g_real;
    watched.LoadGraphFromBaseImages = [](int handle, BaseImage* colour, BaseImage* alpha) {
      const int result = g_real.LoadGraphFromBaseImages(handle, colour, alpha);
      g_loads.push_back({handle, colour->width, colour->height, Rgb(*colour, 0, 0), alpha != nullptr, result});
      return result;
    };
    watched.ReloadGraphFromMemImage = [](int handle, const void* data, size_t size) {
      g_reloads.push_back(handle);
      return g_real.ReloadGraphFromMemImage(handle, data, size);
    };
    RegisterGraphicsService(&watched);
  }
  static int Graph(const std::vector<uint8_t>& file) {
    return Services().graphics.LoadGraphFromMemImage(file.data(), file.size(), 0xFF00FF);
  }
  static L::ModelMaterial Material(const std::vector<uint8_t>& colour, Handle graph) {
    return {Owned(colour), static_cast<uint32_t>(colour.size()), nullptr, 0, 0, 1.0f, graph};
  }
};

TEST_F(ModelTextureEngineTest, ADeviceLossLoadsTheMaterialGraphsAgain) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 1);
  const std::vector<uint8_t> red = Flat(4, 4, 0xFF0000);
  const Handle ownGraph = Graph(red), badGraph = Graph(red), overrideGraph = Graph(red), untextured = Graph(red);
  const Handle white = Graph(std::vector<uint8_t>(L::WhiteTextureImage, L::WhiteTextureImage + sizeof L::WhiteTextureImage));
  const Handle gradient = L::BuildModelGradientImage(-1);
  for (Handle g : {ownGraph, badGraph, overrideGraph, untextured, white, gradient}) ASSERT_GE(g, 0);
  EXPECT_EQ(GetGraphRecord(gradient, 0)->w, 256);
  EXPECT_EQ(GetGraphRecord(gradient, 0)->h, 8);
  EXPECT_EQ(L::BuildModelGradientImage(gradient), gradient) << "a reload into the same graph";
  L::ModelDefaultGraphs[0] = white;
  L::ModelDefaultGraphs[2] = gradient;  // the ramp graph was never made

  // A base with a textured material, one whose file is no image and one without
  // files; a model overrides the first material.
  const Handle base = CreateHandle(KindModelBase, -1);
  auto* b = reinterpret_cast<L::ModelBaseRecord*>(GetHandleRecord(base));
  ASSERT_NE(b, nullptr);
  b->refCount = 1;
  b->materialCount = 3;
  b->materialsOwned = 1;
  b->materials = static_cast<L::ModelMaterial*>(TrackedCalloc(3 * sizeof(L::ModelMaterial), __FILE__, __LINE__));
  b->materials[0] = Material(Flat(4, 4, 0x00FF00), ownGraph);
  b->materials[1] = Material(std::vector<uint8_t>(40, 0xEE), badGraph);
  b->materials[2] = {nullptr, 0, nullptr, 0, 0, 1.0f, untextured};
  const Handle model = CreateHandle(KindModel, -1);
  auto* m = reinterpret_cast<L::ModelRecord*>(GetHandleRecord(model));
  ASSERT_NE(m, nullptr);
  m->base = b;
  m->baseHandle = base;
  b->refCount++;
  b->modelCount = 1;
  b->firstModel = b->lastModel = m;
  m->overridesOwned = 1;
  m->overrides =
      static_cast<L::ModelMaterialOverride*>(TrackedCalloc(3 * sizeof(L::ModelMaterialOverride), __FILE__, __LINE__));
  m->overrides[0] = {Material(Flat(2, 2, 0x0000FF), overrideGraph), 1};
  const std::vector<uint8_t> grey = Flat(4, 4, 0x808080);
  m->overrides[0].material.alphaFile = Owned(grey);
  m->overrides[0].material.alphaFileSize = static_cast<uint32_t>(grey.size());

  WatchGraphLoads();
  SetD3D9DeviceLost(true);
  HandleActivation(0, 0);
  HandleActivation(1, 0);  // a lost device found on activation: the rebuild
  SetD3D9DeviceLost(false);
  ASSERT_EQ(IsD3D9DeviceLost(), 0);

  EXPECT_EQ(g_reloads, std::vector<int>{white});
  ASSERT_EQ(g_loads.size(), 3u) << "the gradient, the material and the override";
  const GraphLoad want[] = {
      {gradient, 256, 8, 0x000000, false, gradient},
      {ownGraph, 4, 4, 0x00FF00, false, ownGraph},
      {overrideGraph, 4, 4, 0x0000FF, true, overrideGraph},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_loads[i].handle, want[i].handle) << i;
    EXPECT_EQ(g_loads[i].w, want[i].w) << i;
    EXPECT_EQ(g_loads[i].h, want[i].h) << i;
    EXPECT_PRED2(Near, g_loads[i].first, want[i].first) << i;
    EXPECT_EQ(g_loads[i].alpha, want[i].alpha) << i;
    EXPECT_EQ(g_loads[i].result, want[i].result) << i;
  }
  EXPECT_NE(Log().find(kLoadFailed), std::string::npos) << Log();
  for (Handle g : {ownGraph, badGraph, overrideGraph, white, gradient})
    EXPECT_NE(GetGraphRecord(g, 0)->orig->pieces[0].texture, nullptr) << g;

  // The end of the library takes the models, their graphs and both kinds down.
  EndEngine();
  EXPECT_EQ(GetHandleKindManager(KindModelBase)->initialized, 0);
  EXPECT_EQ(GetHandleKindManager(KindModel)->initialized, 0);
  EXPECT_EQ(GetHandleKindManager(KindModelBase)->count, 0);
  EXPECT_EQ(GetHandleKindManager(KindModel)->count, 0);
}

}  // namespace
