// A device loss on the recording device: release, teardown, set-up and restore
// of the staging pool and the graph textures, with graph handles of a test
// graphics table and a test movie table; then the whole engine on the layer.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/services.h"
#include "core/winproc.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_engine_fixture.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_texture.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"
#include "zarvo.h"

namespace L = d3d9layer;

namespace {

struct GraphHandleRecord {
  HandleHead head;
};

std::map<int, GraphTextureView> g_views;
std::vector<int> g_lostMovies;

void InstallTables() {
  GraphicsService graphics = Services().graphics;
  graphics.GetGraphTextureView = [](int handle, int, GraphTextureView* out) {
    auto it = g_views.find(handle);
    if (it == g_views.end()) return -1;
    *out = it->second;
    return 0;
  };
  RegisterGraphicsService(&graphics);
  MovieService movies = Services().movies;
  movies.MarkMovieSurfaceLost = [](int handle) {
    g_lostMovies.push_back(handle);
    return 0;
  };
  RegisterMovieService(&movies);
}

struct Image {
  OriginalImageTextures image{};
  std::vector<OriginalImagePiece> pieces;
  Image(int pieceCount, int drawTarget) : pieces(pieceCount) {
    image.formatIndex = drawTarget ? 12 : 1;
    image.req.hardware = 1;
    image.req.drawTarget = static_cast<uint8_t>(drawTarget);
    image.ownDepth = drawTarget;
    image.mipLevels = 1;
    image.pieceCount = pieceCount;
    image.pieces = pieces.data();
    for (OriginalImagePiece& p : pieces) p.w = p.h = p.texW = p.texH = 64;
  }
  bool AllThere() const {
    for (const OriginalImagePiece& p : pieces)
      if (p.texture == nullptr || p.surfaces[0] == nullptr || (image.req.drawTarget && p.surfaces[2] == nullptr))
        return false;
    return true;
  }
  bool NoneThere() const {
    for (const OriginalImagePiece& p : pieces)
      if (p.texture || p.surfaces[0] || p.surfaces[1] || p.surfaces[2]) return false;
    return true;
  }
};

class D3D9RestoreTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    g_views.clear();
    g_lostMovies.clear();
    InstallTables();
    ASSERT_EQ(InitHandleKind(KindGraph, sizeof(GraphHandleRecord), 64, nullptr, nullptr, "graph"), 0);
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
  }
  void TearDown() override {
    for (auto& i : images_) L::ReleaseOriginalImageTextures(&i->image);
    L::ReleaseAllD3D9MemTextures();
    EndHandleKind(KindGraph);
    D3D9LayerTest::TearDown();
  }
  // An image with its textures, kept until the end of the case.
  Image* NewImage(int pieceCount, int drawTarget) {
    images_.push_back(std::make_unique<Image>(pieceCount, drawTarget));
    Image* i = images_.back().get();
    EXPECT_EQ(L::CreateOriginalImageTextures(&i->image, 0), 0);
    return i;
  }
  // A graph handle showing the image (and the movie, when not -1).
  void AddGraph(Image* image, int movie = -1) {
    const Handle h = CreateHandle(KindGraph, -1);
    ASSERT_NE(h, -1);
    g_views[h] = GraphTextureView{64, 64, &image->image, &image->pieces[0], movie};
  }

 private:
  std::vector<std::unique_ptr<Image>> images_;
};

TEST_F(D3D9RestoreTest, DeviceLossReleasesEverythingAndRestoreBringsItBack) {
  Image& plain = *NewImage(2, 0);
  Image& target = *NewImage(1, 1);
  Image& movie = *NewImage(1, 0);
  Image& shared = *NewImage(1, 0);
  AddGraph(&plain);
  AddGraph(&target);
  AddGraph(&movie, 0x06000005);
  AddGraph(&shared);
  AddGraph(&shared);  // a graph cut from the same image
  // A handle that is not a graph of the table is skipped.
  ASSERT_NE(CreateHandle(KindGraph, -1), -1);
  const int busy = L::AcquireD3D9MemTexture(64, 64, 1, 1, 0);
  const int idle = L::AcquireD3D9MemTexture(32, 32, 1, 1, 0);
  ASSERT_EQ(L::ReleaseD3D9MemTexture(idle), 0);

  SetD3D9DeviceLost(true);
  ASSERT_EQ(L::IsD3D9DeviceLost(), 1);
  ASSERT_EQ(L::ReleaseAllD3D9Resources(), 0);
  EXPECT_EQ(g_lostMovies, std::vector<int>{0x06000005});
  for (Image* i : {&plain, &target, &movie, &shared}) EXPECT_TRUE(i->NoneThere());
  EXPECT_EQ(L::MemTexturePool.slots[busy].texture, nullptr);
  EXPECT_EQ(L::MemTexturePool.slots[busy].valid, 1);
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();

  SetD3D9DeviceLost(false);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ASSERT_EQ(L::RestoreD3D9Resources(), 0);
  for (Image* i : {&plain, &target, &movie, &shared}) EXPECT_TRUE(i->AllThere());
  const L::MemTextureSlot& s = L::MemTexturePool.slots[busy];
  ASSERT_NE(s.texture, nullptr);
  EXPECT_EQ(s.inUse, 1);
  EXPECT_EQ(L::MemTexturePool.slots[idle].inUse, 0);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(s.texture->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Width, 64u);
  EXPECT_EQ(d.Pool, D3DPOOL_SYSTEMMEM);
  // The pool walk met both slots: the next like request takes the idle one.
  EXPECT_EQ(L::AcquireD3D9MemTexture(32, 32, 1, 1, 0), idle);
}

