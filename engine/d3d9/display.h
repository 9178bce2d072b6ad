// The display device as the graphics front-end sees it: flags, capabilities,
// texture formats, device set-up and loss, cached states, the vertex batch, the
// draws, textures and presentation. The front-end reaches the device only through
// these free functions. Behind them sits one replaceable DisplayDevice: by default
// the software one, which never makes a device (software renderer; device calls
// answer "no device": -1 or nothing) and presents the software screen image
// through platform/gdi. Main thread only.
#pragma once
#include <cstdint>

#include "platform/d3d9/display_types.h"
#include "d3d9/texture_request.h"
#include "types/colorformat.h"
#include "types/matrix.h"
#include "platform/gdi/dib.h"        // DibInfoBlock
#include "platform/window/window.h"  // RECT

struct GraphRecord;
struct OriginalImage;
struct OriginalImagePiece;
struct DisplayModeInfo;
struct ShaderConstManager;
struct BaseImage;
struct D3DLOCKED_RECT;

// ---------------------------------------------------------------------------
// Flags, capabilities and formats

extern int hardwareMode;          // 1 display device, 0 software renderer
extern int hardwareRefused;       // 1: SetupDisplayDevice tries no device
extern int ProgrammableShadersOn;  // shader model 2.0 and the built-in shaders usable
extern int DrawStatesChanged;     // the next draw re-applies the draw-kind states
// Read by the mask code: the built-in mask-blend pixel shader, whether the
// built-in shaders are usable, and the back buffer and sub back buffer surfaces.
extern void* MaskBlendShader;
extern int BuiltinShadersUsable;
extern void* BackBufferSurface;
extern void* SubBackBufferSurface;

struct D3D9DeviceCapsRec {
  int maxTextureWidth;
  int maxTextureHeight;
  int pow2Required;            // textures must have power-of-two sides
  int nonPow2Conditional;      // ... unless the conditional support applies
  int squareOnly;              // texture capability bit 0x20
  int reverseSubtract;         // blend mode 3 without the emulation
  int simultaneousRenderTargets;  // 1..16
  int shadersUsable;           // vertex and pixel shader 2.0 or later
};
extern D3D9DeviceCapsRec D3D9DeviceCaps;

constexpr int kTextureFormatCount = 25;
extern D3DFORMAT TextureFormatTable[kTextureFormatCount];
extern D3DFORMAT MaskColorTextureFormat;
extern D3DFORMAT MaskAlphaTextureFormat;
extern D3DFORMAT BackBufferFormat;

// The TextureFormatTable index for a request (pure; the same on every device).
int GetTextureFormatIndex(const TextureFormatRequest* request);
// The descriptor of a device format, or null for one without a descriptor.
ColorFormat* GetD3D9ColorFormat(D3DFORMAT format);

// ---------------------------------------------------------------------------
// Argument records of the draws and states with many arguments

struct GraphDrawArgs {
  int x, y;
  float fx, fy;
  const GraphRecord* graph;
  int trans;
  const GraphRecord* blendGraph;  // null when none
};

struct GraphStretchArgs {
  int x1, y1;
  float fx1, fy1, fx2, fy2;
  const GraphRecord* graph;
  const GraphRecord* blendGraph;
  int trans;
  int intCorners;  // 1 integer corners, 0 float corners
};

struct GraphRotateArgs {
  int x, y;
  float fx, fy;
  double scale, angle;  // angle in radians
  const GraphRecord* blendGraph;
  int turn;
  const GraphRecord* graph;
  int trans;
};

struct GraphQuadArgs {
  float corners[8];  // top-left, top-right, bottom-left, bottom-right (x, y)
  const GraphRecord* graph;
  const GraphRecord* blendGraph;  // null when none
  uint32_t flags;  // draw-kind bits (the caller's trans is bit 0x1)
  int extra;       // the blend-graph quad's rectangle draw: 1 integer corners, 0 float
};

