// The filters' shader path: loading filter shaders from the built-in archive,
// work graphs, the one textured quad of a pass, the final copy and graphics
// init's in-place self-test.
#include "graphics/filter/filter_shader.h"

#include <cstring>

#include "core/archive.h"
#include "core/archivedir.h"
#include "core/handle.h"
#include "core/log.h"
#include "d3d9/display.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/filter/filter_run.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/pixelconvert.h"
#include "zarvo.h"

namespace {

constexpr int kWorkGraphSlots = 32;  // two per power-of-two side 2^0 .. 2^15
int32_t gWorkGraphs[kWorkGraphSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The pass quad's vertex: XYZRHW | DIFFUSE | SPECULAR | TEX2.
struct FilterVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(FilterVertex) == 40, "the pass quad's stride");
constexpr int kTriangleStrip = 5;

const OriginalImagePiece* FirstPiece(const GraphRecord* g) {
  if (g == nullptr || g->pieceCount < 1 || g->drawInfo == nullptr) return nullptr;
  return g->drawInfo[0].piece;
}

bool IsDrawTarget(const GraphRecord* g) {
  return g != nullptr && g->orig != nullptr && g->orig->req.hardware && g->orig->req.drawTarget;
}

// The surface a pass draws into: the separate multisample surface when there is one.
void* TargetSurface(const GraphRecord* g) {
  const OriginalImagePiece& p = g->orig->pieces[0];
  return g->orig->req.multisampleCount && p.surfaces[1] != nullptr ? p.surfaces[1] : p.surfaces[0];
}

int SetRenderTarget0(const GraphRecord* g) {
  const RenderTargetArgs args{TargetSurface(g), 0};
  return SetD3D9RenderTarget(&args);
}

void ResolveIfMultisample(const GraphRecord* g) {
  if (g->orig->req.multisampleCount && g->orig->pieces[0].surfaces[1] != nullptr) {
    EndD3D9Scene();
    ResolveD3D9RenderTarget(&g->orig->pieces[0]);
  }
}

int SideClass(int w, int h) {
  const int m = w > h ? w : h;
  int k = 0;
  while (k < 15 && (1 << k) < m) k++;
  return k;
}

// The work graph of side 2^k in slot 0 or 1, made when the slot is empty.
int WorkGraph(int k, int slot) {
  int32_t& entry = gWorkGraphs[2 * k + slot];
  if (entry > 0 && GetGraphRecord(entry, 0) != nullptr) return entry;
  GraphCreateSettings s{};
  SnapshotGraphCreateSettings(&s);
  s.drawTarget = 1;
  s.drawTargetAlpha = 1;
  s.blankAlpha = 1;
  const int side = 1 << k;
  const int g = CreateBlankGraph(&s, side, side, 0, 0, 0);
  if (g == -1) {
    WriteLogF("作業用描画可能テクスチャの作成に失敗しました Size:%dx%d\n", side, side);
    entry = -1;
    return -1;
  }
  entry = g;
  SetHandleUserVar(g, &entry);
  return g;
}

// Every texture piece of src drawn into the work graph at its place.
int CopyPiecesInto(const GraphRecord* src, int work) {
  const GraphRecord* w = GetGraphRecord(work, 0);
  if (w == nullptr || src->drawInfo == nullptr || SetRenderTarget0(w) != 0) return -1;
  for (int i = 0; i < src->pieceCount; ++i) {
    const GraphDrawInfo& d = src->drawInfo[i];
    if (d.piece == nullptr || d.piece->texW < 1 || d.piece->texH < 1) continue;
    const float tw = static_cast<float>(d.piece->texW), th = static_cast<float>(d.piece->texH);
    const float x1 = static_cast<float>(d.dstX) - 0.5f, y1 = static_cast<float>(d.dstY) - 0.5f;
    if (DrawFilterPieceQuad(src->orig, d.piece, x1, y1, x1 + static_cast<float>(d.w), y1 + static_cast<float>(d.h),
                            static_cast<float>(d.texX) / tw, static_cast<float>(d.texY) / th,
                            static_cast<float>(d.texX + d.w) / tw, static_cast<float>(d.texY + d.h) / th) != 0)
      return -1;
  }
  FlushVertexBatch(0);
  ResolveIfMultisample(w);
  return 0;
}

}  // namespace

