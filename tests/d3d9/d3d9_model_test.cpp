// Model handles on the recording device: the kinds and core's table, the
// bases' buffer blocks (grouping, limits, layouts, failures), the models'
// dynamic buffers, the release and rebuild, deletion with shared bases, the
// built-in ramp image and the height-map normals.
#include "d3d9/d3d9_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/engine_support.h"
#include "core/memory.h"
#include "core/system.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"

namespace L = d3d9layer;

namespace {

struct MeshSpec {
  int skin, tangent, sets, vertices, indices0, indices1;
};

template <typename T>
T* Alloc(size_t n) {
  return static_cast<T*>(TrackedCalloc(sizeof(T) * (n ? n : 1), __FILE__, __LINE__));
}

// Synthetic bases and models in tracked memory, as a loader would leave them;
// mesh m's vertex i draws on source vertex (vertices - 1 - i) modulo the
// source's size (at most 16 vertices).
class ModelBuilder {
 public:
  Handle Base(const std::vector<MeshSpec>& specs, int rigidBodies = 0, int joints = 0) {
    const Handle h = CreateHandle(KindModelBase, -1);
    auto* b = reinterpret_cast<L::ModelBaseRecord*>(GetHandleRecord(h));
    if (!b) return -1;
    b->refCount = 1;
    b->rigidBodyCount = rigidBodies;
    b->jointCount = joints;
    b->meshCount = static_cast<int>(specs.size());
    b->meshes = Alloc<L::ModelMesh>(specs.size());
    b->partCount = 1;
    b->parts = Alloc<L::ModelPart>(1);
    b->parts[0].inUse = 1;
    b->parts[0].meshCount = b->meshCount;
    b->parts[0].meshIndices = Alloc<int32_t>(specs.size());
    for (int m = 0; m < b->meshCount; ++m) {
      b->parts[0].meshIndices[m] = m;
      Fill(m, specs[m], b->meshes[m]);
    }
    return h;
  }
  Handle Model(Handle base) {
    auto* b = reinterpret_cast<L::ModelBaseRecord*>(GetHandleRecord(base));
    const Handle h = CreateHandle(KindModel, -1);
    auto* r = reinterpret_cast<L::ModelRecord*>(GetHandleRecord(h));
    if (!b || !r) return -1;
    r->baseHandle = base;
    r->base = b;
    b->refCount++;
    b->modelCount++;
    r->previous = b->lastModel;
    if (b->lastModel) b->lastModel->next = r;
    else b->firstModel = r;
    b->lastModel = r;
    r->meshEntries = Alloc<L::ModelMeshEntry>(static_cast<size_t>(b->meshCount));
    r->rigidBodies = Alloc<L::ModelRigidBody>(static_cast<size_t>(b->rigidBodyCount));
    r->joints = Alloc<L::ModelJoint>(static_cast<size_t>(b->jointCount));
    r->workBuffers[0] = Alloc<uint8_t>(64);
    return h;
  }