struct Vertex2D {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

struct OriginalImageTextures;
struct VertexArrayArgs {
  Vertex2D* vertices;  // written only when fillTexcoords is 1
  int count;
  int primitive;       // D3DPRIMITIVETYPE 1-6
  uint32_t extraFlags;  // draw-kind bits added to the array's own (the caller's trans is bit 0x1)
  int fillTexcoords;   // 1: each complete quad of six vertices gets the graph's coordinates
  int flip;            // mirror those coordinates left to right
  const OriginalImageTextures* image;  // the graph's image; null: untextured
  int piece;           // the image piece whose texture is bound: 0 .. pieceCount - 1
  float texRect[4];    // uL, vT, uR, vB of the graph's first draw piece (for fillTexcoords)
  int worldFlag;       // 3-D depth and fog settings
};

struct RenderTargetArgs {
  void* surface;  // null unbinds
  int index;      // 0..15
};

// A rectangle of a base-image pair written into a texture (one level, or every
// mip level by halving): colour converted, alpha from the alpha image, the
// transparent colour honoured.
struct TextureTransferArgs {
  void* texture;
  int level;
  const BaseImage* image;
  const BaseImage* alphaImage;  // null: none
  RECT srcRect;
  int dstX, dstY;
  int useTransColor;
  uint32_t transColor;
  OriginalImage* orig;
  OriginalImagePiece* piece;
};

// A blend-state block: the alpha test, the blend factors and up to eight
// texture stages. One texture stage; -1 in a field leaves the device's value.
struct D3D9StageSetup {
  uintptr_t texture;       // graph handle or texture pointer; in a template the first word is its stage count
  int32_t texCoordIndex;   // D3DTSS_TEXCOORDINDEX
  int32_t resultTemp;      // 0 D3DTA_CURRENT, other D3DTA_TEMP
  int16_t alphaArg1, alphaArg2, alphaOp;
  int16_t colorArg1, colorArg2, colorOp;
};

struct D3D9BlendBlock {
  int32_t alphaTestEnable, alphaRef, alphaFunc, alphaBlendEnable;
  uint32_t textureFactor;
  int32_t srcBlend, destBlend, blendOp;  // -1 leave
  int32_t stageCount;                    // 0-8
  D3D9StageSetup stages[8];
};

struct BlendBlockArgs {
  const D3D9BlendBlock* block;
  int texturesOnly;    // bind the textures and coordinate indices only
  int resolveHandles;  // the stage textures are graph handles, not textures
};

// The screen mode the device set-up reads and, where it must, changes (the
// colour depth of a window from the desktop, a refused refresh rate, the
// 320 x 240 fallback). Graphics fills DisplayScreen before SetupDisplayDevice
// and takes the changes back after it.
struct DisplayScreenSettings {
  int width, height;
  int colorDepth;   // 16 or 32
  int refreshRate;  // 0 default
  uint8_t bgRed, bgGreen, bgBlue;
  int softwareOnly;
  int halfSizeMode;    // Set320x240Mode
  int emulate320x240;  // 320 x 240 emulated in a 640 x 480 mode
  int vsyncWait;
};
constexpr DisplayScreenSettings kDefaultDisplayScreen{640, 480, 32, 0, 0, 0, 0, 0, 0, 0, 1};
extern DisplayScreenSettings DisplayScreen;

// The software screen image as the present shows it: rows top down, each
// info->bmiHeader.biWidth pixels apart. pixels null: no image to show; info
// null: an image of a format that cannot be shown.
struct PresentImage {
  const void* pixels;
  int width, height;
  const DibInfoBlock* info;
};

// What the frame flip hands to the present.
struct PresentArgs {
  const RECT* dest;    // null: the whole client area
  int vsyncWait;       // wait for the vertical blank
  int emulate320x240;  // a 320 x 240 flag is on: a 640 x 480 screen shows its
                       // top-left quarter enlarged
  PresentImage screen; // what the software branch shows
};

// The front-end's records that the device reads: graphics hands them over
// with SetDeviceFrontEndRecords before the hardware start (a null member: not
// there, its reset values apply).
struct DeviceDepthSettings {
  int32_t zEnable, zWriteEnable, zFunc;
  uint32_t depthBias;  // bits of an f32
};
struct DeviceDrawSettings {
  int32_t blendMode;        // 0-16
  uint8_t bright[3];        // blue, green, red
  int32_t diffuseAlphaOption;
  int32_t ignoreColor;
  int32_t alphaTestFunc, alphaTestRef;  // function -1: none
  int32_t filterMode, maxAnisotropy;
  int32_t fillMode, fogEnable;
  DeviceDepthSettings depth2D, depth3D;
  int32_t cullMode;  // 0 none, 1 counter-clockwise, 2 clockwise
  int32_t lightingDisabled, lightsInUse;
  D3DCOLORVALUE materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
  float materialPower;
  int32_t materialDirty;
  int32_t specularDisabled, diffuseMaterialSourceOff, specularMaterialSourceOff;
  int32_t userVertexShader, userPixelShader;  // shader handles, 0 none
  int32_t userTextures[8];                     // graph handles of stages 0-7, 0 none
};
// Addressing of stages 0-7 (D3DTEXTUREADDRESS, 0 = not set).
struct TextureAddressSettingsRec {
  int32_t u[8], v[8], w[8];
};
constexpr int kFilterShaderHandleCount = 313;
struct DeviceFrontEndRecords {
  void (*fillDrawSettings)(DeviceDrawSettings* out);  // the current settings
  void (*materialApplied)();                          // clears the material's dirty flag
  int (*applyLightTable)();
  TextureAddressSettingsRec* textureAddress;
  int32_t* filterShaderHandles;  // kFilterShaderHandleCount
  int (*reapplyCamera)();        // world, view, projection and screen matrices sent again
  const int32_t* drawClip;       // x1, y1, x2, y2 of the draw target (right and bottom exclusive)
  const float* drawClipF;        // the same as f32
  const float* drawDepth;        // z of the 2-D draws
};

// ---------------------------------------------------------------------------
// The replaceable implementation. Every method's default is the answer of a
// machine without a device.

class DisplayDevice {
 public:
  virtual ~DisplayDevice() = default;

