// The shader constant manager: four areas write constants of six types; for
// every register the highest active area using it decides what the device
// holds. Only registers whose value may have changed are sent, a run of them in
// one call; every value sent is kept for a resend after a device rebuild.
#include <cstring>

#include "core/log.h"
#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

namespace {

constexpr int kCapacity[kShaderConstTypes] = {256, 16, 16, 224, 16, 16};
constexpr int kElementSize[kShaderConstTypes] = {16, 16, 4, 16, 16, 4};
constexpr uint8_t kNoOwner = 255;

ShaderConstManager g_manager;

uint8_t* Element(ShaderConstBlock& b, int type, int reg) { return b.data + reg * kElementSize[type]; }

void SendToDevice(int type, int first, const void* data, int count) {
  if (!HasD3D9Device()) return;
  const UINT f = static_cast<UINT>(first), n = static_cast<UINT>(count);
  switch (type) {
    case 0: D3D9DevSetVertexShaderConstantF(f, static_cast<const float*>(data), n); break;
    case 1: D3D9DevSetVertexShaderConstantI(f, static_cast<const int*>(data), n); break;
    case 2: D3D9DevSetVertexShaderConstantB(f, static_cast<const BOOL*>(data), n); break;
    case 3: D3D9DevSetPixelShaderConstantF(f, static_cast<const float*>(data), n); break;
    case 4: D3D9DevSetPixelShaderConstantI(f, static_cast<const int*>(data), n); break;
    case 5: D3D9DevSetPixelShaderConstantB(f, static_cast<const BOOL*>(data), n); break;
  }
}

// Sends registers first .. first + count - 1: data as given, or (null) each
// register's value from the area that owns it. Kept in resolved either way.
void UploadShaderConstRange(const void* data, int first, ShaderConstManager* m, int type, int count,
                            bool always) {
  alignas(16) uint8_t scratch[256 * 16];
  const int size = kElementSize[type];
  if (!data) {
    for (int i = 0; i < count; ++i)
      std::memcpy(scratch + i * size, Element(m->blocks[type][m->owner[type][first + i]], type, first + i), size);
    data = scratch;
  }
  if (always || UseProgrammableShaders) SendToDevice(type, first, data, count);
  std::memcpy(Element(m->resolved[type], type, first), data, static_cast<size_t>(count) * size);
}

// Adds [first, first + count) to the block's ranges or removes it; the list
// stays sorted, disjoint and not touching.
void UpdateShaderConstRanges(ShaderConstBlock& b, bool add, int first, int count) {
  if (count == 0) return;
  bool used[256] = {};
  for (int i = 0; i < b.rangeCount; ++i)
    for (int r = b.ranges[i].start; r < b.ranges[i].end; ++r) used[r] = true;
  for (int r = first; r < first + count; ++r) used[r] = add;
  b.rangeCount = 0;
  for (int r = 0; r < 256;) {
    if (!used[r]) {
      ++r;
      continue;
    }
    const int start = r;
    while (r < 256 && used[r]) ++r;
    b.ranges[b.rangeCount++] = ShaderConstRange{static_cast<uint16_t>(start), static_cast<uint16_t>(r)};
  }
}

// A range outside the type's registers, or an unknown type or area, is refused.
bool ValidRange(const char* what, int type, int area, int first, int count) {
  if (type >= 0 && type < kShaderConstTypes && area >= 0 && area < kShaderConstAreas && first >= 0 &&
      count >= 0 && first <= kCapacity[type] - count)
    return true;
  WriteLogF("%s: シェーダー定数の範囲が不正です type %d area %d first %d count %d", what, type, area, first, count);
  return false;
}

}  // namespace

int InitShaderConstManager(ShaderConstManager* m) {
  std::memset(m, 0, sizeof *m);
  for (int t = 0; t < kShaderConstTypes; ++t)
    for (ShaderConstBlock& b : m->blocks[t]) {
      b.capacity = kCapacity[t];
      b.elementSize = kElementSize[t];
    }
  return 0;
}

