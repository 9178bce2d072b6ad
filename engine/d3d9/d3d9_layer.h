// The Direct3D 9 layer over the platform devices: display set-up and teardown,
// the Direct3D object and device, capabilities and the texture-format table,
// the vertical-blank waits, and one small wrapper per interface method (with
// the main-thread wrappers for loader threads). Its names live in d3d9layer,
// as the display seam (display.h) offers several of them to the front-end
// with its own argument types. Main thread only, but for the *OnMainThread
// wrappers.
#pragma once
#include <atomic>
#include <cstdint>

#include "d3d9/display.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ddraw.h"

// Shader constants: six types (vertex float, integer, boolean, pixel float,
// integer, boolean), written by four areas.
constexpr int kShaderConstTypes = 6;
constexpr int kShaderConstAreas = 4;

struct ShaderConstRange {
  uint16_t start, end;  // end exclusive
};

struct ShaderConstBlock {
  ShaderConstRange ranges[256];  // sorted, disjoint and not touching
  int32_t rangeCount;
  int32_t capacity;     // registers of the type: 256, 16, 16, 224, 16, 16
  int32_t elementSize;  // 16 bytes, or 4 for booleans
  alignas(16) uint8_t data[256 * 16];
};

struct ShaderConstManager {
  int32_t areaActive[4];
  uint32_t areaMask;
  ShaderConstBlock blocks[6][4];  // [type][area]: values written and ranges declared used
  uint8_t useMap[6][4][256];      // [type][area][register]: written and not released
  ShaderConstBlock resolved[6];   // data only: the value last sent for every register
  uint8_t owner[6][256];          // the area whose value the device holds, 255 none
};

namespace d3d9layer {

// ---------------------------------------------------------------------------
// State

struct D3D9DeviceState {
  D3D9Library* d3d9Module;
  IDirectDraw7* directDraw;
  IDirect3D9* direct3D;
  IDirect3D9Ex* direct3DEx;
  IDirect3DDevice9* device;
  IDirect3DDevice9Ex* deviceEx;
  IDirect3DSwapChain9* swapChain;
  IDirect3DSurface9* backBuffer;
  IDirect3DSurface9* subBackBuffer;
  IDirect3DSurface9* sharedZBuffer;
  int sharedZBufferWidth, sharedZBufferHeight;
  IDirect3DVolumeTexture9* rgbMaxVolumeTexture;
  int noDirect3D9Ex;
  int dialogBoxMode;
  int64_t vsyncPeriodUs;
  uint64_t lastVBlankUs;
  DisplayModeInfo* displayModeList;
  int displayModeCount;
};
extern D3D9DeviceState D3D9State;
// hardwareMode is the front-end's (display.h).

// The capability record the layer tests.
struct D3D9CapsRecord {
  D3DCAPS9 caps;
  int maxRenderTargets;
  int texTempRegister;
  int nativeBlendOp;
  int vertexShader20;
  int pixelShader20;
  int nonPow2Conditional;
  int pow2Only;
  int maxTextureSize;
  uint32_t maxPrimitiveCount;
  int hardwareVertexProcessing;
  uint32_t adapterVertexShaderVersion;
  D3DFORMAT backBufferFormat;
  int useBackBufferLock;
};
extern D3D9CapsRecord D3D9Caps;
// The 25 slots are display.h's TextureFormatTable; these follow them.
extern D3DFORMAT ScreenDrawFormat;
extern D3DFORMAT ScreenAlphaTestFormat;
extern D3DFORMAT DepthFormat;

// Device-creation settings; nothing in the program changes them from 0.
struct D3D9CreationSettings {
  int adapterOverride;
  UINT adapter;
  int multiSampleType;
  uint32_t multiSampleQuality;
  int multithreaded;
  int forceSoftwareVertexProcessing;
  int fpuPreserve;
};
extern D3D9CreationSettings D3D9Creation;
// The adapter the device is made on.
inline UINT Adapter() { return D3D9Creation.adapterOverride ? D3D9Creation.adapter : 0; }

// The screen mode the layer reads and, where the set-up says so, writes: the
// display device's DisplayScreen, which graphics fills before the set-up.
using D3D9ScreenSettings = DisplayScreenSettings;
extern D3D9ScreenSettings& D3D9Screen;

// 1 while the built-in shaders are in use (SetupBuiltinShaders).
extern int UseProgrammableShaders;
// Clear as the layer does at every device creation (state cache, later).
extern int D3D9SceneOpen;

// ---------------------------------------------------------------------------
// Set-up and teardown

int SetupDisplayDevice();
int TermDisplayDevice();
int ChangeDisplayModeFullscreen();
int GetDisplayModeList(int* count, DisplayModeInfo** list);
int SetD3D9DialogMode(int flag);
int GetD3D9DialogMode();

// Creation
int LoadD3D9Dll();
int FreeD3D9Dll();
int CreateDirectDrawObject();
int CreateDirect3D9();
int CreateD3D9Device();
int SelectMultiSampleType(D3DFORMAT format, int* type, uint32_t* quality, int exact);

// Capabilities
int InitD3D9Device();

// Colour-format descriptors: by texture-format index (null from 25 on) and by
// Direct3D format (null for one without a descriptor, A8 and A8L8 among them).
// Built on first use and kept.
const ColorFormat* GetTextureIndexColorFormat(int index);
const ColorFormat* GetD3D9ColorFormat(D3DFORMAT format);
const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget);