 private:
  struct Source {
    L::ModelMeshSource source{};
    std::vector<L::ModelSourceVertex> vertices;
    std::vector<L::ModelNormalFrame> frames;
  };
  void Fill(int m, const MeshSpec& s, L::ModelMesh& mesh) {
    Source& src = sources_.emplace_back();
    const int sourceCount = s.vertices < 16 ? s.vertices : 16;
    src.vertices.resize(static_cast<size_t>(sourceCount));
    src.frames.resize(static_cast<size_t>(sourceCount));
    for (int i = 0; i < sourceCount; ++i) {
      L::ModelSourceVertex& v = src.vertices[i];
      v.frameIndex = i;
      v.diffuse = 0xFF000000u | static_cast<uint32_t>(m) << 16 | static_cast<uint32_t>(i);
      v.specular = 0x00010000u * static_cast<uint32_t>(i) + static_cast<uint32_t>(m);
      for (int k = 0; k < 8; ++k) {
        v.uv[k][0] = static_cast<float>(k) + 0.25f * static_cast<float>(i);
        v.uv[k][1] = static_cast<float>(m) + 0.5f * static_cast<float>(k);
      }
      const float f = 1.0f + static_cast<float>(i);
      src.frames[i] = {{0, 0, f}, {f, 0, 0}, {0, f, 0}};
    }
    src.source = {s.sets, s.tangent, src.vertices.data(), sourceCount, src.frames.data(), sourceCount};
    mesh.source = &src.source;
    mesh.skinKind = static_cast<uint16_t>(s.skin);
    mesh.vertexCount = s.vertices;
    mesh.sourceIndices = Alloc<int32_t>(static_cast<size_t>(s.vertices));
    for (int i = 0; i < s.vertices; ++i) mesh.sourceIndices[i] = (s.vertices - 1 - i) % sourceCount;
    const size_t n = static_cast<size_t>(s.vertices);
    if (s.skin == 0) {
      auto* p = Alloc<L::ModelRigidPosition>(n);
      for (size_t i = 0; i < n; ++i) p[i] = {{static_cast<float>(m), static_cast<float>(i), 0.5f}, {}};
      mesh.positions = p;
    } else if (s.skin == 1) {
      auto* p = Alloc<L::ModelSkin4Position>(n);
      for (size_t i = 0; i < n; ++i)
        p[i] = {{0.1f, 0.2f, 0.3f, 0.4f}, {static_cast<float>(m), static_cast<float>(i), 0.5f}, {1, 2, 3, 4}, {}};
      mesh.positions = p;
    } else {
      auto* p = Alloc<L::ModelSkin8Position>(n);
      for (size_t i = 0; i < n; ++i)
        p[i] = {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {static_cast<float>(m), 0, 0}, {5, 6, 7, 8}, {}};
      mesh.positions = p;
    }
    const int counts[2] = {s.indices0, s.indices1};
    for (int l = 0; l < 2; ++l) {
      mesh.indexCounts[l] = static_cast<uint16_t>(counts[l]);
      if (!counts[l]) continue;
      mesh.indices[l] = Alloc<uint16_t>(static_cast<size_t>(counts[l]));
      for (int j = 0; j < counts[l]; ++j) mesh.indices[l][j] = static_cast<uint16_t>(100 * l + j % s.vertices);
    }
  }
  std::deque<Source> sources_;
};

L::ModelBaseRecord* BaseRecord(Handle h) { return reinterpret_cast<L::ModelBaseRecord*>(GetHandleRecord(h)); }
L::ModelRecord* ModelRecordOf(Handle h) { return reinterpret_cast<L::ModelRecord*>(GetHandleRecord(h)); }

std::vector<uint8_t> BufferBytes(IDirect3DVertexBuffer9* vb, size_t n) {
  void* p = nullptr;
  std::vector<uint8_t> out;
  if (L::D3D9BufLock(vb, 0, 0, &p, 0) != D3D_OK) return out;
  out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
  L::D3D9BufUnlock(vb);
  return out;
}

std::vector<uint16_t> IndexWords(IDirect3DIndexBuffer9* ib, size_t n) {
  void* p = nullptr;
  std::vector<uint16_t> out;
  if (L::D3D9BufLock(ib, 0, 0, &p, 0) != D3D_OK) return out;
  out.assign(static_cast<uint16_t*>(p), static_cast<uint16_t*>(p) + n);
  L::D3D9BufUnlock(ib);
  return out;
}

class ModelDeviceTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    ASSERT_EQ(hardwareMode, 1);
    ASSERT_EQ(L::InitModelHandles(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(L::TermModelHandles(), 0);
    L::UseProgrammableShaders = 0;
    D3D9LayerTest::TearDown();
  }
  ModelBuilder build_;
};

// ---------------------------------------------------------------------------
// Kinds and core's table

TEST(ModelService, ProgramStartRegistersTheLayersTable) {
  EXPECT_EQ(Services().models.InitModelHandles, &L::InitModelHandles);
  EXPECT_EQ(Services().models.TermModelHandles, &L::TermModelHandles);
}

using ModelServiceThroughCore = EngineFixture;

TEST_F(ModelServiceThroughCore, LibraryStartAndEndSetUpAndEndTheKindsInHardwareModeOnly) {
  for (int hardware : {1, 0}) {
    RegisterModelService(&kModelServiceTable);
    hardwareMode = hardware;
    ASSERT_EQ(InitEngine(), 0);
    EXPECT_EQ(GetHandleKindManager(KindModelBase)->initialized, hardware) << hardware;
    EXPECT_EQ(GetHandleKindManager(KindModel)->initialized, hardware) << hardware;
    EndEngine();
    EXPECT_EQ(GetHandleKindManager(KindModelBase)->initialized, 0);
    EXPECT_EQ(GetHandleKindManager(KindModel)->initialized, 0);
    hardwareMode = 0;
  }
}

TEST_F(ModelDeviceTest, KindsAreRegisteredOnceWithTheirTables) {
  const HandleKindManager* base = GetHandleKindManager(KindModelBase);
  const HandleKindManager* model = GetHandleKindManager(KindModel);
  EXPECT_EQ(base->recordSize, static_cast<int>(sizeof(L::ModelBaseRecord)));
  EXPECT_EQ(model->recordSize, static_cast<int>(sizeof(L::ModelRecord)));
  EXPECT_EQ(base->maxCount, 32768);
  EXPECT_EQ(model->maxCount, 32768);
  EXPECT_EQ(std::string(base->name), "３Ｄモデル");
  EXPECT_EQ(std::string(model->name), "３Ｄモデル");
  EXPECT_EQ(base->deleteCallback, &L::DeleteModelBaseRecord);
  EXPECT_EQ(model->deleteCallback, &L::DeleteModelHandleRecord);
  for (Handle g : L::ModelDefaultGraphs) EXPECT_EQ(g, -1);
  const float* sine = L::GetModelSineTable();
  EXPECT_EQ(sine[0], 0.0f);
  EXPECT_EQ(sine[16384], 1.0f);
  EXPECT_EQ(sine[49152], -1.0f);
  EXPECT_NEAR(sine[8192], 0.70710678f, 1e-7f);
  // A second set-up keeps the kinds and their records.
  const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}});
  EXPECT_EQ(L::InitModelHandles(), 0);
  EXPECT_NE(GetHandleRecord(b), nullptr);
}

