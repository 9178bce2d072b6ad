#include "graphics/draw/drawsettings.h"

#include <utility>

#include "core/drawgate.h"
#include "core/handle.h"
#include "core/system.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/mask.h"
#include "graphics/filter/filter_run.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender.h"
#include "zarvo.h"

namespace {

// Before graphics start-up the target is the back screen.
DrawSettingsRec InitialDrawSettings() {
  DrawSettingsRec s{};
  s.targets[0] = -2;
  s.blendGraph = -1;
  s.depthGraph = -2;
  s.bright[0] = s.bright[1] = s.bright[2] = 255;
  return s;
}

}  // namespace

DrawSettingsRec DrawSettings = InitialDrawSettings();
SoftDrawTarget SoftDraw{};
TextureAddressSettingsRec TextureAddressSettings{};

namespace {

// The draw settings as the device reads them.
void FillDeviceDrawSettings(DeviceDrawSettings* out) {
  const DrawSettingsRec& s = DrawSettings;
  out->blendMode = s.blendMode;
  for (int i = 0; i < 3; ++i) out->bright[i] = s.bright[i];
  out->alphaTestFunc = s.alphaTestMode;
  out->alphaTestRef = s.alphaTestParam;
  out->filterMode = s.filterMode;
  out->depth3D.zEnable = out->depth3D.zWriteEnable = CameraState.useZBuffer;
  out->lightingDisabled = CameraState.lightingOff;
  for (int i = 0; i < 8; ++i) out->userTextures[i] = s.userTextures[i];
  out->userVertexShader = s.userVertexShader;
  out->userPixelShader = s.userPixelShader;
}

// After a device rebuild: every camera matrix to the device again.
int ReapplyCameraMatrices() {
  const CameraStateRec c = CameraState;
  ApplyWorldMatrix(&c.world);
  ApplyViewMatrix(&c.view);
  ApplyProjectionMatrix(&c.projection);
  ApplyScreenMatrix(&c.screen);
  return 0;
}

}  // namespace

void RegisterDeviceFrontEndRecords() {
  static const DeviceFrontEndRecords records{FillDeviceDrawSettings,  nullptr,           ApplyLightTable,
                                             &TextureAddressSettings, FilterShaderHandles, ReapplyCameraMatrices,
                                             DrawSettings.clip,       DrawSettings.clipF,  &DrawSettings.drawDepth};
  SetDeviceFrontEndRecords(&records);
  SetUserShaderHandleRefs(&DrawSettings.userVertexShader, &DrawSettings.userPixelShader);
}

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void UpdateDiffuse() {
  if (!hardwareMode) return;
  DrawSettings.diffuse = ComputeDiffuseColor();
  SetDrawDiffuseColor(DrawSettings.diffuse);
}

bool IsScreenTarget(int target) { return target == -2 || target == -3 || target == -4 || target == -5; }

}  // namespace

int IsGraphicsSetUp() {
  const HandleKindManager* m = GetHandleKindManager(KindGraph);
  return m != nullptr && m->initialized ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Blend, brightness, filter, alpha test

uint32_t ComputeDiffuseColor() {
  const DrawSettingsRec& s = DrawSettings;
  uint32_t alpha = 255;
  if (s.blendMode != 0 || s.paramAlphaInMode0) alpha = static_cast<uint32_t>(s.blendParam) & 0xFF;
  return alpha << 24 | BrightRGB();
}

int SetDrawingBlend(int mode, int param) {
  DrawSettingsRec& s = DrawSettings;
  if (s.drawingOff) return 0;
  // The unchanged test compares the argument before clamping.
  if (mode == s.blendMode && param == s.blendParam) return 0;
  WaitWhileInactive();
  if (hardwareMode) FlushVertexBatch(0);
  if (mode != s.blendMode) DrawStatesChanged = 1;
  s.blendMode = mode;
  s.blendParam = Clamp255(param);
  StoreMemImgBlend(s.blendMode, s.blendParam);
  UpdateDiffuse();
  return 0;
}

namespace {

int StoreBright(int r, int g, int b, bool markAnyChange) {
  DrawSettingsRec& s = DrawSettings;
  const bool wasWhite = IsBrightWhite();
  if (hardwareMode) FlushVertexBatch(0);
  s.bright[2] = static_cast<uint8_t>(Clamp255(r));
  s.bright[1] = static_cast<uint8_t>(Clamp255(g));
  s.bright[0] = static_cast<uint8_t>(Clamp255(b));
  StoreMemImgBrightness(BrightRGB());
  if (markAnyChange || wasWhite != IsBrightWhite()) DrawStatesChanged = 1;
  UpdateDiffuse();
  return 0;
}

}  // namespace

int SetDrawingBrightness(int r, int g, int b) {
  const DrawSettingsRec& s = DrawSettings;
  if (r == s.bright[2] && g == s.bright[1] && b == s.bright[0]) return 0;
  return StoreBright(r, g, b, false);
}

int SetDrawBrightRGB(uint32_t rgb) {
  if ((rgb & 0xFFFFFF) == BrightRGB()) return 0;
  return StoreBright(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF),
                     true);
}

