// The filter and blend routines' shader passes: each loads its shader once,
// writes its constants from c0 and draws one pass.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/handle.h"
#include "core/log.h"
#include "d3d9/display.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_shader.h"
#include "graphics/image/baseimage.h"

namespace {

constexpr float kLuma[4] = {0.299f, 0.587f, 0.114f, 0.0f};

// The level filter's gamma-table graph and the gamma of its last fill.
int32_t gGammaGraph = -1;
float gGammaGraphGamma = 0.0f;

void Set4(float* c, float x, float y, float z, float w) {
  c[0] = x;
  c[1] = y;
  c[2] = z;
  c[3] = w;
}

int TextureSizeOf(int graph, float* w, float* h) {
  int tw = 0, th = 0;
  if (QueryGraphTextureSize(graph, &tw, &th) != 0 || tw < 1 || th < 1) return -1;
  *w = static_cast<float>(tw);
  *h = static_cast<float>(th);
  return 0;
}

// The 256 x 1 table of the level filter, made once and refilled when gamma moves.
int GammaTableGraph(float gamma) {
  const bool fresh = gGammaGraph <= 0 || GetGraphRecord(gGammaGraph, 0) == nullptr;
  if (fresh) {
    GraphCreateSettings s{};
    SnapshotGraphCreateSettings(&s);
    s.colorBitDepth = 32;
    s.bitsPerChannel = 0;
    s.alphaTest = 0;
    s.drawTarget = 0;
    const int g = CreateBlankGraph(&s, 256, 1, 0, 0, 0);
    if (g == -1) return -1;
    gGammaGraph = g;
    SetHandleUserVar(g, &gGammaGraph);
  } else if (std::fabs(gamma - gGammaGraphGamma) <= 0.0001f) {
    return gGammaGraph;
  }
  int32_t table[256];
  GetLevelTable(gamma, table);
  BaseImage img{};
  if (CreateBaseImageXRGB8(256, 1, &img) != 0) return -1;
  for (int i = 0; i < 256; ++i) std::memset(img.pixels + 4 * i, table[i], 4);
  const int rect[4] = {0, 0, 256, 1};
  const int written = TransferImageToGraphCore(gGammaGraph, rect, 0, 0, &img, nullptr, 0, 0, 0);
  ReleaseBaseImage(&img);
  if (written != 0) return -1;
  gGammaGraphGamma = gamma;
  return gGammaGraph;
}

// The pass source drawn as it is at (0, 0) of the pass target.
int CopyPass(FilterPassContext* ctx) {
  const GraphRecord* src = GetGraphRecord(ctx->src, 0);
  const GraphRecord* target = GetGraphRecord(ctx->target, 0);
  if (src == nullptr || target == nullptr || target->orig == nullptr || target->orig->pieceCount < 1) return -1;
  const RenderTargetArgs args{target->orig->pieces[0].surfaces[0], 0};
  if (SetD3D9RenderTarget(&args) != 0) return -1;
  for (int i = 0; i < src->pieceCount; ++i) {
    const GraphDrawInfo& d = src->drawInfo[i];
    if (d.piece == nullptr) continue;
    const float tw = static_cast<float>(d.piece->texW), th = static_cast<float>(d.piece->texH);
    const float x1 = static_cast<float>(d.dstX) - 0.5f, y1 = static_cast<float>(d.dstY) - 0.5f;
    if (DrawFilterPieceQuad(src->orig, d.piece, x1, y1, x1 + static_cast<float>(d.w), y1 + static_cast<float>(d.h),
                            static_cast<float>(d.texX) / tw, static_cast<float>(d.texY) / th,
                            static_cast<float>(d.texX + d.w) / tw, static_cast<float>(d.texY + d.h) / th) != 0)
      return -1;
  }
  FlushVertexBatch(0);
  return 0;
}

// After Gauss's pass 0: the rows below the result repeat its last row, for
// pass 1 to read.
void PadBelowResult(FilterPassContext* ctx) {
  const GraphRecord* target = GetGraphRecord(ctx->target, 0);
  const OriginalImagePiece* piece = target != nullptr && target->orig != nullptr && target->orig->pieceCount > 0
                                        ? &target->orig->pieces[0]
                                        : nullptr;
  const int h = ctx->srcY2 - ctx->srcY1, w = ctx->srcX2 - ctx->srcX1;
  if (piece == nullptr || ctx->destY + h >= piece->texH) return;
  const float tw = static_cast<float>(piece->texW), th = static_cast<float>(piece->texH);
  const float v = (static_cast<float>(ctx->destY + h - 1) + 0.5f) / th;
  DrawFilterPieceQuad(target->orig, piece, static_cast<float>(ctx->destX) - 0.5f, static_cast<float>(ctx->destY + h) - 0.5f,
                      static_cast<float>(ctx->destX + w) - 0.5f, th - 0.5f, static_cast<float>(ctx->destX) / tw, v,
                      static_cast<float>(ctx->destX + w) / tw, v);
  FlushVertexBatch(0);
}

}  // namespace