TEST_F(ModelDeviceTest, TermLeavesTheRegistryEmptyAndTheDeviceBuffersReleased) {
  L::UseProgrammableShaders = 1;
  const Handle b = build_.Base({{0, 0, 1, 4, 6, 0}, {1, 1, 2, 3, 3, 3}}, 1, 0);
  const Handle m1 = build_.Model(b), m2 = build_.Model(b);
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  ASSERT_EQ(L::CreateModelBuffers(m1, 0), 0);
  ASSERT_NE(D3D9LiveObjectCount(), 0u);
  ASSERT_EQ(L::TermModelHandles(), 0);
  EXPECT_EQ(GetHandleKindManager(KindModelBase)->initialized, 0);
  EXPECT_EQ(GetHandleKindManager(KindModel)->initialized, 0);
  for (Handle h : {b, m1, m2}) EXPECT_EQ(GetHandleRecord(h), nullptr);
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  // Set up again afterwards.
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ASSERT_EQ(L::InitModelHandles(), 0);
  EXPECT_EQ(GetHandleKindManager(KindModelBase)->initialized, 1);
}

// ---------------------------------------------------------------------------
// Buffer blocks

TEST_F(ModelDeviceTest, MeshesFallIntoGroupsWithTheirLayouts) {
  struct Case {
    const char* what;
    MeshSpec mesh;
    int programmable;
    int stride;  // 0: no block
    uint32_t fvf;
  };
  const Case cases[] = {
      {"rigid, no sets", {0, 0, 0, 3, 3, 0}, 0, 32, 0x0D2},
      {"rigid, 2 sets of four floats", {0, 0, 2, 3, 3, 0}, 0, 64, 0x0D2 | 0x200 | 2u << 16 | 2u << 18},
      {"rigid, 8 sets", {0, 0, 8, 3, 3, 0}, 0, 160, 0x0D2 | 0x800 | 0xAAAAu << 16},
      {"rigid with tangents, fixed function", {0, 1, 0, 3, 3, 0}, 0, 0, 0},
      {"four weights, fixed function", {1, 0, 0, 3, 3, 0}, 0, 0, 0},
      {"eight weights, fixed function", {2, 1, 1, 3, 3, 0}, 0, 0, 0},
      {"rigid with tangents", {0, 1, 1, 3, 3, 0}, 1, 72, 0},
      {"four weights", {1, 0, 2, 3, 3, 0}, 1, 84, 0},
      {"four weights with tangents", {1, 1, 0, 3, 3, 0}, 1, 76, 0},
      {"eight weights", {2, 0, 1, 3, 3, 0}, 1, 88, 0},
      {"eight weights with tangents", {2, 1, 3, 3, 3, 0}, 1, 144, 0},
      {"unknown skin kind", {3, 0, 0, 3, 3, 0}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    L::UseProgrammableShaders = c.programmable;
    const Handle b = build_.Base({c.mesh});
    ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0) << c.what;
    const L::ModelBaseRecord* r = BaseRecord(b);
    const L::ModelMesh& m = r->meshes[0];
    EXPECT_EQ(r->built, 1) << c.what;
    if (!c.stride) {
      EXPECT_EQ(m.block, nullptr) << c.what;
      EXPECT_EQ(r->blockCount, 0) << c.what;
    } else {
      ASSERT_NE(m.block, nullptr) << c.what;
      EXPECT_EQ(r->groupFirst[L::ModelBufferGroup(c.mesh.skin, c.mesh.tangent, c.mesh.sets)], m.block) << c.what;
      EXPECT_EQ(m.block->stride, c.stride) << c.what;
      EXPECT_EQ(m.block->fvf, c.fvf) << c.what;
      EXPECT_NE(m.block->vertexBuffer, nullptr) << c.what;
      EXPECT_NE(m.block->indexBuffer, nullptr) << c.what;
      EXPECT_EQ(m.block->lockedVertices, nullptr) << c.what;
    }
    EXPECT_EQ(DeleteHandle(b), 0);
  }
}