// Vertical blank
void WaitNextVBlank();
void MeasureVSyncPeriod();

// Later parts of the layer, with their final names (not there yet).
int CreateSharedZBuffer();
int CreateSubBackBuffer();
int SetupBuiltinShaders();
int ReleaseBuiltinShaders();
int CreateVertexDeclarations();
int ReleaseVertexDeclarations();
int CreateRgbMaxVolumeTexture();
int ReleaseAllModelDeviceObjects();
int GetShaderModelVersion();
void ResetCachedShaderState();
void ResetMaterialSourceCache();

// ---------------------------------------------------------------------------
// Device state cache: the last value sent for each device state the layer
// changes. All zero before hardware mode.

constexpr int kD3D9RenderTargetCount = 16;

// A screen-space vertex with one texture coordinate set (28 bytes).
struct BatchVertexTex1 {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(BatchVertexTex1) == 28, "screen-space textured vertex");

struct D3D9StateCacheRecord {
  int32_t zEnable, zWriteEnable, zFunc, depthBias, fillMode, shadeMode, cullMode, lighting, specularEnable;
  int32_t fogEnable, fogVertexMode;
  uint32_t fogColor;
  float fogStart, fogEnd, fogDensity;
  int32_t blendStatesDirty, blendTexturesDirty;  // the blend states must be derived again
  IDirect3DTexture9* drawTexture;
  IDirect3DTexture9* blendTexture;
  float blendTextureWidth, blendTextureHeight, blendTextureInvWidth, blendTextureInvHeight;
  // Pending blend inputs (no device state of their own).
  int32_t blendMode, imageFlag16, imageFlag15, useVertexColor, useVertexAlpha, blendExtraInput;
  int32_t alphaTestFunc, alphaTestRef;  // function -1: the blend mode decides
  int32_t blendGraphMode;               // 0 one parameter, 1 two, 2 no blend graph
  int32_t blendGraphParams[2];
  int32_t kindBit17;
  int32_t filterMode;     // 0 nearest, 1 bilinear, 2 anisotropic
  int32_t maxAnisotropy;
  uint32_t samplerFilter[8][3];  // mag, min, mip
  uint32_t samplerMaxAnisotropy[8];
  uint32_t samplerAddress[8][3];  // U, V, W
  int32_t blendStageCount;        // stages of the current blend block
  uint32_t fvf;
  IDirect3DVertexDeclaration9* vertexDeclaration;
  D3DVIEWPORT9 viewport;
  RECT scissor;
  IDirect3DSurface9* renderTargets[kD3D9RenderTargetCount];
};
extern D3D9StateCacheRecord D3D9StateCache;
inline D3D9StateCacheRecord& C = D3D9StateCache;  // the state code's short name
// While 1 every setter sends its value even when it equals the cached one.
extern int ForceStateResend;
// Whether a setter may skip a value: it equals the cached one and no resend is forced.
inline bool Unchanged(bool equal) { return equal && !ForceStateResend; }
// The setters set display.h's DrawStatesChanged where a draw must re-apply the
// draw-kind states.