  virtual int SetupDisplayDevice() { return 0; }
  virtual void TermDisplayDevice() {}
  virtual void* GetDirectDrawObject() { return nullptr; }
  virtual int IsDirectDrawWindowReady() { return 0; }
  virtual int HasD3D9Device() { return 0; }
  virtual int IsD3D9DeviceLost() { return 0; }
  virtual const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget);

  virtual void InitD3D9DrawStates(int atStartup) { (void)atStartup; }
  virtual void ReapplyD3D9States() {}
  virtual void ReapplyD3D9SceneStates() {}
  virtual void ReleaseAllD3D9Resources() {}
  virtual void RestoreD3D9Resources() {}
  virtual void ReleaseAllD3D9MemTextures() {}
  virtual ShaderConstManager* GetShaderConstManager() { return nullptr; }
  virtual int SelectShaderConstAreas(ShaderConstManager*, int) { return -1; }
  virtual int SetShaderConstData(ShaderConstManager*, int, int, int, const void*, int, int) { return -1; }
  virtual int ResetShaderConstUsage(ShaderConstManager*, int, int, int, int) { return -1; }
  virtual int LoadBuiltinShaderArchives() { return 0; }
  virtual void FreeBuiltinShaderArchives() {}

  virtual void BeginD3D9Scene() {}
  virtual void EndD3D9Scene() {}
  virtual void FlushVertexBatch(int flag) { (void)flag; }
  virtual int SetD3D9SamplerFilter(int) { return -1; }
  virtual int SetD3D9BlendTexture(void*, int, int) { return -1; }
  virtual int SetD3D9BlendGraphParam(int, int, int) { return -1; }
  virtual int SetD3D9Viewport(const D3DVIEWPORT9*) { return -1; }
  virtual int SetD3D9ViewportRect(int, int, int, int) { return -1; }
  virtual int SetD3D9ScissorRect(const RECT*) { return -1; }
  virtual int SetD3D9RenderTarget(const RenderTargetArgs*) { return -1; }
  virtual void* GetD3D9RenderTarget(int) { return nullptr; }
  virtual int SelectD3D9DepthSurface() { return -1; }
  virtual int SetD3D9WorldMatrix(const Mat4*) { return -1; }
  virtual int SetD3D9ViewMatrix(const Mat4*) { return -1; }
  virtual int D3D9DevSetTransform(int, const Mat4*) { return -1; }
  virtual int SetD3D9Lighting(int) { return -1; }
  virtual int EnableD3D9Light(int, int, const D3DLIGHT9*) { return -1; }
  virtual int SetD3D9ZEnable(int) { return -1; }
  virtual int ApplyD3D9BlendBlock(const BlendBlockArgs*) { return -1; }