TEST_F(ModelDeviceTest, VerticesAndIndicesAreWrittenInTheirLayout) {
  L::UseProgrammableShaders = 1;
  // Mesh 1 (rigid, 2 sets) follows mesh 0 in the same block; mesh 2 has four weights and tangents.
  const Handle b = build_.Base({{0, 0, 2, 2, 3, 0}, {0, 0, 2, 3, 3, 2}, {1, 1, 0, 2, 3, 0}});
  BaseRecord(b)->meshes[0].sourceIndices[0] = 99;  // no such source vertex
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  const L::ModelMesh* ms = BaseRecord(b)->meshes;
  ASSERT_EQ(ms[0].block, ms[1].block);
  EXPECT_EQ(ms[1].firstVertex, 2);
  EXPECT_EQ(ms[1].firstIndex, 3);
  EXPECT_EQ(ms[0].block->vertexCount, 5);
  EXPECT_EQ(ms[0].block->indexCount, 8);

  // Mesh 1, vertex 0 draws on source vertex 2 (frame 2).
  std::vector<uint8_t> v = BufferBytes(ms[0].block->vertexBuffer, 5 * 64);
  ASSERT_EQ(v.size(), 5u * 64);
  float f[16];
  uint32_t u[2];
  std::memcpy(f, &v[2 * 64], 24);
  std::memcpy(u, &v[2 * 64 + 24], 8);
  std::memcpy(f + 6, &v[2 * 64 + 32], 32);
  const float want[] = {1, 0, 0.5f, 0, 0, 3, 0.5f, 1, 1, 1, 1.5f, 1.5f, 1, 1};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(f[k], want[k]) << k;
  EXPECT_EQ(u[0], 0xFF010002u);
  EXPECT_EQ(u[1], 0x00020001u);
  EXPECT_EQ(IndexWords(ms[0].block->indexBuffer, 8), (std::vector<uint16_t>{0, 1, 0, 0, 1, 2, 100, 101}));
  // A source index out of range gives a zero normal, colours and coordinates.
  float position0[3];
  std::memcpy(position0, &v[0], 12);
  EXPECT_EQ(position0[2], 0.5f);
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 12, v.begin() + 32), std::vector<uint8_t>(20, 0));

  // Four weights with tangents: position, bone bytes times 3, weights, tangent, binormal, normal, colours.
  v = BufferBytes(ms[2].block->vertexBuffer, 2 * 76);
  ASSERT_EQ(ms[2].block->stride, 76);
  float pos[3], weights[4], frame[9];
  std::memcpy(pos, &v[76], 12);
  std::memcpy(weights, &v[76 + 16], 16);
  std::memcpy(frame, &v[76 + 32], 36);
  EXPECT_EQ(pos[1], 1.0f);
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + 76 + 12, v.begin() + 76 + 16), (std::vector<uint8_t>{3, 6, 9, 12}));
  EXPECT_EQ(weights[3], 0.4f);
  const float frame0[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // source vertex 0: tangent, binormal, normal
  for (int k = 0; k < 9; ++k) EXPECT_EQ(frame[k], frame0[k]) << k;
  std::memcpy(u, &v[76 + 68], 8);
  EXPECT_EQ(u[0], 0xFF020000u);
}

