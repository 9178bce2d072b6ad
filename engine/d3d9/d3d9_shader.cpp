// The built-in shader archives and tables, the built-in shader objects, the
// vertex declarations and the colour volume texture.
#include "d3d9/d3d9_shader.h"

#include <cstring>

#include "core/archivedir.h"
#include "core/log.h"
#include "core/memory.h"

// The front-end's view (display.h).
ArchiveState FilterShaderArchive{};
RgbaMixShaderTableRecord RgbaMixShaderTable{};

namespace d3d9layer {

FixedShaderTablesRecord FixedShaderTables{};
ArchiveState BaseShaderArchive{};
int ShaderArchivesLoaded = 0;

namespace {

constexpr int kMixEntries = 64 * 4;

struct Buffers {
  uint8_t* base;
  uint8_t* mix;
  uint8_t* filter;
  uint8_t* fixed;
};
Buffers g_buffers{};
ShaderBlob g_override[4]{};

ShaderBlob BlobOf(int i) {
  static const ShaderBlob kBuiltin[4] = {{BaseShaderBlob, BaseShaderBlobSize},
                                         {FilterShaderBlob, FilterShaderBlobSize},
                                         {RgbaMixShaderBlob, RgbaMixShaderBlobSize},
                                         {FixedShaderBlob, FixedShaderBlobSize}};
  return g_override[i].data ? g_override[i] : kBuiltin[i];
}

// A new buffer holding the blob unpacked, or null (a malformed block among the
// reasons).
uint8_t* Unpack(const ShaderBlob& blob, uint32_t* size) {
  if (blob.size < ZVA_LZ_HEADER_SIZE) return nullptr;
  const uint32_t n = DecompressArchiveData(blob.data, nullptr);
  if (n == 0 || n == ZVA_LZ_BAD) return nullptr;
  auto* buffer = static_cast<uint8_t*>(TrackedAlloc(n, __FILE__, __LINE__));
  if (!buffer) return nullptr;
  if (ExpandArchiveLz(blob.data, blob.size, buffer, n) != 0) {
    TrackedFree(buffer);
    return nullptr;
  }
  *size = n;
  return buffer;
}

// A table of count u16 sizes, then the code of each entry: code pointers (null
// for size 0) and sizes. False when the sizes run past the buffer.
bool WalkCodeTable(const uint8_t* buffer, uint32_t size, int count, const uint8_t** code, uint16_t* sizes) {
  size_t at = static_cast<size_t>(count) * 2;
  if (at > size) return false;
  for (int i = 0; i < count; ++i) {
    const uint16_t n = static_cast<uint16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
    sizes[i] = n;
    code[i] = nullptr;
    if (n == 0) continue;
    if (n > size - at) return false;
    code[i] = buffer + at;
    at += n;
  }
  return true;
}

void FreeBuffers() {
  for (uint8_t** b : {&g_buffers.base, &g_buffers.mix, &g_buffers.filter, &g_buffers.fixed}) {
    if (*b) TrackedFree(*b);
    *b = nullptr;
  }
}

void ClearTables() {
  std::memset(&RgbaMixShaderTable, 0, sizeof RgbaMixShaderTable);
  std::memset(FixedShaderTables.vertexCode, 0, sizeof FixedShaderTables.vertexCode);
  std::memset(FixedShaderTables.vertexSize, 0, sizeof FixedShaderTables.vertexSize);
  std::memset(FixedShaderTables.pixelCode, 0, sizeof FixedShaderTables.pixelCode);
  std::memset(FixedShaderTables.pixelSize, 0, sizeof FixedShaderTables.pixelSize);
}

bool LoadAll() {
  uint32_t size = 0;
  g_buffers.base = Unpack(BlobOf(0), &size);
  ClearArchiveState(&BaseShaderArchive);
  if (!g_buffers.base || OpenArchiveMem(&BaseShaderArchive, g_buffers.base, size, nullptr) != 0) return false;

  g_buffers.mix = Unpack(BlobOf(2), &size);
  if (!g_buffers.mix || !WalkCodeTable(g_buffers.mix, size, kMixEntries, &RgbaMixShaderTable.code[0][0],
                                       &RgbaMixShaderTable.size[0][0]))
    return false;

  g_buffers.filter = Unpack(BlobOf(1), &size);
  ClearArchiveState(&FilterShaderArchive);
  if (!g_buffers.filter || OpenArchiveMem(&FilterShaderArchive, g_buffers.filter, size, nullptr) != 0) return false;

  // One table: the vertex entries, then the pixel entries.
  g_buffers.fixed = Unpack(BlobOf(3), &size);
  if (!g_buffers.fixed) return false;
  const size_t v = kFixedVertexEntries, p = kFixedPixelEntries;
  if (static_cast<size_t>(size) < (v + p) * 2) return false;
  // Walk the vertex sizes with the pixel entries' sizes counted as the code
  // that follows, then the pixel entries from where the vertex code ended.
  uint64_t total = 0;
  for (size_t i = 0; i < v + p; ++i) total += g_buffers.fixed[2 * i] | g_buffers.fixed[2 * i + 1] << 8;
  if (total > size - (v + p) * 2) return false;
  const uint8_t* at = g_buffers.fixed + (v + p) * 2;
  for (size_t i = 0; i < v + p; ++i) {
    const uint16_t n = static_cast<uint16_t>(g_buffers.fixed[2 * i] | g_buffers.fixed[2 * i + 1] << 8);
    const uint8_t* code = n ? at : nullptr;
    at += n;
    if (i < v) {
      FixedShaderTables.vertexSize[i] = n;
      FixedShaderTables.vertexCode[i] = code;
    } else {
      FixedShaderTables.pixelSize[i - v] = n;
      FixedShaderTables.pixelCode[i - v] = code;
    }
  }
  return true;
}

}  // namespace

void SetBuiltinShaderBlobs(const ShaderBlob* base, const ShaderBlob* filter, const ShaderBlob* mix,
                           const ShaderBlob* fixed) {
  const ShaderBlob* given[4] = {base, filter, mix, fixed};
  for (int i = 0; i < 4; ++i) g_override[i] = given[i] ? *given[i] : ShaderBlob{};
}

int LoadBuiltinShaderArchives() {
  if (ShaderArchivesLoaded) return 1;
  if (LoadAll()) {
    ShaderArchivesLoaded = 1;
    return 1;
  }
  if (!IsArchiveClosed(&BaseShaderArchive)) CloseArchiveMem(&BaseShaderArchive);
  if (!IsArchiveClosed(&FilterShaderArchive)) CloseArchiveMem(&FilterShaderArchive);
  FreeBuffers();
  ClearTables();
  return 0;
}

int FreeBuiltinShaderArchives() {
  if (!ShaderArchivesLoaded) return 1;
  CloseArchiveMem(&BaseShaderArchive);
  CloseArchiveMem(&FilterShaderArchive);
  FreeBuffers();
  ClearTables();
  ShaderArchivesLoaded = 0;
  return 1;
}

}  // namespace d3d9layer
