// Boxes, box outlines, caller vertex arrays, graphs on free quads, the
// user-shader draw preparation and the sub back buffer.
#include "d3d9/d3d9_quads.h"

#include <cstring>
#include <utility>

#include "core/base.h"
#include "core/services.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_states.h"
#include "d3d9/texture_image.h"
#include "types/rect.h"

namespace d3d9layer {

namespace {

constexpr uint32_t kUntextured = drawkind::kVertexColour;

// A channel of a packed screen colour as 0-255, as the front-end unpacks it.
int Channel(uint32_t colour, uint32_t mask, int shift, int width) {
  if (width == 0) return 0;
  const uint32_t v = (colour & mask) >> shift;
  return static_cast<int>(v * 255 / ((1u << width) - 1));
}

// The box colour: the packed colour (the back buffer's format) scaled by
// DrawDiffuseColor, whose alpha is the box's.
uint32_t BoxColour(uint32_t colour) {
  int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  if (const ColorFormat* f = GetD3D9ColorFormat(D3D9Caps.backBufferFormat)) {
    r = Channel(colour, f->redMask, f->redShift, f->redWidth);
    g = Channel(colour, f->greenMask, f->greenShift, f->greenWidth);
    b = Channel(colour, f->blueMask, f->blueShift, f->blueWidth);
  }
  const uint32_t d = DrawDiffuseColor;
  const auto scale = [](uint32_t factor, int channel) { return factor * static_cast<uint32_t>(channel) / 255; };
  return (d & 0xFF000000u) | scale(d >> 16 & 0xFF, r) << 16 | scale(d >> 8 & 0xFF, g) << 8 | scale(d & 0xFF, b);
}

// The z of 2-D vertices: the front-end's draw depth, else its reset value.
float DrawDepth2D() {
  return FrontEndRecords && FrontEndRecords->drawDepth ? *FrontEndRecords->drawDepth : 0.2f;
}

void ApplyUntexturedStates() {
  if (DrawKindStatesStale(nullptr, kUntextured)) ApplyDrawKindStates(nullptr, kUntextured);
}

// Writes one quad (left, top), (right, top), (left, bottom), (right, bottom),
// (left, bottom), (right, top) into the batch at v; the colour goes into the
// vertices the mask says.
uint8_t* PutQuad(uint8_t* v, float l, float t, float r, float b, float z, uint32_t colour, unsigned colourMask) {
  const int stride = kBatchStride[VertexBatch.textureCount];
  const float xy[6][2] = {{l, t}, {r, t}, {l, b}, {r, b}, {l, b}, {r, t}};
  for (int i = 0; i < 6; ++i, v += stride) {
    std::memcpy(v, xy[i], 8);
    std::memcpy(v + 8, &z, 4);
    if (colourMask >> i & 1) std::memcpy(v + 16, &colour, 4);
  }
  return v;
}

int RefuseBox() {
  ++BoxDrawRefusals;
  return -1;
}

}  // namespace

int BoxDrawRefusals = 0;

int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!HasD3D9Device()) return RefuseBox();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int r[4] = {x1, y1, x2, y2};
  if (FrontEndRecords && FrontEndRecords->drawClip) ClipRectToRect(r, FrontEndRecords->drawClip);
  if (r[0] == r[2] || r[1] == r[3]) return 0;
  BeginD3D9Scene();
  ApplyUntexturedStates();
  const uint32_t c = BoxColour(colour);
  const float z = DrawDepth2D();
  auto* v = static_cast<uint8_t*>(AppendBatchVertices(kTriangleList, 6));
  PutQuad(v, static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3]),
          z, c, 0x9);
  return 0;
}

int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!HasD3D9Device()) return RefuseBox();
  BeginD3D9Scene();
  if (C.drawTexture != nullptr) {
    SetD3D9DrawTexture(nullptr);
    ApplyDrawKindStates(nullptr, kUntextured);
  } else {
    ApplyUntexturedStates();
  }
  const uint32_t c = BoxColour(colour);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const float z = DrawDepth2D();
  const auto f = [](int n) { return static_cast<float>(n); };
  auto* v = static_cast<uint8_t*>(AppendBatchVertices(kTriangleList, 24));
  v = PutQuad(v, f(x1), f(y1), f(x2), f(y1 + 1), z, c, 0x3F);           // top
  v = PutQuad(v, f(x2 - 1), f(y1 + 1), f(x2), f(y2), z, c, 0x3F);       // right
  v = PutQuad(v, f(x1), f(y1 + 1), f(x1 + 1), f(y2), z, c, 0x3F);       // left
  PutQuad(v, f(x1 + 1), f(y2 - 1), f(x2 - 1), f(y2), z, c, 0x3F);       // bottom
  return 0;
}