int DrawFilterPieceQuad(const OriginalImageTextures* image, const OriginalImagePiece* piece, float x1, float y1,
                        float x2, float y2, float u1, float v1, float u2, float v2) {
  if (image == nullptr || piece == nullptr || piece < image->pieces || piece >= image->pieces + image->pieceCount)
    return -1;
  Vertex2D quad[4] = {{x1, y1, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1},
                            {x2, y1, 0.0f, 1.0f, 0xFFFFFFFFu, u2, v1},
                            {x1, y2, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v2},
                            {x2, y2, 0.0f, 1.0f, 0xFFFFFFFFu, u2, v2}};
  VertexArrayArgs args{};
  args.vertices = quad;
  args.count = 4;
  args.primitive = kTriangleStrip;
  args.image = image;
  args.piece = static_cast<int>(piece - image->pieces);
  return DrawD3D9VertexArray(&args);
}

bool FilterShaderPathOn() { return hardwareMode && ProgrammableShadersOn && HasD3D9Device(); }

void ResetFilterWorkGraphs() {
  for (int32_t& g : gWorkGraphs) g = -1;
}

int LoadFilterShader(const char* fileName, int async) {
  if (fileName == nullptr || IsArchiveClosed(&FilterShaderArchive)) return -1;
  uint32_t offset = 0, size = 0;
  if (FindArchiveEntryData(&FilterShaderArchive, fileName, &offset, &size) != 0) return -1;
  const uint8_t* image = GetArchiveImage(&FilterShaderArchive);
  if (image == nullptr || size == 0) return -1;
  if (!FilterShaderPathOn() || !IsGraphicsSetUp()) return -1;
  const int handle = CreateHandle(KindShader, -1);
  if (handle == -1) return -1;
  if (SetShaderHandleCode(handle, image + offset, static_cast<int>(size), 0, async) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int LoadCachedFilterShader(int slot, const char* fileName) {
  if (slot < 0 || slot >= kFilterShaderHandles) return -1;
  int32_t& entry = FilterShaderHandles[slot];
  if (entry > 0 && CheckHandle(KindShader, entry, 0) != nullptr) return entry;
  const int handle = LoadFilterShader(fileName, 0);
  if (handle == -1) {
    entry = -1;
    WriteLogF("フィルター用シェーダーの作成に失敗しました %s\n", fileName);
    return -1;
  }
  entry = handle;
  SetHandleUserVar(handle, &entry);
  return handle;
}

void SaveUserShaderState(UserShaderState* state, int textureCount) {
  std::memset(state, 0, sizeof(*state));
  state->vertexShader = DrawSettings.userVertexShader;
  state->pixelShader = DrawSettings.userPixelShader;
  for (int i = 0; i < 8; ++i) state->textures[i] = DrawSettings.userTextures[i];
  state->textureCount = textureCount;
}

int RunFilterShaderPass(FilterPassContext* ctx, int shader, const float (*constants)[4], int count, int texture1,
                        int nearest, int divisor) {
  UserShaderState saved;
  SaveUserShaderState(&saved, texture1 != -1 || ctx->mode == kFilterRunBlend ? 2 : 1);
  ShaderConstManager* m = GetShaderConstManager();
  SelectShaderConstAreas(m, 3);
  if (count > 0) SetShaderConstData(m, 3, 1, 0, constants, count, 1);
  SetUserPixelShader(shader);
  if (texture1 != -1) SetUserTexture(1, texture1);
  if (nearest) SetDrawingFilter(0);
  const int result = DrawFilterPass(ctx, divisor);
  ApplyFilterShaders(&saved);
  if (count > 0) ResetShaderConstUsage(m, 3, 1, 0, count);
  return result;
}

// ---------------------------------------------------------------------------
// Work graphs

int PrepareFilterWorkGraph(FilterPassContext* ctx, int passes, int needsCopy, int* passSource, int* passTarget) {
  *passSource = ctx->src;
  *passTarget = ctx->target;
  if (!FilterShaderPathOn()) return 0;
  const GraphRecord* src = GetGraphRecord(ctx->src, 0);
  const GraphRecord* dest = GetGraphRecord(ctx->target, 0);
  if (src == nullptr || dest == nullptr) return -1;
  const bool needWork = (needsCopy == 1 && ctx->src == ctx->target) || !IsDrawTarget(dest);
  const bool parity = needsCopy == 1 && ctx->passIndex % 2 == passes % 2;
  const GraphDrawInfo* first = src->pieceCount > 0 ? src->drawInfo : nullptr;
  const bool copyFirst =
      ctx->passIndex == 0 && (src->pieceCount != 1 || first == nullptr || first->texX != 0 || first->texY != 0);

  int targetSlot = -1;
  if (needWork || parity) {
    int sw = src->w, sh = src->h;
    if (!copyFirst && QueryGraphTextureSize(ctx->src, &sw, &sh) != 0) return -1;
    // The pass draws at the destination position: the work graph holds it too.
    const int right = ctx->destX + (ctx->srcX2 - ctx->srcX1), bottom = ctx->destY + (ctx->srcY2 - ctx->srcY1);
    const int k = SideClass(sw > right ? sw : right, sh > bottom ? sh : bottom);
    targetSlot = needWork && !parity ? 1 : 0;
    const int work = WorkGraph(k, targetSlot);
    if (work == -1) return -1;
    *passTarget = work;
  }
  if (copyFirst) {
    const int slot = targetSlot == -1 ? 0 : 1 - targetSlot;
    const int copy = WorkGraph(SideClass(src->w, src->h), slot);
    if (copy == -1 || CopyPiecesInto(src, copy) != 0) return -1;
    *passSource = copy;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// One pass

int DrawFilterPass(FilterPassContext* ctx, int divisor) {
  const GraphRecord* src = GetGraphRecord(ctx->src, 0);
  const GraphRecord* target = GetGraphRecord(ctx->target, 0);
  if (src == nullptr || target == nullptr || !IsDrawTarget(target) || target->orig->pieceCount < 1) return -1;
  const OriginalImagePiece* srcPiece = FirstPiece(src);
  if (srcPiece == nullptr || srcPiece->texW < 1 || srcPiece->texH < 1) return -1;
  if (divisor < 1) divisor = 1;
  if (SetRenderTarget0(target) != 0) return -1;

  const int w = ctx->srcX2 - ctx->srcX1, h = ctx->srcY2 - ctx->srcY1;
  const float x1 = static_cast<float>(ctx->destX) - 0.5f, y1 = static_cast<float>(ctx->destY) - 0.5f;
  const float x2 = static_cast<float>(ctx->destX + w / divisor) - 0.5f;
  const float y2 = static_cast<float>(ctx->destY + h / divisor) - 0.5f;
  const float tw = static_cast<float>(srcPiece->texW), th = static_cast<float>(srcPiece->texH);
  const float u1 = static_cast<float>(ctx->srcX1) / tw, v1 = static_cast<float>(ctx->srcY1) / th;
  const float u2 = static_cast<float>(ctx->srcX2) / tw, v2 = static_cast<float>(ctx->srcY2) / th;
  float bu1 = 0.0f, bv1 = 0.0f, bu2 = 0.0f, bv2 = 0.0f;

  if (ctx->mode == kFilterRunBlend) {
    const GraphRecord* blend = GetGraphRecord(ctx->blend, 0);
    const OriginalImagePiece* bp = FirstPiece(blend);
    if (bp == nullptr || bp->texW < 1 || bp->texH < 1) return -1;
    const float bw = static_cast<float>(bp->texW), bh = static_cast<float>(bp->texH);
    if (ctx->blendPosGiven) {
      bu1 = static_cast<float>(ctx->blendPosX) / bw;
      bv1 = static_cast<float>(ctx->blendPosY) / bh;
      bu2 = static_cast<float>(ctx->blendPosX + w) / bw;
      bv2 = static_cast<float>(ctx->blendPosY + h) / bh;
    } else {
      const GraphDrawInfo& d = blend->drawInfo[0];
      bu1 = static_cast<float>(d.texX) / bw;
      bv1 = static_cast<float>(d.texY) / bh;
      bu2 = static_cast<float>(d.texX + blend->w) / bw;
      bv2 = static_cast<float>(d.texY + blend->h) / bh;
    }
    SetUserTexture(1, ctx->blend);
  }
  const FilterVertex quad[4] = {{x1, y1, 0.0f, 1.0f, 0xFFFFFFFFu, 0, u1, v1, bu1, bv1},
                                {x2, y1, 0.0f, 1.0f, 0xFFFFFFFFu, 0, u2, v1, bu2, bv1},
                                {x1, y2, 0.0f, 1.0f, 0xFFFFFFFFu, 0, u1, v2, bu1, bv2},
                                {x2, y2, 0.0f, 1.0f, 0xFFFFFFFFu, 0, u2, v2, bu2, bv2}};
  SetUserTexture(0, ctx->src);
  FlushVertexBatch(0);
  BeginD3D9Scene();
  // The user shaders and textures, and the pass quad's vertex format.
  PrepareD3D9UserShaderDraw(0, -1, 1, 1);
  const int drawn = D3D9DevDrawPrimitiveUP(kTriangleStrip, 2, quad, static_cast<int>(sizeof(FilterVertex)));
  ResolveIfMultisample(target);
  return drawn == 0 ? 0 : -1;
}

int FinishFilterOutput(FilterPassContext* ctx, int needsCopy, int lastResult, int lastTarget, int outW, int outH) {
  if (lastResult < 0 || !FilterShaderPathOn()) return 0;
  if (!((needsCopy == 1 && ctx->src == ctx->target) || lastTarget != ctx->target)) return 0;
  const GraphRecord* from = GetGraphRecord(lastTarget, 0);
  const GraphRecord* dest = GetGraphRecord(ctx->target, 0);
  if (from == nullptr || dest == nullptr || from->orig == nullptr || from->orig->pieceCount < 1) return 0;
  const int x1 = ctx->destX, y1 = ctx->destY, x2 = x1 + outW, y2 = y1 + outH;
  FlushVertexBatch(0);
  if (IsDrawTarget(dest) && dest->orig->pieceCount == 1) {
    // Draw target to draw target: one surface copy.
    const RECT s{x1, y1, x2, y2};
    const RECT d{x1 + dest->x, y1 + dest->y, x2 + dest->x, y2 + dest->y};
    D3D9DevStretchRect(from->orig->pieces[0].surfaces[0], &s, dest->orig->pieces[0].surfaces[0], &d, 0);
    return 0;
  }
  // Any other graph: read back and written with the graph transfer.
  BaseImage img{};
  const int rect[4] = {x1, y1, x2, y2};
  if (ReadGraphRectToImage(lastTarget, &img, rect) != 0) return 0;
  const int whole[4] = {0, 0, outW, outH};
  TransferImageToGraphCore(ctx->target, whole, x1, y1, &img, nullptr, 0, 0, 0);
  ReleaseBaseImage(&img);
  return 0;
}

// ---------------------------------------------------------------------------
// Self-test

void RunInPlaceFilterSelfTest() {
  InPlaceFilterOk = 0;
  if (!FilterShaderPathOn()) return;
  static const uint8_t kPixels[4][3] = {{0xCC, 0xA8, 0x50}, {0x80, 0x64, 0xF5}, {0x42, 0xDE, 0x8F}, {0x22, 0xFF, 0x4E}};
  GraphCreateSettings s{};
  SnapshotGraphCreateSettings(&s);
  s.drawTarget = 1;
  s.drawTargetAlpha = 0;
  s.blankAlpha = 0;
  const int graph = CreateBlankGraph(&s, 8, 8, 0, 0, 0);
  BaseImage written{}, read{};
  if (graph == -1) return;
  if (CreateBaseImageXRGB8(8, 8, &written) == 0 && CreateBaseImageXRGB8(8, 8, &read) == 0) {
    for (int i = 0; i < 4; ++i) SetBaseImagePixel(&written, i, i, kPixels[i][0], kPixels[i][1], kPixels[i][2], 255);
    const int rect[4] = {0, 0, 8, 8};
    if (TransferImageToGraphCore(graph, rect, 0, 0, &written, nullptr, 0, 0, 0) == 0) {
      InPlaceFilterOk = 1;
      ApplyGraphFilter(graph, GRAPH_FILTER_INVERT);
      InPlaceFilterOk = 0;
      const RECT lock{0, 0, 8, 8};
      BaseImage locked{};
      if (LockDrawScreenImage(&lock, &locked, graph, 1, 0) == 0) {
        const bool whole = locked.pixels != nullptr && locked.width >= 8 && locked.height >= 8;
        const int copied = whole ? CopyBaseImageRect(0, 0, 8, 8, 0, 0, &locked, &read) : -1;
        UnlockDrawScreenImage();
        if (copied == 0) {
          int counted = 0;
          for (int i = 0; i < 4; ++i) {
            const uint32_t p = GetBaseImagePixelARGB(&read, i, i);
            const int got[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                static_cast<int>(p & 0xFF)};
            for (int c = 0; c < 3; ++c) {
              const int off = kPixels[i][c] + got[c] - 255;
              if (off >= -1 && off <= 1) counted++;
            }
          }
          if (counted == 12) InPlaceFilterOk = 1;
        }
      }
    }
  }
  DeleteHandle(graph);
  ReleaseBaseImage(&written);
  ReleaseBaseImage(&read);
}
