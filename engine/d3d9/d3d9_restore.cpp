// Release and restore of the device objects around a device rebuild: the
// staging pool, the graph textures, then the buffers and shaders.
#include <vector>

#include "core/handle.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/services.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/d3d9_texture.h"

namespace d3d9layer {

namespace {

// Calls visit with the view of every graph, lowest slot first.
template <class Visit>
void ForEachGraph(Visit visit) {
  HandleKindManager* m = GetHandleKindManager(KindGraph);
  if (m == nullptr || !m->initialized || m->slots == nullptr || m->count == 0) return;
  EnterLock(&m->lock);
  for (int i = m->lowIndex; i <= m->highIndex && i < m->maxCount; ++i) {
    const HandleHead* head = m->slots[i];
    GraphTextureView view{};
    if (head != nullptr && Services().graphics.GetGraphTextureView(head->handle, 1, &view) == 0) visit(view);
  }
  LeaveLock(&m->lock);
}

// Pool slots, walked until the valid ones have all been met.
template <class Visit>
void ForEachValidSlot(Visit visit) {
  int met = 0;
  for (int i = 0; i < kMemTextureSlotCount && met < MemTexturePool.count; ++i) {
    if (!MemTexturePool.slots[i].valid) continue;
    ++met;
    visit(MemTexturePool.slots[i]);
  }
}

// The piece whose texture the state cache holds as the blend texture, kept
// over a rebuild: the cache must not hold a freed texture, and gets the
// piece's new one back at the restore.
const OriginalImagePiece* g_blendPiece = nullptr;

void ForgetReleasedTextures() {
  D3D9StateCacheRecord& c = D3D9StateCache;
  c.drawTexture = nullptr;
  c.blendTexture = nullptr;
  c.blendStatesDirty = 1;
  c.blendTexturesDirty = 1;
  for (D3D9StageSetup& st : D3D9CurrentBlend.stages) st.texture = 0;
  LastDrawKindTexture = nullptr;
  DrawStatesChanged = 1;
}

}  // namespace

int ReleaseAllD3D9Resources() {
  ForEachValidSlot([](MemTextureSlot& s) {
    if (s.texture != nullptr) {
      ReleaseD3D9Object(s.texture);
      s.texture = nullptr;
    }
  });
  // The movies are told after the walk, outside the graph kind's lock.
  std::vector<int> movies;
  g_blendPiece = nullptr;
  ForEachGraph([&movies](const GraphTextureView& v) {
    if (v.image != nullptr && D3D9StateCache.blendTexture != nullptr)
      for (int i = 0; i < v.image->pieceCount; ++i)
        if (v.image->pieces[i].texture == D3D9StateCache.blendTexture) g_blendPiece = &v.image->pieces[i];
    if (v.image != nullptr) ReleaseOriginalImageTextures(v.image);
    if (v.movieHandle != -1) movies.push_back(v.movieHandle);
  });
  for (int movie : movies) Services().movies.MarkMovieSurfaceLost(movie);
  ReleaseD3D9BufferAndShaderObjects();
  ForgetReleasedTextures();
  return 0;
}

int RestoreD3D9Resources() {
  if (!HasD3D9Device()) return 0;
  ForEachValidSlot([](MemTextureSlot& s) {
    if (s.texture != nullptr) return;
    const D3DFORMAT f = s.formatIndex >= 0 && s.formatIndex < kTextureFormatCount ? TextureFormatTable[s.formatIndex]
                                                                                  : D3DFMT_UNKNOWN;
    if (D3D9DevCreateTexture(static_cast<UINT>(s.width), static_cast<UINT>(s.height), static_cast<UINT>(s.levels),
                             D3DUSAGE_DYNAMIC, f, D3DPOOL_SYSTEMMEM, &s.texture, nullptr) != D3D_OK) {
      s.texture = nullptr;
      WriteLog("メモリテクスチャの作成に失敗しました\n");
    }
  });
  const OriginalImagePiece* blendPiece = nullptr;
  ForEachGraph([&blendPiece](const GraphTextureView& v) {
    if (v.image == nullptr) return;
    CreateOriginalImageTextures(v.image, 0);
    for (int i = 0; i < v.image->pieceCount; ++i)
      if (&v.image->pieces[i] == g_blendPiece) blendPiece = g_blendPiece;
  });
  // The blend graph's new texture, when its graph is still there.
  if (blendPiece != nullptr && blendPiece->texture != nullptr)
    D3D9StateCache.blendTexture = static_cast<IDirect3DTexture9*>(blendPiece->texture);
  g_blendPiece = nullptr;
  RestoreD3D9BufferAndShaderObjects();
  return 0;
}

}  // namespace d3d9layer
