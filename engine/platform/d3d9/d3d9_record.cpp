#include "platform/d3d9/d3d9_record.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

struct FaultRule {
  std::string key;
  int countdown;  // fails when it reaches 0; -1 fails every time
  HRESULT hr;
};

struct Recorder {
  std::mutex m;
  std::map<const void*, std::pair<int, const char*>> live;  // object -> (id, kind)
  int nextId = 1;
  std::vector<FaultRule> faults;
  std::map<std::string, uint64_t> charges;
  std::vector<std::string> log;
  bool lost = false;
  D3D9Profile profile = MakeD3D9Profile(kD3D9FixedFunction);
};

Recorder& R() {
  static Recorder* r = new Recorder;  // outlives objects released at exit
  return *r;
}

std::atomic<bool> g_hooksActive{false};  // faults, charges or loss are set
std::atomic<bool> g_logging{false};

void UpdateActive(Recorder& r) { g_hooksActive = !r.faults.empty() || !r.charges.empty() || r.lost; }

bool Matches(const std::string& key, const D3D9CallSite& site) {
  if (key == site.method) return true;
  if (!site.kind) return false;
  const size_t at = key.find('@');
  return at != std::string::npos && key.compare(0, at, site.method) == 0 && key.compare(at + 1, std::string::npos,
                                                                                      site.kind) == 0;
}

const char* ResultName(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_WRONGTEXTUREFORMAT: return "D3DERR_WRONGTEXTUREFORMAT";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_FAIL: return "E_FAIL";
    default: return nullptr;
  }
}

}  // namespace

int RegisterD3D9Object(const void* object, const char* kind) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  const int id = r.nextId++;
  r.live[object] = {id, kind};
  return id;
}

void UnregisterD3D9Object(const void* object) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.live.erase(object);
}

int D3D9ObjectId(const void* object) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  auto it = r.live.find(object);
  return it == r.live.end() ? 0 : it->second.first;
}

size_t D3D9LiveObjectCount() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  return r.live.size();
}

std::string D3D9LiveObjectList() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  std::map<int, const char*> byId;
  for (const auto& [object, entry] : r.live) byId[entry.first] = entry.second;
  std::string out;
  for (const auto& [id, kind] : byId) {
    if (!out.empty()) out += ' ';
    out += kind;
    out += '#';
    out += std::to_string(id);
  }
  return out;
}

bool D3D9CallHooksIdle() {
  return !g_hooksActive.load(std::memory_order_relaxed) && !g_logging.load(std::memory_order_relaxed);
}
bool D3D9CallLogOn() { return g_logging.load(std::memory_order_relaxed); }

HRESULT BeginD3D9Call(const D3D9CallSite& site) {
  Recorder& r = R();
  uint64_t chargeUs = 0;
  HRESULT hr = S_OK;
  {
    std::lock_guard<std::mutex> lock(r.m);
    for (const auto& [key, us] : r.charges)
      if (Matches(key, site)) chargeUs += us;
    // Every matching rule counts the call; the first one due answers it.
    for (auto it = r.faults.begin(); it != r.faults.end();) {
      if (!Matches(it->key, site)) {
        ++it;
        continue;
      }
      if (it->countdown < 0 || --it->countdown == 0) {
        if (hr == S_OK) hr = it->hr;
        if (it->countdown == 0) {
          it = r.faults.erase(it);
          continue;
        }
      }
      ++it;
    }
    UpdateActive(r);
    if (hr == S_OK && r.lost &&
        (std::string(site.method) == "Present" || std::string(site.method) == "TestCooperativeLevel"))
      hr = D3DERR_DEVICELOST;
  }
  if (chargeUs != 0 && GetClockMode() == ClockMode::Virtual) VirtualClockAdvanceUs(chargeUs);
  return hr;
}

void AppendD3D9CallLog(const D3D9CallSite& site, const std::string& args, HRESULT result) {
  std::string line = site.method;
  line += '(';
  line += args;
  line += ") = ";
  if (const char* name = ResultName(result)) {
    line += name;
  } else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIX32, static_cast<uint32_t>(result));
    line += buf;
  }
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.log.push_back(std::move(line));
}