  virtual int DrawD3D9Graph(const GraphDrawArgs*) { return -1; }
  virtual int DrawD3D9GraphStretched(const GraphStretchArgs*) { return -1; }
  virtual int DrawD3D9GraphRotated(const GraphRotateArgs*) { return -1; }
  virtual int DrawD3D9GraphQuad(const GraphQuadArgs*) { return -1; }
  virtual int DrawD3D9BoxFilled(int, int, int, int, uint32_t) { return -1; }
  virtual int DrawD3D9BoxOutline(int, int, int, int, uint32_t) { return -1; }
  virtual int DrawD3D9VertexArray(const VertexArrayArgs*) { return -1; }

  virtual int CreateOriginalImageTextures(OriginalImage*) { return -1; }
  virtual void ReleaseOriginalImageTextures(OriginalImage*) {}

  virtual int SetD3D9FogVertexMode(int) { return -1; }
  virtual int SetD3D9FogColor(uint32_t) { return -1; }
  virtual int SetD3D9FogStartEnd(float, float) { return -1; }
  virtual int D3D9DevSetRenderState(int, uint32_t) { return -1; }
  virtual int GetD3D9FogEnable() { return 0; }
  virtual void UpdateFixedShaderIndex() {}
  virtual int ResolveD3D9RenderTarget(OriginalImagePiece*) { return -1; }
  virtual int SetD3D9UserBlendInfo(const D3D9BlendBlock*, int) { return -1; }
  virtual int PrepareD3D9UserShaderDraw(uint32_t, int, int, int) { return -1; }
  virtual int D3D9DevSetVertexShader(void*) { return -1; }
  virtual int D3D9DevSetPixelShader(void*) { return -1; }
  virtual int D3D9DevSetFVF(uint32_t) { return -1; }
  virtual int D3D9DevDrawPrimitiveUP(int, int, const void*, int) { return -1; }
  virtual int InitShaderConstManager() { return -1; }
  virtual int SetShaderHandleCode(int, const void*, int, int, int) { return -1; }
  virtual int LoadPixelShaderFromMem(const void*, int) { return -1; }
  virtual int InitModelHandles() { return 0; }
  virtual int TermModelHandles() { return 0; }
  virtual int DeleteAllModels() { return 0; }
  virtual int DeleteAllModelBases() { return 0; }
  virtual int RestoreModelTextures() { return -1; }
  virtual int RestoreModelVertexBuffers() { return -1; }
  virtual int GetDisplayModeList(int* count, DisplayModeInfo** list);
  virtual int D3D9DevClear(uint32_t, uint32_t, float, uint32_t) { return -1; }
  virtual int D3D9DevStretchRect(void*, const RECT*, void*, const RECT*, int) { return -1; }
  virtual int D3D9DevSetDialogBoxMode(int) { return -1; }
  virtual int D3D9TexGetSurfaceLevel(void*, int, void**) { return -1; }
  virtual int D3D9DevGetDepthStencilSurface(void**) { return -1; }
  virtual int D3D9DevSetDepthStencilSurface(void*) { return -1; }
  virtual int ReleaseD3D9Object(void*) { return 0; }
  virtual int D3D9DevCreateTexture(int, int, int, uint32_t, D3DFORMAT, int, void**, void*) { return -1; }
  // Without a device: no surface (*out null).
  virtual int D3D9DevCreateOffscreenPlainSurface(int, int, D3DFORMAT, int, void** out, void*) {
    if (out) *out = nullptr;
    return -1;
  }
  virtual int AcquirePieceMemTexture(OriginalImagePiece*, int, OriginalImage*) { return -1; }
  virtual int ReleaseD3D9MemTexture(int, int) { return -1; }
  virtual int TransferImageToD3D9Texture(const TextureTransferArgs*) { return -1; }
  virtual int TransferImageToD3D9TextureMips(const TextureTransferArgs*) { return -1; }
  virtual int CreateOffscreenSurfaceOnMainThread(int, int, D3DFORMAT, int, void** out, void*, int) {
    if (out) *out = nullptr;
    return -1;
  }
  virtual int LockSurfaceOnMainThread(void*, D3DLOCKED_RECT*, const RECT*, uint32_t, int) { return -1; }
  virtual int UnlockSurfaceOnMainThread(void*, int) { return -1; }
  virtual int UpdateSurfaceOnMainThread(void*, const RECT*, void*, const POINT*, int) { return -1; }
  virtual int UpdateTextureOnMainThread(void*, void*, int) { return -1; }
  virtual int ColorFillOnMainThread(void*, const RECT*, uint32_t, int) { return -1; }
  virtual int LockDrawScreenImage(const RECT*, BaseImage*, int, int, int) { return -1; }
  virtual int UnlockDrawScreenImage() { return -1; }