int DrawD3D9VertexArray(const VertexArrayArgs* a) {
  if (!HasD3D9Device()) return -1;
  const OriginalImageTextures* image = a->image;
  if (image != nullptr && (a->piece < 0 || a->piece >= image->pieceCount || image->pieces == nullptr)) return -1;
  FlushVertexBatch(0);
  BeginD3D9Scene();
  // Vertex arrays never use the blend graph.
  if (C.blendTexture != nullptr) SetD3D9BlendTexture(nullptr, 0, 0);

  uint32_t flags = a->extraFlags;
  if (a->worldFlag) flags |= drawkind::kDepth3D | drawkind::kFog;
  flags |= a->fillTexcoords == 1 ? drawkind::kAddressing : 0x5078u;
  IDirect3DTexture9* texture = nullptr;
  if (image != nullptr) {
    if (image->req.alpha) flags |= drawkind::kAlphaChannel;
    if (image->req.alphaTest) flags |= drawkind::kColourKey;
    texture = static_cast<IDirect3DTexture9*>(image->pieces[a->piece].texture);
  }
  if (DrawKindStatesStale(texture, flags)) ApplyDrawKindStates(texture, flags);

  if (a->fillTexcoords == 1) {
    float uL = a->texRect[0], uR = a->texRect[2];
    const float vT = a->texRect[1], vB = a->texRect[3];
    if (a->flip) std::swap(uL, uR);
    for (int q = 0; q + 6 <= a->count; q += 6) {
      Vertex2D* v = a->vertices + q;
      v[0].u = uL, v[0].v = vT;
      v[1].u = uR, v[1].v = vT;
      v[2].u = uL, v[2].v = vB;
      v[3].u = uR, v[3].v = vB;
      v[4].u = v[2].u, v[4].v = vB;
      v[5].u = v[1].u, v[5].v = vT;
    }
  }
  UseD3D9Fvf(kBatchFvf[1]);
  static_assert(sizeof(Vertex2D) == sizeof(BatchVertexTex1), "caller vertices are drawn as they are");
  D3D9DevDrawPrimitiveUP(a->primitive, static_cast<UINT>(BatchPrimitiveCount(a->primitive, a->count)), a->vertices,
                         sizeof(Vertex2D));
  return 0;
}

// ---------------------------------------------------------------------------
// Graphs on free quads