TEST_F(ModelDeviceTest, BlocksSplitAtTheirLimits) {
  const int full = 2 * 65535;  // indices of one mesh at most
  struct Case {
    const char* what;
    std::vector<MeshSpec> meshes;
    std::vector<int> blockIndexCounts;  // the group's blocks in order
    int lastMeshBlock;                  // which block the last mesh is in, -1 none
  };
  std::vector<MeshSpec> six(6, MeshSpec{0, 0, 0, 3, 65535, 65535});
  auto plus = [&](MeshSpec m) {
    std::vector<MeshSpec> v = six;
    v.push_back(m);
    return v;
  };
  const Case cases[] = {
      {"one index short of the limit stays", plus({0, 0, 0, 3, 11, 0}), {6 * full + 11}, 0},
      {"reaching the index limit starts a block", plus({0, 0, 0, 3, 12, 0}), {6 * full, 12}, 1},
      {"a last block without indices is dropped", plus({0, 0, 0, 3, 0, 12}), {6 * full, 12}, 1},
      {"a new last block without indices is dropped", {{0, 0, 0, 3, 3, 0}, {0, 0, 0, 0x60000, 0, 0}}, {3}, -1},
      {"reaching the vertex limit starts a block",
       {{0, 0, 0, 0x60000 - 3, 3, 0}, {0, 0, 0, 3, 3, 0}},
       {3, 3},
       1},
      // A mesh over the limit on its own stays in the block it starts.
      {"a mesh alone at the vertex limit", {{0, 0, 0, 0x60000, 3, 0}, {0, 0, 0, 3, 3, 0}}, {3, 3}, 1},
  };
  for (const Case& c : cases) {
    const Handle b = build_.Base(c.meshes);
    ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0) << c.what;
    const L::ModelBaseRecord* r = BaseRecord(b);
    std::vector<int> counts;
    std::vector<const L::ModelBufferBlock*> blocks;
    for (const L::ModelBufferBlock* k = r->groupFirst[0]; k; k = k->next) {
      counts.push_back(k->indexCount);
      blocks.push_back(k);
      EXPECT_NE(k->indexBuffer, nullptr) << c.what;
    }
    EXPECT_EQ(counts, c.blockIndexCounts) << c.what;
    EXPECT_EQ(r->groupBlockCount[0], static_cast<int>(blocks.size())) << c.what;
    EXPECT_EQ(r->blockCount, static_cast<int>(blocks.size())) << c.what;
    EXPECT_EQ(r->groupLast[0], blocks.back()) << c.what;
    const L::ModelMesh& last = r->meshes[r->meshCount - 1];
    EXPECT_EQ(last.block, c.lastMeshBlock < 0 ? nullptr : blocks[c.lastMeshBlock]) << c.what;
    if (c.lastMeshBlock > 0) {
      EXPECT_EQ(last.firstIndex, 0) << c.what;
      EXPECT_EQ(last.firstVertex, 0) << c.what;
    }
    EXPECT_EQ(DeleteHandle(b), 0);
  }
}

TEST_F(ModelDeviceTest, AMeshTooLargeForABufferGetsNone) {
  const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}, {0, 0, 1, 3, 3, 0}});
  const Handle m = build_.Model(b);
  BaseRecord(b)->meshes[1].vertexCount = 200000000;  // 6.4 GB of vertices; the arrays hold 3
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  const L::ModelBaseRecord* r = BaseRecord(b);
  EXPECT_NE(r->meshes[0].block, nullptr);
  EXPECT_EQ(r->meshes[1].block, nullptr);
  EXPECT_EQ(r->blockCount, 1);
  EXPECT_NE(ModelRecordOf(m)->meshEntries[0].dynamicBuffer, nullptr);
  EXPECT_EQ(ModelRecordOf(m)->meshEntries[1].dynamicBuffer, nullptr);
}

TEST_F(ModelDeviceTest, AFailedCreationOrLockLeavesTheBaseUnbuilt) {
  struct Case {
    const char* key;
    int nth;
  };
  const Case cases[] = {{"CreateVertexBuffer", 1}, {"CreateIndexBuffer", 2}, {"Lock", 1}, {"Lock", 4}};
  for (const Case& c : cases) {
    const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}, {0, 0, 1, 3, 3, 0}});
    const size_t live = D3D9LiveObjectCount();
    FailD3D9Call(c.key, c.nth);
    EXPECT_EQ(L::BuildModelBaseBuffers(b, 0, 0), -1) << c.key << c.nth;
    const L::ModelBaseRecord* r = BaseRecord(b);
    EXPECT_EQ(r->built, 0);
    EXPECT_EQ(r->blockCount, 0);
    for (int g = 0; g < L::kModelBufferGroups; ++g) EXPECT_EQ(r->groupFirst[g], nullptr);
    for (int i = 0; i < r->meshCount; ++i) EXPECT_EQ(r->meshes[i].block, nullptr);
    EXPECT_EQ(D3D9LiveObjectCount(), live) << D3D9LiveObjectList();
    ResetD3D9Recorder();
    EXPECT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0) << "a later build succeeds";
    EXPECT_EQ(DeleteHandle(b), 0);
  }
}

