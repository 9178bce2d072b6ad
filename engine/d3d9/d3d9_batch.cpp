// The vertex batch and the scene bracket.
#include "d3d9/d3d9_batch.h"

#include <cstring>

#include "core/asyncload.h"
#include "core/system.h"

namespace d3d9layer {

namespace {

alignas(16) uint8_t g_kind0[kBatchCapacity[0] * kBatchStride[0]];
alignas(16) uint8_t g_kind1[65536];
alignas(16) uint8_t g_kind2[65536];

VertexBatchRecord InitialBatch() {
  VertexBatchRecord b{};
  b.buffers[0] = g_kind0;
  b.buffers[1] = g_kind1;
  b.buffers[2] = g_kind2;
  b.textureCount = 1;
  b.writePtr = g_kind1;
  return b;
}

auto& B = VertexBatch;

void DrawPending() {
  const int kind = B.textureCount;
  UseD3D9Fvf(kBatchFvf[kind]);
  D3D9DevDrawPrimitiveUP(B.primitiveType, static_cast<UINT>(BatchPrimitiveCount(B.primitiveType, B.vertexCount)),
                         B.buffers[kind], static_cast<UINT>(kBatchStride[kind]));
}

int FlushOnMainThread(MainThreadRequest*) { return FlushVertexBatch(0); }

}  // namespace

int BatchPrimitiveCount(int type, int n) {
  switch (type) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    case 5:
    case 6: return n - 2;
    default: return 0;
  }
}

void UseD3D9Fvf(uint32_t fvf) {
  if (D3D9StateCache.fvf == fvf) return;
  D3D9DevSetFVF(fvf);
  D3D9StateCache.fvf = fvf;
  D3D9StateCache.vertexDeclaration = nullptr;
}

VertexBatchRecord VertexBatch = InitialBatch();
uint32_t DrawDiffuseColor = 0;
int BatchDrawSuppressed = 0;
IDirect3DTexture9* LastDrawKindTexture = nullptr;
uint32_t LastDrawKindFlags = 0;

int FlushVertexBatch(int fromLoaderThread) {
  if (fromLoaderThread) {
    MainThreadRequest request{};
    request.func = FlushOnMainThread;
    return RequestMainThreadCall(&request);
  }
  if (!HasD3D9Device()) return -1;
  if (B.vertexCount != 0 && !IsQuitRequested()) {
    if (!D3D9SceneOpen) BeginD3D9Scene();
    if (!BatchDrawSuppressed) DrawPending();
  }
  B.vertexCount = 0;
  B.writePtr = B.buffers[B.textureCount];
  return 0;
}

int FlushPendingVertices() { return FlushVertexBatch(0); }

void BeginD3D9Scene() {
  if (!HasDirect3D9() || D3D9SceneOpen) return;
  D3D9DevBeginScene();
  D3D9SceneOpen = 1;
  LastDrawKindTexture = nullptr;
  LastDrawKindFlags = 0;
}

void EndD3D9Scene() {
  if (!HasDirect3D9() || !D3D9SceneOpen) return;
  D3D9DevEndScene();
  D3D9SceneOpen = 0;
}

void* AppendBatchVertices(int primitiveType, int n) {
  const int kind = B.textureCount;
  if (B.primitiveType != primitiveType || B.vertexCount + n >= kBatchCapacity[kind]) {
    if (B.vertexCount != 0) DrawPending();
    B.vertexCount = 0;
    B.writePtr = B.buffers[kind];
    B.primitiveType = primitiveType;
  }
  uint8_t* at = B.writePtr;
  B.writePtr += n * kBatchStride[kind];
  B.vertexCount += n;
  return at;
}

void SetBatchTextureCount(int count) {
  if (count < 0 || count >= kBatchKinds) return;
  // The pending vertices belong to the old kind's buffer and stride.
  if (count != B.textureCount && B.vertexCount != 0) FlushVertexBatch(0);
  B.textureCount = count;
  B.writePtr = B.buffers[count] + B.vertexCount * kBatchStride[count];
}

void PrefillVertexBatch() {
  for (int kind = 0; kind < kBatchKinds; ++kind) {
    for (int i = 0; i < kBatchCapacity[kind]; ++i) {
      uint8_t* v = B.buffers[kind] + i * kBatchStride[kind];
      const float z = 0.0f, rhw = 1.0f;
      std::memcpy(v + 8, &z, 4);
      std::memcpy(v + 12, &rhw, 4);
      if (kind == 2) {
        const uint32_t white = 0xFFFFFFFFu;
        std::memcpy(v + 20, &white, 4);
      }
    }
  }
}

void ResetVertexBatch(int textureCount) {
  B.vertexCount = 0;
  B.textureCount = textureCount;
  B.writePtr = B.buffers[textureCount];
}

void ResetD3D9BatchState() {
  B = InitialBatch();
  DrawDiffuseColor = 0;
  BatchDrawSuppressed = 0;
  LastDrawKindTexture = nullptr;
  LastDrawKindFlags = 0;
}

}  // namespace d3d9layer
