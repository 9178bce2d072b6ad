#include "d3d9/display_fake_support.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9.h"

double DisplayCall::Arg(const std::string& key) const {
  for (const auto& a : args)
    if (a.first == key) return a.second;
  return std::nan("");
}

RecordingDisplayDevice::RecordingDisplayDevice() {
  caps.maxTextureWidth = 2048;
  caps.maxTextureHeight = 2048;
  caps.pow2Required = 1;
  caps.nonPow2Conditional = 0;
  caps.squareOnly = 0;
  caps.reverseSubtract = 1;
  caps.simultaneousRenderTargets = 4;
  caps.shadersUsable = 1;
}

RecordingDisplayDevice::~RecordingDisplayDevice() {
  if (installed_ && GetDisplayDevice() == this) {
    SetDisplayDevice(nullptr);
    hardwareMode = 0;
    ProgrammableShadersOn = 0;
  }
}

void RecordingDisplayDevice::Install() {
  SetDisplayDevice(this);
  installed_ = true;
}

std::vector<const DisplayCall*> RecordingDisplayDevice::Find(const std::string& name) const {
  std::vector<const DisplayCall*> out;
  for (const auto& c : calls)
    if (c.name == name) out.push_back(&c);
  return out;
}

DisplayCall& RecordingDisplayDevice::Log(const char* name, std::vector<std::pair<std::string, double>> args) {
  calls.push_back(DisplayCall{name, std::move(args), {}});
  return calls.back();
}

namespace {

void CopyFloats(DisplayCall& call, const void* data, size_t count) {
  if (data == nullptr) return;
  call.data.resize(count);
  std::memcpy(call.data.data(), data, count * sizeof(float));
}

double P(const void* p) { return p != nullptr ? 1.0 : 0.0; }

}  // namespace

int RecordingDisplayDevice::SetupDisplayDevice() {
  Log("SetupDisplayDevice");
  D3D9DeviceCaps = caps;
  hardwareMode = 1;
  ProgrammableShadersOn = shadersOn;
  device_ = 1;
  directDraw_ = 1;
  return 0;
}
void RecordingDisplayDevice::TermDisplayDevice() {
  Log("TermDisplayDevice");
  device_ = 0;
  directDraw_ = 0;
}
void* RecordingDisplayDevice::GetDirectDrawObject() { return directDraw_ ? &directDraw_ : nullptr; }
int RecordingDisplayDevice::IsDirectDrawWindowReady() { return directDraw_; }
int RecordingDisplayDevice::HasD3D9Device() { return device_; }
int RecordingDisplayDevice::IsD3D9DeviceLost() { return device_ && lost ? 1 : 0; }

void RecordingDisplayDevice::InitD3D9DrawStates(int atStartup) { Log("InitD3D9DrawStates", {{"atStartup", atStartup}}); }
void RecordingDisplayDevice::ReapplyD3D9States() { Log("ReapplyD3D9States"); }
void RecordingDisplayDevice::ReapplyD3D9SceneStates() { Log("ReapplyD3D9SceneStates"); }
void RecordingDisplayDevice::ReleaseAllD3D9Resources() { Log("ReleaseAllD3D9Resources"); }
void RecordingDisplayDevice::RestoreD3D9Resources() { Log("RestoreD3D9Resources"); }
void RecordingDisplayDevice::ReleaseAllD3D9MemTextures() { Log("ReleaseAllD3D9MemTextures"); }
ShaderConstManager* RecordingDisplayDevice::GetShaderConstManager() {
  return reinterpret_cast<ShaderConstManager*>(&device_);
}
int RecordingDisplayDevice::SelectShaderConstAreas(ShaderConstManager* manager, int mask) {
  Log("SelectShaderConstAreas", {{"manager", P(manager)}, {"mask", mask}});
  return 0;
}
int RecordingDisplayDevice::SetShaderConstData(ShaderConstManager* manager, int type, int area, int first,
                                               const void* data, int count, int addToUsed) {
  auto& c = Log("SetShaderConstData", {{"manager", P(manager)},
                                       {"type", type},
                                       {"area", area},
                                       {"first", first},
                                       {"count", count},
                                       {"addToUsed", addToUsed}});
  CopyFloats(c, data, static_cast<size_t>(count) * 4);
  return 0;
}
int RecordingDisplayDevice::ResetShaderConstUsage(ShaderConstManager* manager, int type, int area, int first,
                                                  int count) {
  Log("ResetShaderConstUsage",
      {{"manager", P(manager)}, {"type", type}, {"area", area}, {"first", first}, {"count", count}});
  return 0;
}
int RecordingDisplayDevice::LoadBuiltinShaderArchives() {
  Log("LoadBuiltinShaderArchives");
  return 1;
}
void RecordingDisplayDevice::FreeBuiltinShaderArchives() { Log("FreeBuiltinShaderArchives"); }