int PlanFilterShaderPass(const FilterParams& p, int passIndex, float texW, float texH, const FilterTableInfo& table,
                         FilterShaderPlan* out) {
  std::memset(out, 0, sizeof(*out));
  out->divisor = 1;
  out->texture1 = kPlanNoTexture;
  float (*c)[4] = out->constants;
  switch (p.type) {
    case GRAPH_FILTER_MONO:
      out->slot = kSlotMono;
      out->name = "Mono.pso";
      std::memcpy(c[0], kLuma, sizeof kLuma);
      Set4(c[1], p.mono.tint[0], p.mono.tint[1], p.mono.tint[2], 0.0f);
      out->count = 2;
      out->nearest = 1;
      return 0;
    case GRAPH_FILTER_GAUSS: {
      if (!(p.gauss.power >= 1e-7f)) {
        out->copyOnly = 1;
        return 0;
      }
      static const char* const kNames[3] = {"Gauss_08Pixel_PS.pso", "Gauss_16Pixel_PS.pso", "Gauss_32Pixel_PS.pso"};
      const int which = p.gauss.kernelWidth <= 8 ? 0 : (p.gauss.kernelWidth <= 16 ? 1 : 2);
      out->slot = kSlotGauss + which;
      out->name = kNames[which];
      float w[16];
      GetGaussWeightsF(p.gauss.kernelWidth, p.gauss.power, w);
      Set4(c[0], texW, texH, 0.0f, 0.0f);
      for (int i = 0; i < 16; ++i) c[1 + i / 4][i % 4] = w[i];
      for (int k = 0; k < 16; ++k) {
        const float d = k == 0 ? 0.0f : 2.0f * static_cast<float>(k) - 0.5f;
        if (passIndex == 0)
          Set4(c[5 + k], d / texW, 0.0f, 0.0f, 0.0f);
        else
          Set4(c[5 + k], 0.0f, d / texH, 0.0f, 0.0f);
      }
      out->count = 21;
      return 0;
    }
    case GRAPH_FILTER_DOWN_SCALE: {
      static const char* const kNames[3] = {"DownScaleX2.pso", "DownScaleX4.pso", "DownScaleX8.pso"};
      const int f = DownScaleFactorOf(p.downScaleFactor);
      const int which = f == 2 ? 0 : (f == 4 ? 1 : 2);
      out->slot = kSlotDownScale + which;
      out->name = kNames[which];
      int n = 0;
      if (f == 2) {
        n = 1;
      } else if (f == 4) {
        static const int kOff[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& o : kOff) Set4(c[n++], static_cast<float>(o[0]) / texW, static_cast<float>(o[1]) / texH, 0, 0);
      } else {
        for (int y = -3; y <= 3; y += 2)
          for (int x = -3; x <= 3; x += 2)
            Set4(c[n++], static_cast<float>(x) / texW, static_cast<float>(y) / texH, 0.0f, 0.0f);
      }
      out->count = n;
      out->divisor = f;
      return 0;
    }
    case GRAPH_FILTER_BRIGHT_CLIP: {
      static const char* const kNames[4] = {"BrightClipLess.pso", "BrightClipFillLess.pso", "BrightClipGreater.pso",
                                            "BrightClipFillGreater.pso"};
      const BrightClipParams& b = p.brightClip;
      if (b.compare != kFilterCompareLess && b.compare != kFilterCompareGreater) return -1;
      const int which = (b.compare == kFilterCompareGreater ? 2 : 0) + (b.fill ? 1 : 0);
      out->slot = kSlotBrightClip + which;
      out->name = kNames[which];
      Set4(c[0], b.threshold, b.threshold, b.threshold, b.threshold);
      std::memcpy(c[1], kLuma, sizeof kLuma);
      std::memcpy(c[2], b.fillColor, sizeof c[2]);
      out->count = 3;
      out->nearest = 1;
      return 0;
    }
    case GRAPH_FILTER_HSB: {
      static const char* const kNames[3] = {"Hsb_RGB_TO_HSB.pso", "Hsb_HSB_TO_RGB.pso", "Hsb_HSB_HLOCK.pso"};
      const int which = p.hsb.hueMode == 1 ? 2 : (passIndex == 0 ? 0 : 1);
      out->slot = kSlotHsb + which;
      out->name = kNames[which];
      Set4(c[0], 6.0f * p.hsb.hue, p.hsb.saturation, p.hsb.bright, 0.0f);
      Set4(c[1], 0.5f, 0.5f, 0.5f, 0.5f);
      Set4(c[2], 1.0f, 1.0f, 1.0f, 1.0f);
      out->count = 3;
      out->nearest = 1;
      return 0;
    }
    case GRAPH_FILTER_INVERT:
      out->slot = kSlotInvert;
      out->name = "Invert.pso";
      out->nearest = 1;
      return 0;
    case GRAPH_FILTER_LEVEL: {
      const LevelParams& l = p.level;
      out->slot = kSlotLevel;
      out->name = "Level.pso";
      // An empty input range is a step at the minimum: a steep slope, no division by zero.
      const float slope = l.inMax > l.inMin ? 1.0f / (l.inMax - l.inMin) : 65536.0f;
      Set4(c[0], l.inMin, slope, l.outMin, l.outMax);
      // The same as whole steps, for the shader to follow the integer rule.
      Set4(c[1], static_cast<float>(l.min255), static_cast<float>(l.range255), static_cast<float>(l.outMin255),
           static_cast<float>(l.outRange255));
      out->count = 2;
      out->texture1 = kPlanGammaTable;
      return 0;
    }
    case GRAPH_FILTER_TWO_COLOR:
      out->slot = kSlotTwoColor;
      out->name = "TwoColor.pso";
      Set4(c[0], kLuma[0], kLuma[1], kLuma[2], p.twoColor.threshold);
      std::memcpy(c[1], p.twoColor.color1, sizeof c[1]);
      std::memcpy(c[2], p.twoColor.color2, sizeof c[2]);
      out->count = 3;
      out->nearest = 1;
      return 0;
    case GRAPH_FILTER_GRADIENT_MAP: {
      const int rev = p.gradientMap.reverse ? 1 : 0;
      out->slot = kSlotGradientMap + rev;
      out->name = rev ? "GradientMapRev.pso" : "GradientMap.pso";
      std::memcpy(c[0], kLuma, sizeof kLuma);
      // The gradient's width and where its first row starts in its texture.
      Set4(c[1], static_cast<float>(table.width), static_cast<float>(table.texX), static_cast<float>(table.texY), 0.0f);
      out->count = 2;
      out->nearest = 1;
      out->texture1 = kPlanGradient;
      return 0;
    }
    case GRAPH_FILTER_PREMUL_ALPHA:
      out->slot = kSlotPremulAlpha;
      out->name = "PremultipliedAlpha.pso";
      out->nearest = 1;
      return 0;
    default:
      return -1;
  }
}

