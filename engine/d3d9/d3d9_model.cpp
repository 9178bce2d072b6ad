// Model handles on the device: the two kinds, the bases' buffer blocks, the
// models' dynamic vertex buffers, and the delete callbacks.
#include "d3d9/d3d9_model.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "d3d9/d3d9_layer.h"

constinit const ModelService kModelServiceTable = {
    .InitModelHandles = d3d9layer::InitModelHandles,
    .TermModelHandles = d3d9layer::TermModelHandles,
};

namespace d3d9layer {

Handle ModelDefaultGraphs[3] = {-1, -1, -1};

// 18-byte header (run-length true colour, 256 x 8, 24 bits, top-left origin),
// per row four runs of 64 pixels (00, 55, AA, FF grey), then the 26-byte footer.
#define ZV_RAMP_RUN(g) 0xBF, g, g, g
#define ZV_RAMP_ROW ZV_RAMP_RUN(0x00), ZV_RAMP_RUN(0x55), ZV_RAMP_RUN(0xAA), ZV_RAMP_RUN(0xFF)
const uint8_t kModelRampImage[172] = {
    0,    0,    10,   0,    0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0x01, 0x08, 0x00, 24,   0x20,
    ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW, ZV_RAMP_ROW,
    0,    0,    0,    0,    0,    0,    0,    0,    'T',  'R',  'U',  'E',  'V',  'I',  'S',  'I',  'O',  'N',
    '-',  'X',  'F',  'I',  'L',  'E',  '.',  0};
#undef ZV_RAMP_ROW
#undef ZV_RAMP_RUN

namespace {

constexpr uint32_t kFvfXyz = 0x002, kFvfNormal = 0x010, kFvfDiffuse = 0x040, kFvfSpecular = 0x080;
constexpr int kFvfTexCountShift = 8;
constexpr uint32_t FvfTexCoordSize4(int set) { return 2u << (set * 2 + 16); }

int g_initialized = 0;
float g_sineTable[65536];
void* g_workBuffer = nullptr;
size_t g_workBufferSize = 0;

ModelBaseRecord* BaseOf(Handle h) { return reinterpret_cast<ModelBaseRecord*>(CheckHandle(KindModelBase, h)); }
ModelRecord* ModelOf(Handle h, int ownLoad = 0) {
  return reinterpret_cast<ModelRecord*>(CheckHandle(KindModel, h, ownLoad));
}

bool DeviceTakesModels() {
  return hardwareMode && (D3D9Caps.hardwareVertexProcessing || D3D9Caps.vertexShader20);
}

int StrideOf(int s, int t, int sets) {
  static const int kBase[3][2] = {{32, 56}, {52, 76}, {72, 96}};
  return kBase[s][t] + 16 * sets;
}

uint32_t FvfOf(int s, int t, int sets) {
  if (s != 0 || t != 0) return 0;
  uint32_t fvf = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfSpecular | static_cast<uint32_t>(sets) << kFvfTexCountShift;
  for (int k = 0; k < sets; ++k) fvf |= FvfTexCoordSize4(k);
  return fvf;
}

// The mesh's group, or -1 when the mesh has none.
int GroupOf(const ModelMesh& m) {
  if (m.skinKind > 2 || !m.source || m.vertexCount < 0) return -1;
  if (m.vertexCount > 0 && (!m.sourceIndices || !m.positions)) return -1;
  if ((m.indexCounts[0] && !m.indices[0]) || (m.indexCounts[1] && !m.indices[1])) return -1;
  const int sets = m.source->texCoordSets;
  if (sets < 0 || sets > 8) return -1;
  return ModelBufferGroup(m.skinKind, m.source->tangentFrame ? 1 : 0, sets);
}

// Bytes of count elements of the given size, or 0 when they do not fit a buffer.
UINT BufferLength(int elementSize, int count) {
  const uint64_t n = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(count > 0 ? count : 0);
  return n <= UINT32_MAX ? static_cast<UINT>(n) : 0;
}

void ClearGroups(ModelBaseRecord* b) {
  std::memset(b->groupBlockCount, 0, sizeof b->groupBlockCount);
  std::memset(b->groupFirst, 0, sizeof b->groupFirst);
  std::memset(b->groupLast, 0, sizeof b->groupLast);
  b->blockCount = 0;
}

void ForgetBlock(ModelBaseRecord* b, const ModelBufferBlock* block) {
  for (int i = 0; i < b->meshCount; ++i) {
    ModelMesh& m = b->meshes[i];
    if (m.block == block) {
      m.block = nullptr;
      m.firstVertex = m.firstIndex = 0;
    }
  }
}

void UnlinkBlock(ModelBaseRecord* b, int g, ModelBufferBlock* block) {
  if (block->previous) block->previous->next = block->next;
  else b->groupFirst[g] = block->next;
  if (block->next) block->next->previous = block->previous;
  else b->groupLast[g] = block->previous;
  ForgetBlock(b, block);
  TrackedFree(block);
  b->groupBlockCount[g]--;
  b->blockCount--;
}

ModelBufferBlock* NewBlock(ModelBaseRecord* b, int g) {
  auto* block = static_cast<ModelBufferBlock*>(TrackedCalloc(sizeof(ModelBufferBlock), __FILE__, __LINE__));
  if (!block) return nullptr;
  block->previous = b->groupLast[g];
  if (b->groupLast[g]) b->groupLast[g]->next = block;
  else b->groupFirst[g] = block;
  b->groupLast[g] = block;
  b->groupBlockCount[g]++;
  b->blockCount++;
  return block;
}

// Unlocks and releases every buffer, frees every block, and leaves the base unbuilt.
void DropAllBlocks(ModelBaseRecord* b, int onLoaderThread) {
  for (int g = 0; g < kModelBufferGroups; ++g) {
    ModelBufferBlock* block = b->groupFirst[g];
    while (block) {
      ModelBufferBlock* next = block->next;
      if (block->vertexBuffer) {
        if (block->lockedVertices) UnlockBufferOnMainThread(block->vertexBuffer, onLoaderThread);
        ReleaseD3D9ObjectOnMainThread(block->vertexBuffer, onLoaderThread);
      }
      if (block->indexBuffer) {
        if (block->lockedIndices) UnlockBufferOnMainThread(block->indexBuffer, onLoaderThread);
        ReleaseD3D9ObjectOnMainThread(block->indexBuffer, onLoaderThread);
      }
      ForgetBlock(b, block);
      TrackedFree(block);
      block = next;
    }
  }
  ClearGroups(b);
  b->built = 0;
}

// Places every mesh in its group's last block, chaining a new block when the
// mesh would bring a block that already holds something to a limit.
bool PlaceMeshes(ModelBaseRecord* b) {
  for (int i = 0; i < b->meshCount; ++i) {
    ModelMesh& m = b->meshes[i];
    m.block = nullptr;
    m.firstVertex = m.firstIndex = 0;
    const int g = GroupOf(m);
    if (g < 0) continue;
    ModelBufferBlock* block = b->groupLast[g] ? b->groupLast[g] : NewBlock(b, g);
    if (!block) return false;
    const int64_t indices = int64_t{m.indexCounts[0]} + m.indexCounts[1];
    const bool holds = block->vertexCount > 0 || block->indexCount > 0;
    if (holds && (block->indexCount + indices >= kModelBlockIndexLimit ||
                  block->vertexCount + int64_t{m.vertexCount} >= kModelBlockVertexLimit)) {
      block = NewBlock(b, g);
      if (!block) return false;
    }
    m.block = block;
    m.firstVertex = block->vertexCount;
    m.firstIndex = block->indexCount;
    block->vertexCount += m.vertexCount;
    block->indexCount += static_cast<int32_t>(indices);
  }
  for (int g = 0; g < kModelBufferGroups; ++g)
    if (b->groupLast[g] && b->groupLast[g]->indexCount == 0) UnlinkBlock(b, g, b->groupLast[g]);
  return true;
}

// Creates and locks both buffers of every block the device can draw; false on a failure.
bool CreateBlockBuffers(ModelBaseRecord* b, int onLoaderThread) {
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 2; ++t)
      for (int sets = 0; sets <= 8; ++sets)
        for (ModelBufferBlock* block = b->groupFirst[ModelBufferGroup(s, t, sets)]; block; block = block->next) {
          block->stride = StrideOf(s, t, sets);
          block->fvf = FvfOf(s, t, sets);
          if ((s > 0 || t == 1) && !UseProgrammableShaders) continue;
          // A block with nothing to hold gets no buffers and is dropped afterwards.
          const UINT vertexBytes = BufferLength(block->stride, block->vertexCount);
          if (vertexBytes == 0 || block->indexCount <= 0) continue;
          void* p = nullptr;
          if (CreateVertexBufferOnMainThread(vertexBytes, D3DUSAGE_WRITEONLY, block->fvf, D3DPOOL_DEFAULT,
                                             &block->vertexBuffer, onLoaderThread) != 0 ||
              LockBufferOnMainThread(block->vertexBuffer, 0, 0, &p, 0, onLoaderThread) != D3D_OK)
            return false;
          block->lockedVertices = static_cast<uint8_t*>(p);
          p = nullptr;
          if (CreateIndexBufferOnMainThread(BufferLength(2, block->indexCount), D3DUSAGE_WRITEONLY,
                                            D3DFMT_INDEX16, D3DPOOL_DEFAULT, &block->indexBuffer,
                                            onLoaderThread) != 0 ||
              LockBufferOnMainThread(block->indexBuffer, 0, 0, &p, 0, onLoaderThread) != D3D_OK)
            return false;
          block->lockedIndices = static_cast<uint16_t*>(p);
        }
  return true;
}

uint8_t* Put(uint8_t* at, const void* data, size_t n) {
  std::memcpy(at, data, n);
  return at + n;
}

void WriteBones(uint8_t*& at, const uint8_t* bones, int n) {
  for (int k = 0; k < n; ++k) *at++ = static_cast<uint8_t>(bones[k] * 3);
}

void WriteMeshVertices(const ModelMesh& m) {
  const ModelBufferBlock* block = m.block;
  const ModelMeshSource& src = *m.source;
  const int t = src.tangentFrame ? 1 : 0;
  uint8_t* at = block->lockedVertices + static_cast<size_t>(m.firstVertex) * static_cast<size_t>(block->stride);
  static const ModelSourceVertex kNoVertex{};
  static const ModelNormalFrame kNoFrame{};
  for (int i = 0; i < m.vertexCount; ++i) {
    // Indices outside the source give zeros.
    const int si = m.sourceIndices[i];
    const bool known = si >= 0 && si < src.vertexCount;
    const ModelSourceVertex& sv = known ? src.vertices[si] : kNoVertex;
    const ModelNormalFrame& nf =
        known && sv.frameIndex >= 0 && sv.frameIndex < src.frameCount ? src.frames[sv.frameIndex] : kNoFrame;
    switch (m.skinKind) {
      case 0:
        at = Put(at, static_cast<const ModelRigidPosition*>(m.positions)[i].position, 12);
        break;
      case 1: {
        const ModelSkin4Position& p = static_cast<const ModelSkin4Position*>(m.positions)[i];
        at = Put(at, p.position, 12);
        WriteBones(at, p.bones, 4);
        at = Put(at, p.weights, 16);
        break;
      }
      default: {
        const ModelSkin8Position& p = static_cast<const ModelSkin8Position*>(m.positions)[i];
        at = Put(at, p.position, 12);
        WriteBones(at, p.bones, 4);
        WriteBones(at, p.bones2, 4);
        at = Put(at, p.weights, 32);
        break;
      }
    }
    if (t) {
      at = Put(at, nf.tangent, 12);
      at = Put(at, nf.binormal, 12);
    }
    at = Put(at, nf.normal, 12);
    at = Put(at, &sv.diffuse, 4);
    at = Put(at, &sv.specular, 4);
    for (int k = 0; k < src.texCoordSets; ++k) {
      const float set[4] = {sv.uv[k][0], sv.uv[k][1], 1.0f, 1.0f};
      at = Put(at, set, 16);
    }
  }
  uint16_t* idx = block->lockedIndices + m.firstIndex;
  if (m.indexCounts[0]) std::memcpy(idx, m.indices[0], m.indexCounts[0] * sizeof(uint16_t));
  if (m.indexCounts[1]) std::memcpy(idx + m.indexCounts[0], m.indices[1], m.indexCounts[1] * sizeof(uint16_t));
}

void ReleaseMeshBuffers(ModelRecord* r) {
  if (!r->base || !r->meshEntries) return;
  for (int i = 0; i < r->base->meshCount; ++i) {
    ModelMeshEntry& e = r->meshEntries[i];
    if (e.dynamicBuffer) {
      ReleaseD3D9ObjectOnMainThread(e.dynamicBuffer, 0);
      e.dynamicBuffer = nullptr;
      e.inUse = 0;
    }
  }
  r->dynamicBuffers = 0;
}

void ReleaseBaseBuffers(ModelBaseRecord* b) {
  if (!b->built) return;
  DropAllBlocks(b, 0);
  for (ModelRecord* m = b->firstModel; m; m = m->next) ReleaseMeshBuffers(m);
}

void FreeMaterial(ModelMaterial& m) {
  TrackedFree(m.colorFile);
  TrackedFree(m.alphaFile);
  m.colorFile = m.alphaFile = nullptr;
  if (m.graph >= 0) DeleteHandle(m.graph);
  m.graph = -1;
}

int CreateModelRecord(HandleHead*) { return 0; }

}  // namespace