void RecordingDisplayDevice::BeginD3D9Scene() { Log("BeginD3D9Scene"); }
void RecordingDisplayDevice::EndD3D9Scene() { Log("EndD3D9Scene"); }
void RecordingDisplayDevice::FlushVertexBatch(int flag) { Log("FlushVertexBatch", {{"flag", flag}}); }
int RecordingDisplayDevice::SetD3D9SamplerFilter(int mode) {
  Log("SetD3D9SamplerFilter", {{"mode", mode}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9BlendTexture(void* texture, int w, int h) {
  Log("SetD3D9BlendTexture", {{"texture", P(texture)}, {"w", w}, {"h", h}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9BlendGraphParam(int kind, int p1, int p2) {
  Log("SetD3D9BlendGraphParam", {{"kind", kind}, {"param1", p1}, {"param2", p2}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9Viewport(const D3DVIEWPORT9* v) {
  Log("SetD3D9Viewport", {{"x", v->X}, {"y", v->Y}, {"w", v->Width}, {"h", v->Height}, {"minZ", v->MinZ},
                          {"maxZ", v->MaxZ}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9ViewportRect(int x1, int y1, int x2, int y2) {
  Log("SetD3D9ViewportRect", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9ScissorRect(const RECT* r) {
  Log("SetD3D9ScissorRect", {{"left", r->left}, {"top", r->top}, {"right", r->right}, {"bottom", r->bottom}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9RenderTarget(const RenderTargetArgs* a) {
  Log("SetD3D9RenderTarget", {{"surface", P(a->surface)}, {"index", a->index}});
  return 0;
}
int RecordingDisplayDevice::SelectD3D9DepthSurface() {
  Log("SelectD3D9DepthSurface");
  return 0;
}
int RecordingDisplayDevice::SetD3D9WorldMatrix(const Mat4* m) {
  CopyFloats(Log("SetD3D9WorldMatrix"), m, 16);
  return 0;
}
int RecordingDisplayDevice::SetD3D9ViewMatrix(const Mat4* m) {
  CopyFloats(Log("SetD3D9ViewMatrix"), m, 16);
  return 0;
}
int RecordingDisplayDevice::D3D9DevSetTransform(int state, const Mat4* m) {
  CopyFloats(Log("D3D9DevSetTransform", {{"state", state}}), m, 16);
  return 0;
}
int RecordingDisplayDevice::SetD3D9Lighting(int on) {
  Log("SetD3D9Lighting", {{"on", on}});
  return 0;
}
int RecordingDisplayDevice::EnableD3D9Light(int index, int enable, const D3DLIGHT9* light) {
  auto& c = Log("EnableD3D9Light", {{"index", index}, {"enable", enable}, {"light", P(light)}});
  if (light != nullptr) {
    c.args.emplace_back("type", light->Type);
    CopyFloats(c, &light->Diffuse, (sizeof(D3DLIGHT9) - sizeof(int32_t)) / sizeof(float));
  }
  return 0;
}
int RecordingDisplayDevice::SetD3D9ZEnable(int value) {
  Log("SetD3D9ZEnable", {{"value", value}});
  return 0;
}
int RecordingDisplayDevice::ApplyD3D9BlendBlock(const BlendBlockArgs* a) {
  Log("ApplyD3D9BlendBlock", {{"block", P(a->block)}, {"texturesOnly", a->texturesOnly}, {"resolveHandles", a->resolveHandles}});
  return 0;
}

int RecordingDisplayDevice::DrawD3D9Graph(const GraphDrawArgs* a) {
  Log("DrawD3D9Graph", {{"x", a->x}, {"y", a->y}, {"fx", a->fx}, {"fy", a->fy}, {"graph", P(a->graph)},
                        {"trans", a->trans}, {"blendGraph", P(a->blendGraph)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9GraphStretched(const GraphStretchArgs* a) {
  Log("DrawD3D9GraphStretched", {{"x1", a->x1}, {"y1", a->y1}, {"fx1", a->fx1}, {"fy1", a->fy1}, {"fx2", a->fx2},
                                 {"fy2", a->fy2}, {"graph", P(a->graph)}, {"blendGraph", P(a->blendGraph)},
                                 {"trans", a->trans}, {"intCorners", a->intCorners}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9GraphRotated(const GraphRotateArgs* a) {
  Log("DrawD3D9GraphRotated", {{"x", a->x}, {"y", a->y}, {"fx", a->fx}, {"fy", a->fy}, {"scale", a->scale},
                               {"angle", a->angle}, {"blendGraph", P(a->blendGraph)}, {"turn", a->turn},
                               {"graph", P(a->graph)}, {"trans", a->trans}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9GraphQuad(const GraphQuadArgs* a) {
  auto& c = Log("DrawD3D9GraphQuad",
                {{"graph", P(a->graph)}, {"blendGraph", P(a->blendGraph)}, {"flags", a->flags}, {"extra", a->extra}});
  CopyFloats(c, a->corners, 8);
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) {
  Log("DrawD3D9BoxFilled", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"colour", colour}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) {
  Log("DrawD3D9BoxOutline", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"colour", colour}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DrawD3D9VertexArray(const VertexArrayArgs* a) {
  Log("DrawD3D9VertexArray",
      {{"count", a->count}, {"primitive", a->primitive}, {"image", P(a->image)}, {"piece", a->piece},
       {"extraFlags", a->extraFlags}, {"fillTexcoords", a->fillTexcoords}, {"flip", a->flip},
       {"worldFlag", a->worldFlag}});
  return device_ ? 0 : -1;
}

int RecordingDisplayDevice::CreateOriginalImageTextures(OriginalImage* image) {
  Log("CreateOriginalImageTextures", {{"image", P(image)}});
  return createTexturesResult;
}
void RecordingDisplayDevice::ReleaseOriginalImageTextures(OriginalImage* image) {
  Log("ReleaseOriginalImageTextures", {{"image", P(image)}});
}

int RecordingDisplayDevice::SetD3D9FogVertexMode(int mode) {
  Log("SetD3D9FogVertexMode", {{"mode", mode}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::SetD3D9FogColor(uint32_t colour) {
  Log("SetD3D9FogColor", {{"colour", colour}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::SetD3D9FogStartEnd(float start, float end) {
  Log("SetD3D9FogStartEnd", {{"start", start}, {"end", end}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetRenderState(int state, uint32_t value) {
  Log("D3D9DevSetRenderState", {{"state", state}, {"value", value}});
  return device_ ? 0 : -1;
}
void RecordingDisplayDevice::UpdateFixedShaderIndex() { Log("UpdateFixedShaderIndex"); }
int RecordingDisplayDevice::ResolveD3D9RenderTarget(OriginalImagePiece* piece) {
  Log("ResolveD3D9RenderTarget", {{"piece", P(piece)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::SetD3D9UserBlendInfo(const D3D9BlendBlock* block, int flag) {
  Log("SetD3D9UserBlendInfo", {{"block", P(block)}, {"flag", flag}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed,
                                                      int filter) {
  Log("PrepareD3D9UserShaderDraw", {{"extraFlags", extraFlags},
                                    {"declaration", declaration},
                                    {"preTransformed", preTransformed},
                                    {"filter", filter}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetVertexShader(void* shader) {
  Log("D3D9DevSetVertexShader", {{"shader", P(shader)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetPixelShader(void* shader) {
  Log("D3D9DevSetPixelShader", {{"shader", P(shader)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetFVF(uint32_t code) {
  Log("D3D9DevSetFVF", {{"code", code}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevDrawPrimitiveUP(int type, int count, const void* data, int stride) {
  Log("D3D9DevDrawPrimitiveUP", {{"type", type}, {"count", count}, {"data", P(data)}, {"stride", stride}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::InitShaderConstManager() {
  Log("InitShaderConstManager");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::SetShaderHandleCode(int handle, const void* code, int size, int vertex, int async) {
  Log("SetShaderHandleCode", {{"handle", handle}, {"code", P(code)}, {"size", size}, {"vertex", vertex}, {"async", async}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::LoadPixelShaderFromMem(const void* code, int size) {
  Log("LoadPixelShaderFromMem", {{"code", P(code)}, {"size", size}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::InitModelHandles() {
  Log("InitModelHandles");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::TermModelHandles() {
  Log("TermModelHandles");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DeleteAllModels() {
  Log("DeleteAllModels");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::DeleteAllModelBases() {
  Log("DeleteAllModelBases");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::RestoreModelTextures() {
  Log("RestoreModelTextures");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::RestoreModelVertexBuffers() {
  Log("RestoreModelVertexBuffers");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::GetDisplayModeList(int* count, DisplayModeInfo** list) {
  Log("GetDisplayModeList", {{"count", P(count)}, {"list", P(list)}});
  return DisplayDevice::GetDisplayModeList(count, list);
}
int RecordingDisplayDevice::D3D9DevClear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  Log("D3D9DevClear", {{"flags", flags}, {"colour", colour}, {"z", z}, {"stencil", stencil}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevStretchRect(void* src, const RECT* srcRect, void* dst, const RECT* dstRect, int filter) {
  Log("D3D9DevStretchRect", {{"src", P(src)}, {"srcRect", P(srcRect)}, {"dst", P(dst)}, {"dstRect", P(dstRect)}, {"filter", filter}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetDialogBoxMode(int on) {
  Log("D3D9DevSetDialogBoxMode", {{"on", on}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9TexGetSurfaceLevel(void* texture, int level, void** out) {
  Log("D3D9TexGetSurfaceLevel", {{"texture", P(texture)}, {"level", level}, {"out", P(out)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevGetDepthStencilSurface(void** out) {
  Log("D3D9DevGetDepthStencilSurface", {{"out", P(out)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::D3D9DevSetDepthStencilSurface(void* surface) {
  Log("D3D9DevSetDepthStencilSurface", {{"surface", P(surface)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::ReleaseD3D9Object(void* object) {
  Log("ReleaseD3D9Object", {{"object", P(object)}});
  for (auto it = yuvSurfaces.begin(); it != yuvSurfaces.end(); ++it) {
    if (it->get() == object) {
      yuvSurfaces.erase(it);
      break;
    }
  }
  return 0;
}
FakeYuvSurface* RecordingDisplayDevice::YuvSurface(void* surface) const {
  for (const auto& s : yuvSurfaces)
    if (s.get() == surface) return s.get();
  return nullptr;
}
int RecordingDisplayDevice::D3D9DevCreateOffscreenPlainSurface(int w, int h, D3DFORMAT format, int pool, void** out,
                                                                void* shared) {
  Log("D3D9DevCreateOffscreenPlainSurface",
      {{"w", w}, {"h", h}, {"format", format}, {"pool", pool}, {"out", P(out)}, {"shared", P(shared)}});
  if (out) *out = nullptr;
  const uint32_t fourcc = static_cast<uint32_t>(format);
  for (uint32_t refused : refusedFourCcs)
    if (refused == fourcc) return -1;
  if (!device_ || !out || w < 1 || h < 1) return -1;
  auto s = std::make_unique<FakeYuvSurface>();
  s->fourcc = fourcc;
  s->w = w;
  s->h = h;
  const bool planar = fourcc == 0x32315659u;
  s->pitch = yuvPitch > 0 ? yuvPitch : (planar ? w : 2 * w);
  s->bits.assign(static_cast<size_t>(s->pitch) * h * (planar ? 2 : 1), 0);
  *out = s.get();
  yuvSurfaces.push_back(std::move(s));
  return 0;
}
int RecordingDisplayDevice::D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out, void* shared) {
  Log("D3D9DevCreateTexture", {{"w", w}, {"h", h}, {"levels", levels}, {"usage", usage}, {"format", format}, {"pool", pool}, {"out", P(out)}, {"shared", P(shared)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::AcquirePieceMemTexture(OriginalImagePiece* piece, int allowLoading, OriginalImage* image) {
  Log("AcquirePieceMemTexture", {{"piece", P(piece)}, {"allowLoading", allowLoading}, {"image", P(image)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::ReleaseD3D9MemTexture(int slot, int allowLoading) {
  Log("ReleaseD3D9MemTexture", {{"slot", slot}, {"allowLoading", allowLoading}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::TransferImageToD3D9Texture(const TextureTransferArgs* args) {
  Log("TransferImageToD3D9Texture", {{"args", P(args)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::TransferImageToD3D9TextureMips(const TextureTransferArgs* args) {
  Log("TransferImageToD3D9TextureMips", {{"args", P(args)}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::CreateOffscreenSurfaceOnMainThread(int w, int h, D3DFORMAT format, int pool, void** out,
                                                               void* shared, int onLoaderThread) {
  Log("CreateOffscreenSurfaceOnMainThread", {{"w", w},
                                             {"h", h},
                                             {"format", format},
                                             {"pool", pool},
                                             {"out", P(out)},
                                             {"shared", P(shared)},
                                             {"onLoaderThread", onLoaderThread}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::LockSurfaceOnMainThread(void* surface, D3DLOCKED_RECT* locked, const RECT* rect,
                                                    uint32_t flags, int onLoaderThread) {
  Log("LockSurfaceOnMainThread", {{"surface", P(surface)},
                                  {"locked", P(locked)},
                                  {"rect", P(rect)},
                                  {"flags", flags},
                                  {"onLoaderThread", onLoaderThread}});
  if (FakeYuvSurface* s = YuvSurface(surface)) {
    if (refuseYuvLock || lost || !locked) return -1;
    ++s->locks;
    locked->pBits = s->bits.data();
    locked->Pitch = s->pitch;
    return 0;
  }
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::UnlockSurfaceOnMainThread(void* surface, int onLoaderThread) {
  Log("UnlockSurfaceOnMainThread", {{"surface", P(surface)}, {"onLoaderThread", onLoaderThread}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::UpdateSurfaceOnMainThread(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint,
                                                      int onLoaderThread) {
  Log("UpdateSurfaceOnMainThread", {{"src", P(src)},
                                    {"srcRect", P(srcRect)},
                                    {"dst", P(dst)},
                                    {"dstPoint", P(dstPoint)},
                                    {"onLoaderThread", onLoaderThread}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::UpdateTextureOnMainThread(void* src, void* dst, int onLoaderThread) {
  Log("UpdateTextureOnMainThread", {{"src", P(src)}, {"dst", P(dst)}, {"onLoaderThread", onLoaderThread}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::ColorFillOnMainThread(void* surface, const RECT* rect, uint32_t colour,
                                                  int onLoaderThread) {
  Log("ColorFillOnMainThread",
      {{"surface", P(surface)}, {"rect", P(rect)}, {"colour", colour}, {"onLoaderThread", onLoaderThread}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::LockDrawScreenImage(const RECT* rect, BaseImage* out, int target, int readOnly, int piece) {
  Log("LockDrawScreenImage", {{"rect", P(rect)}, {"out", P(out)}, {"target", target}, {"readOnly", readOnly}, {"piece", piece}});
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::UnlockDrawScreenImage() {
  Log("UnlockDrawScreenImage");
  return device_ ? 0 : -1;
}

int RecordingDisplayDevice::UseD3D9SubBackBuffer() {
  Log("UseD3D9SubBackBuffer");
  return device_ ? 0 : -1;
}
int RecordingDisplayDevice::PresentScreen(const PresentArgs* args) {
  Log("PresentScreen", {{"dest", P(args->dest)}, {"vsyncWait", args->vsyncWait}, {"emulate320x240", args->emulate320x240}});
  return 0;
}
int RecordingDisplayDevice::SetD3D9DialogMode(int flag) {
  Log("SetD3D9DialogMode", {{"flag", flag}});
  return DisplayDevice::SetD3D9DialogMode(flag);
}
int RecordingDisplayDevice::StartRedrawTimer(int flag) {
  Log("StartRedrawTimer", {{"flag", flag}});
  return 0;
}
void RecordingDisplayDevice::SetDrawDiffuseColor(uint32_t argb) {
  Log("SetDrawDiffuseColor", {{"argb", static_cast<double>(argb)}});
}