int SetDrawingFilter(int mode) {
  DrawSettingsRec& s = DrawSettings;
  if (DrawFilterForcedNearest()) mode = 0;
  if (s.drawingOff || mode == s.filterMode) return 0;
  if (hardwareMode) FlushVertexBatch(0);
  s.filterMode = mode;
  DrawStatesChanged = 1;
  if (hardwareMode) SetD3D9SamplerFilter(mode);
  return 0;
}

int GetDrawingFilter() { return DrawSettings.filterMode; }

int SetAlphaTestMode(int mode, int param) {
  DrawSettingsRec& s = DrawSettings;
  if (s.drawingOff || (mode == s.alphaTestMode && param == s.alphaTestParam)) return 0;
  if (hardwareMode) FlushVertexBatch(0);
  s.alphaTestMode = mode;
  s.alphaTestParam = Clamp255(param);
  DrawStatesChanged = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Screen colours

namespace {

const ColorFormat* ScreenColorFormat() {
  const bool bits16 = GraphScreen.colorDepth == 16;
  if (hardwareMode) return GetD3D9ColorFormat(bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
  return GetMemImgColorFormat(bits16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8, 0, 0);
}

uint32_t PackChannel(int c, int bits, int shift, uint32_t mask) {
  if (bits <= 0) return 0;
  // Channels outside 0..255 are clamped, so that none spills into its neighbour.
  const uint32_t v = static_cast<uint32_t>(Clamp255(c)) >> (8 - bits);
  return v << shift & mask;
}

int UnpackChannel(uint32_t colour, int bits, int shift, uint32_t mask) {
  if (bits <= 0) return 0;
  const uint32_t v = (colour & mask) >> shift;
  return static_cast<int>(v * 255 / ((1u << bits) - 1));
}

}  // namespace

uint32_t PackScreenColor(int r, int g, int b) {
  const ColorFormat* f = ScreenColorFormat();
  if (f == nullptr) return 0;
  return PackChannel(r, f->redWidth, f->redShift, f->redMask) | PackChannel(g, f->greenWidth, f->greenShift, f->greenMask) |
         PackChannel(b, f->blueWidth, f->blueShift, f->blueMask) | f->fixedBits;
}

int UnpackScreenColor(uint32_t colour, int* r, int* g, int* b) {
  const ColorFormat* f = ScreenColorFormat();
  if (f == nullptr) return -1;
  if (r != nullptr) *r = UnpackChannel(colour, f->redWidth, f->redShift, f->redMask);
  if (g != nullptr) *g = UnpackChannel(colour, f->greenWidth, f->greenShift, f->greenMask);
  if (b != nullptr) *b = UnpackChannel(colour, f->blueWidth, f->blueShift, f->blueMask);
  return 0;
}

// ---------------------------------------------------------------------------
// Draw area and draw target

int SetDrawingClip(int x1, int y1, int x2, int y2) {
  DrawSettingsRec& s = DrawSettings;
  if (s.drawingOff) return 0;
  s.rawClip[0] = x1, s.rawClip[1] = y1, s.rawClip[2] = x2, s.rawClip[3] = y2;
  const int target = s.targets[0];
  int w, h;
  if (target == kDrawScreenBack || target == kDrawScreenFront) {
    w = GraphScreen.width;
    h = GraphScreen.height;
  } else if (IsScreenTarget(target)) {
    w = s.targetW;
    h = s.targetH;
  } else {
    const GraphRecord* g = GetGraphRecord(target, 0);
    if (g == nullptr) return -1;
    w = g->w;
    h = g->h;
  }
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto clampTo = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  x1 = clampTo(x1, w), x2 = clampTo(x2, w), y1 = clampTo(y1, h), y2 = clampTo(y2, h);
  s.clip[0] = x1, s.clip[1] = y1, s.clip[2] = x2, s.clip[3] = y2;
  for (int i = 0; i < 4; ++i) s.clipF[i] = static_cast<float>(s.clip[i]);
  StoreMemImgClipRect(s.clip);
  if (x1 == x2 || y1 == y2) {
    s.clipEmpty = 1;
    return 0;
  }
  s.clipEmpty = 0;
  if (!hardwareMode) return 0;
  if (!HasD3D9Device()) return -1;
  FlushVertexBatch(0);
  const D3DVIEWPORT9 vp{static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2 - x1),
                        static_cast<uint32_t>(y2 - y1), 0.0f, 1.0f};
  SetD3D9Viewport(&vp);
  const RECT scissor{x1, y1, x2, y2};
  SetD3D9ScissorRect(&scissor);
  const float cx = static_cast<float>((x2 - x1) * 0.5 + x1), cy = static_cast<float>(y1 + (y2 - y1) * 0.5);
  SetCameraViewport(cx, cy, static_cast<float>(x2 - x1), static_cast<float>(y2 - y1));
  ApplyScreenMatrix(&CameraState.screen);  // P' is recomputed with the new mapping
  return 0;
}

int GetDrawingTarget() { return DrawSettings.targets[0]; }

namespace {

// The surface render target 0 gets for a target: the mask screen while a mask is
// active, else the target's own surface.
void BindDeviceTarget(int maskInUse) {
  RenderTargetArgs args{};
  args.index = 0;
  args.surface = maskInUse && MaskState.screenSurface != nullptr ? MaskState.screenSurface : GetRealTargetSurface();
  SetD3D9RenderTarget(&args);
  SelectD3D9DepthSurface();
}

}  // namespace

int SetDrawingTarget(int target) {
  if (!IsGraphicsSetUp()) return -1;
  WaitWhileInactive();
  DrawSettingsRec& s = DrawSettings;

  // Everything is checked before anything changes.
  const bool screen = IsScreenTarget(target);
  GraphRecord* g = nullptr;
  if (!screen) {
    g = GetGraphRecord(target, 1);
    if (g == nullptr || g->orig == nullptr) return -1;
    if (IsGraphReady(target) && !g->orig->req.drawTarget) return -1;
    if (!hardwareMode && (g->orig->req.hardware || g->view.body == nullptr || g->view.body->alphaFlag)) return -1;
  }

  const int savedUse = MaskState.used;
  const int maskInUse = savedUse && MaskState.created;
  MaskState.used = 0;
  MaskState.active = 0;

  const int oldTarget = s.targets[0];
  const int oldW = s.targetW, oldH = s.targetH;
  s.targets[0] = target;
  if (target == kDrawScreenBack || target == kDrawScreenFront) {
    s.targetW = GraphScreen.width;
    s.targetH = GraphScreen.height;
  } else if (g != nullptr) {
    s.targetW = g->w;
    s.targetH = g->h;
  }

  if (!hardwareMode) {
    if (maskInUse && CheckMemImgReady(&MaskState.image))
      SoftDraw.target = &MaskState.image;
    else
      SoftDraw.target = g != nullptr ? &g->view : &ScreenMemImg;
  } else if (HasD3D9Device()) {
    FlushVertexBatch(0);
    EndD3D9Scene();
    const GraphRecord* old = IsScreenTarget(oldTarget) ? nullptr : GetGraphRecord(oldTarget, 1);
    if (old != nullptr && old->orig != nullptr && old->orig->req.hardware && old->orig->req.multisampleCount &&
        old->orig->pieceCount > 0)
      ResolveD3D9RenderTarget(&old->orig->pieces[0]);
    BindDeviceTarget(maskInUse);
  }

  StartRedrawTimer(target == kDrawScreenFront ? 1 : 0);

  if (s.targetW == oldW && s.targetH == oldH)
    SetDrawingClip(s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
  else
    SetDrawingClip(0, 0, s.targetW, s.targetH);
  ResetCameraForTarget(s.targetW, s.targetH);

  MaskState.used = savedUse;
  MaskState.active = savedUse && MaskState.created ? 1 : 0;
  return 0;
}

int SetDepthGraph(int handle) {
  if (!IsGraphicsSetUp()) return -1;
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g != nullptr) {
    const OriginalImage* o = g->orig;
    if (o == nullptr || !o->req.hardware || !o->req.drawTarget || o->pieceCount < 1 || o->pieces[0].surfaces[2] == nullptr)
      return -1;
  }
  if (hardwareMode) FlushVertexBatch(0);
  DrawSettings.depthGraph = handle;
  if (hardwareMode) SelectD3D9DepthSurface();
  return 0;
}

int GetRenderTargetCount() {
  if (!hardwareMode) return 1;
  const int n = D3D9DeviceCaps.simultaneousRenderTargets;
  return n < 1 ? 1 : n > kDrawTargetSlots ? kDrawTargetSlots : n;
}

int SetRenderTargetN(int index, int handle) {
  DrawSettingsRec& s = DrawSettings;
  if (index < 0 || index >= GetRenderTargetCount()) return -1;
  if (s.targets[index] == handle) return 0;
  if (index == 0) return SetDrawingTarget(handle);
  if (!hardwareMode || !ProgrammableShadersOn || !HasD3D9Device()) return -1;
  FlushVertexBatch(0);
  const GraphRecord* old = GetGraphRecord(s.targets[index], 1);
  if (old != nullptr && old->orig != nullptr && old->orig->req.hardware && old->orig->req.multisampleCount &&
      old->orig->pieceCount > 0)
    ResolveD3D9RenderTarget(&old->orig->pieces[0]);
  const GraphRecord* g = GetGraphRecord(handle, 0);
  RenderTargetArgs args{nullptr, index};
  if (g != nullptr && g->orig != nullptr) {
    const OriginalImage* o = g->orig;
    if (!o->req.hardware || !o->req.drawTarget || o->pieceCount < 1) return -1;
    const OriginalImagePiece& p = o->pieces[0];
    args.surface = o->req.multisampleCount && p.surfaces[1] != nullptr ? p.surfaces[1] : p.surfaces[0];
    s.targets[index] = handle;
  } else {
    s.targets[index] = -1;
  }
  SetD3D9RenderTarget(&args);
  return 0;
}

int SetUserTexture(int stage, int handle) {
  if (stage < 0 || stage >= 16) return -1;
  if (handle == -1) {
    DrawSettings.userTextures[stage] = 0;
    return 0;
  }
  if (GetGraphRecord(handle, 0) == nullptr) return -1;
  DrawSettings.userTextures[stage] = handle;
  return 0;
}

namespace {

// type: 1 vertex shader, 0 pixel shader.
int SetUserShader(int32_t* slot, int handle, int type) {
  if (handle <= 0) {
    *slot = 0;
    return 0;
  }
  if (GetShaderHandleType(handle) != type) return -1;
  *slot = handle;
  return 0;
}

}  // namespace

int SetUserVertexShader(int handle) { return SetUserShader(&DrawSettings.userVertexShader, handle, 1); }

int SetUserPixelShader(int handle) { return SetUserShader(&DrawSettings.userPixelShader, handle, 0); }

void ApplyFilterShaders(const UserShaderState* state) {
  const int count = state->textureCount < 0 ? 0 : (state->textureCount > 8 ? 8 : state->textureCount);
  for (int i = 0; i < count; ++i) SetUserTexture(i, state->textures[i] == 0 ? -1 : state->textures[i]);
  SetUserVertexShader(state->vertexShader);
  SetUserPixelShader(state->pixelShader);
}

// ---------------------------------------------------------------------------
// Blend graph

int CheckBlendGraphSize(const GraphRecord* g) {
  const GraphRecord* b = GetGraphRecord(DrawSettings.blendGraph, 0);
  if (b == nullptr) return -1;
  return b->w < g->w || b->h < g->h ? 1 : 0;
}

int SetBlendGraphParam(int handle, int kind, int p1, int p2) {
  DrawSettingsRec& s = DrawSettings;
  GraphRecord* g = nullptr;
  if (handle > 0) {
    g = GetGraphRecord(handle, 0);
    if (g == nullptr || g->orig == nullptr) return -1;
  }
  if (hardwareMode) FlushVertexBatch(0);
  s.blendGraph = g != nullptr ? handle : -1;
  WaitWhileInactive();
  if (g != nullptr) {
    if (kind == 0) {
      p1 = Clamp255(p1);
    } else if (kind == 1) {
      s.blendBorder = Clamp255(p1);
      s.blendRange = Clamp255(p2);
      p1 = s.blendBorder;
      p2 = s.blendRange;
      if (!hardwareMode) BuildMemImgBlendRamp(s.blendBorder, s.blendRange);
    }
  }
  if (!hardwareMode) {
    SoftDraw.blend = g != nullptr && !g->orig->req.hardware ? &g->orig->image : nullptr;
    return 0;
  }
  if (!HasD3D9Device()) return -1;
  if (g != nullptr && g->orig->req.hardware && g->orig->pieceCount > 0) {
    const OriginalImagePiece& p = g->orig->pieces[0];
    SetD3D9BlendTexture(p.texture, p.texW, p.texH);
    SetD3D9BlendGraphParam(kind, p1, p2);
  } else {
    s.blendGraph = -1;
    SetD3D9BlendTexture(nullptr, 0, 0);
    DrawStatesChanged = 1;
  }
  return 0;
}

int SetBlendGraphRange(int handle, int border, int range) { return SetBlendGraphParam(handle, 1, border, range); }

// ---------------------------------------------------------------------------
// Fog

int SetFogMode(int mode) {
  DrawSettingsRec& s = DrawSettings;
  if (!hardwareMode && mode == s.fogMode) return 0;
  if (hardwareMode) FlushVertexBatch(0);
  s.fogMode = mode;
  if (hardwareMode) SetD3D9FogVertexMode(mode);
  return 0;
}

int SetFogColor(int r, int g, int b) {
  DrawSettingsRec& s = DrawSettings;
  const uint32_t c = 0xFF000000u | static_cast<uint32_t>(Clamp255(r)) << 16 | static_cast<uint32_t>(Clamp255(g)) << 8 |
                     static_cast<uint32_t>(Clamp255(b));
  if (!hardwareMode && c == s.fogColor) return 0;
  if (hardwareMode) FlushVertexBatch(0);
  s.fogColor = c;
  if (hardwareMode) SetD3D9FogColor(c);
  return 0;
}

int SetFogRange(float start, float end) {
  DrawSettingsRec& s = DrawSettings;
  if (!hardwareMode && start == s.fogStart && end == s.fogEnd) return 0;
  if (hardwareMode) FlushVertexBatch(0);
  s.fogStart = start;
  s.fogEnd = end;
  if (hardwareMode) SetD3D9FogStartEnd(start, end);
  return 0;
}

// ---------------------------------------------------------------------------
// Vertical sync and the 320 x 240 mode

int SetVSyncWait(int flag) {
  DrawSettings.vsyncOff = flag ? 0 : 1;
  if (!IsLibraryStarted()) DrawSettings.vsyncAtStart = flag;
  return 0;
}

int IsVSyncWait() { return DrawSettings.vsyncOff ? 0 : 1; }

int Set320x240Mode(int flag) {
  DrawSettings.mode320x240 = flag;
  return 0;
}

// ---------------------------------------------------------------------------
// Reset

int ResetDrawSettings() {
  DrawSettingsRec& s = DrawSettings;
  DrawSettingsRec kept{};
  kept.restoreCallback = s.restoreCallback;
  kept.vsyncOff = s.vsyncOff;
  kept.vsyncAtStart = s.vsyncAtStart;
  kept.mode320x240 = s.mode320x240;
  kept.drawingOff = s.drawingOff;
  s = kept;
  s.blendGraph = -1;
  s.depthGraph = -2;
  for (int i = 1; i < kDrawTargetSlots; ++i) s.targets[i] = -1;
  for (auto& sampler : s.samplerAddress)
    for (int& axis : sampler) axis = 3;
  s.drawDepth = 0.2f;
  ResetGraphLoadOptions();  // the graph-creation options live with graph loading
  s.filterMode = 0;
  s.blendMode = 0;
  s.alphaTestMode = -1;
  SoftDraw.blend = nullptr;
  StoreMemImgBlend(0, 0);
  // The bytes are 0 now: the brightness call below stores white.
  SetDrawingBrightness(255, 255, 255);
  SetFogMode(3);
  SetFogColor(255, 255, 255);
  SetFogRange(0.0f, 1500.0f);

  MaskState.used = 1;
  MaskState.active = 0;
  s.targets[0] = kDrawScreenBack;
  SetDrawingTarget(kDrawScreenFront);
  SetDrawingClip(0, 0, s.targetW, s.targetH);

  if (GetLightRecord(LightTable.defaultLight) == nullptr) LightTable.defaultLight = CreateDirectionalLight(1.0f, -1.0f, 1.0f);
  ResetCameraSettings();
  DrawStatesChanged = 1;
  return 0;
}