int PlanBlendShaderPass(int type, float ratio, FilterShaderPlan* out) {
  static const char* const kNames[GRAPH_BLEND_NUM] = {
      "BasBF_Normal.pso",    "",                    "BasBF_Multiple.pso",       "BasBF_Difference.pso",
      "BasBF_Add.pso",       "BasBF_Screen.pso",    "BasBF_Overlay.pso",        "BasBF_Dodge.pso",
      "BasBF_Burn.pso",      "BasBF_Darken.pso",    "BasBF_Lighten.pso",        "BasBF_SoftLight.pso",
      "BasBF_HardLight.pso", "BasBF_Exclusion.pso", "BasBF_Normal_AlphaCh.pso", "BasBF_Add_AlphaCh.pso",
      "BasBF_Multiple_AOnly.pso"};
  std::memset(out, 0, sizeof(*out));
  if (type < 0 || type >= GRAPH_BLEND_NUM || type == GRAPH_BLEND_RGBA_SELECT_MIX) return -1;
  out->slot = kSlotBlendBasic + (type == 0 ? 0 : type - 1);
  out->name = kNames[type];
  Set4(out->constants[0], ratio, ratio, ratio, ratio);
  Set4(out->constants[1], 1.0f, 1.0f, 1.0f, 1.0f);
  out->count = 2;
  out->divisor = 1;
  out->texture1 = kPlanNoTexture;
  return 0;
}

