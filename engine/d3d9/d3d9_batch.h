// The vertex batch: screen-space vertices of the layer's draws gathered in
// plain memory and drawn in one DrawPrimitiveUP when the batch must be emptied,
// and the scene bracket. World-space kinds are not batched (nothing appends
// them). Main thread only; a loader thread flushes through the main thread.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

// A screen-space vertex without a texture (20 bytes) and with two (40 bytes).
struct BatchVertexPlain {
  float x, y, z, rhw;
  uint32_t color;
};
struct BatchVertexTex2 {
  float x, y, z, rhw;
  uint32_t color, specular;
  float u1, v1, u2, v2;
};
static_assert(sizeof(BatchVertexPlain) == 20 && sizeof(BatchVertexTex2) == 40, "batch vertex layouts");

// The vertex kind is the texture count: 0, 1 or 2.
constexpr int kBatchKinds = 3;
constexpr uint32_t kBatchFvf[kBatchKinds] = {0x44, 0x144, 0x2C4};
constexpr int kBatchStride[kBatchKinds] = {20, 28, 40};
constexpr int kBatchCapacity[kBatchKinds] = {3225, 2340, 1638};

struct VertexBatchRecord {
  int32_t primitiveType;  // D3DPRIMITIVETYPE of the pending vertices
  int32_t vertexCount;
  int32_t textureCount;   // the kind of the next vertices
  uint8_t* writePtr;      // buffer of the kind + vertexCount x stride
  uint8_t* buffers[kBatchKinds];
};
extern VertexBatchRecord VertexBatch;
extern uint32_t DrawDiffuseColor;  // ARGB of graph and box vertices
extern int BatchDrawSuppressed;    // 1: a flush discards the pending vertices
// The draw-kind key of the last application, cleared at every scene start.
extern IDirect3DTexture9* LastDrawKindTexture;
extern uint32_t LastDrawKindFlags;

// Primitives of n vertices of a D3DPRIMITIVETYPE (0 for an unknown type).
int BatchPrimitiveCount(int type, int n);
// Sets the flexible vertex format unless the state cache holds it; the cached
// vertex declaration is then none.
void UseD3D9Fvf(uint32_t fvf);
// FlushVertexBatch (d3d9_layer.h): with fromLoaderThread not 0 the flush runs
// on the main thread; -1 without a device.
int FlushPendingVertices();
void BeginD3D9Scene();
void EndD3D9Scene();

// Where n vertices of primitive type go (appending rule): in place when the
// type matches and they fit strictly below the capacity, else after drawing
// the pending vertices (even while suppressed). The caller writes x, y, z, the
// colour and texture coordinates; rhw and specular stay as pre-filled.
void* AppendBatchVertices(int primitiveType, int n);
// Selects the kind of the next vertices; pending vertices of another kind are
// drawn first.
void SetBatchTextureCount(int count);
// Hardware start: z 0 and rhw 1 in every slot, specular white in kind 2; the
// batch empty with the given texture count.
void PrefillVertexBatch();
void ResetVertexBatch(int textureCount);
void ResetD3D9BatchState();  // program start

}  // namespace d3d9layer
