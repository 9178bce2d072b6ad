// The filter runner over graphs: the public filter entry, the runner with its
// blend mode, the draw-state block kept around the passes, and the software
// path that reads graph rectangles into A8R8G8B8 images and writes the result
// back through the graph transfer. Main thread only.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "graphics/filter/filter_params.h"

// Everything one pass of a filter or blend routine works on.
struct FilterPassContext {
  int32_t mode;  // kFilterRunFilter or kFilterRunBlend
  int32_t type;
  int32_t src;     // pass source graph
  int32_t blend;   // blend graph (blend mode)
  int32_t target;  // pass target graph; the caller's destination outside the passes
  float ratio;     // 0..1
  int32_t passIndex;
  int32_t srcX1, srcY1, srcX2, srcY2;  // right and bottom exclusive
  int32_t blendPosX, blendPosY, blendPosGiven;
  int32_t destX, destY;
  int32_t outW, outH;
  BaseImage srcImage, blendImage, destImage;  // software path; empty otherwise
};

// The draw state a call changes and puts back: device render targets and depth
// surface (device only), blend, alpha test, Z buffer, texture filter, fog and
// lighting.
constexpr int kFilterRenderTargetSlots = 16;
struct FilterDrawStateBlock {
  void* renderTargets[kFilterRenderTargetSlots];
  void* depthStencil;
  int32_t useZBuffer;
  int32_t blendMode, blendParam;
  int32_t filterMode;
  int32_t alphaTestMode, alphaTestParam;
  int32_t fogEnable;  // the device's fog state (device only)
  int32_t lightingOn;
};

// 1 once graphics init has shown that a pass may read the graph it draws into.
extern int InPlaceFilterOk;

// Public: filter type on the whole graph in place, its arguments following.
int ApplyGraphFilter(int graph, int type, ...);

// mode 0: filter `type` (blend ignored); mode 1: blend type `type` with the
// blend graph. -1 for a bad argument, a pass without a target or a routine that
// failed (the destination then unchanged); 0 otherwise, also when clipping
// leaves nothing.
int RunGraphFilterOrBlend(int mode, int src, int blend, int dest, int ratio, int type, int srcX1, int srcY1,
                          int srcX2, int srcY2, int blendPosX, int blendPosY, int blendPosGiven, int destX,
                          int destY, va_list args);

void SaveFilterDrawState(FilterDrawStateBlock* block);
void RestoreFilterDrawState(const FilterDrawStateBlock* block);

// The pass source and target of pass ctx->passIndex; without programmable
// shaders the caller's source and destination. 0 / -1.
int PrepareFilterWorkGraph(FilterPassContext* ctx, int passes, int needsCopy, int* passSource, int* passTarget);

// The routines of one pass: 0, or -1 (shader not loadable, parameter refused,
// images not made; nothing written then). gradientGraph: the gradient map's
// gradient graph.
int RunFilterRoutine(FilterPassContext* ctx, const FilterParams& params, int gradientGraph);
int BlendBasicType(FilterPassContext* ctx);
int BlendRgbaMix(FilterPassContext* ctx, int selR, int selG, int selB, int selA);

// A filter pixel shader of the built-in archive by file name: a new shader
// handle, or -1 (archive not loaded, no such member, no device or programmable
// shaders, graphics not set up, the shader not made).
int LoadFilterShader(const char* fileName, int async);

// Software path. rect {x1, y1, x2, y2} (null: the whole graph) must lie inside
// the graph; out becomes an A8R8G8B8 image of its size. 0 / -1 (out empty).
int ReadGraphRectToImage(int graph, BaseImage* out, const int rect[4]);
// Reads the source (and blend) rectangle and makes the destination image: new
// (newDestination) or the destination's rectangle; outW or outH negative: the
// source rectangle's size. -1 with nothing kept.
int PrepareFilterImages(FilterPassContext* ctx, int newDestination, int outW, int outH);
// Writes destImage at (destX, destY) of the pass target and releases the three
// images. 0 / -1.
int FinishFilterImages(FilterPassContext* ctx);
// Releases the three images without writing.
void ReleaseFilterImages(FilterPassContext* ctx);
