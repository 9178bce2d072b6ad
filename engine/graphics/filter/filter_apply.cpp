// The filter entry and the runner over graphs: checks, clipping, arguments,
// passes and the draw state kept around them; the routines' software path.
#include <cstring>

#include "core/log.h"
#include "d3d9/display.h"
#include "graphics/filter/blendtype_kernels.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/filter/filter_run_hooks.h"
#include "graphics/filter/filter_shader.h"
#include "graphics/draw/graph.h"
#include "zarvo.h"

int InPlaceFilterOk = 0;

namespace {

int gLastPasses = -1;

int TargetSlots() {
  const int n = D3D9DeviceCaps.simultaneousRenderTargets;
  return n < 1 ? 1 : (n > kFilterRenderTargetSlots ? kFilterRenderTargetSlots : n);
}

void UnpackColour(uint32_t colour, int* r, int* g, int* b) { UnpackScreenColor(colour, r, g, b); }

// The software pass of a blend type: the kernel over the source and blend
// rectangles into a new destination image.
int BlendSoftware(FilterPassContext* ctx, const BlendParams& bp) {
  if (PrepareFilterImages(ctx, 1, -1, -1) != 0) return -1;
  if (RunBlendKernel(bp, FilterPixelsOf(&ctx->srcImage), FilterPixelsOf(&ctx->blendImage),
                     FilterPixelsOf(&ctx->destImage)) != 0) {
    ReleaseFilterImages(ctx);
    return -1;
  }
  return FinishFilterImages(ctx);
}

int BlendRatio255(const FilterPassContext* ctx) {
  // ratio is x / 255 of a whole x.
  const float r = ctx->ratio * 255.0f + 0.5f;
  return static_cast<int>(r);
}

}  // namespace

int GetLastFilterRunPasses() { return gLastPasses; }

// ---------------------------------------------------------------------------
// Routines

int RunFilterRoutine(FilterPassContext* ctx, const FilterParams& params, int gradientGraph) {
  if (params.type == GRAPH_FILTER_BRIGHT_CLIP && params.brightClip.compare != kFilterCompareLess &&
      params.brightClip.compare != kFilterCompareGreater)
    return -1;
  if (FilterShaderPathOn()) return FilterRoutineShader(ctx, params, gradientGraph);

  FilterParams p = params;
  BaseImage gradient{};
  if (p.type == GRAPH_FILTER_GRADIENT_MAP) {
    int gw = 0;
    if (QueryGraphSize(gradientGraph, &gw, nullptr) != 0 ||
        ReadGraphRectToImage(gradientGraph, &gradient, nullptr) != 0)
      return -1;
    p.gradientMap.gradient = FilterPixelsOf(&gradient);
    p.gradientMap.gradient.width = gw;
  }
  int outW = -1, outH = -1;
  if (p.type == GRAPH_FILTER_DOWN_SCALE)
    FilterOutputSize(p, ctx->srcX2 - ctx->srcX1, ctx->srcY2 - ctx->srcY1, &outW, &outH);
  const int newDestination = p.type == GRAPH_FILTER_BRIGHT_CLIP ? 0 : 1;
  int result = PrepareFilterImages(ctx, newDestination, outW, outH);
  if (result == 0) {
    FilterPixels src = FilterPixelsOf(&ctx->srcImage);
    if (p.type == GRAPH_FILTER_DOWN_SCALE) {
      // Pixels beyond the last whole block are not read.
      const int f = DownScaleFactorOf(p.downScaleFactor);
      src.width = ctx->outW * f;
      src.height = ctx->outH * f;
    }
    if (RunFilterKernel(p, src, FilterPixelsOf(&ctx->destImage)) != 0) {
      ReleaseFilterImages(ctx);
      result = -1;
    } else {
      result = FinishFilterImages(ctx);
    }
  }
  ReleaseBaseImage(&gradient);
  return result;
}

int BlendBasicType(FilterPassContext* ctx) {
  if (ctx->type < 0 || ctx->type >= GRAPH_BLEND_NUM || ctx->type == GRAPH_BLEND_RGBA_SELECT_MIX) return -1;
  if (FilterShaderPathOn()) return BlendBasicShader(ctx);
  BlendParams bp{};
  const int none[4] = {0, 0, 0, 0};
  DecodeBlendParams(ctx->type, BlendRatio255(ctx), none, &bp);
  return BlendSoftware(ctx, bp);
}

int BlendRgbaMix(FilterPassContext* ctx, int selR, int selG, int selB, int selA) {
  if (FilterShaderPathOn()) return BlendRgbaMixShader(ctx, selR, selG, selB, selA);
  BlendParams bp{};
  const int select[4] = {selR, selG, selB, selA};
  DecodeBlendParams(GRAPH_BLEND_RGBA_SELECT_MIX, BlendRatio255(ctx), select, &bp);
  return BlendSoftware(ctx, bp);
}

