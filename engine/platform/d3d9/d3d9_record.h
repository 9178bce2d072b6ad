// What every Direct3D and DirectDraw stand-in object goes through on each call:
// the live-object registry, injected faults, device loss, virtual time charged
// per call and the call log; and the capability profile of the recording
// device. Tests steer these; a run without a test leaves them idle.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9.h"

// ---- live objects ----
// Every object the stand-ins make registers with its kind ("Texture",
// "Surface", "Device", ...) and gets a number, named "#n" in the call log.
int RegisterD3D9Object(const void* object, const char* kind);
void UnregisterD3D9Object(const void* object);
int D3D9ObjectId(const void* object);  // 0 when not live
size_t D3D9LiveObjectCount();
std::string D3D9LiveObjectList();  // "Kind#n Kind#m ..." in the order made

// ---- calls ----
// Key of a call: the method ("LockRect") or the method on one kind of object
// ("LockRect@BackBuffer"); faults and charges match either.
struct D3D9CallSite {
  const char* method;
  const char* kind;  // the object's kind, or null
};

// S_OK to go on, else the answer the call gives without running: an injected
// fault, or D3DERR_DEVICELOST for Present and TestCooperativeLevel while the
// device is lost. Charges the call's virtual time first.
HRESULT BeginD3D9Call(const D3D9CallSite& site);
bool D3D9CallLogOn();
void AppendD3D9CallLog(const D3D9CallSite& site, const std::string& args, HRESULT result);
bool D3D9CallHooksIdle();  // nothing to check and nothing to log

// Runs body unless the call is refused; logs it when the log is on.
template <class Describe, class Body>
HRESULT RunD3D9Call(const D3D9CallSite& site, Describe&& describe, Body&& body) {
  if (D3D9CallHooksIdle()) return body();
  HRESULT hr = BeginD3D9Call(site);
  if (hr == S_OK) hr = body();
  if (D3D9CallLogOn()) AppendD3D9CallLog(site, describe(), hr);
  return hr;
}

// Argument text of the call log: integers in decimal, formats by name, objects
// as "#n", rectangles as "(l,t,r,b)", null as "null".
struct D3D9ArgText {
  std::string text;
  D3D9ArgText& Int(int64_t v);
  D3D9ArgText& Hex(uint32_t v);
  D3D9ArgText& Format(D3DFORMAT f);
  D3D9ArgText& Object(const void* p);
  D3D9ArgText& Rect(const RECT* r);
  D3D9ArgText& Float(double v);
};

// ---- test controls ----
// Back to idle: no faults, charges or loss, the log off and empty, the default profile.
void ResetD3D9Recorder();
void SetD3D9CallLogging(bool on);
std::vector<std::string> D3D9CallLog();  // "Method(args) = result" lines
void ClearD3D9CallLog();
// The nth matching call from now (1 = the next) answers hr instead of running.
void FailD3D9Call(const char* key, int nth, HRESULT hr = D3DERR_INVALIDCALL);
// Every matching call from now answers hr.
void FailEveryD3D9Call(const char* key, HRESULT hr = D3DERR_INVALIDCALL);
// Each matching call advances the virtual clock by us.
void ChargeD3D9Call(const char* key, uint64_t us);
void SetD3D9DeviceLost(bool lost);
bool IsD3D9DeviceLostNow();

// ---- capability profile of the recording device ----
struct D3D9FormatSupport {
  D3DFORMAT format;
  bool texture;       // CheckDeviceFormat with usage 0
  bool renderTarget;  // ... with D3DUSAGE_RENDERTARGET
};

struct D3D9Profile {
  bool hasEx = true;  // "Direct3DCreate9Ex" is there
  D3DCAPS9 caps{};    // what GetDeviceCaps answers (adapter and device)
  D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
  UINT desktopRefresh = 60;
  UINT r5g6b5ModeCount = 4;  // GetAdapterModeCount(D3DFMT_R5G6B5)
  std::vector<D3D9FormatSupport> formats;
  std::vector<D3DFORMAT> depthFormats;  // CheckDepthStencilMatch accepts these
  std::string driver = "zarvo-recording";
  std::string description = "Zarvo recording device";
};

enum D3D9ProfileTrait : uint32_t {
  kD3D9FixedFunction = 0,        // shader versions 1.1 / 1.4: no programmable path
  kD3D9ShaderModel2 = 1u << 0,   // vertex and pixel shader 2.0, float targets
  kD3D9NoEx = 1u << 1,           // no Direct3DCreate9Ex
  kD3D9NoDepthFormat = 1u << 2,  // no depth format matches
  kD3D9Desktop16 = 1u << 3,      // a 5:6:5 desktop
};
D3D9Profile MakeD3D9Profile(uint32_t traits);
void SetD3D9Profile(const D3D9Profile& profile);
const D3D9Profile& GetD3D9Profile();
