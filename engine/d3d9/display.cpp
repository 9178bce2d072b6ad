#include "d3d9/display.h"

#include <cstdlib>

#include "core/base.h"
#include "core/log.h"
#include "core/services.h"
#include "core/window.h"
#include "core/winservice.h"
#include "d3d9/display_modes.h"
#include "platform/gdi/present.h"

int hardwareMode = 0;
int hardwareRefused = 0;
int ProgrammableShadersOn = 0;
int DrawStatesChanged = 0;
D3D9DeviceCapsRec D3D9DeviceCaps{};
D3DFORMAT TextureFormatTable[kTextureFormatCount]{};
D3DFORMAT MaskColorTextureFormat = D3DFMT_UNKNOWN;
D3DFORMAT MaskAlphaTextureFormat = D3DFMT_UNKNOWN;
D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
void* MaskBlendShader = nullptr;
int BuiltinShadersUsable = 0;
void* BackBufferSurface = nullptr;
void* SubBackBufferSurface = nullptr;
DisplayScreenSettings DisplayScreen = kDefaultDisplayScreen;

namespace {

struct Formats {
  ColorFormat argb8, xrgb8, r5g6b5, x1r5g5b5, a1r5g5b5, a4r4g4b4;
  Formats() {
    SetColorFormatARGB8(&argb8);
    SetColorFormatXRGB8(&xrgb8);
    SetColorFormatFromMasks(&r5g6b5, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0);
    SetColorFormatFromMasks(&x1r5g5b5, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0);
    SetColorFormatFromMasks(&a1r5g5b5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0);
    SetColorFormatFromMasks(&a4r4g4b4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0);
  }
};

Formats& DeviceFormats() {
  static Formats formats;
  return formats;
}

// The software fallback: no device is ever made. Between set-up and end the
// DirectDraw object is a stand-in, so the text code's gate stays open.
class SoftwareDisplayDevice : public DisplayDevice {
 public:
  int SetupDisplayDevice() override {
    hardwareMode = 0;
    ProgrammableShadersOn = 0;
    ready_ = 1;
    return 0;
  }
  void TermDisplayDevice() override {
    ready_ = 0;
    EndPresentation();
  }
  void* GetDirectDrawObject() override { return ready_ ? &ready_ : nullptr; }
  int IsDirectDrawWindowReady() override { return ready_ && GetMainWindow() != nullptr ? 1 : 0; }
  int GetDisplayModeList(int* count, DisplayModeInfo** list) override;
  int PresentScreen(const PresentArgs* args) override { return PresentSoftwareScreen(args); }
  int StartRedrawTimer(int flag) override {
    if (flag) SetTimer(GetMainWindow(), kRedrawTimerId, kRedrawTimerMs, RedrawTimerProc);
    return 0;
  }

 private:
  int ready_ = 0;
};

SoftwareDisplayDevice g_software;
DisplayDevice* g_device = &g_software;

// A present without arguments: the whole client area, no wait, no emulation.
const PresentArgs kPlainPresent{};

}  // namespace

int PresentSoftwareScreen(const PresentArgs* args) {
  if (args == nullptr) args = &kPlainPresent;
  const PresentImage& screen = args->screen;
  if (screen.pixels == nullptr) return 0;
  SetPresentVSync(args->vsyncWait);
  if (screen.info == nullptr) {
    WriteLog("スクリーンイメージの形式が表示できません\n");
    return -1;
  }
  const BITMAPINFO* info = &screen.info->info;
  // The screen image has the screen size.
  const int width = screen.width, height = screen.height;
  // The 320 x 240 mode or its emulation on a 640 x 480 screen.
  const bool emulate = args->emulate320x240 && width == 640 && height == 480;
  HWND window = GetDisplayWindow();
  HDC dc = GetDC(window);
  if (!dc) return 0;
  if (emulate) {
    StretchDIBits(dc, 0, 0, 640, 480, 0, 240, 320, 240, screen.pixels, info, DIB_RGB_COLORS, SRCCOPY);
  } else {
    int destW = width, destH = height;
    if (GetWindowModeFlag()) {
      double xs = 1.0, ys = 1.0;
      GetWindowScale(&xs, &ys);
      destW = DoubleToInt(width * xs);
      destH = DoubleToInt(height * ys);
    }
    if (destW == width && destH == height)
      SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, screen.pixels, info, DIB_RGB_COLORS);
    else
      StretchDIBits(dc, 0, 0, destW, destH, 0, 0, width, height, screen.pixels, info, DIB_RGB_COLORS,
                    SRCCOPY);
  }
  ReleaseDC(window, dc);
  return 0;
}

