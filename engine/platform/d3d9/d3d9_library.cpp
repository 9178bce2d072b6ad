// "d3d9.dll": its creators hand out the device that ZARVO_D3D names.
#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"

struct D3D9Library {
  D3D9Backend backend;
};

namespace {

std::atomic<bool> g_removed{false};

IDirect3D9* CreateRecording(UINT sdk) {
  if (sdk != D3D_SDK_VERSION) return nullptr;
  return WrapRecordingDirect3D(CreateCoreDirect3D(GetD3D9Profile()));
}

HRESULT CreateRecordingEx(UINT sdk, IDirect3D9Ex** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (sdk != D3D_SDK_VERSION) return D3DERR_NOTAVAILABLE;
  *out = WrapRecordingDirect3D(CreateCoreDirect3D(GetD3D9Profile()));
  return D3D_OK;
}

// The GL device; without a context the creators fail.
IDirect3D9* CreateGL(UINT sdk) {
  if (sdk != D3D_SDK_VERSION) return nullptr;
  return CreateGLDirect3D();
}

HRESULT CreateGLEx(UINT sdk, IDirect3D9Ex** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = sdk == D3D_SDK_VERSION ? CreateGLDirect3D() : nullptr;
  return *out ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// No device: the creators fail.
IDirect3D9* CreateNone(UINT) { return nullptr; }
HRESULT CreateNoneEx(UINT, IDirect3D9Ex** out) {
  if (out) *out = nullptr;
  return D3DERR_NOTAVAILABLE;
}

}  // namespace

D3D9Backend SelectedD3D9Backend() {
  const char* v = std::getenv("ZARVO_D3D");
  if (v && std::strcmp(v, "recording") == 0) return D3D9Backend::Recording;
  if (v && std::strcmp(v, "none") == 0) return D3D9Backend::None;
  return D3D9Backend::GL;  // "gl", unset and any other value
}

D3D9Library* LoadD3D9Library(const char* name) {
  if (!name || strcasecmp(name, "d3d9.dll") != 0 || g_removed) return nullptr;
  return new D3D9Library{SelectedD3D9Backend()};
}

void FreeD3D9Library(D3D9Library* library) { delete library; }

void* GetD3D9LibraryProc(D3D9Library* library, const char* name) {
  if (!library || !name) return nullptr;
  const bool recording = library->backend == D3D9Backend::Recording;
  const bool gl = library->backend == D3D9Backend::GL;
  if (std::strcmp(name, "Direct3DCreate9") == 0)
    return reinterpret_cast<void*>(recording ? &CreateRecording : gl ? &CreateGL : &CreateNone);
  if (std::strcmp(name, "Direct3DCreate9Ex") == 0) {
    if (gl) return reinterpret_cast<void*>(&CreateGLEx);
    if (!recording) return reinterpret_cast<void*>(&CreateNoneEx);
    return GetD3D9Profile().hasEx ? reinterpret_cast<void*>(&CreateRecordingEx) : nullptr;
  }
  return nullptr;
}

void SetD3D9LibraryRemoved(bool removed) { g_removed = removed; }