TEST_F(D3D9RestoreTest, FailedStagingTextureIsLoggedAndTheWalkGoesOn) {
  Image& plain = *NewImage(1, 0);
  AddGraph(&plain);
  const int a = L::AcquireD3D9MemTexture(64, 64, 1, 1, 0);
  const int b = L::AcquireD3D9MemTexture(32, 32, 1, 1, 0);
  L::ReleaseAllD3D9Resources();
  FailD3D9Call("CreateTexture", 1);
  Mark();
  EXPECT_EQ(L::RestoreD3D9Resources(), 0);
  EXPECT_NE(Log().find("メモリテクスチャの作成に失敗しました"), std::string::npos);
  EXPECT_EQ(L::MemTexturePool.slots[a].texture, nullptr);
  EXPECT_NE(L::MemTexturePool.slots[b].texture, nullptr);
  EXPECT_TRUE(plain.AllThere());
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole engine on the layer and the recording device.

namespace {

using LayerEngineTest = LayerEngineFixture;

TEST_F(LayerEngineTest, GraphsComeBackAfterADeviceLossAndNothingIsLeftAtTheEnd) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 1);
  const std::string sheet = Path("sheet.png");
  ASSERT_TRUE(WritePngFile(sheet, 8, 8, 3, [](int x, int y) -> uint32_t { return 0x102030u + x * 0x10 + y; }));
  const int g = LoadGraphFromFile(sheet.c_str(), 0);
  ASSERT_NE(g, -1) << Log();
  const OriginalImagePiece* piece = &GetGraphRecord(g, 0)->orig->pieces[0];
  ASSERT_NE(piece->texture, nullptr);
  // The upload went through a staging texture, now free.
  EXPECT_EQ(L::MemTexturePool.count, 1) << Log();
  EXPECT_EQ(L::MemTexturePool.slots[0].inUse, 0);

  SetD3D9CallLogging(true);
  SetD3D9DeviceLost(true);
  HandleActivation(0, 0);
  HandleActivation(1, 0);  // a lost device found on activation: the rebuild
  SetD3D9DeviceLost(false);
  EXPECT_EQ(IsD3D9DeviceLost(), 0);
  ASSERT_NE(piece->texture, nullptr);
  const std::string texture = "#" + std::to_string(D3D9ObjectId(piece->texture));
  bool updated = false;
  for (const std::string& line : D3D9CallLog())
    if (line.rfind("UpdateTexture(", 0) == 0 && line.find(", " + texture + ")") != std::string::npos) updated = true;
  EXPECT_TRUE(updated) << "the graph's pixels were not uploaded again";
  EXPECT_NE(L::MemTexturePool.slots[0].texture, nullptr);
  EXPECT_EQ(L::MemTexturePool.count, 1);
}

// The blend graph's texture is freed by the release; the forced re-sends of
// the rebuild must not bind it, and the cache gets the graph's new texture.
TEST_F(LayerEngineTest, BlendTextureFollowsItsGraphOverARebuild) {
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 1);
  const std::string sheet = Path("sheet.png");
  ASSERT_TRUE(WritePngFile(sheet, 8, 8, 3, [](int x, int y) -> uint32_t { return 0x102030u + x * 0x10 + y; }));
  const int g = LoadGraphFromFile(sheet.c_str(), 0);
  const int b = LoadGraphFromFile(sheet.c_str(), 0);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);
  ASSERT_EQ(SetBlendGraphParam(b, 0, 128, 0), 0);
  ASSERT_EQ(BlitGraph(0, 0, g, 0), 0);
  const OriginalImagePiece* bp = &GetGraphRecord(b, 0)->orig->pieces[0];
  ASSERT_EQ(L::D3D9StateCache.blendTexture, bp->texture);

  SetD3D9CallLogging(true);
  SetD3D9DeviceLost(true);
  HandleActivation(0, 0);
  HandleActivation(1, 0);
  SetD3D9DeviceLost(false);
  ASSERT_EQ(IsD3D9DeviceLost(), 0);
  for (const std::string& line : D3D9CallLog())
    EXPECT_FALSE(line.rfind("SetTexture(", 0) == 0 && line.find("?") != std::string::npos) << line;
  ASSERT_NE(bp->texture, nullptr);
  EXPECT_EQ(L::D3D9StateCache.blendTexture, bp->texture);
  // The next draw binds the blend graph's new texture.
  ClearD3D9CallLog();
  ASSERT_EQ(BlitGraph(0, 0, g, 0), 0);
  bool bound = false;
  for (const std::string& line : D3D9CallLog())
    bound |= line.rfind("SetTexture(", 0) == 0 && line.find("#" + std::to_string(D3D9ObjectId(bp->texture)) + ")") !=
                                                       std::string::npos;
  EXPECT_TRUE(bound);
  EXPECT_EQ(L::VertexBatch.textureCount, 2);
}