const float* GetModelSineTable() { return g_sineTable; }

int InitModelHandles() {
  if (g_initialized || !hardwareMode) return 0;
  static const char kName[] = "３Ｄモデル";
  InitHandleKind(KindModelBase, sizeof(ModelBaseRecord), kModelHandleMax, CreateModelRecord, DeleteModelBaseRecord,
                 kName);
  InitHandleKind(KindModel, sizeof(ModelRecord), kModelHandleMax, CreateModelRecord, DeleteModelHandleRecord, kName);
  const float pi = 3.1415927f;
  for (int i = 0; i < 65536; ++i) g_sineTable[i] = std::sin(2.0f * pi * static_cast<float>(i) / 65536.0f);
  for (Handle& h : ModelDefaultGraphs) h = -1;
  g_initialized = 1;
  return 0;
}

int TermModelHandles() {
  if (!g_initialized) return 0;
  DeleteAllModels();
  DeleteAllModelBases();
  TrackedFree(g_workBuffer);
  g_workBuffer = nullptr;
  g_workBufferSize = 0;
  EndHandleKind(KindModel);
  EndHandleKind(KindModelBase);
  g_initialized = 0;
  return 0;
}

int DeleteAllModels() { return DeleteAllHandles(KindModel, nullptr); }
int DeleteAllModelBases() { return DeleteAllHandles(KindModelBase, nullptr); }

