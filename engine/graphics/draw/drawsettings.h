// The draw settings: blend mode and parameter, brightness, filter, draw area,
// draw target, blend graph and the device-only states. One static block; each
// setter stores its value, hands it to the software renderer's draw state and,
// in hardware mode, to the display device. Main thread only.
#pragma once
#include <cstdint>

#include "graphics/draw/graphcreate.h"

struct GraphRecord;
struct MEMIMG;

constexpr int kDrawTargetSlots = 16;

struct DrawSettingsRec {
  void (*restoreCallback)();  // kept by the reset
  int32_t targets[kDrawTargetSlots];  // slot 0: the current draw target
  int32_t depthGraph;                 // -2 none
  int32_t clip[4];                    // x1, y1, x2, y2; right and bottom exclusive
  float clipF[4];
  int32_t targetW, targetH;
  int32_t samplerAddress[8][3];
  int32_t fogMode;
  uint32_t fogColor;  // 0xFFRRGGBB
  float fogStart, fogEnd;
  float drawDepth;
  int32_t filterMode;
  int32_t blendMode, blendParam;
  int32_t blendGraph;  // -1 none
  int32_t blendBorder, blendRange;
  int32_t alphaTestMode, alphaTestParam;
  uint8_t bright[3];  // blue, green, red
  int32_t paramAlphaInMode0;
  int32_t vsyncOff;            // kept
  int32_t vsyncAtStart;        // kept
  int32_t mode320x240;         // kept
  int32_t drawingOff;          // kept; nothing sets it
  int32_t clipEmpty;
  int32_t rawClip[4];  // the last SetDrawingClip arguments
  uint32_t diffuse;    // the device path's vertex colour
  int32_t userTextures[16];  // graph handles, 0 none
  int32_t userVertexShader, userPixelShader;  // shader handles, 0 none
};
extern DrawSettingsRec DrawSettings;

// Where software drawing goes: the screen image, a graph's view or the mask
// image, with the blend graph's 8-bit image (null: none). Text goes there too.
struct SoftDrawTarget {
  MEMIMG* target;
  const MEMIMG* blend;
};
// The software mode's, set with the draw target, the mask and the blend graph.
extern SoftDrawTarget SoftDraw;

// Addressing of texture stages 0-7 (0 = not set: clamp at the hardware start).
struct TextureAddressSettingsRec;
extern TextureAddressSettingsRec TextureAddressSettings;
// Hands the device the records it reads (before the hardware start).
void RegisterDeviceFrontEndRecords();

// Public.
int SetDrawingBlend(int mode, int param);
int SetDrawingBrightness(int r, int g, int b);
int SetDrawingFilter(int mode);
int GetDrawingFilter();
int SetDrawingClip(int x1, int y1, int x2, int y2);
int SetDrawingTarget(int target);
int GetDrawingTarget();
uint32_t PackScreenColor(int r, int g, int b);
int UnpackScreenColor(uint32_t colour, int* r, int* g, int* b);
int SetVSyncWait(int flag);
int IsVSyncWait();
int Set320x240Mode(int flag);

// Internal.
int SetDrawBrightRGB(uint32_t rgb);
int SetBlendGraphParam(int handle, int kind, int p1, int p2);
int SetBlendGraphRange(int handle, int border, int range);
int SetAlphaTestMode(int mode, int param);
int SetDepthGraph(int handle);
// Slot index of the target list: 0 is SetDrawingTarget; the others are extra
// device render targets (hardware mode with programmable shaders).
int SetRenderTargetN(int index, int handle);
int GetRenderTargetCount();
// A graph bound to a texture stage for the filters (-1: none).
int SetUserTexture(int stage, int handle);
// The filters' user shaders: a valid ready shader handle of the right kind of
// shader (-1 otherwise, nothing stored); 0 or below stores 0 (none).
int SetUserVertexShader(int handle);
int SetUserPixelShader(int handle);
// The user shaders and textures a filter pass puts back afterwards.
struct UserShaderState {
  int32_t vertexShader, pixelShader;
  int32_t textures[8];
  int32_t textureCount;  // stages 0..count-1 re-bound
};
// Binds state's textures to stages 0..count-1 (0 binds none), then its vertex
// and pixel shader.
void ApplyFilterShaders(const UserShaderState* state);
int SetFogMode(int mode);
int SetFogColor(int r, int g, int b);
int SetFogRange(float start, float end);
uint32_t ComputeDiffuseColor();
// 1 when the blend graph is smaller than g, -1 without a valid ready blend graph,
// else 0.
int CheckBlendGraphSize(const GraphRecord* g);
int ResetDrawSettings();
// Graphics are set up once the graph handle kind is registered.
int IsGraphicsSetUp();
// Brightness white: all three bytes 255.
inline bool IsBrightWhite() {
  return DrawSettings.bright[0] == 255 && DrawSettings.bright[1] == 255 && DrawSettings.bright[2] == 255;
}
// The brightness as 0x00RRGGBB.
inline uint32_t BrightRGB() {
  return static_cast<uint32_t>(DrawSettings.bright[2]) << 16 | static_cast<uint32_t>(DrawSettings.bright[1]) << 8 |
         DrawSettings.bright[0];
}