int FilterRoutineShader(FilterPassContext* ctx, const FilterParams& p, int gradientGraph) {
  float tw = 1.0f, th = 1.0f;
  if (p.type == GRAPH_FILTER_GAUSS || p.type == GRAPH_FILTER_DOWN_SCALE) {
    if (TextureSizeOf(ctx->src, &tw, &th) != 0) return -1;
  }
  FilterTableInfo table{};
  if (p.type == GRAPH_FILTER_GRADIENT_MAP) {
    const GraphRecord* g = GetGraphRecord(gradientGraph, 0);
    if (g == nullptr || g->pieceCount < 1 || g->drawInfo == nullptr) return -1;
    table = FilterTableInfo{g->w, g->drawInfo[0].texX, g->drawInfo[0].texY};
  }
  FilterShaderPlan plan;
  if (PlanFilterShaderPass(p, ctx->passIndex, tw, th, table, &plan) != 0) return -1;
  if (plan.copyOnly) return CopyPass(ctx);
  const int shader = LoadCachedFilterShader(plan.slot, plan.name);
  if (shader == -1) return -1;
  int texture1 = -1;
  if (plan.texture1 == kPlanGammaTable) {
    texture1 = GammaTableGraph(p.level.gamma);
    if (texture1 == -1) return -1;
  } else if (plan.texture1 == kPlanGradient) {
    texture1 = gradientGraph;
  }
  const int result = RunFilterShaderPass(ctx, shader, plan.constants, plan.count, texture1, plan.nearest, plan.divisor);
  if (result == 0 && p.type == GRAPH_FILTER_GAUSS && ctx->passIndex == 0) PadBelowResult(ctx);
  return result;
}

int BlendBasicShader(FilterPassContext* ctx) {
  FilterShaderPlan plan;
  if (PlanBlendShaderPass(ctx->type, ctx->ratio, &plan) != 0) return -1;
  const int shader = LoadCachedFilterShader(plan.slot, plan.name);
  if (shader == -1) return -1;
  return RunFilterShaderPass(ctx, shader, plan.constants, plan.count, -1, 0, 1);
}

namespace {

// The precompiled shader of a table entry, made once.
int RgbaMixTableShader(int entry) {
  int32_t& cached = FilterShaderHandles[kSlotRgbaMixTable + entry];
  if (cached > 0 && CheckHandle(KindShader, cached, 0) != nullptr) return cached;
  const uint8_t* code = RgbaMixShaderTable.code[entry >> 2][entry & 3];
  const int size = RgbaMixShaderTable.size[entry >> 2][entry & 3];
  const int h = code != nullptr && size > 0 ? LoadPixelShaderFromMem(code, size) : -1;
  if (h == -1) {
    cached = -1;
    WriteLog("RGBAMixS フィルター用シェーダーの作成に失敗しました\n");
    return -1;
  }
  cached = h;
  SetHandleUserVar(h, &cached);
  return h;
}

// A formed shader name, cached in slot; failure logs the name.
int RgbaMixNamedShader(int slot, const char* name, bool general) {
  int32_t& cached = FilterShaderHandles[slot];
  if (cached > 0 && CheckHandle(KindShader, cached, 0) != nullptr) return cached;
  const int h = LoadFilterShader(name, 0);
  if (h == -1) {
    cached = -1;
    if (general)
      WriteLogF("フィルター用シェーダーの作成に失敗しました %s\n", name);
    else
      WriteLogF("RGBAMixS フィルター用シェーダーの作成に失敗しました %s\n", name);
    return -1;
  }
  cached = h;
  SetHandleUserVar(h, &cached);
  return h;
}

}  // namespace