int BuildModelBaseBuffers(Handle base, int restore, int onLoaderThread) {
  if (!DeviceTakesModels()) return 0;
  ModelBaseRecord* b = BaseOf(base);
  if (!b) return -1;
  if (b->built) return 0;
  b->restore = restore;
  ClearGroups(b);
  if (!PlaceMeshes(b) || !CreateBlockBuffers(b, onLoaderThread)) {
    DropAllBlocks(b, onLoaderThread);
    return -1;
  }
  for (int i = 0; i < b->meshCount; ++i) {
    const ModelMesh& m = b->meshes[i];
    if (m.block && m.block->lockedVertices && m.block->lockedIndices) WriteMeshVertices(m);
  }
  for (int g = 0; g < kModelBufferGroups; ++g) {
    ModelBufferBlock* block = b->groupFirst[g];
    while (block) {
      ModelBufferBlock* next = block->next;
      if (!block->vertexBuffer || !block->indexBuffer) {
        UnlinkBlock(b, g, block);
      } else {
        UnlockBufferOnMainThread(block->vertexBuffer, onLoaderThread);
        UnlockBufferOnMainThread(block->indexBuffer, onLoaderThread);
        block->lockedVertices = nullptr;
        block->lockedIndices = nullptr;
      }
      block = next;
    }
  }
  b->built = 1;
  for (ModelRecord* m = b->firstModel; m; m = m->next)
    if (IsHandleLoading(m->head.handle) == 0) CreateModelBuffers(m->head.handle, onLoaderThread);
  return 0;
}

