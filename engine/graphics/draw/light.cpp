#include <cmath>

#include "core/log.h"
#include "core/memory.h"
#include "core/system.h"
#include "d3d9/display.h"
#include "graphics/draw/camera.h"

LightTableRec LightTable = [] {
  LightTableRec t{};
  t.lastMaxIndex = -1;
  t.defaultLight = -1;
  return t;
}();

namespace {

constexpr uint32_t kLightKindBits = 0x2C000000u;

void MarkLightsChanged() {
  LightTable.changed = 1;
  DrawStatesChanged = 1;
}

}  // namespace

LightRecord* GetLightRecord(int handle) {
  if (handle < 0) return nullptr;
  const uint32_t h = static_cast<uint32_t>(handle);
  if ((h & 0x7C000000u) != kLightKindBits) return nullptr;
  const int slot = static_cast<int>(h & 0xFFFFu);
  if (slot >= kLightSlots) return nullptr;
  LightRecord* rec = LightTable.slots[slot];
  if (rec == nullptr || (rec->check << 16) != (h & 0x03FF0000u)) return nullptr;
  return rec;
}

int CreateLightHandle() {
  LightTableRec& t = LightTable;
  int slot = t.highWater;
  if (slot >= kLightSlots) {
    slot = -1;
    for (int i = 0; i < kLightSlots; ++i) {
      if (t.slots[i] == nullptr) {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      WriteLog("ライトハンドルの数が上限に達しているためライトを作成できませんでした\n");
      return -1;
    }
  }
  auto* rec = static_cast<LightRecord*>(TrackedCalloc(sizeof(LightRecord), __FILE__, __LINE__));
  if (rec == nullptr) ExitOnFatalError("ライト用のメモリの確保に失敗しました");
  D3DLIGHT9& l = rec->light;
  l.Type = 0;
  l.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  l.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  l.Ambient = D3DCOLORVALUE{0.33f, 0.33f, 0.33f, 0.33f};
  l.Range = 2000.0f;
  l.Falloff = 1.0f;
  l.Attenuation0 = 0.1f;
  l.Theta = 2.0f;
  l.Phi = 2.0f;
  rec->deviceIndex = -1;
  const uint32_t check = static_cast<uint32_t>(t.checkCounter);
  t.checkCounter = t.checkCounter + 1 >= 1023 ? 0 : t.checkCounter + 1;
  rec->check = check;
  rec->handle = static_cast<int>(((check | 0x2C00u) << 16) | static_cast<uint32_t>(slot));
  t.slots[slot] = rec;
  ++t.count;
  if (slot == t.highWater) ++t.highWater;
  rec->enabled = 1;
  rec->dirty = 1;
  MarkLightsChanged();
  return rec->handle;
}

int CreateDirectionalLight(float x, float y, float z) {
  const int handle = CreateLightHandle();
  LightRecord* rec = GetLightRecord(handle);
  if (rec == nullptr) return -1;
  rec->light.Type = D3DLIGHT_DIRECTIONAL;
  const double dx = x, dy = y, dz = z;
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  rec->light.Direction = D3DVECTOR{static_cast<float>(dx / len), static_cast<float>(dy / len),
                                   static_cast<float>(dz / len)};
  return handle;
}

int DeleteLightHandle(int handle) {
  LightRecord* rec = GetLightRecord(handle);
  if (rec == nullptr) return -1;
  LightTableRec& t = LightTable;
  const int slot = handle & 0xFFFF;
  --t.count;
  t.slots[slot] = nullptr;
  if (slot == t.highWater - 1) {
    int high = 0;
    if (t.count > 0)
      for (int i = slot - 1; i >= 0; --i)
        if (t.slots[i] != nullptr) {
          high = i + 1;
          break;
        }
    t.highWater = high;
  }
  if (t.defaultLight == handle) t.defaultLight = -1;
  TrackedFree(rec);
  MarkLightsChanged();
  return 0;
}

int DeleteAllLightsButDefault() {
  for (int i = 0; i < LightTable.highWater; ++i) {
    LightRecord* rec = LightTable.slots[i];
    if (rec != nullptr && rec->handle != LightTable.defaultLight) DeleteLightHandle(rec->handle);
  }
  return 0;
}

int ApplyLightTable() {
  LightTableRec& t = LightTable;
  SetD3D9Lighting(CameraState.lightingOff ? 0 : 1);
  if (!t.changed && !t.force) return 0;
  int index = 0;
  for (const int type : {D3DLIGHT_DIRECTIONAL, D3DLIGHT_SPOT, D3DLIGHT_POINT}) {
    int visited = 0;
    for (int slot = 0; slot < kLightSlots && visited < t.count; ++slot) {
      LightRecord* rec = t.slots[slot];
      if (rec == nullptr) continue;
      ++visited;
      if (!rec->enabled || rec->light.Type != type) continue;
      if (index < kLightDeviceMap) t.deviceMap[index] = slot;
      if (rec->deviceIndex != index || rec->dirty || t.force) {
        rec->deviceIndex = index;
        rec->dirty = 0;
        EnableD3D9Light(index, 1, &rec->light);
      }
      ++index;
    }
  }
  for (int i = index; i <= t.lastMaxIndex; ++i) EnableD3D9Light(i, 0, nullptr);
  t.lastMaxIndex = index - 1;
  t.changed = 0;
  t.force = 0;
  DrawStatesChanged = 1;
  return 0;
}