void ChooseRgbaMixShader(int selR, int selG, int selB, int selA, RgbaMixChoice* out) {
  static const char* const kLetters[4] = {"R", "G", "B", "A"};
  RgbaMixChoice& o = *out;
  o = RgbaMixChoice{};
  int* sel = o.select;
  sel[0] = selR, sel[1] = selG, sel[2] = selB, sel[3] = selA;
  auto inRange = [&](int lo, int hi) {
    for (int i = 0; i < 4; ++i)
      if (sel[i] < lo || sel[i] > hi) return false;
    return true;
  };
  // Colours of the blend graph: the graphs change places and the blend graph's
  // channels become the source's.
  auto swapColours = [&] {
    o.swap = 1;
    for (int i = 0; i < 3; ++i) sel[i] -= 4;
    sel[3] = (sel[3] + 4) & 7;
  };
  if (inRange(0, 3) || inRange(4, 7)) {
    if (sel[0] >= 4) {
      o.swap = 1;
      for (int i = 0; i < 4; ++i) sel[i] -= 4;
    }
    o.kind = kRgbaMixTable;
    o.index = ((sel[0] * 4 + sel[1]) * 4 + sel[2]) * 4 + sel[3];
    return;
  }
  if (sel[0] == sel[1] && sel[1] == sel[2] && sel[0] >= 0 && sel[0] <= 6 && sel[0] != 3 && sel[3] >= 0 &&
      sel[3] <= 7) {
    if (sel[0] >= 4) swapColours();
    // All four from the source went to the table: the alpha is the blend graph's.
    o.kind = kRgbaMixNamed;
    o.index = kSlotRgbaMixSingle + (sel[3] - 4) + 4 * sel[0];
    std::snprintf(o.name, sizeof o.name, "RGBAMix_S%sS%sS%sB%s.pso", kLetters[sel[0]], kLetters[sel[1]],
                  kLetters[sel[2]], kLetters[sel[3] - 4]);
    return;
  }
  const bool sourceColour = sel[0] == 0 && sel[1] == 1 && sel[2] == 2;
  const bool blendColour = sel[0] == 4 && sel[1] == 5 && sel[2] == 6;
  if ((sourceColour && sel[3] >= 4 && sel[3] <= 7) || (blendColour && sel[3] >= 0 && sel[3] <= 3)) {
    if (blendColour) swapColours();
    o.kind = kRgbaMixNamed;
    o.index = kSlotRgbaMixSource + (sel[3] - 4);
    std::snprintf(o.name, sizeof o.name, "RGBAMix_SRSGSBB%s.pso", kLetters[sel[3] - 4]);
    return;
  }
  o.kind = kRgbaMixGeneral;
  o.index = kSlotRgbaMixBase;
  std::snprintf(o.name, sizeof o.name, "RGBAMix_Base.pso");
}

int BlendRgbaMixShader(FilterPassContext* ctx, int selR, int selG, int selB, int selA) {
  RgbaMixChoice choice;
  ChooseRgbaMixShader(selR, selG, selB, selA, &choice);
  const int shader = choice.kind == kRgbaMixTable
                         ? RgbaMixTableShader(choice.index)
                         : RgbaMixNamedShader(choice.index, choice.name, choice.kind == kRgbaMixGeneral);
  if (shader == -1) return -1;
  const int* sel = choice.select;
  float c[2][4];
  Set4(c[0], ctx->ratio, ctx->ratio, ctx->ratio, ctx->ratio);
  Set4(c[1], static_cast<float>(sel[0]) + 0.5f, static_cast<float>(sel[1]) + 0.5f, static_cast<float>(sel[2]) + 0.5f,
       static_cast<float>(sel[3]) + 0.5f);
  if (choice.swap) std::swap(ctx->src, ctx->blend);
  const int result = RunFilterShaderPass(ctx, shader, c, 2, -1, 1, 1);
  if (choice.swap) std::swap(ctx->src, ctx->blend);
  return result;
}
