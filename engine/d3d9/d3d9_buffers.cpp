// Shader, vertex-buffer and index-buffer handles: their code and data, the
// delete callbacks and the release and restore of their device objects.
#include <climits>
#include <cstring>

#include "core/asyncload.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "d3d9/d3d9_shader.h"
#include "platform/os/bytes.h"

// The front-end's current user shader handles (display.h).
namespace {
int* g_userVertexShader = nullptr;
int* g_userPixelShader = nullptr;
}  // namespace

void SetUserShaderHandleRefs(int* vertexHandle, int* pixelHandle) {
  g_userVertexShader = vertexHandle;
  g_userPixelShader = pixelHandle;
}

int GetShaderHandleType(int handle) {
  const auto* rec = reinterpret_cast<const d3d9layer::ShaderRecord*>(CheckHandle(KindShader, handle, 0));
  if (rec == nullptr) return -1;
  return rec->isVertexShader ? 1 : 0;
}

DeviceHandleKindInfo GetDeviceHandleKindInfo(int kind) {
  switch (kind) {
    case KindShader: return {static_cast<int>(sizeof(d3d9layer::ShaderRecord)), d3d9layer::DeleteShaderHandleRecord};
    case KindVertexBuffer:
      return {static_cast<int>(sizeof(d3d9layer::VertexBufferRecord)), d3d9layer::DeleteBufferHandleRecord};
    case KindIndexBuffer:
      return {static_cast<int>(sizeof(d3d9layer::IndexBufferRecord)), d3d9layer::DeleteBufferHandleRecord};
    default: return {static_cast<int>(sizeof(HandleHead)), nullptr};
  }
}

namespace d3d9layer {

namespace {

void FreeCallerCode(const void* code, int freeCode) {
  if (freeCode && code) TrackedFree(const_cast<void*>(code));
}

// Calls fn(record) for every record of the kind, lowest slot first.
template <class Record, class Fn>
void ForEachRecord(int kind, Fn&& fn) {
  HandleKindManager* m = GetHandleKindManager(kind);
  if (!m || !m->initialized) return;
  EnterLock(&m->lock);
  if (m->count > 0)
    for (int i = m->lowIndex; i <= m->highIndex; ++i)
      if (HandleHead* h = m->slots[i]) fn(reinterpret_cast<Record*>(h));
  LeaveLock(&m->lock);
}

void CreateShaderHandleLoadBody(AsyncLoadEntry* entry) {
  uint32_t at = 0;
  const int handle = static_cast<int>(GetAsyncArgU32(entry->args, &at));
  const int vertex = static_cast<int>(GetAsyncArgU32(entry->args, &at));
  const void* code = reinterpret_cast<const void*>(GetAsyncArgPtr(entry->args, &at));
  const int size = static_cast<int>(GetAsyncArgU32(entry->args, &at));
  const int freeCode = static_cast<int>(GetAsyncArgU32(entry->args, &at));
  const int r = SetShaderHandleCode(handle, 1, size, vertex, code, freeCode);
  DecHandleLoadCount(handle);
  if (r != 0) DeleteHandle(handle);
}

int QueueShaderLoad(int handle, int vertex, const void* code, int size, int freeCode) {
  uint8_t* block = nullptr;
  AsyncLoadEntry* entry = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t at = 0;
    PutAsyncArgU32(block, &at, static_cast<uint32_t>(handle));
    PutAsyncArgU32(block, &at, static_cast<uint32_t>(vertex));
    PutAsyncArgPtr(block, &at, reinterpret_cast<uintptr_t>(code));
    PutAsyncArgU32(block, &at, static_cast<uint32_t>(size));
    PutAsyncArgU32(block, &at, static_cast<uint32_t>(freeCode));
    if (pass == 0) {
      entry = AllocAsyncLoadEntry(at);
      if (!entry) return -1;
      block = entry->args;
    }
  }
  entry->func = CreateShaderHandleLoadBody;
  // The count goes up before the entry is queued, so that the body always
  // finds it raised.
  HandleKindManager* m = GetHandleKindManager(KindShader);
  EnterLock(&m->lock);
  if (IncHandleLoadCount(handle, -1) != 0) {
    LeaveLock(&m->lock);
    FreeAsyncLoadEntry(entry);
    return -1;
  }
  if (AddAsyncLoadEntry(entry) != 0) {
    DecHandleLoadCount(handle);
    LeaveLock(&m->lock);
    FreeAsyncLoadEntry(entry);
    return -1;
  }
  if (HandleHead* head = CheckHandle(KindShader, handle, 1)) head->asyncEntryIndex = entry->slot;
  LeaveLock(&m->lock);
  return 0;
}

template <class Record, class Buffer>
int WriteBufferData(int kind, int first, const void* data, int count, int handle, const char* lockFailure) {
  auto* rec = reinterpret_cast<Record*>(CheckHandle(kind, handle));
  if (!rec || first < 0 || count < 0 || static_cast<int64_t>(first) + count > rec->elementCount) return -1;
  const size_t offset = static_cast<size_t>(rec->elementSize) * static_cast<size_t>(first);
  const size_t bytes = static_cast<size_t>(rec->elementSize) * static_cast<size_t>(count);
  // Nothing to copy: a lock of size 0 would take the whole buffer.
  if (bytes == 0) return 0;
  if (!data || offset + bytes > UINT_MAX) return -1;
  if (Buffer* b = rec->buffer) {
    void* p = nullptr;
    if (D3D9BufLock(b, static_cast<UINT>(offset), static_cast<UINT>(bytes), &p, 0) != D3D_OK) {
      WriteLog(lockFailure);
      return -1;
    }
    std::memcpy(p, data, bytes);
    D3D9BufUnlock(b);
  }
  // The restore writes the system copy into a new buffer from the copy itself.
  if (rec->systemCopy + offset != data) std::memcpy(rec->systemCopy + offset, data, bytes);
  return 0;
}

}  // namespace

