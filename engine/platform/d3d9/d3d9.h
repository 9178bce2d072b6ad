// Stand-in for the Direct3D 9 interface the display layer uses: the object,
// the device (plain and Ex), swap chain, surfaces, textures, buffers, shaders
// and declarations, with only the methods the layer calls and Direct3D's
// numeric values. Devices: the recording device (memory core, call log,
// faults, capability profiles); the GL device (d3d9_gl.h). Main thread only, but the
// objects may be released from any thread.
#pragma once
#include <cstdint>

#include "platform/d3d9/display_types.h"  // D3DFORMAT, the first formats, lights, viewport
#include "platform/os/com.h"
#include "platform/window/window.h"  // RECT, POINT, HWND

using UINT = uint32_t;
using ULONG = uint32_t;
using D3DCOLOR = uint32_t;

constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
constexpr D3DFORMAT D3DFMT_R3G3B2 = 27;
constexpr D3DFORMAT D3DFMT_A8 = 28;
constexpr D3DFORMAT D3DFMT_A8R3G3B2 = 29;
constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
constexpr D3DFORMAT D3DFMT_A2B10G10R10 = 31;
constexpr D3DFORMAT D3DFMT_A8B8G8R8 = 32;
constexpr D3DFORMAT D3DFMT_X8B8G8R8 = 33;
constexpr D3DFORMAT D3DFMT_G16R16 = 34;
constexpr D3DFORMAT D3DFMT_A2R10G10B10 = 35;
constexpr D3DFORMAT D3DFMT_A16B16G16R16 = 36;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_A8L8 = 51;
constexpr D3DFORMAT D3DFMT_V8U8 = 60;
constexpr D3DFORMAT D3DFMT_D32 = 71;
constexpr D3DFORMAT D3DFMT_D24S8 = 75;
constexpr D3DFORMAT D3DFMT_D24X8 = 77;
constexpr D3DFORMAT D3DFMT_D16 = 80;
constexpr D3DFORMAT D3DFMT_L16 = 81;
constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
constexpr D3DFORMAT D3DFMT_INDEX32 = 102;
constexpr D3DFORMAT D3DFMT_R16F = 111;
constexpr D3DFORMAT D3DFMT_G16R16F = 112;
constexpr D3DFORMAT D3DFMT_A16B16G16R16F = 113;
constexpr D3DFORMAT D3DFMT_R32F = 114;
constexpr D3DFORMAT D3DFMT_G32R32F = 115;
constexpr D3DFORMAT D3DFMT_A32B32G32R32F = 116;
constexpr D3DFORMAT D3DFMT_DXT1 = static_cast<D3DFORMAT>(MakeFourCC('D', 'X', 'T', '1'));
constexpr D3DFORMAT D3DFMT_DXT2 = static_cast<D3DFORMAT>(MakeFourCC('D', 'X', 'T', '2'));
constexpr D3DFORMAT D3DFMT_DXT3 = static_cast<D3DFORMAT>(MakeFourCC('D', 'X', 'T', '3'));
constexpr D3DFORMAT D3DFMT_DXT4 = static_cast<D3DFORMAT>(MakeFourCC('D', 'X', 'T', '4'));
constexpr D3DFORMAT D3DFMT_DXT5 = static_cast<D3DFORMAT>(MakeFourCC('D', 'X', 'T', '5'));

// The format's name without the "D3DFMT_" prefix ("?" for one we do not know).
const char* D3DFormatName(D3DFORMAT format);

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

enum D3DDEVTYPE : int32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DPOOL : int32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE : int32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7
};
enum D3DMULTISAMPLE_TYPE : int32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };
enum D3DSWAPEFFECT : int32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : int32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DTEXTUREFILTERTYPE : int32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DSCANLINEORDERING : int32_t { D3DSCANLINEORDERING_PROGRESSIVE = 1 };

constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;

constexpr uint32_t D3DLOCK_READONLY = 0x10;
constexpr uint32_t D3DLOCK_NOSYSLOCK = 0x800;
constexpr uint32_t D3DLOCK_DISCARD = 0x2000;

constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x2;
constexpr uint32_t D3DCREATE_MULTITHREADED = 0x4;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0x0;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 0x1;
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

constexpr uint32_t D3DPMISCCAPS_BLENDOP = 0x800;
constexpr uint32_t D3DPMISCCAPS_TSSARGTEMP = 0x400;
constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr uint32_t D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;

constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// The capability fields the layer reads, in Direct3D's meaning.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  uint32_t PrimitiveMiscCaps;
  uint32_t TextureCaps;
  uint32_t MaxTextureWidth, MaxTextureHeight;
  uint32_t MaxPrimitiveCount;
  uint32_t MaxVertexIndex;
  uint32_t NumSimultaneousRTs;
  uint32_t VertexShaderVersion;
  uint32_t PixelShaderVersion;
  uint32_t MaxTextureBlendStages;
  uint32_t MaxSimultaneousTextures;
};

struct D3DDISPLAYMODE {
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
};

struct D3DDISPLAYMODEEX {
  UINT Size;
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
  D3DSCANLINEORDERING ScanLineOrdering;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth, BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  uint32_t MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  uint32_t Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512];
  char Description[512];
  char DeviceName[32];
  uint32_t VendorId, DeviceId;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  uint32_t Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  uint32_t MultiSampleQuality;
  UINT Width, Height;
};

struct D3DLOCKED_RECT {
  int32_t Pitch;
  void* pBits;
};

struct D3DLOCKED_BOX {
  int32_t RowPitch, SlicePitch;
  void* pBits;
};

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

struct D3DMATRIX {
  float m[4][4];
};

struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};

struct D3DVERTEXELEMENT9 {
  uint16_t Stream, Offset;
  uint8_t Type, Method, Usage, UsageIndex;
};

enum : uint8_t {
  D3DDECLTYPE_FLOAT1 = 0, D3DDECLTYPE_FLOAT2 = 1, D3DDECLTYPE_FLOAT3 = 2, D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4, D3DDECLTYPE_UBYTE4 = 5, D3DDECLTYPE_UNUSED = 17
};
constexpr uint8_t D3DDECLMETHOD_DEFAULT = 0;
enum : uint8_t {
  D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_BLENDWEIGHT = 1, D3DDECLUSAGE_BLENDINDICES = 2, D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_TEXCOORD = 5, D3DDECLUSAGE_TANGENT = 6, D3DDECLUSAGE_BINORMAL = 7, D3DDECLUSAGE_COLOR = 10
};
constexpr D3DVERTEXELEMENT9 D3DDECL_END{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

constexpr uint32_t D3DFVF_XYZ = 0x2;
constexpr uint32_t D3DFVF_NORMAL = 0x10;
constexpr uint32_t D3DFVF_DIFFUSE = 0x40;
constexpr uint32_t D3DFVF_SPECULAR = 0x80;
constexpr uint32_t D3DFVF_TEX2 = 0x200;

struct D3DBOX {
  UINT Left, Top, Right, Bottom, Front, Back;
};

// ---------------------------------------------------------------------------
// Interfaces

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;  // the remaining count

 protected:
  virtual ~IUnknown() = default;
};

class IDirect3DResource9 : public IUnknown {};

class IDirect3DSurface9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
 public:
  virtual uint32_t GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const void* box, uint32_t flags) = 0;
  virtual HRESULT UnlockBox(UINT level) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DVertexShader9 : public IUnknown {};
class IDirect3DPixelShader9 : public IUnknown {};
class IDirect3DVertexDeclaration9 : public IUnknown {};

class IDirect3DSwapChain9 : public IUnknown {
 public:
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty,
                          uint32_t flags) = 0;
};

