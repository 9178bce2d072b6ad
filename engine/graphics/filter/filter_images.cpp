// The software path of the filters: graph rectangles read into A8R8G8B8 images,
// the result written back through the graph transfer.
#include <cstring>

#include "d3d9/display.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/filter/filter_run_hooks.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/image/pixelconvert.h"

namespace {

int gImageFailAt = 0;

// Counts one image made by the software path; true when it must fail.
bool ImageAllocFails() {
  if (gImageFailAt <= 0) return false;
  return --gImageFailAt == 0;
}

int MakeImage(int w, int h, BaseImage* out) {
  std::memset(out, 0, sizeof(*out));
  if (ImageAllocFails()) return -1;
  return CreateBaseImageARGB8(w, h, out) == 0 && out->pixels != nullptr ? 0 : -1;
}

// The view's colour format; a palette image gets a copy whose palette holds its
// entries widened to 8 bits a channel, as the conversion reads them.
const ColorFormat* ViewFormat(const MemImgBody* body, ColorFormat* local) {
  if (!body->paletteFlag) return body->colorFormat;
  SetColorFormatP8(local);
  if (body->format == MEMIMG_FORMAT_565) {
    // Widened as the 5:6:5 pixels of other images are.
    ColorFormat argb;
    SetColorFormatARGB8(&argb);
    if (ConvertPixelRect({.dst = &local->palette[0][0],
                          .dstPitch = 256 * 4,
                          .dstFormat = &argb,
                          .src = body->palette,
                          .srcPitch = 256 * 2,
                          .srcFormat = GetMemImgColorFormat(MEMIMG_FORMAT_565, 0, 0),
                          .srcRect = {0, 0, 256, 1}}) < 0)
      return nullptr;
  } else {
    std::memcpy(local->palette, body->palette, 256 * 4);
  }
  return local;
}

int ReadSoftGraph(const GraphRecord* g, const int r[4], BaseImage* out) {
  const MEMIMG& view = g->view;
  if (!CheckMemImgReady(&view) || r[2] > view.width || r[3] > view.height) return -1;
  ColorFormat local;
  const ColorFormat* fmt = ViewFormat(view.body, &local);
  if (fmt == nullptr) return -1;
  return ConvertPixelRect({.dst = out->pixels,
                           .dstPitch = out->pitch,
                           .dstFormat = &out->format,
                           .src = view.pixels,
                           .srcPitch = view.body->pitch,
                           .srcFormat = fmt,
                           .srcRect = {r[0], r[1], r[2], r[3]}}) < 0
             ? -1
             : 0;
}

// Each texture piece the rectangle overlaps, read back through the device; the
// locked image holds the locked rectangle from its (0, 0).
int ReadHardGraph(int graph, const GraphRecord* g, const int r[4], BaseImage* out) {
  if (!HasD3D9Device() || g->drawInfo == nullptr) return -1;
  for (int i = 0; i < g->pieceCount; ++i) {
    const GraphDrawInfo& d = g->drawInfo[i];
    const int x1 = r[0] > d.dstX ? r[0] : d.dstX, y1 = r[1] > d.dstY ? r[1] : d.dstY;
    const int x2 = r[2] < d.dstX + d.w ? r[2] : d.dstX + d.w, y2 = r[3] < d.dstY + d.h ? r[3] : d.dstY + d.h;
    if (x2 <= x1 || y2 <= y1 || d.piece == nullptr) continue;
    const int piece = static_cast<int>(d.piece - g->orig->pieces);
    const RECT lock{d.texX + x1 - d.dstX, d.texY + y1 - d.dstY, d.texX + x2 - d.dstX, d.texY + y2 - d.dstY};
    BaseImage locked{};
    if (LockDrawScreenImage(&lock, &locked, graph, 1, piece) != 0) return -1;
    // A lock that gives less than asked would leave part of out unwritten.
    const bool whole = locked.pixels != nullptr && locked.width >= x2 - x1 && locked.height >= y2 - y1;
    const int copied = whole ? CopyBaseImageRect(0, 0, x2 - x1, y2 - y1, x1 - r[0], y1 - r[1], &locked, out) : -1;
    UnlockDrawScreenImage();
    if (copied != 0) return -1;
  }
  return 0;
}

}  // namespace

void SetFilterImageAllocFailure(int nth) { gImageFailAt = nth; }

int ReadGraphRectToImage(int graph, BaseImage* out, const int rect[4]) {
  std::memset(out, 0, sizeof(*out));
  const GraphRecord* g = GetGraphRecord(graph, 0);
  if (g == nullptr || g->orig == nullptr) return -1;
  const int whole[4] = {0, 0, g->w, g->h};
  const int* r = rect != nullptr ? rect : whole;
  if (r[0] < 0 || r[1] < 0 || r[2] <= r[0] || r[3] <= r[1] || r[2] > g->w || r[3] > g->h) return -1;
  if (MakeImage(r[2] - r[0], r[3] - r[1], out) != 0) return -1;
  const int read = g->orig->req.hardware ? ReadHardGraph(graph, g, r, out) : ReadSoftGraph(g, r, out);
  if (read != 0) {
    ReleaseBaseImage(out);
    return -1;
  }
  return 0;
}

void ReleaseFilterImages(FilterPassContext* ctx) {
  ReleaseBaseImage(&ctx->srcImage);
  ReleaseBaseImage(&ctx->blendImage);
  ReleaseBaseImage(&ctx->destImage);
}

int PrepareFilterImages(FilterPassContext* ctx, int newDestination, int outW, int outH) {
  if (outW < 0 || outH < 0) {
    outW = ctx->srcX2 - ctx->srcX1;
    outH = ctx->srcY2 - ctx->srcY1;
  }
  std::memset(&ctx->srcImage, 0, sizeof(BaseImage));
  std::memset(&ctx->blendImage, 0, sizeof(BaseImage));
  std::memset(&ctx->destImage, 0, sizeof(BaseImage));
  const int rect[4] = {ctx->srcX1, ctx->srcY1, ctx->srcX2, ctx->srcY2};
  int ok = ReadGraphRectToImage(ctx->src, &ctx->srcImage, rect) == 0;
  if (ok && ctx->mode == kFilterRunBlend) ok = ReadGraphRectToImage(ctx->blend, &ctx->blendImage, rect) == 0;
  if (ok) {
    if (newDestination) {
      ok = MakeImage(outW, outH, &ctx->destImage) == 0;
    } else {
      const int64_t x2 = static_cast<int64_t>(ctx->destX) + outW, y2 = static_cast<int64_t>(ctx->destY) + outH;
      const int destRect[4] = {ctx->destX, ctx->destY, x2 > INT32_MAX ? -1 : static_cast<int>(x2),
                               y2 > INT32_MAX ? -1 : static_cast<int>(y2)};
      ok = ReadGraphRectToImage(ctx->target, &ctx->destImage, destRect) == 0;
    }
  }
  ctx->outW = outW;
  ctx->outH = outH;
  if (!ok) {
    ReleaseFilterImages(ctx);
    return -1;
  }
  return 0;
}

int FinishFilterImages(FilterPassContext* ctx) {
  const int rect[4] = {0, 0, ctx->outW, ctx->outH};
  // No transparent colour: the result is written as it is, alpha included.
  const int written = TransferImageToGraphCore(ctx->target, rect, ctx->destX, ctx->destY, &ctx->destImage, nullptr,
                                               0, 0, 0);
  ReleaseFilterImages(ctx);
  return written == 0 ? 0 : -1;
}