TEST_F(ModelDeviceTest, NothingIsBuiltWithoutAUsableDeviceOrForABadHandle) {
  const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}});
  EXPECT_EQ(L::BuildModelBaseBuffers(b + 1, 0, 0), -1);
  EXPECT_EQ(L::CreateModelBuffers(b, 0), -1);  // not a model
  EXPECT_EQ(L::ReleaseModelBaseBuffers(-1), -1);
  hardwareMode = 0;
  EXPECT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  EXPECT_EQ(BaseRecord(b)->built, 0);
  hardwareMode = 1;
}

// ---------------------------------------------------------------------------
// Models' dynamic buffers, release and rebuild

TEST_F(ModelDeviceTest, ModelsGetDynamicBuffersForTheMeshesTheyDraw) {
  // Mesh 1 has four weights: no block without programmable shaders.
  L::UseProgrammableShaders = 0;
  const Handle b = build_.Base({{0, 0, 2, 4, 6, 0}, {1, 0, 0, 3, 3, 0}, {0, 0, 0, 5, 3, 0}});
  BaseRecord(b)->parts[0].meshCount = 2;  // mesh 2 is in no part
  const Handle early = build_.Model(b);
  SetD3D9CallLogging(true);
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  const Handle late = build_.Model(b);
  ASSERT_EQ(L::CreateModelBuffers(late, 0), 0);
  for (Handle h : {early, late}) {
    const L::ModelRecord* r = ModelRecordOf(h);
    EXPECT_EQ(r->dynamicBuffers, 1);
    EXPECT_NE(r->meshEntries[0].dynamicBuffer, nullptr);
    EXPECT_EQ(r->meshEntries[0].inUse, 1);
    EXPECT_EQ(r->meshEntries[1].dynamicBuffer, nullptr);
    EXPECT_EQ(r->meshEntries[2].dynamicBuffer, nullptr);
  }
  int dynamic = 0;
  for (const std::string& line : D3D9CallLog())
    if (line.rfind("CreateVertexBuffer(256, 0x208, 0xA02D2, 0)", 0) == 0) ++dynamic;
  EXPECT_EQ(dynamic, 2);
  // A second call adds nothing.
  const IDirect3DVertexBuffer9* kept = ModelRecordOf(late)->meshEntries[0].dynamicBuffer;
  EXPECT_EQ(L::CreateModelBuffers(late, 0), 0);
  EXPECT_EQ(ModelRecordOf(late)->meshEntries[0].dynamicBuffer, kept);
}

TEST_F(ModelDeviceTest, ReleaseAndRestoreRebuildBasesAndModels) {
  const Handle b1 = build_.Base({{0, 0, 1, 4, 6, 0}});
  const Handle b2 = build_.Base({{0, 0, 0, 3, 3, 0}, {0, 0, 3, 3, 3, 0}});
  const Handle m = build_.Model(b1);
  ASSERT_EQ(L::BuildModelBaseBuffers(b1, 0, 0), 0);
  ASSERT_EQ(L::BuildModelBaseBuffers(b2, 0, 0), 0);
  const size_t live = D3D9LiveObjectCount();

  ASSERT_EQ(L::ReleaseAllModelBuffers(), 0);
  for (Handle b : {b1, b2}) {
    EXPECT_EQ(BaseRecord(b)->built, 0);
    EXPECT_EQ(BaseRecord(b)->blockCount, 0);
    EXPECT_EQ(BaseRecord(b)->meshes[0].block, nullptr);
  }
  EXPECT_EQ(ModelRecordOf(m)->meshEntries[0].dynamicBuffer, nullptr);
  EXPECT_EQ(ModelRecordOf(m)->dynamicBuffers, 0);
  EXPECT_EQ(D3D9LiveObjectCount(), live - 7) << D3D9LiveObjectList();

  ASSERT_EQ(L::RestoreModelVertexBuffers(0), 0);
  EXPECT_EQ(BaseRecord(b1)->restore, 1);
  EXPECT_EQ(BaseRecord(b2)->blockCount, 2);
  EXPECT_NE(ModelRecordOf(m)->meshEntries[0].dynamicBuffer, nullptr);
  EXPECT_EQ(D3D9LiveObjectCount(), live);
  EXPECT_EQ(L::BuildModelBaseBuffers(b1, 0, 0), 0) << "a built base stays as it is";
  EXPECT_EQ(D3D9LiveObjectCount(), live);

  // The display teardown releases them all.
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  EXPECT_EQ(BaseRecord(b2)->built, 0);
}