int RestoreModelVertexBuffers(int onLoaderThread) {
  HandleKindManager* m = GetHandleKindManager(KindModelBase);
  if (!m || !m->initialized) return -1;
  ForEachModelRecord(KindModelBase, [&](HandleHead* r) { BuildModelBaseBuffers(r->handle, 1, onLoaderThread); });
  return 0;
}

int ReleaseModelBaseBuffers(Handle base) {
  ModelBaseRecord* b = BaseOf(base);
  if (!b) return -1;
  ReleaseBaseBuffers(b);
  return 0;
}

int ReleaseAllModelBuffers() {
  ForEachModelRecord(KindModelBase, [](HandleHead* r) { ReleaseBaseBuffers(reinterpret_cast<ModelBaseRecord*>(r)); });
  ForEachModelRecord(KindModel, [](HandleHead* r) { ReleaseMeshBuffers(reinterpret_cast<ModelRecord*>(r)); });
  return 0;
}

int ReleaseAllModelDeviceObjects() { return ReleaseAllModelBuffers(); }

int CreateModelBuffers(Handle model, int onLoaderThread) {
  ModelRecord* r = ModelOf(model, onLoaderThread);
  if (!r || !g_initialized) return -1;
  const bool rigid = DeviceTakesModels(), skinned = UseProgrammableShaders != 0;
  ModelBaseRecord* b = r->base;
  if ((!rigid && !skinned) || !b || !r->meshEntries) return 0;
  for (int p = 0; p < b->partCount; ++p) {
    const ModelPart& part = b->parts[p];
    if (!part.inUse) continue;
    for (int k = 0; k < part.meshCount; ++k) {
      const int mi = part.meshIndices[k];
      if (mi < 0 || mi >= b->meshCount) continue;
      const ModelMesh& mesh = b->meshes[mi];
      ModelMeshEntry& e = r->meshEntries[mi];
      if (e.dynamicBuffer || !mesh.block || !(mesh.skinKind == 0 ? rigid : skinned)) continue;
      const UINT bytes = BufferLength(mesh.block->stride, mesh.vertexCount);
      if (bytes == 0 || CreateVertexBufferOnMainThread(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, mesh.block->fvf,
                                                       D3DPOOL_DEFAULT, &e.dynamicBuffer, onLoaderThread) != 0) {
        e.dynamicBuffer = nullptr;
        continue;
      }
      r->dynamicBuffers = 1;
      e.inUse = 1;
    }
  }
  return 0;
}