// The device-loss scene in full screen: deactivation releases everything and
// tears the device down, activation sets it up, restores every resource and
// sends every state the start-up sent again, whatever the cache holds.
TEST_F(LayerEngineTest, DeviceLossSceneComesBackWhole) {
  // "Method(a, b" of the state setters: which state, not its value.
  auto keys = [](const std::vector<std::string>& log) {
    std::set<std::string> out;
    for (const std::string& line : log) {
      const bool stage = line.rfind("SetTextureStageState(", 0) == 0 || line.rfind("SetSamplerState(", 0) == 0;
      if (!stage && line.rfind("SetRenderState(", 0) != 0) continue;
      size_t end = line.find(", ");
      if (stage && end != std::string::npos) end = line.find(", ", end + 2);
      out.insert(line.substr(0, end));
    }
    return out;
  };
  SetWindowModeFlag(0);
  ASSERT_EQ(SetRestoreCallback([] {}), 0);
  SetD3D9CallLogging(true);
  StartHardware();
  const std::string sheet = Path("sheet.png");
  ASSERT_TRUE(WritePngFile(sheet, 8, 8, 3, [](int x, int y) -> uint32_t { return 0x102030u + x * 0x10 + y; }));
  const int loaded = LoadGraphFromFile(sheet.c_str(), 0);
  ASSERT_NE(loaded, -1) << Log();
  const int split = MakeGraphInPieces(16, 8, 8);
  const int movie = MakeGraph(8, 8);
  ASSERT_NE(split, -1);
  ASSERT_NE(movie, -1);
  ASSERT_EQ(Graph(split)->pieceCount, 2);
  constexpr int kMovie = 0x06000005;
  GetGraphRecord(movie, 0)->movieHandle = kMovie;
  const std::set<std::string> startUp = keys(D3D9CallLog());
  ASSERT_FALSE(startUp.empty());
  const int busy = L::AcquireD3D9MemTexture(64, 64, 1, 1, 0);
  ASSERT_NE(busy, -1);

  static std::vector<int> lost;
  lost.clear();
  const MovieService movies = Services().movies;
  MovieService recording = movies;
  recording.MarkMovieSurfaceLost = [](int handle) {
    lost.push_back(handle);
    return 0;
  };
  RegisterMovieService(&recording);

  ClearD3D9CallLog();
  SetD3D9DeviceLost(true);
  HandleActivation(0, 0);
  EXPECT_EQ(lost, std::vector<int>{kMovie});
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  EXPECT_EQ(L::MemTexturePool.slots[busy].valid, 1);
  SetD3D9DeviceLost(false);
  HandleActivation(1, 0);
  RegisterMovieService(&movies);
  ASSERT_EQ(hardwareMode, 1);
  EXPECT_EQ(IsD3D9DeviceLost(), 0);

  for (int g : {loaded, split, movie})
    for (int i = 0; i < Graph(g)->pieceCount; ++i) EXPECT_NE(Graph(g)->drawInfo[i].piece->texture, nullptr) << g;
  // The loaded graph's pixels went up again.
  const std::string texture = "#" + std::to_string(D3D9ObjectId(Graph(loaded)->drawInfo[0].piece->texture));
  bool updated = false;
  for (const std::string& line : D3D9CallLog())
    updated |= line.rfind("UpdateTexture(", 0) == 0 && line.find(", " + texture + ")") != std::string::npos;
  EXPECT_TRUE(updated) << "the graph's pixels were not uploaded again";
  const L::MemTextureSlot& slot = L::MemTexturePool.slots[busy];
  EXPECT_NE(slot.texture, nullptr);
  EXPECT_EQ(slot.inUse, 1);
  const std::set<std::string> rebuild = keys(D3D9CallLog());
  for (const std::string& k : startUp) EXPECT_TRUE(rebuild.count(k)) << k << " not sent again";

  ASSERT_EQ(L::ReleaseD3D9MemTexture(busy), 0);
  GetGraphRecord(movie, 0)->movieHandle = -1;
}

}  // namespace