void FindShaderConstantTable(const uint8_t* code, size_t size, int32_t* count, const uint8_t** info) {
  *count = 0;
  *info = nullptr;
  if (!code || size < 40 || code[4] != 0xFE || code[5] != 0xFF || std::memcmp(code + 8, "CTAB", 4) != 0) return;
  const size_t commentEnd = 8 + 4 * static_cast<size_t>(Le32(code + 4) >> 16 & 0x7FFF);
  const uint32_t n = Le32(code + 24);
  if (commentEnd > size || n > INT32_MAX || 40 + static_cast<uint64_t>(n) * kShaderConstantInfoBytes > commentEnd)
    return;
  *count = static_cast<int32_t>(n);
  *info = n ? code + 40 : nullptr;
}

int SetShaderHandleCode(int handle, int onLoaderThread, int size, int vertex, const void* code, int freeCode) {
  auto* rec = reinterpret_cast<ShaderRecord*>(CheckHandle(KindShader, handle, onLoaderThread ? 1 : 0));
  if (!rec || !code || size <= 0) {
    FreeCallerCode(code, freeCode);
    return -1;
  }
  const auto* bytes = static_cast<const uint8_t*>(code);
  IUnknown* object = nullptr;
  HRESULT hr = D3DERR_INVALIDCALL;
  if (CheckShaderContainer(bytes, static_cast<size_t>(size), vertex ? 1 : 0) == 0) {
    if (vertex) {
      IDirect3DVertexShader9* s = nullptr;
      hr = CreateVertexShaderOnMainThread(reinterpret_cast<const uint32_t*>(bytes), &s, onLoaderThread);
      object = hr == D3D_OK ? s : nullptr;
    } else {
      IDirect3DPixelShader9* s = nullptr;
      hr = CreatePixelShaderOnMainThread(reinterpret_cast<const uint32_t*>(bytes), &s, onLoaderThread);
      object = hr == D3D_OK ? s : nullptr;
    }
  }
  uint8_t* copy = nullptr;
  if (!object) {
    WriteLog("頂点シェーダーの作成に失敗しました\n");
  } else if (!(copy = static_cast<uint8_t*>(TrackedCalloc(static_cast<size_t>(size), __FILE__, __LINE__)))) {
    WriteLog("メモリの確保に失敗しました");
  }
  if (!copy) {
    if (object) ReleaseD3D9ObjectOnMainThread(object, onLoaderThread);
    FreeCallerCode(code, freeCode);
    return -1;
  }
  std::memcpy(copy, bytes, static_cast<size_t>(size));
  // Code given again replaces the old code and object.
  if (rec->code) TrackedFree(rec->code);
  if (rec->shader) ReleaseD3D9ObjectOnMainThread(rec->shader, onLoaderThread);
  rec->isVertexShader = vertex ? 1 : 0;
  rec->code = copy;
  rec->codeSize = static_cast<uint32_t>(size);
  FindShaderConstantTable(copy, static_cast<size_t>(size), &rec->constantCount, &rec->constantInfo);
  rec->shader = object;
  FreeCallerCode(code, freeCode);
  return 0;
}