int ReleaseModelMeshBuffers(Handle model) {
  ModelRecord* r = ModelOf(model);
  if (!r) return -1;
  ReleaseMeshBuffers(r);
  return 0;
}

int DeleteModelBaseRecord(HandleHead* record) {
  auto* b = reinterpret_cast<ModelBaseRecord*>(record);
  if (--b->refCount > 0) return 1;
  ReleaseBaseBuffers(b);
  if (b->materials) {
    for (int i = 0; i < b->materialCount; ++i) FreeMaterial(b->materials[i]);
    if (b->materialsOwned) TrackedFree(b->materials);
    b->materials = nullptr;
  }
  for (int i = 0; b->parts && i < b->partCount; ++i) TrackedFree(b->parts[i].meshIndices);
  TrackedFree(b->parts);
  for (int i = 0; b->meshes && i < b->meshCount; ++i) {
    ModelMesh& m = b->meshes[i];
    TrackedFree(m.sourceIndices);
    TrackedFree(m.positions);
    TrackedFree(m.indices[0]);
    TrackedFree(m.indices[1]);
  }
  TrackedFree(b->meshes);
  TrackedFree(b->data);
  b->parts = nullptr;
  b->meshes = nullptr;
  b->data = nullptr;
  return 0;
}

int DeleteModelHandleRecord(HandleHead* record) {
  auto* r = reinterpret_cast<ModelRecord*>(record);
  ModelBaseRecord* b = r->base;
  if (b) {
    ReleaseMeshBuffers(r);
    TrackedFree(r->meshEntries);
    for (void*& w : r->workBuffers) {
      TrackedFree(w);
      w = nullptr;
    }
    if (b->rigidBodyCount > 0) ReleaseModelPhysics(r);
    TrackedFree(r->rigidBodies);
    TrackedFree(r->joints);
    if (r->overrides) {
      for (int i = 0; i < b->materialCount; ++i) {
        ModelMaterialOverride& o = r->overrides[i];
        if (!o.present) continue;
        FreeMaterial(o.material);
        o.present = 0;
      }
      if (r->overridesOwned) TrackedFree(r->overrides);
    }
    if (r->previous) r->previous->next = r->next;
    else b->firstModel = r->next;
    if (r->next) r->next->previous = r->previous;
    else b->lastModel = r->previous;
    b->modelCount--;
    r->base = nullptr;
    DeleteHandle(r->baseHandle);
  }
  TrackedFree(r->data);
  r->data = nullptr;
  return 0;
}

void BuildModelNormalPixels(const uint32_t* heights, int w, int h, int pitch, float bumpScale, uint32_t* out) {
  const float s = bumpScale < 1e-6f ? 1e-6f : bumpScale;
  auto height = [&](int x, int y) {
    return static_cast<float>((heights[static_cast<size_t>(y) * pitch + x] >> 16) & 0xFF);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float h0 = height(x, y);
      const float a = (height(x + 1 < w ? x + 1 : 0, y) - h0) / 255.0f;
      const float b = (height(x, y + 1 < h ? y + 1 : 0) - h0) / 255.0f;
      float n[3] = {-s * a, -s * b, s * s};
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      uint32_t px = 0;
      for (int c = 0; c < 3; ++c) {
        const auto v = static_cast<uint32_t>(static_cast<int>((n[c] / len + 1.0f) * 127.5f));
        px |= (v & 0xFF) << (16 - 8 * c);
      }
      out[static_cast<size_t>(y) * pitch + x] = px;
    }
}

}  // namespace d3d9layer