class IDirect3DDevice9 : public IUnknown {
 public:
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) = 0;
  virtual HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT SetDialogBoxMode(BOOL on) = 0;
  virtual HRESULT CreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** out, HANDLE* shared) = 0;
  virtual HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** out, HANDLE* shared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out, HANDLE* shared) = 0;
  virtual HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                     BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                            uint32_t quality, BOOL discard, IDirect3DSurface9** out,
                                            HANDLE* shared) = 0;
  virtual HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                const POINT* dstPoint) = 0;
  virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) = 0;
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dst) = 0;
  virtual HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                              const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** out, HANDLE* shared) = 0;
  virtual HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float z,
                        uint32_t stencil) = 0;
  virtual HRESULT SetTransform(int32_t state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
  virtual HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) = 0;
  virtual HRESULT LightEnable(uint32_t index, BOOL enable) = 0;
  virtual HRESULT SetRenderState(int32_t state, uint32_t value) = 0;
  virtual HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT SetTextureStageState(uint32_t stage, int32_t type, uint32_t value) = 0;
  virtual HRESULT SetSamplerState(uint32_t sampler, int32_t type, uint32_t value) = 0;
  virtual HRESULT SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT DrawPrimitiveUP(int32_t type, UINT count, const void* data, UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(int32_t type, UINT minIndex, UINT vertexCount, UINT count,
                                         const void* indices, D3DFORMAT indexFormat, const void* data,
                                         UINT stride) = 0;
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** out) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) = 0;
  virtual HRESULT SetFVF(uint32_t fvf) = 0;
  virtual HRESULT CreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out) = 0;
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT SetVertexShaderConstantF(UINT first, const float* data, UINT count) = 0;
  virtual HRESULT SetVertexShaderConstantI(UINT first, const int* data, UINT count) = 0;
  virtual HRESULT SetVertexShaderConstantB(UINT first, const BOOL* data, UINT count) = 0;
  virtual HRESULT CreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT first, const float* data, UINT count) = 0;
  virtual HRESULT SetPixelShaderConstantI(UINT first, const int* data, UINT count) = 0;
  virtual HRESULT SetPixelShaderConstantB(UINT first, const BOOL* data, UINT count) = 0;
};

class IDirect3DDevice9Ex : public IDirect3DDevice9 {
 public:
  virtual HRESULT SetMaximumFrameLatency(UINT frames) = 0;
};

class IDirect3D9 : public IUnknown {
 public:
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* out) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, uint32_t usage,
                                    D3DRESOURCETYPE resource, D3DFORMAT format) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT targetFormat, D3DFORMAT depthFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE ms, uint32_t* levels) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, uint32_t flags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) = 0;
};

class IDirect3D9Ex : public IDirect3D9 {
 public:
  virtual HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focus, uint32_t flags,
                                 D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreenMode,
                                 IDirect3DDevice9Ex** out) = 0;
};

// ---------------------------------------------------------------------------
// "d3d9.dll", loaded at run time. The device behind it is chosen by ZARVO_D3D,
// read at each load: "recording" gives the recording device; "none" creators
// that fail, so the layer falls back to the software renderer; "gl" the GL
// device, whose creators fail without a GL context; unset and any other value
// the GL device where the GL renderer (probed once per process) is not a
// software rasteriser, else as "none". Where the probe could not answer, the
// creators read the renderer of the context the device would draw with, and
// fail on a software rasteriser as on none.

struct D3D9Library;
using PFN_Direct3DCreate9 = IDirect3D9* (*)(UINT sdkVersion);
using PFN_Direct3DCreate9Ex = HRESULT (*)(UINT sdkVersion, IDirect3D9Ex** out);

// Null for another name, or while a test has removed the library.
D3D9Library* LoadD3D9Library(const char* name);
void FreeD3D9Library(D3D9Library* library);
// "Direct3DCreate9" or "Direct3DCreate9Ex" (missing when the device offers no Ex).
void* GetD3D9LibraryProc(D3D9Library* library, const char* name);

enum class D3D9Backend { None, Recording, GL };
// The backend ZARVO_D3D names now (the probe's choice when it names none).
D3D9Backend SelectedD3D9Backend();
// Whether ZARVO_D3D names no device and the probe (or, where it could not
// answer, the device's context) found a software rasteriser: the software
// renderer draws, and its frames are shown without GL.
bool D3D9SoftwareChosenByProbe();

// Test switches.
void SetD3D9LibraryRemoved(bool removed);