namespace {

// The front-end hands its blend graph to the device as the blend texture.
bool BlendGraphSet() { return C.blendTexture != nullptr; }

int RefuseGraph() {
  ++GraphDrawRefusals;
  return -1;
}

// Opens the scene and applies the draw-kind states of the graph's image.
void OpenQuadDraw(const GraphDrawView& graph, uint32_t flags) {
  if (!D3D9SceneOpen) BeginD3D9Scene();
  ApplyGraphDrawKindStates(*graph.image, flags);
}

bool DrawView(const GraphRecord* graph, int piece, GraphDrawView& out) {
  if (Services().graphics.GetGraphDrawView(graph, piece, &out) != 0) return false;
  return piece < 0 ? out.image != nullptr : out.piece != nullptr;
}

// Six vertices of corners 1, 2, 3 and 4, 3, 2; a mirrored quad (both corner
// triangles turning the other way) swaps the middle two of each triangle.
void AppendParallelogram(const float p[8], const float (*c)[4]) {
  const float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3], x3 = p[4], y3 = p[5], x4 = p[6], y4 = p[7];
  const float uL = c[0][2], vT = c[0][3], uR = c[1][2], vB = c[2][3];
  const float uv[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  const float c1 = (y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1);
  const float c2 = (y2 - y4) * (x3 - x4) - (x2 - x4) * (y3 - y4);
  static constexpr int kOrders[2][6] = {{0, 1, 2, 3, 2, 1}, {0, 2, 1, 3, 1, 2}};
  const int* order = kOrders[c1 <= 0 && c2 <= 0 ? 1 : 0];
  const float z = DrawDepth2D();
  auto* v = static_cast<BatchVertexTex1*>(AppendBatchVertices(kTriangleList, 6));
  for (int k = 0; k < 6; ++k) {
    const int o = order[k];
    v[k].x = p[2 * o], v[k].y = p[2 * o + 1], v[k].z = z;
    if (k == 0 || k == 3) v[k].color = DrawDiffuseColor;
    v[k].u = uv[o][0], v[k].v = uv[o][1];
  }
}

// The 8 x 8 grid of a general quad: rows from the left edge to the right one,
// coordinates pulled in by a thousandth of a texel except at the texture's border.
void DrawQuadGrid(const float p[8], const float (*c)[4]) {
  constexpr int kSide = 8;
  static BatchVertexTex1 grid[kSide * kSide];
  const float uL = c[0][2], vT = c[0][3], uB = c[3][2], vB = c[3][3];
  const float du = 0.001f * (uB - uL) / (c[3][0] - c[0][0]), dv = 0.001f * (vB - vT) / (c[3][1] - c[0][1]);
  const float u0 = uL >= 0.000001f ? uL + du : uL, u1 = uB <= 0.99999f ? uB - du : uB;
  const float v0 = vT >= 0.000001f ? vT + dv : vT, v1 = vB <= 0.99999f ? vB - dv : vB;
  const float z = DrawDepth2D(), steps = static_cast<float>(kSide - 1);
  for (int i = 0; i < kSide; ++i) {
    const float fi = static_cast<float>(i);
    const float lx = p[0] + (p[4] - p[0]) * fi / steps, ly = p[1] + (p[5] - p[1]) * fi / steps;
    const float rx = p[2] + (p[6] - p[2]) * fi / steps, ry = p[3] + (p[7] - p[3]) * fi / steps;
    const float tv = v0 + (v1 - v0) * fi / steps;
    for (int j = 0; j < kSide; ++j) {
      const float fj = static_cast<float>(j);
      grid[i * kSide + j] = BatchVertexTex1{lx + (rx - lx) * fj / steps, ly + (ry - ly) * fj / steps, z, 1.0f,
                                            DrawDiffuseColor, u0 + (u1 - u0) * fj / steps, tv};
    }
  }
  DrawD3D9VertexGrid(kSide, kSide, grid);
}

// Strip order of four placed corners: 0, 1, 2, 3, or 0, 2, 1, 3 when the
// strip's triangles would turn the wrong way.
bool SwapStripMiddle(const float X[4], const float Y[4]) {
  const float c1 = (Y[2] - Y[0]) * (X[1] - X[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  const float c2 = (Y[1] - Y[3]) * (X[2] - X[3]) - (Y[2] - Y[3]) * (X[1] - X[3]);
  return (c1 <= 0 && c2 <= 0) || (c1 < 0 && c2 > 0);
}

}  // namespace

void DrawD3D9GraphPieceQuad(const float corners[8], const GraphDrawView& piece, int twoTriangles) {
  if (piece.piece == nullptr) return;
  auto* texture = static_cast<IDirect3DTexture9*>(piece.piece->texture);
  if (C.drawTexture != texture) {
    SetD3D9DrawTexture(texture);
    ApplyD3D9BlendStates(nullptr, 1, 0);
  }
  if (VertexBatch.textureCount != 1) return;
  const float* p = corners;
  const bool parallelogram = AbsF((p[2] - p[0]) - (p[6] - p[4])) < 1.0f && AbsF((p[3] - p[1]) - (p[7] - p[5])) < 1.0f &&
                             AbsF((p[4] - p[0]) - (p[6] - p[2])) < 1.0f && AbsF((p[5] - p[1]) - (p[7] - p[3])) < 1.0f;
  if (twoTriangles || parallelogram) {
    AppendParallelogram(p, piece.corners);
  } else {
    DrawQuadGrid(p, piece.corners);
  }
}

int DrawD3D9GraphQuad(const GraphQuadArgs* a) {
  if (!HasD3D9Device()) return RefuseGraph();
  const float* p = a->corners;
  if (BlendGraphSet()) {
    int q[8];
    for (int k = 0; k < 8; ++k) q[k] = FloatToInt(p[k]);
    return DrawD3D9BlendGraphQuad(q, a->graph, a->blendGraph, a->flags, a->extra);
  }
  GraphDrawView g{};
  if (!DrawView(a->graph, -1, g)) return RefuseGraph();
  OpenQuadDraw(g, a->flags);
  const double w = g.width, h = g.height;
  for (int i = 0; i < g.pieceCount; ++i) {
    GraphDrawView piece{};
    if (!DrawView(a->graph, i, piece)) continue;
    if (g.pieceCount == 1) {
      DrawD3D9GraphPieceQuad(p, piece, 0);
      break;
    }
    // Each corner placed bilinearly over the quad by its position in the graph.
    float c[8];
    for (int k = 0; k < 4; ++k) {
      const double s = piece.corners[k][0] / w, t = piece.corners[k][1] / h;
      const double lx = p[0] + t * (p[4] - p[0]), ly = p[1] + t * (p[5] - p[1]);
      const double rx = p[2] + t * (p[6] - p[2]), ry = p[3] + t * (p[7] - p[3]);
      c[2 * k] = static_cast<float>(lx + s * (rx - lx));
      c[2 * k + 1] = static_cast<float>(ly + s * (ry - ly));
    }
    DrawD3D9GraphPieceQuad(c, piece, 0);
  }
  return 0;
}

int DrawD3D9BlendGraphQuad(const int q[8], const GraphRecord* graph, const GraphRecord* blendGraph, uint32_t flags,
                           int extra) {
  const auto f = [](int n) { return static_cast<float>(n); };
  if (q[0] == q[4] && q[2] == q[6] && q[1] == q[3] && q[5] == q[7]) {
    const GraphStretchArgs a{q[0], q[1], f(q[0]), f(q[1]), f(q[6]), f(q[7]), graph, blendGraph,
                             (flags & drawkind::kTextured) != 0 ? 1 : 0, extra};
    return d3d9layer::DrawD3D9GraphStretched(&a);
  }
  if (!BlendGraphSet()) {
    const GraphQuadArgs a{{f(q[0]), f(q[1]), f(q[2]), f(q[3]), f(q[4]), f(q[5]), f(q[6]), f(q[7])},
                          graph, blendGraph, flags, extra};
    return d3d9layer::DrawD3D9GraphQuad(&a);
  }
  if (!HasD3D9Device()) return RefuseGraph();
  GraphDrawView g{};
  if (!DrawView(graph, -1, g)) return RefuseGraph();
  FlushVertexBatch(0);
  OpenQuadDraw(g, flags | drawkind::kKeepCutOut);
  const int count = VertexBatch.textureCount;
  if (count == 2 && blendGraph == nullptr) return RefuseGraph();
  if (count != 1 && count != 2) return 0;
  UseD3D9Fvf(kBatchFvf[count]);
  GraphDrawView b{};
  const bool pairBlend = count == 2 && DrawView(blendGraph, -1, b) && b.pieceCount == g.pieceCount;
  const double w = g.width, h = g.height;
  const float z = DrawDepth2D();
  for (int i = 0; i < g.pieceCount; ++i) {
    GraphDrawView piece{};
    if (!DrawView(graph, i, piece)) continue;
    // Corners in the triangle of graph corners 1, 2, 3 by the map through those
    // three, the others by the one through 4, 3, 2; half a pixel up and left.
    float X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
      const double px = piece.corners[k][0], py = piece.corners[k][1];
      if (piece.upperLeft[k]) {
        X[k] = static_cast<float>(q[0] - 0.5 + px * (q[2] - q[0]) / w + py * (q[4] - q[0]) / h);
        Y[k] = static_cast<float>(q[1] - 0.5 + px * (q[3] - q[1]) / w + py * (q[5] - q[1]) / h);
      } else {
        X[k] = static_cast<float>(q[6] - 0.5 + (px - w) * (q[4] - q[6]) / -w + (py - h) * (q[2] - q[6]) / -h);
        Y[k] = static_cast<float>(q[7] - 0.5 + (px - w) * (q[5] - q[7]) / -w + (py - h) * (q[3] - q[7]) / -h);
      }
    }
    static constexpr int kOrders[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}};
    const int* order = kOrders[SwapStripMiddle(X, Y) ? 1 : 0];
    auto* texture = static_cast<IDirect3DTexture9*>(piece.piece->texture);
    if (count == 1) {
      if (C.drawTexture != texture) {
        SetD3D9DrawTexture(texture);
        ApplyD3D9BlendStates(nullptr, 1, 0);
      }
      BatchVertexTex1 v[4];
      for (int k = 0; k < 4; ++k) {
        const int o = order[k];
        v[k] = BatchVertexTex1{X[o], Y[o], z, 1.0f, DrawDiffuseColor, piece.corners[o][2], piece.corners[o][3]};
      }
      D3D9DevDrawPrimitiveUP(kTriangleStrip, 2, v, sizeof v[0]);
      continue;
    }
    GraphDrawView bp{};
    if (!DrawView(blendGraph, pairBlend ? i : 0, bp)) continue;
    auto* blendTexture = static_cast<IDirect3DTexture9*>(bp.piece->texture);
    if (C.drawTexture != texture || C.blendTexture != blendTexture) {
      SetD3D9DrawTexture(texture);
      SetD3D9BlendTexture(blendTexture, bp.piece->texW, bp.piece->texH);
      ApplyD3D9BlendStates(nullptr, 1, 0);
    }
    const float bw = static_cast<float>(bp.piece->texW), bh = static_cast<float>(bp.piece->texH);
    BatchVertexTex2 v[4];
    for (int k = 0; k < 4; ++k) {
      const int o = order[k];
      const float* c = piece.corners[o];
      v[k] = BatchVertexTex2{X[o], Y[o], z, 1.0f, DrawDiffuseColor, 0xFFFFFFFFu,
                             (c[0] - bp.corners[0][0]) / bw, (c[1] - bp.corners[0][1]) / bh, c[2], c[3]};
    }
    D3D9DevDrawPrimitiveUP(kTriangleStrip, 2, v, sizeof v[0]);
  }
  return 0;
}

int PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed, int filter) {
  constexpr int kDeclCount = static_cast<int>(sizeof ShaderVertexDecl / sizeof ShaderVertexDecl[0]);
  if (!HasD3D9Device() || declaration >= kDeclCount) return -1;
  const DeviceDrawSettings s = CurrentDeviceDrawSettings();
  // Keep user shaders, addressing from the settings, specular, leave the blend states.
  uint32_t word = extraFlags | 0x3500u;
  if (!preTransformed) word |= drawkind::kCulling;
  if (DrawKindStatesStale(nullptr, word)) ApplyDrawKindStates(nullptr, word);
  SelectShaderConstAreas(GetShaderConstManager(), filter ? 0x3u : 0x9u);
  C.fvf = 0;
  C.vertexDeclaration = nullptr;
  if (s.alphaTestFunc != C.alphaTestFunc || s.alphaTestRef != C.alphaTestRef)
    SetD3D9AlphaTestInput(s.alphaTestFunc, s.alphaTestRef);

  D3D9BlendBlock b{};
  b.alphaTestEnable = 1, b.alphaRef = 8, b.alphaFunc = d3dv::kCmpGreater;
  const int mode = s.blendMode >= 0 && s.blendMode < 17 ? s.blendMode : 0;
  b.alphaBlendEnable = mode != 0 && mode != 6 ? 1 : 0;
  const D3D9BlendModeRow& row = D3D9BlendModeTable[mode];
  b.srcBlend = row.srcBlend, b.destBlend = row.destBlend, b.blendOp = row.blendOp;
  if (mode == 3 && D3D9Caps.nativeBlendOp)
    b.destBlend = d3dv::kBlendOne, b.srcBlend = d3dv::kBlendSrcAlpha, b.blendOp = d3dv::kBlendOpRevSubtract;
  b.textureFactor = 0xFFFFFFFFu;
  for (int i = 0; i < 8; ++i) {
    D3D9StageSetup& st = b.stages[i];
    st = D3D9StageSetup{static_cast<uintptr_t>(static_cast<uint32_t>(s.userTextures[i])), i, 0, -1, -1, -1, -1, -1, -1};
    if (s.userTextures[i] != 0) b.stageCount = i + 1;
  }
  FlushVertexBatch(0);
  ApplyD3D9BlendStates(&b, 1, 1);
  C.blendStatesDirty = 1;
  C.blendTexturesDirty = 1;
  DrawStatesChanged = 1;
  ResetD3D9TexCoordIndices();

  D3D9SceneCacheRecord& sc = D3D9SceneCache;
  if (declaration >= 0) {
    IDirect3DVertexDeclaration9* decl = ShaderVertexDecl[declaration];
    if (decl != C.vertexDeclaration) {
      D3D9DevSetVertexDeclaration(decl);
      C.vertexDeclaration = decl;
      C.fvf = 0;
    }
    SetD3D9UserVertexShader(s.userVertexShader);
  } else {
    if (sc.vertexShader != nullptr) {
      D3D9DevSetVertexShader(nullptr);
      sc.vertexShader = nullptr;
    }
    const uint32_t fvf = preTransformed ? 0x2C4u : 0x2D2u;
    if (fvf != C.fvf) {
      D3D9DevSetFVF(fvf);
      C.fvf = fvf;
    }
  }
  return SetD3D9UserPixelShader(s.userPixelShader);
}

int UseD3D9SubBackBuffer() {
  D3D9DeviceState& S = D3D9State;
  if (S.subBackBuffer != nullptr) return 0;
  FlushVertexBatch(0);
  EndD3D9Scene();
  if (CreateSubBackBuffer() != 0 || S.subBackBuffer == nullptr) return -1;
  D3D9DevStretchRect(S.backBuffer, nullptr, S.subBackBuffer, nullptr, D3DTEXF_NONE);
  ForceStateResend = 1;
  // Index 0 also sets the viewport to the whole surface.
  if (HasD3D9Device()) SetD3D9RenderTarget(0, S.subBackBuffer);
  ForceStateResend = 0;
  SubBackBufferSurface = S.subBackBuffer;
  return 0;
}

}  // namespace d3d9layer