  virtual int UseD3D9SubBackBuffer() { return -1; }
  virtual int PresentScreen(const PresentArgs*) { return 0; }
  virtual int SetD3D9DialogMode(int flag);
  virtual int GetD3D9DialogMode();
  virtual int StartRedrawTimer(int) { return 0; }
  virtual void SetDrawDiffuseColor(uint32_t) {}
  virtual void SetDeviceFrontEndRecords(const DeviceFrontEndRecords*) {}

 protected:
  int dialogMode_ = 0;
};

// The implementation in force; null restores the software one. The caller keeps
// the object alive while it is installed.
void SetDisplayDevice(DisplayDevice* device);
DisplayDevice* GetDisplayDevice();

// ---------------------------------------------------------------------------
// The free functions: each calls the implementation in force.

int SetupDisplayDevice();
void TermDisplayDevice();
void* GetDirectDrawObject();
int IsDirectDrawWindowReady();
int HasD3D9Device();
int IsD3D9DeviceLost();
const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget);

void InitD3D9DrawStates(int atStartup);
void ReapplyD3D9States();
void ReapplyD3D9SceneStates();
void ReleaseAllD3D9Resources();
void RestoreD3D9Resources();
void ReleaseAllD3D9MemTextures();
ShaderConstManager* GetShaderConstManager();
int SelectShaderConstAreas(ShaderConstManager* manager, int areaMask);
int SetShaderConstData(ShaderConstManager* manager, int type, int area, int firstRegister, const void* data,
                       int count, int addToUsed);