int SelectShaderConstAreas(ShaderConstManager* m, uint32_t mask) {
  if (mask == m->areaMask) return 0;
  m->areaMask = mask;
  uint8_t owners[kShaderConstTypes][256];
  std::memset(owners, kNoOwner, sizeof owners);
  for (int a = 0; a < kShaderConstAreas; ++a) {
    m->areaActive[a] = (mask >> a) & 1;
    if (!m->areaActive[a]) continue;
    for (int t = 0; t < kShaderConstTypes; ++t) {
      const ShaderConstBlock& b = m->blocks[t][a];
      for (int i = 0; i < b.rangeCount; ++i)
        for (int r = b.ranges[i].start; r < b.ranges[i].end; ++r) owners[t][r] = static_cast<uint8_t>(a);
    }
  }
  bool changed[kShaderConstTypes][256];
  for (int t = 0; t < kShaderConstTypes; ++t)
    for (int r = 0; r < 256; ++r) changed[t][r] = r < kCapacity[t] && owners[t][r] != kNoOwner && owners[t][r] != m->owner[t][r];
  std::memcpy(m->owner, owners, sizeof owners);
  for (int t = 0; t < kShaderConstTypes; ++t)
    for (int r = 0; r < kCapacity[t];) {
      if (!changed[t][r]) {
        ++r;
        continue;
      }
      const int start = r;
      while (r < kCapacity[t] && changed[t][r]) ++r;
      UploadShaderConstRange(nullptr, start, m, t, r - start, true);
    }
  return 0;
}

int SetShaderConstData(ShaderConstManager* m, int type, int area, int first, const void* data, int count,
                       int declareUsed) {
  if (!ValidRange("SetShaderConstData", type, area, first, count)) return -1;
  ShaderConstBlock& b = m->blocks[type][area];
  if (declareUsed) UpdateShaderConstRanges(b, true, first, count);
  if (count > 0) std::memcpy(Element(b, type, first), data, static_cast<size_t>(count) * kElementSize[type]);
  bool higherHolds = false;
  for (int r = first; r < first + count; ++r) {
    m->useMap[type][area][r] = 1;
    if (!m->areaActive[area]) continue;
    const uint8_t o = m->owner[type][r];
    if (o != kNoOwner && o > area)
      higherHolds = true;
    else
      m->owner[type][r] = static_cast<uint8_t>(area);
  }
  if (!m->areaActive[area] || count == 0) return 0;
  UploadShaderConstRange(higherHolds ? nullptr : data, first, m, type, count, false);
  return 0;
}

int ResetShaderConstUsage(ShaderConstManager* m, int type, int area, int first, int count) {
  if (!ValidRange("ResetShaderConstUsage", type, area, first, count)) return -1;
  UpdateShaderConstRanges(m->blocks[type][area], false, first, count);
  bool reowned = false;
  for (int r = first; r < first + count; ++r) {
    m->useMap[type][area][r] = 0;
    if (m->owner[type][r] != area) continue;
    uint8_t next = kNoOwner;
    for (int a = area - 1; a >= 0; --a)
      if (m->useMap[type][a][r]) {
        next = static_cast<uint8_t>(a);
        break;
      }
    m->owner[type][r] = next;
    if (next != kNoOwner) reowned = true;
  }
  if (!reowned) return 0;
  // Registers left without an owner keep their device value.
  for (int r = first; r < first + count;) {
    if (m->owner[type][r] == kNoOwner) {
      ++r;
      continue;
    }
    const int start = r;
    while (r < first + count && m->owner[type][r] != kNoOwner) ++r;
    UploadShaderConstRange(nullptr, start, m, type, r - start, false);
  }
  return 0;
}

ShaderConstManager* GetShaderConstManager() { return &g_manager; }

}  // namespace d3d9layer