// ---------------------------------------------------------------------------
// Draw state and work graphs

namespace {

// The device's fog enable (D3DRS_FOGENABLE), through its fog cache.
void SetFilterFog(int on) {
  D3D9DevSetRenderState(28, static_cast<uint32_t>(on));
  DrawStatesChanged = 1;
  UpdateFixedShaderIndex();
}

}  // namespace

void SaveFilterDrawState(FilterDrawStateBlock* b) {
  std::memset(b, 0, sizeof(*b));
  const bool device = hardwareMode && HasD3D9Device();
  if (device) {
    // The device's render targets; every index above 0 is cleared.
    const int count = TargetSlots();
    for (int i = 0; i < count; ++i) b->renderTargets[i] = GetD3D9RenderTarget(i);
    for (int i = 1; i < count; ++i)
      if (b->renderTargets[i] != nullptr) {
        const RenderTargetArgs none{nullptr, i};
        SetD3D9RenderTarget(&none);
      }
  }
  const DrawSettingsRec& s = DrawSettings;
  b->useZBuffer = CameraState.useZBuffer;
  b->blendMode = s.blendMode;
  b->blendParam = s.blendParam;
  b->filterMode = s.filterMode;
  b->alphaTestMode = s.alphaTestMode;
  b->alphaTestParam = s.alphaTestParam;
  b->lightingOn = CameraState.lightingOff ? 0 : 1;
  SetUseZBuffer(0);
  SetDrawingBlend(14, 0);  // copy
  SetDrawingFilter(1);
  SetAlphaTestMode(8, 0);  // always
  if (device) {
    b->fogEnable = GetD3D9FogEnable();
    if (b->fogEnable) SetFilterFog(0);
  }
  if (b->lightingOn) SetUseLighting(0);
  if (device && D3D9DevGetDepthStencilSurface(&b->depthStencil) == 0) {
    D3D9DevSetDepthStencilSurface(nullptr);
  } else {
    b->depthStencil = nullptr;
  }
}

void RestoreFilterDrawState(const FilterDrawStateBlock* b) {
  if (hardwareMode && HasD3D9Device()) {
    if (b->depthStencil != nullptr) {
      D3D9DevSetDepthStencilSurface(b->depthStencil);
      ReleaseD3D9Object(b->depthStencil);
    }
    const int count = TargetSlots();
    for (int i = 0; i < count; ++i)
      if (b->renderTargets[i] != nullptr) {
        const RenderTargetArgs back{b->renderTargets[i], i};
        SetD3D9RenderTarget(&back);
      }
    // Setting target 0 took the viewport to its whole surface.
    const int32_t* c = DrawSettings.clip;
    SetD3D9ViewportRect(c[0], c[1], c[2], c[3]);
  }
  if (b->lightingOn != (CameraState.lightingOff ? 0 : 1)) SetUseLighting(b->lightingOn);
  if (b->fogEnable && hardwareMode && HasD3D9Device() && GetD3D9FogEnable() != b->fogEnable) SetFilterFog(b->fogEnable);
  SetAlphaTestMode(b->alphaTestMode, b->alphaTestParam);
  SetDrawingFilter(b->filterMode);
  SetDrawingBlend(b->blendMode, b->blendParam);
  SetUseZBuffer(b->useZBuffer);
}

// ---------------------------------------------------------------------------
// Runner