int ResetShaderConstUsage(ShaderConstManager* manager, int type, int area, int firstRegister, int count);
int LoadBuiltinShaderArchives();
void FreeBuiltinShaderArchives();
// The built-in filter shaders, open while the built-in archives are loaded,
// and the RGBA-mix table: code (null for size 0) and size of each [entry][component].
struct ArchiveState;
extern ArchiveState FilterShaderArchive;
struct RgbaMixShaderTableRecord {
  const uint8_t* code[64][4];
  uint16_t size[64][4];
};
extern RgbaMixShaderTableRecord RgbaMixShaderTable;
// Record size and delete callback of the device handle kinds (shader 12,
// vertex buffer 15, index buffer 16), for their registration.
struct HandleHead;
struct DeviceHandleKindInfo {
  int recordSize;
  int (*deleteRecord)(HandleHead* record);
};
DeviceHandleKindInfo GetDeviceHandleKindInfo(int kind);
// The front-end's current user vertex and pixel shader handles: deleting a
// shader handle sets the one that equals it to 0. Null: none kept.
void SetUserShaderHandleRefs(int* vertexHandle, int* pixelHandle);
// 1 for a valid ready vertex-shader handle (kind 12), 0 for a pixel-shader one,
// -1 for anything else (another kind, deleted, still loading).
int GetShaderHandleType(int handle);

void BeginD3D9Scene();
void EndD3D9Scene();
void FlushVertexBatch(int flag);
void FlushPendingVertices();
int SetD3D9SamplerFilter(int mode);
int SetD3D9BlendTexture(void* texture, int texW, int texH);
int SetD3D9BlendGraphParam(int kind, int param1, int param2);
int SetD3D9Viewport(const D3DVIEWPORT9* viewport);
int SetD3D9ViewportRect(int x1, int y1, int x2, int y2);
int SetD3D9ScissorRect(const RECT* rect);
int SetD3D9RenderTarget(const RenderTargetArgs* args);
// The cached render-target surface of an index (null: none or no device).
void* GetD3D9RenderTarget(int index);
int SelectD3D9DepthSurface();
int SetD3D9WorldMatrix(const Mat4* m);
int SetD3D9ViewMatrix(const Mat4* m);
int D3D9DevSetTransform(int state, const Mat4* m);
int SetD3D9Lighting(int on);
int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light);
int SetD3D9ZEnable(int value);
int ApplyD3D9BlendBlock(const BlendBlockArgs* args);

int DrawD3D9Graph(const GraphDrawArgs* args);
int DrawD3D9GraphStretched(const GraphStretchArgs* args);
int DrawD3D9GraphRotated(const GraphRotateArgs* args);
int DrawD3D9GraphQuad(const GraphQuadArgs* args);
int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour);
int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour);
int DrawD3D9VertexArray(const VertexArrayArgs* args);

int CreateOriginalImageTextures(OriginalImage* image);
void ReleaseOriginalImageTextures(OriginalImage* image);

