#include "d3d9/display_fake_support.h"

#include <cmath>
#include <cstring>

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
  Log("ApplyD3D9BlendBlock", {{"block", P(a->block)}, {"flag1", a->flag1}, {"flag2", a->flag2}});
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
                {{"graph", P(a->graph)}, {"blendGraph", P(a->blendGraph)}, {"trans", a->trans}, {"flag", a->flag}});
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
      {{"count", a->count}, {"primitive", a->primitive}, {"piece", P(a->piece)}, {"trans", a->trans}});
  return device_ ? 0 : -1;
}

int RecordingDisplayDevice::CreateOriginalImageTextures(OriginalImage* image) {
  Log("CreateOriginalImageTextures", {{"image", P(image)}});
  return createTexturesResult;
}
void RecordingDisplayDevice::ReleaseOriginalImageTextures(OriginalImage* image) {
  Log("ReleaseOriginalImageTextures", {{"image", P(image)}});
}

void RecordingDisplayDevice::UseD3D9SubBackBuffer() { Log("UseD3D9SubBackBuffer"); }
int RecordingDisplayDevice::PresentScreen(const RECT* dest) {
  Log("PresentScreen", {{"dest", P(dest)}});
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