// A window-timer callback run by core's message loop: like the window procedure
// it asks core's graphics service for the draw target and the flip.
void RedrawTimerProc(HWND, UINT, uintptr_t, DWORD) {
  KillTimer(GetMainWindow(), kRedrawTimerId);
  const GraphicsService& g = Services().graphics;
  if (g.GetDrawingTarget() != -4) return;
  if (IsWindowActive()) g.FlipForRedraw();
  SetTimer(GetMainWindow(), kRedrawTimerId, kRedrawTimerMs, RedrawTimerProc);
}

namespace {

int SoftwareDisplayDevice::GetDisplayModeList(int* count, DisplayModeInfo** list) {
  return BuildDisplayModeList(count, list);
}

}  // namespace

const ColorFormat* DisplayDevice::GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget) {
  Formats& f = DeviceFormats();
  if (alpha) return bits32 || drawTarget ? &f.argb8 : &f.a4r4g4b4;
  if (alphaTest && !drawTarget) return bits32 ? &f.argb8 : &f.a1r5g5b5;
  return bits32 ? &f.xrgb8 : &f.r5g6b5;
}

int DisplayDevice::SetD3D9DialogMode(int flag) {
  dialogMode_ = flag;
  return 0;
}

int DisplayDevice::GetD3D9DialogMode() { return dialogMode_; }

int DisplayDevice::GetDisplayModeList(int* count, DisplayModeInfo** list) {
  if (list != nullptr) {
    std::free(*list);
    *list = nullptr;
  }
  if (count != nullptr) *count = 0;
  return -1;
}

void SetDisplayDevice(DisplayDevice* device) { g_device = device != nullptr ? device : &g_software; }
DisplayDevice* GetDisplayDevice() { return g_device; }

int GetTextureFormatIndex(const TextureFormatRequest* r) {
  if (r->compressedKind >= 1 && r->compressedKind <= 5) return 5 + r->compressedKind;
  if (r->channelLayout == 1 || r->channelLayout == 2) {
    const int base = r->channelLayout == 1 ? 17 : 21;
    const int bits = r->bitsPerChannel != 0 ? r->bitsPerChannel : r->bitDepth / r->channelLayout;
    if (r->floatChannels) return base + (bits >= 32 ? 3 : 2);
    return base + (bits > 8 ? 1 : 0);
  }
  const int bits16 = r->bitDepth == 16;
  if (r->drawTarget) {
    if (r->floatChannels) {
      const int bits = r->bitsPerChannel != 0 ? r->bitsPerChannel : r->bitDepth / 4;
      return bits >= 32 ? 16 : 15;
    }
    if (r->bitsPerChannel >= 9) return 14;
    if (r->alpha) return 13;
    return bits16 ? 11 : 12;
  }
  if (r->alpha) return bits16 ? 2 : 3;
  if (r->alphaTest) return bits16 ? 4 : 5;
  return bits16 ? 0 : 1;
}

ColorFormat* GetD3D9ColorFormat(D3DFORMAT format) {
  Formats& f = DeviceFormats();
  switch (format) {
    case D3DFMT_A8R8G8B8: return &f.argb8;
    case D3DFMT_X8R8G8B8: return &f.xrgb8;
    case D3DFMT_R5G6B5: return &f.r5g6b5;
    case D3DFMT_X1R5G5B5: return &f.x1r5g5b5;
    case D3DFMT_A1R5G5B5: return &f.a1r5g5b5;
    case D3DFMT_A4R4G4B4: return &f.a4r4g4b4;
    default: return nullptr;
  }
}