// Draws the pending vertices (d3d9_batch.h).
int FlushVertexBatch(int flag);

int SetD3D9ZEnable(int v);  // 1 on; any other value is sent as off and cached as given
int SetD3D9ZWriteEnable(int v);
int SetD3D9ZFunc(int v);
int SetD3D9DepthBias(uint32_t bits);
int SetD3D9FillMode(int v);
int SetD3D9ShadeMode(int v);
int SetD3D9CullMode(int v);  // 0 none, 2 clockwise, any other counter-clockwise
int SetD3D9Lighting(int v);
int SetD3D9SpecularEnable(int v);
// The two textures of the next primitive and the pending blend inputs: stored
// only (no device call), marking the blend states for derivation. A blend-graph
// mode outside 0-2 is stored without comparison or flush.
int SetD3D9DrawTexture(IDirect3DTexture9* texture);
int SetD3D9BlendTexture(IDirect3DTexture9* texture, int width, int height);
int SetD3D9BlendGraphParam(int mode, const int* params);
int SetD3D9BlendModeInput(int mode, int imageFlag16, int imageFlag15);
int SetD3D9BlendExtraInput(int v);
int SetD3D9AlphaTestInput(int function, int reference);
int SetD3D9VertexAlphaInput(int flag);
int SetD3D9VertexColorInput(int flag);
int SetD3D9KindBit17Input(int flag);
// Fog: the render states and the built-in shaders' constants (vertex b0-b3,
// vertex c10, pixel c8). Start and end are compared and sent one by one.
int SetD3D9FogEnable(int v);
int SetD3D9FogVertexMode(int mode);
int SetD3D9FogColor(uint32_t colour);
int SetD3D9FogStartEnd(float start, float end);
int SetD3D9FogDensity(float density);
// 0 point, 1 linear, 2 anisotropic on stages 0 .. max(4, blend stages) - 1; another mode -1.
int SetD3D9SamplerFilter(int mode);
int SetD3D9MaxAnisotropy(int n);  // below 1 is sent as 1
// Addressing of one stage 0-7 or of all (-1, sent stage 7 first); the result
// of the last device call; -1 for another stage.
int SetD3D9TextureAddress(uint32_t mode, int stage);
int SetD3D9TextureAddressU(uint32_t mode, int stage);
int SetD3D9TextureAddressV(uint32_t mode, int stage);
int SetD3D9TextureAddressW(uint32_t mode, int stage);
// Compared on X, Y, Width and Height; ends an open scene; a refused viewport is
// logged, not cached, and gives -1.
int SetD3D9Viewport(const D3DVIEWPORT9* vp);
int SetD3D9ViewportRect(int x1, int y1, int x2, int y2);
int SetD3D9ScissorRect(const RECT* r);
// index 0-15, else -1; -1 and nothing cached when the device refuses. Index 0
// also sets the viewport to the whole surface.
int SetD3D9RenderTarget(int index, IDirect3DSurface9* surface);
// A grid of columns x rows screen-space vertices (row after row) as indexed
// strips of at most 1000 indices; -1 for fewer than 2 columns or rows or more
// than 499 columns.
int DrawD3D9VertexGrid(int columns, int rows, const BatchVertexTex1* vertices);
void ResetD3D9StateCache();

// ---------------------------------------------------------------------------
// Shader constant manager. The layer owns one; the device calls are made only
// while programmable shaders are in use (an area selection always sends).
// A range outside the type's registers, an unknown type or area is logged and
// refused with -1; nothing is stored.

ShaderConstManager* GetShaderConstManager();
int InitShaderConstManager(ShaderConstManager* m);
// Activates the areas of mask bits 0-3 and sends every register whose owner changes.
int SelectShaderConstAreas(ShaderConstManager* m, uint32_t mask);
int SetShaderConstData(ShaderConstManager* m, int type, int area, int first, const void* data, int count,
                       int declareUsed);
int ResetShaderConstUsage(ShaderConstManager* m, int type, int area, int first, int count);

// ---------------------------------------------------------------------------
// Accessors and wrappers