TEST_F(ModelDeviceTest, TheFrontEndReachesTheModelsThroughTheDisplayDevice) {
  ASSERT_EQ(GetDisplayDevice(), L::LayerDisplayDevice());
  const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}});
  const Handle m = build_.Model(b);
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
  ASSERT_EQ(L::ReleaseAllModelBuffers(), 0);
  EXPECT_EQ(::RestoreModelVertexBuffers(), 0);
  EXPECT_EQ(BaseRecord(b)->built, 1);
  EXPECT_NE(ModelRecordOf(m)->meshEntries[0].dynamicBuffer, nullptr);
  EXPECT_EQ(::DeleteAllModels(), 0);
  EXPECT_EQ(GetHandleRecord(m), nullptr);
  EXPECT_NE(GetHandleRecord(b), nullptr);
  EXPECT_EQ(::DeleteAllModelBases(), 0);
  EXPECT_EQ(GetHandleRecord(b), nullptr);
}

TEST_F(ModelDeviceTest, RestoreNeedsTheBaseKind) {
  ASSERT_EQ(L::TermModelHandles(), 0);
  EXPECT_EQ(L::RestoreModelVertexBuffers(0), -1);
  EXPECT_EQ(L::ReleaseAllModelBuffers(), 0);
}

// ---------------------------------------------------------------------------
// Deletion

TEST_F(ModelDeviceTest, ABaseLivesWhileItsHandleOrAModelHoldsIt) {
  struct Case {
    const char* what;
    std::vector<int> order;  // 0 the base handle, 1 and 2 the models
  };
  const Case cases[] = {
      {"base first", {0, 1, 2}},
      {"base between the models", {1, 0, 2}},
      {"base last", {2, 1, 0}},
  };
  for (const Case& c : cases) {
    const Handle b = build_.Base({{0, 0, 0, 3, 3, 0}});
    const Handle models[2] = {build_.Model(b), build_.Model(b)};
    ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);
    const size_t live = D3D9LiveObjectCount();
    int modelsLeft = 2;
    for (size_t k = 0; k < c.order.size(); ++k) {
      const int who = c.order[k];
      EXPECT_EQ(DeleteHandle(who == 0 ? b : models[who - 1]), 0) << c.what;
      if (who != 0) --modelsLeft;
      const bool last = k + 1 == c.order.size();
      ASSERT_EQ(GetHandleRecord(b) != nullptr, !last) << c.what << " after " << k;
      if (last) break;
      const L::ModelBaseRecord* r = BaseRecord(b);
      EXPECT_EQ(r->built, 1) << c.what;
      EXPECT_EQ(r->modelCount, modelsLeft) << c.what;
      EXPECT_EQ(r->firstModel == nullptr, modelsLeft == 0) << c.what;
      EXPECT_EQ(r->firstModel != nullptr && r->firstModel == r->lastModel, modelsLeft == 1) << c.what;
    }
    EXPECT_EQ(D3D9LiveObjectCount(), live - 4) << c.what;  // one block and two dynamic buffers
  }
  EXPECT_EQ(GetHandleKindManager(KindModelBase)->count, 0);
  EXPECT_EQ(GetHandleKindManager(KindModel)->count, 0);
}