int SetD3D9FogVertexMode(int mode);
int SetD3D9FogColor(uint32_t colour);
int SetD3D9FogStartEnd(float start, float end);
// State 28 (fog enable) goes through the fog cache.
int D3D9DevSetRenderState(int state, uint32_t value);
// The device's cached fog enable (0 without a device).
int GetD3D9FogEnable();
void UpdateFixedShaderIndex();
int ResolveD3D9RenderTarget(OriginalImagePiece* piece);
int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, int flag);
// The device states for one primitive drawn with the user's shaders (nothing
// drawn): extraFlags draw-kind bits, declaration a user-shader declaration or
// negative for a vertex format, preTransformed 1 for screen-space vertices,
// filter 1 for the filters' constant area. The user pixel shader's result.
int PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed, int filter);
int D3D9DevSetVertexShader(void* shader);
int D3D9DevSetPixelShader(void* shader);
int D3D9DevSetFVF(uint32_t code);
int D3D9DevDrawPrimitiveUP(int type, int count, const void* data, int stride);
int InitShaderConstManager();
int SetShaderHandleCode(int handle, const void* code, int size, int vertex, int async);
int LoadPixelShaderFromMem(const void* code, int size);
int InitModelHandles();
int TermModelHandles();
int DeleteAllModels();
int DeleteAllModelBases();
int RestoreModelTextures();
int RestoreModelVertexBuffers();
// Frees *list (std::free) and stores a new list (std::malloc; the caller frees
// it) of the display modes of 16 bits and more, and its count: 0, or -1 with an
// empty list (count 0) when none can be given. The software device lists 640 x 480,
// 800 x 600, 1024 x 768 and the desktop size (when it is none of them), each at
// 16 and 32 bits, all at the desktop's refresh rate.
int GetDisplayModeList(int* count, DisplayModeInfo** list);
int D3D9DevClear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);
int D3D9DevStretchRect(void* src, const RECT* srcRect, void* dst, const RECT* dstRect, int filter);
int D3D9DevSetDialogBoxMode(int on);
int D3D9TexGetSurfaceLevel(void* texture, int level, void** out);
int D3D9DevGetDepthStencilSurface(void** out);
int D3D9DevSetDepthStencilSurface(void* surface);
int ReleaseD3D9Object(void* object);
int D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out, void* shared);
// An offscreen plain surface, also of a FourCC format (YV12, YUY2, UYVY); the
// caller judges success by *out.
int D3D9DevCreateOffscreenPlainSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared);
int AcquirePieceMemTexture(OriginalImagePiece* piece, int allowLoading, OriginalImage* image);
int ReleaseD3D9MemTexture(int slot, int allowLoading);
int TransferImageToD3D9Texture(const TextureTransferArgs* args);
int TransferImageToD3D9TextureMips(const TextureTransferArgs* args);
// Device calls that a loader thread hands to the main thread: onLoaderThread
// is the caller's statement that it runs on one (0 on the main thread). 0 on
// success, -1 on failure (no device, a refused call).
int CreateOffscreenSurfaceOnMainThread(int w, int h, D3DFORMAT format, int pool, void** out, void* shared,
                                       int onLoaderThread);
int LockSurfaceOnMainThread(void* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags,
                            int onLoaderThread);
int UnlockSurfaceOnMainThread(void* surface, int onLoaderThread);
int UpdateSurfaceOnMainThread(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint, int onLoaderThread);
// src null: the staging texture that the upload into dst's piece holds.
int UpdateTextureOnMainThread(void* src, void* dst, int onLoaderThread);
int ColorFillOnMainThread(void* surface, const RECT* rect, uint32_t colour, int onLoaderThread);
int LockDrawScreenImage(const RECT* rect, BaseImage* out, int target, int readOnly, int piece);
int UnlockDrawScreenImage();

// Full-screen hardware mode: drawing moves to a copy of the back buffer, made
// once; -1 when it cannot be made.
int UseD3D9SubBackBuffer();
// Shows the finished frame (args null: the whole client area, no wait, no
// emulation, no image). The software device presents args->screen through
// platform/gdi (dest is not read): 0, or -1 for a screen image of a format that
// cannot be shown.
int PresentScreen(const PresentArgs* args);
// The software branch on its own: args->screen through platform/gdi.
int PresentSoftwareScreen(const PresentArgs* args);
int SetD3D9DialogMode(int flag);
int GetD3D9DialogMode();
// flag not 0: arms the main window's redraw timer (RedrawTimerProc, every 32 ms).
int StartRedrawTimer(int flag);
// The vertex colour of the device's graph and box draws (ComputeDiffuseColor).
void SetDrawDiffuseColor(uint32_t argb);
// The device keeps the pointer; the records live as long as graphics.
void SetDeviceFrontEndRecords(const DeviceFrontEndRecords* records);
constexpr uintptr_t kRedrawTimerId = 32767;
constexpr UINT kRedrawTimerMs = 32;
// Kills the redraw timer; while the front screen is the draw target it flips
// (when the window is active) and arms the timer again.
void RedrawTimerProc(HWND window, UINT message, uintptr_t id, DWORD time);