int SetupDisplayDevice() { return g_device->SetupDisplayDevice(); }
void TermDisplayDevice() { g_device->TermDisplayDevice(); }
void* GetDirectDrawObject() { return g_device->GetDirectDrawObject(); }
int IsDirectDrawWindowReady() { return g_device->IsDirectDrawWindowReady(); }
int HasD3D9Device() { return g_device->HasD3D9Device(); }
int IsD3D9DeviceLost() { return g_device->IsD3D9DeviceLost(); }
const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget) {
  return g_device->GetTextureColorFormat(alpha, alphaTest, bits32, drawTarget);
}

void InitD3D9DrawStates(int atStartup) { g_device->InitD3D9DrawStates(atStartup); }
void ReapplyD3D9States() { g_device->ReapplyD3D9States(); }
void ReapplyD3D9SceneStates() { g_device->ReapplyD3D9SceneStates(); }
void ReleaseAllD3D9Resources() { g_device->ReleaseAllD3D9Resources(); }
void RestoreD3D9Resources() { g_device->RestoreD3D9Resources(); }
void ReleaseAllD3D9MemTextures() { g_device->ReleaseAllD3D9MemTextures(); }
ShaderConstManager* GetShaderConstManager() { return g_device->GetShaderConstManager(); }
int SelectShaderConstAreas(ShaderConstManager* manager, int areaMask) {
  return g_device->SelectShaderConstAreas(manager, areaMask);
}
int SetShaderConstData(ShaderConstManager* manager, int type, int area, int firstRegister, const void* data,
                       int count, int addToUsed) {
  return g_device->SetShaderConstData(manager, type, area, firstRegister, data, count, addToUsed);
}
int ResetShaderConstUsage(ShaderConstManager* manager, int type, int area, int firstRegister, int count) {
  return g_device->ResetShaderConstUsage(manager, type, area, firstRegister, count);
}
int LoadBuiltinShaderArchives() { return g_device->LoadBuiltinShaderArchives(); }
void FreeBuiltinShaderArchives() { g_device->FreeBuiltinShaderArchives(); }

void BeginD3D9Scene() { g_device->BeginD3D9Scene(); }
void EndD3D9Scene() { g_device->EndD3D9Scene(); }
void FlushVertexBatch(int flag) { g_device->FlushVertexBatch(flag); }
void FlushPendingVertices() { g_device->FlushVertexBatch(0); }
void SetDrawDiffuseColor(uint32_t argb) { g_device->SetDrawDiffuseColor(argb); }
void SetDeviceFrontEndRecords(const DeviceFrontEndRecords* records) { g_device->SetDeviceFrontEndRecords(records); }
int SetD3D9SamplerFilter(int mode) { return g_device->SetD3D9SamplerFilter(mode); }
int SetD3D9BlendTexture(void* texture, int texW, int texH) { return g_device->SetD3D9BlendTexture(texture, texW, texH); }
int SetD3D9BlendGraphParam(int kind, int param1, int param2) {
  return g_device->SetD3D9BlendGraphParam(kind, param1, param2);
}
int SetD3D9Viewport(const D3DVIEWPORT9* viewport) { return g_device->SetD3D9Viewport(viewport); }
int SetD3D9ViewportRect(int x1, int y1, int x2, int y2) { return g_device->SetD3D9ViewportRect(x1, y1, x2, y2); }
int SetD3D9ScissorRect(const RECT* rect) { return g_device->SetD3D9ScissorRect(rect); }
int SetD3D9RenderTarget(const RenderTargetArgs* args) { return g_device->SetD3D9RenderTarget(args); }
void* GetD3D9RenderTarget(int index) { return g_device->GetD3D9RenderTarget(index); }
int SelectD3D9DepthSurface() { return g_device->SelectD3D9DepthSurface(); }
int SetD3D9WorldMatrix(const Mat4* m) { return g_device->SetD3D9WorldMatrix(m); }
int SetD3D9ViewMatrix(const Mat4* m) { return g_device->SetD3D9ViewMatrix(m); }
int D3D9DevSetTransform(int state, const Mat4* m) { return g_device->D3D9DevSetTransform(state, m); }
int SetD3D9Lighting(int on) { return g_device->SetD3D9Lighting(on); }
int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light) {
  return g_device->EnableD3D9Light(index, enable, light);
}
int SetD3D9ZEnable(int value) { return g_device->SetD3D9ZEnable(value); }
int ApplyD3D9BlendBlock(const BlendBlockArgs* args) { return g_device->ApplyD3D9BlendBlock(args); }