TEST_F(ModelDeviceTest, DeletingARecordFreesWhatItOwns) {
  // Materials and overrides delete their graphs; a graph stands in as a bare record.
  ASSERT_EQ(InitHandleKind(KindGraph, sizeof(HandleHead), 16, nullptr, nullptr, "graph"), 0);
  const Handle g1 = CreateHandle(KindGraph, -1), g2 = CreateHandle(KindGraph, -1), g3 = CreateHandle(KindGraph, -1);
  const int blocks = TrackedBlockCount();
  const Handle b = build_.Base({{0, 0, 0, 3, 3, 3}, {2, 0, 0, 2, 0, 0}});
  L::ModelBaseRecord* r = BaseRecord(b);
  r->materialCount = 1;
  r->materialsOwned = 1;
  r->materials = Alloc<L::ModelMaterial>(1);
  r->materials[0] = {Alloc<uint8_t>(10), 10, nullptr, 0, 0, 1.0f, g1};
  r->data = Alloc<uint8_t>(32);
  const Handle m = build_.Model(b);
  L::ModelRecord* mr = ModelRecordOf(m);
  mr->overridesOwned = 1;
  mr->overrides = Alloc<L::ModelMaterialOverride>(1);
  mr->overrides[0] = {{nullptr, 0, Alloc<uint8_t>(4), 4, 1, 2.0f, g2}, 1};
  mr->data = Alloc<uint8_t>(8);
  ASSERT_EQ(L::BuildModelBaseBuffers(b, 0, 0), 0);

  EXPECT_EQ(DeleteHandle(m), 0);
  EXPECT_EQ(GetHandleRecord(g2), nullptr);
  EXPECT_NE(GetHandleRecord(g1), nullptr);
  EXPECT_EQ(DeleteHandle(b), 0);
  EXPECT_EQ(GetHandleRecord(b), nullptr);
  EXPECT_EQ(GetHandleRecord(g1), nullptr);
  EXPECT_NE(GetHandleRecord(g3), nullptr);
  EXPECT_EQ(TrackedBlockCount(), blocks - 2);  // everything but the two graphs' records was there before
  EndHandleKind(KindGraph);
}

// ---------------------------------------------------------------------------
// Built-in images and normals

TEST(ModelImages, TheRampImageIs172BytesAndDecodesToFourGreySteps) {
  static_assert(sizeof(L::kModelRampImage) == 172);
  ASSERT_EQ(InitBaseImageModule(), 0);
  BaseImage img{};
  ASSERT_EQ(LoadBaseImageFile(nullptr, L::kModelRampImage, sizeof L::kModelRampImage, 1, &img, 0), 0);
  ASSERT_EQ(img.width, 256);
  ASSERT_EQ(img.height, 8);
  const int bpp = img.format.bytesPerPixel;
  ASSERT_GE(bpp, 3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t* p = img.pixels + static_cast<size_t>(y) * img.pitch + static_cast<size_t>(x) * bpp;
      const uint8_t grey = static_cast<uint8_t>(0x55 * (x / 64));
      ASSERT_EQ(p[0], grey) << x << "," << y;
      ASSERT_EQ(p[1], grey) << x << "," << y;
      ASSERT_EQ(p[2], grey) << x << "," << y;
    }
  ReleaseBaseImage(&img);
  EndBaseImageModule();
}

TEST(ModelImages, HeightMapsBecomeNormals) {
  struct Case {
    const char* what;
    std::vector<uint32_t> heights;  // 2 x 1, pitch 2
    float bumpScale;
    std::vector<uint32_t> normals;
  };
  const Case cases[] = {
      {"constant height faces up", {0xFF808080, 0xFF80FFFF}, 1.0f, {0x7F7FFF, 0x7F7FFF}},
      // Slopes of +1 and (wrapping) -1 along x: n = (-+0.7071, 0, 0.7071).
      {"slopes wrap around", {0x00000000, 0x00FF0000}, 1.0f, {0x257FD9, 0xD97FD9}},
      {"a large scale steepens nothing along a flat map", {0x00400000, 0x00400000}, 50.0f, {0x7F7FFF, 0x7F7FFF}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out(2, 0xDEADBEEF);
    L::BuildModelNormalPixels(c.heights.data(), 2, 1, 2, c.bumpScale, out.data());
    EXPECT_EQ(out, c.normals) << c.what;
  }
  // A scale below 1e-6 counts as 1e-6.
  const uint32_t slope[2] = {0x00000000, 0x00FF0000};
  uint32_t least[2], zero[2], negative[2];
  L::BuildModelNormalPixels(slope, 2, 1, 2, 1e-6f, least);
  L::BuildModelNormalPixels(slope, 2, 1, 2, 0.0f, zero);
  L::BuildModelNormalPixels(slope, 2, 1, 2, -4.0f, negative);
  for (int x = 0; x < 2; ++x) {
    EXPECT_EQ(zero[x], least[x]);
    EXPECT_EQ(negative[x], least[x]);
  }
}

}  // namespace
