// The filters' shader path: shader caches, work graphs, the one quad of a pass,
// the final copy and the in-place self-test. Main thread only.
#pragma once
#include <cstdint>

#include "d3d9/texture_image.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/filter/filter_run_graph.h"

// The shader path: a device in use with programmable shaders.
bool FilterShaderPathOn();

// Slots of FilterShaderHandles: the filters' shaders, then the blend types'.
enum FilterShaderSlot : int {
  kSlotMono = 0,
  kSlotGauss = 1,        // 8, 16, 32 pixels
  kSlotDownScale = 4,    // x2, x4, x8
  kSlotBrightClip = 7,   // less, fill less, greater, fill greater
  kSlotHsb = 11,         // to HSB, from HSB, hue lock
  kSlotInvert = 14,
  kSlotLevel = 15,
  kSlotTwoColor = 16,
  kSlotGradientMap = 17,  // forward, reverse
  kSlotPremulAlpha = 19,
  kSlotBlendBasic = 20,   // types 0 and 2..16 (16 slots)
  kSlotRgbaMixTable = 36,  // 256 precompiled entries
  kSlotRgbaMixSingle = 292,  // 16: alpha selector + 4 x colour selector
  kSlotRgbaMixSource = 308,  // 4: blend alpha selector 4..7
  kSlotRgbaMixBase = 312,
  kFilterShaderSlotEnd = 313,
};

// The cached shader of a slot, loaded by file name on first use and linked to
// the slot so that deleting it empties the slot. -1 when it cannot be loaded.
int LoadCachedFilterShader(int slot, const char* fileName);

// The user shaders and textures 0..count-1 as they are now.
void SaveUserShaderState(UserShaderState* state, int textureCount);

// One shader pass of a routine: constant areas 0 and 1 active, count float4
// constants from c0, the pixel shader and texture 1 (-1: none) bound, nearest
// sampling when asked, DrawFilterPass, then the saved user state re-bound and
// the constants removed. 0 / -1.
int RunFilterShaderPass(FilterPassContext* ctx, int shader, const float (*constants)[4], int count, int texture1,
                        int nearest, int divisor);

int DrawFilterPass(FilterPassContext* ctx, int divisor);
// outW, outH: the pass output size (the down-scale's result).
int FinishFilterOutput(FilterPassContext* ctx, int needsCopy, int lastResult, int lastTarget, int outW, int outH);

// What one shader pass of a filter or blend type binds and sends.
enum FilterPlanTexture : int { kPlanNoTexture = 0, kPlanGammaTable = 1, kPlanGradient = 2 };
struct FilterShaderPlan {
  const char* name;  // shader file
  int slot;          // its FilterShaderHandles slot
  float constants[21][4];
  int count;     // float4 registers from c0
  int nearest;   // point sampling for the pass
  int divisor;   // the down-scale factor, else 1
  int texture1;  // FilterPlanTexture
  int copyOnly;  // no shader: the source copied (Gauss without blur)
};
// The gradient graph of the gradient map: its width and first texel.
struct FilterTableInfo {
  int width, texX, texY;
};
// texW, texH: the pass source's texture size. -1 for a refused parameter.
int PlanFilterShaderPass(const FilterParams& p, int passIndex, float texW, float texH, const FilterTableInfo& table,
                         FilterShaderPlan* out);
// Types 0 and 2..16; -1 for any other.
int PlanBlendShaderPass(int type, float ratio, FilterShaderPlan* out);

// The RGBA-mix shader for a choice of selectors: a precompiled table entry,
// a formed name or the general shader, whether the source and the blend graph
// change places for the pass, and the selectors after that.
enum RgbaMixKind : int { kRgbaMixTable = 0, kRgbaMixNamed = 1, kRgbaMixGeneral = 2 };
struct RgbaMixChoice {
  int kind;
  int index;  // table entry, or FilterShaderHandles slot
  char name[40];
  int swap;
  int select[4];
};
void ChooseRgbaMixShader(int selR, int selG, int selB, int selA, RgbaMixChoice* out);

// One quad of a texture piece of image into the current render target:
// corners x1, y1 to x2, y2, texture coordinates u1, v1 to u2, v2, white, drawn
// under the current blend (the filters' copy).
int DrawFilterPieceQuad(const OriginalImageTextures* image, const OriginalImagePiece* piece, float x1, float y1,
                        float x2, float y2, float u1, float v1, float u2, float v2);

// The routines' shader passes (ProgrammableShadersOn set).
int FilterRoutineShader(FilterPassContext* ctx, const FilterParams& params, int gradientGraph);
int BlendBasicShader(FilterPassContext* ctx);
int BlendRgbaMixShader(FilterPassContext* ctx, int selR, int selG, int selB, int selA);

// Graphics init's check that a pass may read the graph it draws into: sets
// InPlaceFilterOk when an in-place invert reads back right.
void RunInPlaceFilterSelfTest();

// Forgets the work graphs (their slots only; the graphs stay).
void ResetFilterWorkGraphs();