int DrawD3D9Graph(const GraphDrawArgs* args) { return g_device->DrawD3D9Graph(args); }
int DrawD3D9GraphStretched(const GraphStretchArgs* args) { return g_device->DrawD3D9GraphStretched(args); }
int DrawD3D9GraphRotated(const GraphRotateArgs* args) { return g_device->DrawD3D9GraphRotated(args); }
int DrawD3D9GraphQuad(const GraphQuadArgs* args) { return g_device->DrawD3D9GraphQuad(args); }
int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) {
  return g_device->DrawD3D9BoxFilled(x1, y1, x2, y2, colour);
}
int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) {
  return g_device->DrawD3D9BoxOutline(x1, y1, x2, y2, colour);
}
int DrawD3D9VertexArray(const VertexArrayArgs* args) { return g_device->DrawD3D9VertexArray(args); }

int CreateOriginalImageTextures(OriginalImage* image) { return g_device->CreateOriginalImageTextures(image); }
void ReleaseOriginalImageTextures(OriginalImage* image) { g_device->ReleaseOriginalImageTextures(image); }

int SetD3D9FogVertexMode(int mode) { return g_device->SetD3D9FogVertexMode(mode); }
int SetD3D9FogColor(uint32_t colour) { return g_device->SetD3D9FogColor(colour); }
int SetD3D9FogStartEnd(float start, float end) { return g_device->SetD3D9FogStartEnd(start, end); }
int D3D9DevSetRenderState(int state, uint32_t value) { return g_device->D3D9DevSetRenderState(state, value); }
int GetD3D9FogEnable() { return g_device->GetD3D9FogEnable(); }
void UpdateFixedShaderIndex() { g_device->UpdateFixedShaderIndex(); }
int ResolveD3D9RenderTarget(OriginalImagePiece* piece) { return g_device->ResolveD3D9RenderTarget(piece); }
int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, int flag) { return g_device->SetD3D9UserBlendInfo(block, flag); }
int PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed, int filter) {
  return g_device->PrepareD3D9UserShaderDraw(extraFlags, declaration, preTransformed, filter);
}
int D3D9DevSetVertexShader(void* shader) { return g_device->D3D9DevSetVertexShader(shader); }
int D3D9DevSetPixelShader(void* shader) { return g_device->D3D9DevSetPixelShader(shader); }
int D3D9DevSetFVF(uint32_t code) { return g_device->D3D9DevSetFVF(code); }
int D3D9DevDrawPrimitiveUP(int type, int count, const void* data, int stride) { return g_device->D3D9DevDrawPrimitiveUP(type, count, data, stride); }
int InitShaderConstManager() { return g_device->InitShaderConstManager(); }
int SetShaderHandleCode(int handle, const void* code, int size, int vertex, int async) { return g_device->SetShaderHandleCode(handle, code, size, vertex, async); }
int LoadPixelShaderFromMem(const void* code, int size) { return g_device->LoadPixelShaderFromMem(code, size); }
int InitModelHandles() { return g_device->InitModelHandles(); }
int TermModelHandles() { return g_device->TermModelHandles(); }
int DeleteAllModels() { return g_device->DeleteAllModels(); }
int DeleteAllModelBases() { return g_device->DeleteAllModelBases(); }
int RestoreModelTextures() { return g_device->RestoreModelTextures(); }
int RestoreModelVertexBuffers() { return g_device->RestoreModelVertexBuffers(); }
int GetDisplayModeList(int* count, DisplayModeInfo** list) { return g_device->GetDisplayModeList(count, list); }
int D3D9DevClear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) { return g_device->D3D9DevClear(flags, colour, z, stencil); }
int D3D9DevStretchRect(void* src, const RECT* srcRect, void* dst, const RECT* dstRect, int filter) { return g_device->D3D9DevStretchRect(src, srcRect, dst, dstRect, filter); }
int D3D9DevSetDialogBoxMode(int on) { return g_device->D3D9DevSetDialogBoxMode(on); }
int D3D9TexGetSurfaceLevel(void* texture, int level, void** out) { return g_device->D3D9TexGetSurfaceLevel(texture, level, out); }
int D3D9DevGetDepthStencilSurface(void** out) { return g_device->D3D9DevGetDepthStencilSurface(out); }
int D3D9DevSetDepthStencilSurface(void* surface) { return g_device->D3D9DevSetDepthStencilSurface(surface); }
int ReleaseD3D9Object(void* object) { return g_device->ReleaseD3D9Object(object); }
int D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out, void* shared) { return g_device->D3D9DevCreateTexture(w, h, levels, usage, format, pool, out, shared); }
int D3D9DevCreateOffscreenPlainSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared) { return g_device->D3D9DevCreateOffscreenPlainSurface(w, h, format, pool, out, shared); }
int AcquirePieceMemTexture(OriginalImagePiece* piece, int allowLoading, OriginalImage* image) { return g_device->AcquirePieceMemTexture(piece, allowLoading, image); }
int ReleaseD3D9MemTexture(int slot, int allowLoading) { return g_device->ReleaseD3D9MemTexture(slot, allowLoading); }
int TransferImageToD3D9Texture(const TextureTransferArgs* args) { return g_device->TransferImageToD3D9Texture(args); }
int TransferImageToD3D9TextureMips(const TextureTransferArgs* args) { return g_device->TransferImageToD3D9TextureMips(args); }
int CreateOffscreenSurfaceOnMainThread(int w, int h, D3DFORMAT format, int pool, void** out, void* shared,
                                       int onLoaderThread) {
  return g_device->CreateOffscreenSurfaceOnMainThread(w, h, format, pool, out, shared, onLoaderThread);
}
int LockSurfaceOnMainThread(void* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags,
                            int onLoaderThread) {
  return g_device->LockSurfaceOnMainThread(surface, locked, rect, flags, onLoaderThread);
}
int UnlockSurfaceOnMainThread(void* surface, int onLoaderThread) {
  return g_device->UnlockSurfaceOnMainThread(surface, onLoaderThread);
}
int UpdateSurfaceOnMainThread(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint, int onLoaderThread) {
  return g_device->UpdateSurfaceOnMainThread(src, srcRect, dst, dstPoint, onLoaderThread);
}
int UpdateTextureOnMainThread(void* src, void* dst, int onLoaderThread) {
  return g_device->UpdateTextureOnMainThread(src, dst, onLoaderThread);
}
int ColorFillOnMainThread(void* surface, const RECT* rect, uint32_t colour, int onLoaderThread) {
  return g_device->ColorFillOnMainThread(surface, rect, colour, onLoaderThread);
}
int LockDrawScreenImage(const RECT* rect, BaseImage* out, int target, int readOnly, int piece) { return g_device->LockDrawScreenImage(rect, out, target, readOnly, piece); }
int UnlockDrawScreenImage() { return g_device->UnlockDrawScreenImage(); }

int UseD3D9SubBackBuffer() { return g_device->UseD3D9SubBackBuffer(); }
int PresentScreen(const PresentArgs* args) { return g_device->PresentScreen(args ? args : &kPlainPresent); }
int SetD3D9DialogMode(int flag) { return g_device->SetD3D9DialogMode(flag); }
int GetD3D9DialogMode() { return g_device->GetD3D9DialogMode(); }
int StartRedrawTimer(int flag) { return g_device->StartRedrawTimer(flag); }