IDirectDraw7* GetDirectDrawObject();
int ReleaseDirectDrawObject();
int IsDirectDrawWindowReady();
ULONG ReleaseD3D9Object(IUnknown* object);
void ReleaseDirect3D9();
int HasDirect3D9();
int HasDirect3D9Ex();
int ReleaseD3D9Device();
int HasD3D9Device();
int IsD3D9DeviceLost();

HRESULT D3D9GetAdapterIdentifier(UINT adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* out);
HRESULT D3D9CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, uint32_t usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format);
HRESULT D3D9CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                   D3DFORMAT depthFormat);
HRESULT D3D9GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);

HRESULT D3D9DevSetDialogBoxMode(BOOL on);
HRESULT D3D9DevGetDeviceCaps(D3DCAPS9* caps);
HRESULT D3D9DevGetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out);
HRESULT D3D9DevCreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                             IDirect3DTexture9** out, HANDLE* shared);
HRESULT D3D9DevCreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, uint32_t usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared);
HRESULT D3D9DevCreateVertexBuffer(UINT length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                  IDirect3DVertexBuffer9** out, HANDLE* shared);
HRESULT D3D9DevCreateIndexBuffer(UINT length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DIndexBuffer9** out, HANDLE* shared);
HRESULT D3D9DevCreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                  BOOL lockable, IDirect3DSurface9** out, HANDLE* shared);
HRESULT D3D9DevCreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                         BOOL discard, IDirect3DSurface9** out, HANDLE* shared);
HRESULT D3D9DevUpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                             const POINT* dstPoint);
HRESULT D3D9DevUpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst);
HRESULT D3D9DevGetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dst);
HRESULT D3D9DevStretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                           D3DTEXTUREFILTERTYPE filter);
HRESULT D3D9DevColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour);
HRESULT D3D9DevCreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                           HANDLE* shared);
HRESULT D3D9DevSetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
HRESULT D3D9DevSetDepthStencilSurface(IDirect3DSurface9* surface);
HRESULT D3D9DevGetDepthStencilSurface(IDirect3DSurface9** out);
HRESULT D3D9DevBeginScene();
HRESULT D3D9DevEndScene();
HRESULT D3D9DevClear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float z,
                     uint32_t stencil);
HRESULT D3D9DevSetTransform(int32_t state, const D3DMATRIX* matrix);
HRESULT D3D9DevSetViewport(const D3DVIEWPORT9* viewport);
HRESULT D3D9DevSetMaterial(const D3DMATERIAL9* material);
HRESULT D3D9DevGetMaterial(D3DMATERIAL9* material);
HRESULT D3D9DevSetLight(uint32_t index, const D3DLIGHT9* light);
HRESULT D3D9DevLightEnable(uint32_t index, BOOL enable);
HRESULT D3D9DevSetRenderState(int32_t state, uint32_t value);
HRESULT D3D9DevSetTexture(uint32_t stage, IDirect3DBaseTexture9* texture);
HRESULT D3D9DevSetTextureStageState(uint32_t stage, int32_t type, uint32_t value);
HRESULT D3D9DevSetSamplerState(uint32_t sampler, int32_t type, uint32_t value);
HRESULT D3D9DevSetScissorRect(const RECT* rect);
HRESULT D3D9DevDrawPrimitiveUP(int32_t type, UINT count, const void* data, UINT stride);
HRESULT D3D9DevDrawIndexedPrimitiveUP(int32_t type, UINT minIndex, UINT vertexCount, UINT count, const void* indices,
                                      D3DFORMAT indexFormat, const void* data, UINT stride);
HRESULT D3D9DevCreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out);
HRESULT D3D9DevSetVertexDeclaration(IDirect3DVertexDeclaration9* decl);
HRESULT D3D9DevSetFVF(uint32_t fvf);
HRESULT D3D9DevCreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out);
HRESULT D3D9DevSetVertexShader(IDirect3DVertexShader9* shader);
HRESULT D3D9DevSetVertexShaderConstantF(UINT first, const float* data, UINT count);
HRESULT D3D9DevSetVertexShaderConstantI(UINT first, const int* data, UINT count);
HRESULT D3D9DevSetVertexShaderConstantB(UINT first, const BOOL* data, UINT count);
HRESULT D3D9DevCreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out);
HRESULT D3D9DevSetPixelShader(IDirect3DPixelShader9* shader);
HRESULT D3D9DevSetPixelShaderConstantF(UINT first, const float* data, UINT count);
HRESULT D3D9DevSetPixelShaderConstantI(UINT first, const int* data, UINT count);
HRESULT D3D9DevSetPixelShaderConstantB(UINT first, const BOOL* data, UINT count);

