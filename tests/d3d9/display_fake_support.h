// A recording display device for tests: hardware mode with configurable
// capabilities, and a log of every call with its named arguments.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d3d9/display.h"

struct DisplayCall {
  std::string name;
  std::vector<std::pair<std::string, double>> args;
  std::vector<float> data;  // matrices, constants and light blocks, copied

  double Arg(const std::string& key) const;  // NaN when absent
};

// An offscreen plain surface of a FourCC format, in memory.
struct FakeYuvSurface {
  uint32_t fourcc;
  int w, h, pitch;
  std::vector<uint8_t> bits;
  int locks = 0;
};

class RecordingDisplayDevice : public DisplayDevice {
 public:
  RecordingDisplayDevice();
  ~RecordingDisplayDevice() override;

  // Installs this object as the device in force (uninstalled by the destructor).
  void Install();

  D3D9DeviceCapsRec caps;  // copied into D3D9DeviceCaps by SetupDisplayDevice
  int shadersOn = 1;
  int lost = 0;
  int createTexturesResult = 0;
  std::vector<DisplayCall> calls;
  // FourCC surfaces: the pitch they are made with (0: the natural one), the
  // FourCCs whose creation is refused, locks refused; while lost is set their
  // locks fail as well.
  int yuvPitch = 0;
  std::vector<uint32_t> refusedFourCcs;
  int refuseYuvLock = 0;
  std::vector<std::unique_ptr<FakeYuvSurface>> yuvSurfaces;
  FakeYuvSurface* YuvSurface(void* surface) const;

  std::vector<const DisplayCall*> Find(const std::string& name) const;
  void Clear() { calls.clear(); }

  int SetupDisplayDevice() override;
  void TermDisplayDevice() override;
  void* GetDirectDrawObject() override;
  int IsDirectDrawWindowReady() override;
  int HasD3D9Device() override;
  int IsD3D9DeviceLost() override;

  void InitD3D9DrawStates(int atStartup) override;
  void ReapplyD3D9States() override;
  void ReapplyD3D9SceneStates() override;
  void ReleaseAllD3D9Resources() override;
  void RestoreD3D9Resources() override;
  void ReleaseAllD3D9MemTextures() override;
  ShaderConstManager* GetShaderConstManager() override;
  int SelectShaderConstAreas(ShaderConstManager* manager, int mask) override;
  int SetShaderConstData(ShaderConstManager* manager, int type, int area, int first, const void* data, int count,
                         int addToUsed) override;
  int ResetShaderConstUsage(ShaderConstManager* manager, int type, int area, int first, int count) override;
  int LoadBuiltinShaderArchives() override;
  void FreeBuiltinShaderArchives() override;