int CreateShaderHandleFromMem(int vertex, const void* code, int size, int freeCode, int async) {
  HandleKindManager* m = GetHandleKindManager(KindShader);
  if (!HasD3D9Device() || !UseProgrammableShaders || !m || !m->initialized) {
    FreeCallerCode(code, freeCode);
    return -1;
  }
  const int handle = CreateHandle(KindShader, -1);
  if (handle == -1) {
    FreeCallerCode(code, freeCode);
    return -1;
  }
  if (async) {
    if (QueueShaderLoad(handle, vertex, code, size, freeCode) != 0) {
      DeleteHandle(handle);
      FreeCallerCode(code, freeCode);
      return -1;
    }
    return handle;
  }
  if (SetShaderHandleCode(handle, 0, size, vertex, code, freeCode) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int LoadPixelShaderFromMem(const void* code, int size) {
  return CreateShaderHandleFromMem(0, code, size, 0, GetAsyncLoadFlag());
}

int DeleteShaderHandleRecord(HandleHead* record) {
  auto* rec = reinterpret_cast<ShaderRecord*>(record);
  if (g_userVertexShader && *g_userVertexShader == record->handle) *g_userVertexShader = 0;
  if (g_userPixelShader && *g_userPixelShader == record->handle) *g_userPixelShader = 0;
  if (rec->code) TrackedFree(rec->code);
  rec->code = nullptr;
  if (rec->shader) ReleaseD3D9ObjectOnMainThread(rec->shader, IsAsyncLoadThread());
  rec->shader = nullptr;
  return 0;
}

int WriteVertexBufferData(int first, const void* data, int count, int handle) {
  return WriteBufferData<VertexBufferRecord, IDirect3DVertexBuffer9>(KindVertexBuffer, first, data, count, handle,
                                                                     "頂点バッファのロックに失敗しました\n");
}

int WriteIndexBufferData(int first, const void* data, int count, int handle) {
  return WriteBufferData<IndexBufferRecord, IDirect3DIndexBuffer9>(KindIndexBuffer, first, data, count, handle,
                                                                   "インデックスバッファのロックに失敗しました\n");
}

// Kinds 15 and 16 share the layout up to the buffer pointer's type.
int DeleteBufferHandleRecord(HandleHead* record) {
  auto* rec = reinterpret_cast<VertexBufferRecord*>(record);
  if (rec->buffer) ReleaseD3D9Object(rec->buffer);
  rec->buffer = nullptr;
  // The system copy goes with its record.
  if (rec->systemCopy) TrackedFree(rec->systemCopy);
  rec->systemCopy = nullptr;
  return 0;
}

void ReleaseD3D9BufferAndShaderObjects() {
  ForEachRecord<VertexBufferRecord>(KindVertexBuffer, [](VertexBufferRecord* r) {
    if (r->buffer) ReleaseD3D9Object(r->buffer);
    r->buffer = nullptr;
  });
  ForEachRecord<IndexBufferRecord>(KindIndexBuffer, [](IndexBufferRecord* r) {
    if (r->buffer) ReleaseD3D9Object(r->buffer);
    r->buffer = nullptr;
  });
  ForEachRecord<ShaderRecord>(KindShader, [](ShaderRecord* r) {
    if (r->shader) ReleaseD3D9Object(r->shader);
    r->shader = nullptr;
  });
}

void RestoreD3D9BufferAndShaderObjects() {
  if (D3D9Caps.hardwareVertexProcessing || D3D9Caps.vertexShader20) {
    ForEachRecord<VertexBufferRecord>(KindVertexBuffer, [](VertexBufferRecord* r) {
      const size_t length = static_cast<size_t>(r->elementSize) * static_cast<size_t>(r->elementCount);
      if (length > UINT_MAX ||
          CreateVertexBufferOnMainThread(static_cast<UINT>(length), D3DUSAGE_WRITEONLY,
                                         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
                                         D3DPOOL_DEFAULT, &r->buffer, 0) != 0) {
        r->buffer = nullptr;
        WriteLog("頂点バッファの作成に失敗しました\n");
        return;
      }
      WriteVertexBufferData(0, r->systemCopy, r->elementCount, r->head.handle);
    });
    ForEachRecord<IndexBufferRecord>(KindIndexBuffer, [](IndexBufferRecord* r) {
      const size_t length = static_cast<size_t>(r->elementSize) * static_cast<size_t>(r->elementCount);
      if (length > UINT_MAX || CreateIndexBufferOnMainThread(static_cast<UINT>(length), D3DUSAGE_WRITEONLY,
                                                             D3DFMT_INDEX16, D3DPOOL_DEFAULT, &r->buffer, 0) != 0) {
        r->buffer = nullptr;
        WriteLog("インデックスバッファの作成に失敗しました\n");
        return;
      }
      WriteIndexBufferData(0, r->systemCopy, r->elementCount, r->head.handle);
    });
  }
  ForEachRecord<ShaderRecord>(KindShader, [](ShaderRecord* r) {
    if (!r->code) return;
    const auto* code = reinterpret_cast<const uint32_t*>(r->code);
    if (r->isVertexShader) {
      IDirect3DVertexShader9* s = nullptr;
      r->shader = D3D9DevCreateVertexShader(code, &s) == D3D_OK ? s : nullptr;
    } else {
      IDirect3DPixelShader9* s = nullptr;
      r->shader = D3D9DevCreatePixelShader(code, &s) == D3D_OK ? s : nullptr;
    }
  });
}

}  // namespace d3d9layer