HRESULT D3D9TexGetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** out);
HRESULT D3D9TexLockRect(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                        uint32_t flags);
HRESULT D3D9TexUnlockRect(IDirect3DTexture9* texture, UINT level);
HRESULT D3D9SurfGetDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc);
HRESULT D3D9SurfLockRect(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
HRESULT D3D9SurfUnlockRect(IDirect3DSurface9* surface);
HRESULT D3D9BufLock(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data, uint32_t flags);
HRESULT D3D9BufLock(IDirect3DIndexBuffer9* buffer, UINT offset, UINT size, void** data, uint32_t flags);
HRESULT D3D9BufUnlock(IDirect3DVertexBuffer9* buffer);
HRESULT D3D9BufUnlock(IDirect3DIndexBuffer9* buffer);

// Main-thread wrappers: onLoaderThread 0 calls at once; else the call runs on
// the main thread (RequestMainThreadCall) and its result comes back.
int ReleaseD3D9ObjectOnMainThread(IUnknown* object, int onLoaderThread);
HRESULT CreateRenderTargetOnMainThread(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                       BOOL lockable, IDirect3DSurface9** out, HANDLE* shared, int onLoaderThread);
HRESULT CreateDepthSurfaceOnMainThread(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                       BOOL discard, IDirect3DSurface9** out, HANDLE* shared, int onLoaderThread);
HRESULT CreateTextureOnMainThread(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out, HANDLE* shared, int onLoaderThread);
HRESULT ColorFillOnMainThread(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour, int onLoaderThread);
HRESULT CreateOffscreenSurfaceOnMainThread(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                           HANDLE* shared, int onLoaderThread);
HRESULT UpdateSurfaceOnMainThread(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                  const POINT* dstPoint, int onLoaderThread);
HRESULT UpdateTextureOnMainThread(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst, int onLoaderThread);
HRESULT CreateVertexShaderOnMainThread(const uint32_t* code, IDirect3DVertexShader9** out, int onLoaderThread);
HRESULT CreatePixelShaderOnMainThread(const uint32_t* code, IDirect3DPixelShader9** out, int onLoaderThread);
// 0 or -1; -1 without a device.
int CreateVertexBufferOnMainThread(UINT length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** out, int onLoaderThread);
int CreateIndexBufferOnMainThread(UINT length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, int onLoaderThread);
HRESULT GetTextureSurfaceOnMainThread(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** out,
                                      int onLoaderThread);
HRESULT LockTextureOnMainThread(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                uint32_t flags, int onLoaderThread);
HRESULT UnlockTextureOnMainThread(IDirect3DTexture9* texture, UINT level, int onLoaderThread);
HRESULT LockSurfaceOnMainThread(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags,
                                int onLoaderThread);
HRESULT UnlockSurfaceOnMainThread(IDirect3DSurface9* surface, int onLoaderThread);
HRESULT LockBufferOnMainThread(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data, uint32_t flags,
                               int onLoaderThread);
HRESULT UnlockBufferOnMainThread(IDirect3DVertexBuffer9* buffer, int onLoaderThread);
HRESULT LockBufferOnMainThread(IDirect3DIndexBuffer9* buffer, UINT offset, UINT size, void** data, uint32_t flags,
                               int onLoaderThread);
HRESULT UnlockBufferOnMainThread(IDirect3DIndexBuffer9* buffer, int onLoaderThread);

// The layer as the front-end's display device (SetDisplayDevice).
DisplayDevice* LayerDisplayDevice();
// Texture transfers and colour fills through it that gave -1 since program
// start (the glyph caches' writes among them; tests read it). Loader threads
// count too.
extern std::atomic<int> TextureWriteRefusals;

// Test hook: back to program start (every object must have been released).
void ResetD3D9LayerState();

}  // namespace d3d9layer