  void BeginD3D9Scene() override;
  void EndD3D9Scene() override;
  void FlushVertexBatch(int flag) override;
  int SetD3D9SamplerFilter(int mode) override;
  int SetD3D9BlendTexture(void* texture, int w, int h) override;
  int SetD3D9BlendGraphParam(int kind, int p1, int p2) override;
  int SetD3D9Viewport(const D3DVIEWPORT9* viewport) override;
  int SetD3D9ViewportRect(int x1, int y1, int x2, int y2) override;
  int SetD3D9ScissorRect(const RECT* rect) override;
  int SetD3D9RenderTarget(const RenderTargetArgs* args) override;
  int SelectD3D9DepthSurface() override;
  int SetD3D9WorldMatrix(const Mat4* m) override;
  int SetD3D9ViewMatrix(const Mat4* m) override;
  int D3D9DevSetTransform(int state, const Mat4* m) override;
  int SetD3D9Lighting(int on) override;
  int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light) override;
  int SetD3D9ZEnable(int value) override;
  int ApplyD3D9BlendBlock(const BlendBlockArgs* args) override;

  int DrawD3D9Graph(const GraphDrawArgs* args) override;
  int DrawD3D9GraphStretched(const GraphStretchArgs* args) override;
  int DrawD3D9GraphRotated(const GraphRotateArgs* args) override;
  int DrawD3D9GraphQuad(const GraphQuadArgs* args) override;
  int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) override;
  int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) override;
  int DrawD3D9VertexArray(const VertexArrayArgs* args) override;

  int CreateOriginalImageTextures(OriginalImage* image) override;
  void ReleaseOriginalImageTextures(OriginalImage* image) override;

  int SetD3D9FogVertexMode(int mode) override;
  int SetD3D9FogColor(uint32_t colour) override;
  int SetD3D9FogStartEnd(float start, float end) override;
  int D3D9DevSetRenderState(int state, uint32_t value) override;
  void UpdateFixedShaderIndex() override;
  int ResolveD3D9RenderTarget(OriginalImagePiece* piece) override;
  int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, int flag) override;
  int PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed, int filter) override;
  int D3D9DevSetVertexShader(void* shader) override;
  int D3D9DevSetPixelShader(void* shader) override;
  int D3D9DevSetFVF(uint32_t code) override;
  int D3D9DevDrawPrimitiveUP(int type, int count, const void* data, int stride) override;
  int InitShaderConstManager() override;
  int SetShaderHandleCode(int handle, const void* code, int size, int vertex, int async) override;
  int LoadPixelShaderFromMem(const void* code, int size) override;
  int InitModelHandles() override;
  int TermModelHandles() override;
  int DeleteAllModels() override;
  int DeleteAllModelBases() override;
  int RestoreModelTextures() override;
  int RestoreModelVertexBuffers() override;
  int GetDisplayModeList(int* count, DisplayModeInfo** list) override;
  int D3D9DevClear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  int D3D9DevStretchRect(void* src, const RECT* srcRect, void* dst, const RECT* dstRect, int filter) override;
  int D3D9DevSetDialogBoxMode(int on) override;
  int D3D9TexGetSurfaceLevel(void* texture, int level, void** out) override;
  int D3D9DevGetDepthStencilSurface(void** out) override;
  int D3D9DevSetDepthStencilSurface(void* surface) override;
  int ReleaseD3D9Object(void* object) override;
  int D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out, void* shared) override;
  int AcquirePieceMemTexture(OriginalImagePiece* piece, int allowLoading, OriginalImage* image) override;
  int ReleaseD3D9MemTexture(int slot, int allowLoading) override;
  int TransferImageToD3D9Texture(const TextureTransferArgs* args) override;
  int TransferImageToD3D9TextureMips(const TextureTransferArgs* args) override;
  int D3D9DevCreateOffscreenPlainSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared) override;
  int CreateOffscreenSurfaceOnMainThread(int w, int h, D3DFORMAT format, int pool, void** out, void* shared,
                                         int onLoaderThread) override;
  int LockSurfaceOnMainThread(void* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags,
                              int onLoaderThread) override;
  int UnlockSurfaceOnMainThread(void* surface, int onLoaderThread) override;
  int UpdateSurfaceOnMainThread(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint,
                                int onLoaderThread) override;
  int UpdateTextureOnMainThread(void* src, void* dst, int onLoaderThread) override;
  int ColorFillOnMainThread(void* surface, const RECT* rect, uint32_t colour, int onLoaderThread) override;
  int LockDrawScreenImage(const RECT* rect, BaseImage* out, int target, int readOnly, int piece) override;
  int UnlockDrawScreenImage() override;

  int UseD3D9SubBackBuffer() override;
  int PresentScreen(const PresentArgs* args) override;
  int SetD3D9DialogMode(int flag) override;
  int StartRedrawTimer(int flag) override;
  void SetDrawDiffuseColor(uint32_t argb) override;

 private:
  DisplayCall& Log(const char* name, std::vector<std::pair<std::string, double>> args = {});
  int device_ = 0;
  int directDraw_ = 0;
  bool installed_ = false;
};
