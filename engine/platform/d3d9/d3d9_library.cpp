// "d3d9.dll": its creators hand out the device that ZARVO_D3D names, or, when
// it names none, the GL device where the GL renderer is accelerated and no
// device (the software renderer) where it is a software rasteriser; where the
// probe could not say, the renderer of the device's context says.
#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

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

// ZARVO_D3D unset or another value than the three names: the probe decides.
bool ProbeDecides() {
  const char* v = std::getenv("ZARVO_D3D");
  return !v || (std::strcmp(v, "gl") != 0 && std::strcmp(v, "none") != 0 && std::strcmp(v, "recording") != 0);
}

// The display-device line of a backend chosen at a load; the GL device by
// name says its renderer once it has one, and the tests' recording device
// says nothing.
void NoteChoice(D3D9Backend backend) {
  if (!ProbeDecides()) {
    if (backend == D3D9Backend::None) NoteDisplayDevice("the software renderer draws (ZARVO_D3D=none)");
    return;
  }
  const std::string renderer = ProbedGLRendererName();
  switch (ProbeGLRenderer()) {
    case GLProbeAnswer::Accelerated:
      NoteDisplayDevice("GL draws, on \"" + renderer + "\", an accelerated renderer");
      break;
    case GLProbeAnswer::Software:
      NoteDisplayDevice("the software renderer draws, as the GL renderer \"" + renderer +
                        "\" is a software rasteriser (ZARVO_D3D=gl draws with it)");
      break;
    case GLProbeAnswer::Unknown:  // the creators say it, once they have read a context
      break;
  }
}

// The GL device; without a context the creators fail. Where the probe could
// not answer, the renderer of the context the device would draw with decides
// in its stead, before the first frame: on a software rasteriser the creators
// fail, so that the software renderer draws.
IDirect3D9Ex* MakeGL() {
  if (ProbeDecides()) {
    if (ProbeGLRenderer() == GLProbeAnswer::Unknown) {
      if (ProbeGLRendererOnDeviceContext() == GLProbeAnswer::Unknown) {
        NoteDisplayDevice("the software renderer draws: no GL 3.3 core context can be made");
        return nullptr;
      }
      NoteChoice(D3D9Backend::GL);
    }
    if (ProbeGLRenderer() == GLProbeAnswer::Software) return nullptr;
  }
  IDirect3D9Ex* d3d = CreateGLDirect3D();
  if (d3d)
    NoteDisplayDevice(std::string("GL draws, on \"") + LastGLRendererName() + "\" (ZARVO_D3D=gl)");
  else
    NoteDisplayDevice("the software renderer draws: no GL 3.3 core context can be made (ZARVO_D3D=gl)");
  return d3d;
}

IDirect3D9* CreateGL(UINT sdk) {
  if (sdk != D3D_SDK_VERSION) return nullptr;
  return MakeGL();
}

HRESULT CreateGLEx(UINT sdk, IDirect3D9Ex** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = sdk == D3D_SDK_VERSION ? MakeGL() : nullptr;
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
  if (v && std::strcmp(v, "gl") == 0) return D3D9Backend::GL;
  return ProbeGLRenderer() == GLProbeAnswer::Software ? D3D9Backend::None : D3D9Backend::GL;
}

bool D3D9SoftwareChosenByProbe() { return ProbeDecides() && ProbeGLRenderer() == GLProbeAnswer::Software; }

D3D9Library* LoadD3D9Library(const char* name) {
  if (!name || strcasecmp(name, "d3d9.dll") != 0 || g_removed) return nullptr;
  const D3D9Backend backend = SelectedD3D9Backend();
  NoteChoice(backend);
  return new D3D9Library{backend};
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