namespace {
void Sep(std::string& s) {
  if (!s.empty()) s += ", ";
}
}  // namespace

D3D9ArgText& D3D9ArgText::Int(int64_t v) {
  Sep(text);
  text += std::to_string(v);
  return *this;
}

D3D9ArgText& D3D9ArgText::Hex(uint32_t v) {
  Sep(text);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%" PRIX32, v);
  text += buf;
  return *this;
}

D3D9ArgText& D3D9ArgText::Format(D3DFORMAT f) {
  Sep(text);
  text += D3DFormatName(f);
  return *this;
}

D3D9ArgText& D3D9ArgText::Object(const void* p) {
  Sep(text);
  if (!p) {
    text += "null";
  } else {
    const int id = D3D9ObjectId(p);
    text += id ? "#" + std::to_string(id) : std::string("?");
  }
  return *this;
}

D3D9ArgText& D3D9ArgText::Rect(const RECT* r) {
  Sep(text);
  if (!r) {
    text += "null";
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", static_cast<int>(r->left), static_cast<int>(r->top),
                  static_cast<int>(r->right), static_cast<int>(r->bottom));
    text += buf;
  }
  return *this;
}

D3D9ArgText& D3D9ArgText::Float(double v) {
  Sep(text);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  text += buf;
  return *this;
}

void ResetD3D9Recorder() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.faults.clear();
  r.charges.clear();
  r.log.clear();
  r.lost = false;
  r.profile = MakeD3D9Profile(kD3D9FixedFunction);
  g_logging = false;
  UpdateActive(r);
}

void SetD3D9CallLogging(bool on) { g_logging = on; }

std::vector<std::string> D3D9CallLog() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  return r.log;
}

void ClearD3D9CallLog() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.log.clear();
}

void FailD3D9Call(const char* key, int nth, HRESULT hr) {
  if (nth < 1) return;
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.faults.push_back(FaultRule{key, nth, hr});
  UpdateActive(r);
}

void FailEveryD3D9Call(const char* key, HRESULT hr) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.faults.push_back(FaultRule{key, -1, hr});
  UpdateActive(r);
}

void ChargeD3D9Call(const char* key, uint64_t us) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.charges[key] = us;
  UpdateActive(r);
}

void SetD3D9DeviceLost(bool lost) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.lost = lost;
  UpdateActive(r);
}

bool IsD3D9DeviceLostNow() {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  return r.lost;
}

D3D9Profile MakeD3D9Profile(uint32_t traits) {
  D3D9Profile p;
  const bool sm2 = (traits & kD3D9ShaderModel2) != 0;
  p.hasEx = (traits & kD3D9NoEx) == 0;
  p.desktopFormat = (traits & kD3D9Desktop16) ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
  D3DCAPS9& c = p.caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP;
  c.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
  c.MaxTextureWidth = c.MaxTextureHeight = sm2 ? 4096 : 2048;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.NumSimultaneousRTs = sm2 ? 4 : 1;
  c.VertexShaderVersion = sm2 ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
  c.PixelShaderVersion = sm2 ? D3DPS_VERSION(2, 0) : D3DPS_VERSION(1, 4);
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8})
    p.formats.push_back({f, true, true});
  for (D3DFORMAT f : {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4,
                      D3DFMT_DXT5, D3DFMT_L8, D3DFMT_A8L8})
    p.formats.push_back({f, true, false});
  if (sm2) {
    for (D3DFORMAT f : {D3DFMT_A16B16G16R16, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F, D3DFMT_R16F, D3DFMT_R32F,
                        D3DFMT_G16R16, D3DFMT_G16R16F, D3DFMT_G32R32F})
      p.formats.push_back({f, true, true});
  }
  if ((traits & kD3D9NoDepthFormat) == 0) p.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
  return p;
}

void SetD3D9Profile(const D3D9Profile& profile) {
  Recorder& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.profile = profile;
}

const D3D9Profile& GetD3D9Profile() { return R().profile; }