int RunGraphFilterOrBlend(int mode, int src, int blend, int dest, int ratio, int type, int srcX1, int srcY1,
                          int srcX2, int srcY2, int blendPosX, int blendPosY, int blendPosGiven, int destX,
                          int destY, va_list args) {
  gLastPasses = 0;
  // 1. Checks.
  if (!IsGraphicsSetUp()) return -1;
  if (CheckFilterRunArgs(mode, type, srcX1, srcY1, srcX2, srcY2) != 0) return -1;
  int srcW = 0, srcH = 0, destW = 0, destH = 0;
  if (GetGraphRecord(src, 0) == nullptr || GetGraphRecord(dest, 0) == nullptr) return -1;
  if (mode == kFilterRunBlend && GetGraphRecord(blend, 0) == nullptr) return -1;
  QueryGraphSize(src, &srcW, &srcH);
  QueryGraphSize(dest, &destW, &destH);

  // The argument list is read before clipping: the down-scale factor sizes the fit.
  int32_t argv[8] = {};
  va_list copy;
  va_copy(copy, args);
  const int argc = ReadFilterArgs(mode, type, &copy, argv);
  va_end(copy);

  // 2. Ratio.
  const int ratio255 = ratio < 0 ? 0 : (ratio > 255 ? 255 : ratio);

  // 3. Clipping.
  FilterRunRect r{srcX1, srcY1, srcX2, srcY2, blendPosX, blendPosY, destX, destY};
  const int factor =
      mode == kFilterRunFilter && type == GRAPH_FILTER_DOWN_SCALE && argc >= 1 ? DownScaleFactorOf(argv[0]) : 0;
  if (!ClipFilterRunRect(&r, srcW, srcH, destW, destH, factor)) return 0;

  // 4. A multisample draw target being read is resolved first (device).
  const int current = DrawSettings.targets[0];
  if (IsMultiSampleTargetGraph(current) &&
      (current == src || current == dest || (mode == kFilterRunBlend && current == blend))) {
    GraphRecord* g = GetGraphRecord(current, 0);
    EndD3D9Scene();
    if (g != nullptr && g->orig != nullptr && g->orig->pieceCount > 0) ResolveD3D9RenderTarget(&g->orig->pieces[0]);
  }

  // 5. Parameters.
  FilterParams params{};
  params.type = type;
  int select[4] = {0, 0, 0, 0};
  if (mode == kFilterRunFilter) {
    if (DecodeFilterArgs(type, argv, argc, UnpackColour, &params) != 0) return -1;
  } else if (type == GRAPH_BLEND_RGBA_SELECT_MIX) {
    for (int i = 0; i < 4; i++) select[i] = argv[i];
  }

  // 6. Passes.
  int passes = 1, needsCopy = 0;
  PlanFilterPasses(mode, params, r, InPlaceFilterOk, FilterShaderPathOn() ? 1 : 0, &passes, &needsCopy);

  FilterPassContext ctx{};
  ctx.mode = mode;
  ctx.type = type;
  ctx.src = src;
  ctx.blend = blend;
  ctx.target = dest;
  ctx.ratio = static_cast<float>(ratio255) / 255.0f;
  ctx.srcX1 = r.srcX1;
  ctx.srcY1 = r.srcY1;
  ctx.srcX2 = r.srcX2;
  ctx.srcY2 = r.srcY2;
  ctx.blendPosX = r.blendPosX;
  ctx.blendPosY = r.blendPosY;
  ctx.blendPosGiven = blendPosGiven;
  ctx.destX = r.destX;
  ctx.destY = r.destY;

  // 7. Scene and draw state.
  if (hardwareMode) BeginD3D9Scene();
  FilterDrawStateBlock state;
  SaveFilterDrawState(&state);

  // 8. Passes: each reads the previous pass's target.
  int ran = 0, failed = 0, lastResult = -1, source = src;
  for (int pass = 0; pass < passes; pass++) {
    ctx.passIndex = pass;
    ctx.src = src;
    ctx.target = dest;
    int passSource = -1, passTarget = -1;
    if (PrepareFilterWorkGraph(&ctx, passes, needsCopy, &passSource, &passTarget) != 0 || !IsGraphicsSetUp() ||
        GetGraphRecord(passTarget, 0) == nullptr)
      break;
    ctx.src = pass == 0 ? passSource : source;
    ctx.target = passTarget;
    if (pass > 0) {
      // The previous pass left its result at the destination position.
      ctx.srcX1 = r.destX;
      ctx.srcY1 = r.destY;
      ctx.srcX2 = r.destX + (r.srcX2 - r.srcX1);
      ctx.srcY2 = r.destY + (r.srcY2 - r.srcY1);
    }
    int result;
    if (mode == kFilterRunFilter) {
      result = RunFilterRoutine(&ctx, params, type == GRAPH_FILTER_GRADIENT_MAP ? argv[0] : -1);
    } else if (type == GRAPH_BLEND_RGBA_SELECT_MIX) {
      result = BlendRgbaMix(&ctx, select[0], select[1], select[2], select[3]);
    } else {
      result = BlendBasicType(&ctx);
    }
    ran++;
    failed = result != 0 ? 1 : failed;
    lastResult = result;
    source = passTarget;
  }
  gLastPasses = ran;

  // 9. Restore; the software path has written the destination already.
  RestoreFilterDrawState(&state);
  ctx.src = src;
  ctx.target = dest;
  ctx.srcX1 = r.srcX1;
  ctx.srcY1 = r.srcY1;
  ctx.srcX2 = r.srcX2;
  ctx.srcY2 = r.srcY2;
  if (ran > 0) {
    int outW = r.srcX2 - r.srcX1, outH = r.srcY2 - r.srcY1;
    if (mode == kFilterRunFilter) FilterOutputSize(params, outW, outH, &outW, &outH);
    FinishFilterOutput(&ctx, needsCopy, lastResult, source, outW, outH);
  }

  // 10. A failed routine fails the call: its pass wrote nothing.
  return ran == passes && !failed ? 0 : -1;
}

int ApplyGraphFilter(int graph, int type, ...) {
  int w = 0, h = 0;
  if (QueryGraphSize(graph, &w, &h) != 0) return -1;
  va_list args;
  va_start(args, type);
  const int result =
      RunGraphFilterOrBlend(kFilterRunFilter, graph, -1, graph, 0, type, 0, 0, w, h, 0, 0, 0, 0, 0, args);
  va_end(args);
  return result;
}
