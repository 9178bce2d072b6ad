// Blend-state application: the blend block and stage records, the blend-mode
// table, the stage templates made at compile time, and the operation that turns
// the pending blend inputs of the state cache into device states. Main thread.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

// Device values the blend code sends (Direct3D's numbers).
namespace d3dv {
constexpr int32_t kRsAlphaTestEnable = 15, kRsSrcBlend = 19, kRsDestBlend = 20, kRsAlphaRef = 24,
                  kRsAlphaFunc = 25, kRsDitherEnable = 26, kRsAlphaBlendEnable = 27, kRsTextureFactor = 60,
                  kRsAmbient = 139, kRsNormalizeNormals = 143, kRsDiffuseMaterialSource = 145,
                  kRsSpecularMaterialSource = 146, kRsAmbientMaterialSource = 147, kRsBlendOp = 171;
constexpr int32_t kTssColorOp = 1, kTssColorArg1 = 2, kTssColorArg2 = 3, kTssAlphaOp = 4, kTssAlphaArg1 = 5,
                  kTssAlphaArg2 = 6, kTssTexCoordIndex = 11, kTssTransformFlags = 24, kTssResultArg = 28;
constexpr int16_t kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4, kTopModulate2x = 5,
                  kTopModulate4x = 6, kTopAdd = 7, kTopSubtract = 10, kTopBlendDiffuseAlpha = 12,
                  kTopBlendFactorAlpha = 14, kTopBlendCurrentAlpha = 16;
constexpr int16_t kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaSpecular = 4, kTaTemp = 5,
                  kTaComplement = 0x10;
constexpr int32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6,
                  kBlendInvDestColor = 10;
constexpr int32_t kBlendOpAdd = 1, kBlendOpRevSubtract = 3;
constexpr int32_t kCmpGreater = 5, kCmpGreaterEqual = 7;
}  // namespace d3dv

// The blend block and its stages are the front-end's records (display.h).
using ::D3D9BlendBlock;
using ::D3D9StageSetup;

// The block last applied: what the device holds.
extern D3D9BlendBlock D3D9CurrentBlend;
extern float D3D9BlendC5[4];  // pixel constant c5 as last written

// Blend-mode table: destination, source, stage kind, operation; -1 leaves the factor.
struct D3D9BlendModeRow {
  int32_t destBlend, srcBlend, stageKind, blendOp;
};
extern const D3D9BlendModeRow D3D9BlendModeTable[17];

// The fixed-function stage templates: index = alpha variant + 3 x (diffuse
// alpha + 2 x (diffuse colour + 2 x (blend kind + 4 x stage kind))); the first
// record's texture word is the number of stages used.
constexpr int kStageTemplateCount = 192;
constexpr int StageTemplateIndex(int alphaVariant, int diffuseAlpha, int diffuseColor, int blendKind, int stageKind) {
  return alphaVariant + 3 * (diffuseAlpha + 2 * (diffuseColor + 2 * (blendKind + 4 * stageKind)));
}
const D3D9StageSetup* GetStageTemplate(int index);

// Hooks filled by the code that owns the objects (null: none there yet):
// the texture of a graph handle's first piece (null for an invalid or loading
// handle); the built-in pixel shader for a draw (textured 0: the no-texture
// entry of the stage kind; else the blend entry B, T, C, A); the texture of
// the 8 x 8 white graph, made on first need.
extern IDirect3DTexture9* (*ResolveGraphTexture)(int handle);
extern IDirect3DPixelShader9* (*PickBuiltinPixelShader)(int textured, int blendEntry, int stageKind,
                                                        int ignoreColor, int alphaIgnored);
extern IDirect3DTexture9* (*GetWhiteTexture)();
// The white graph's image: an 8 x 8 run-length TGA of opaque white.
extern const uint8_t WhiteTextureImage[84];

// block null: derive from the cache's pending inputs (or the installed user
// block). 0 after applying; -1 without a device, when nothing was marked
// changed, or for a block of more than 8 stages.
int ApplyD3D9BlendStates(const D3D9BlendBlock* block, int resolveHandles, int texturesOnly);
int ApplyD3D9BlendBlock(const D3D9BlendBlock* block, int texturesOnly, int resolveHandles);
// Null uninstalls; a block of more than 8 stages is refused (-1).
int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, uint32_t texturesOnlyWord);

// A user block that replaces the derivation while installed.
struct D3D9UserBlendRecord {
  D3D9BlendBlock block;
  uint32_t word;  // textures only
  int installed;
};
extern D3D9UserBlendRecord D3D9UserBlend;

void ResetD3D9BlendState();

// ---------------------------------------------------------------------------
// Draw-kind states: before a primitive, every cached state is brought in line
// with the kind of drawing and the front-end's draw settings.

namespace drawkind {
constexpr uint32_t kTextured = 0x1, kKeepCutOut = 0x2, kGouraud = 0x8, kVertexColour = 0x20, kVertexAlpha = 0x40,
                   kFog = 0x80, kNoBlend = 0x100, kLighting = 0x200, kSpecular = 0x400, kDepth3D = 0x800,
                   kAddressing = 0x1000, kUserShaders = 0x2000, kCulling = 0x4000, kAlphaChannel = 0x8000,
                   kColourKey = 0x10000, kBit17 = 0x20000;
}

// The front-end's records (null until graphics hands them over).
extern const DeviceFrontEndRecords* FrontEndRecords;
// The draw settings now: the front-end's, or their reset values without it.
DeviceDrawSettings CurrentDeviceDrawSettings();
void ApplyDrawKindStates(IDirect3DTexture9* texture, uint32_t flags);
// Whether a draw must apply its draw-kind states first.
int DrawKindStatesStale(IDirect3DTexture9* texture, uint32_t flags);

}  // namespace d3d9layer
