// Graph draws on the device: each texture piece of the graph becomes one quad
// (two triangles) in the vertex batch, placed on pixel centres, clipped on the
// processor (plain and stretched) or left to the viewport (turned), paired
// with the blend graph's pieces. Also the look-ups the blend and shader code
// make through their hooks.
#include "d3d9/d3d9_draw.h"

#include "core/base.h"
#include "core/handle.h"
#include "core/services.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/texture_image.h"

namespace d3d9layer {

#define C D3D9StateCache

int WhiteTextureGraph = -1;
int GraphDrawRefusals = 0;

IDirect3DTexture9* GraphFirstPieceTexture(int handle) {
  GraphTextureView v{};
  if (Services().graphics.GetGraphTextureView(handle, 0, &v) != 0 || v.firstPiece == nullptr) return nullptr;
  return static_cast<IDirect3DTexture9*>(v.firstPiece->texture);
}

int ShaderHandleObject(int handle, int pixel, void** object) {
  const auto* rec = reinterpret_cast<const ShaderRecord*>(CheckHandle(KindShader, handle, 0));
  if (rec == nullptr || rec->shader == nullptr || (rec->isVertexShader != 0) == (pixel != 0)) return -1;
  *object = rec->shader;
  return 0;
}

IDirect3DPixelShader9* BuiltinPixelShader(int textured, int blendEntry, int stageKind, int ignoreColor,
                                          int alphaIgnored) {
  if (stageKind < 0 || stageKind > 3) return nullptr;
  if (!textured) return BasePixelShaders.nonetex[stageKind];
  if (blendEntry < 0 || blendEntry > 3 || ignoreColor < 0 || ignoreColor > 1 || alphaIgnored < 0 ||
      alphaIgnored > 1)
    return nullptr;
  return BasePixelShaders.blend[blendEntry * 16 + stageKind * 4 + ignoreColor * 2 + alphaIgnored];
}

IDirect3DTexture9* WhiteGraphTexture() {
  if (WhiteTextureGraph < 0) {
    const int handle = Services().graphics.LoadGraphFromMemImage(WhiteTextureImage, sizeof WhiteTextureImage,
                                                                 kWhiteTextureTransColor);
    if (handle < 0) return nullptr;
    WhiteTextureGraph = handle;
    SetHandleUserVar(handle, &WhiteTextureGraph);
  }
  // A live graph without its texture (released for a rebuild) is not loaded again.
  return GraphFirstPieceTexture(WhiteTextureGraph);
}

void ApplyGraphDrawKindStates(const OriginalImageTextures& image, uint32_t flags) {
  if (image.req.alpha) flags |= drawkind::kAlphaChannel;
  if (image.req.alphaTest) flags |= drawkind::kColourKey;
  auto* first = image.pieceCount > 0 && image.pieces != nullptr
                    ? static_cast<IDirect3DTexture9*>(image.pieces[0].texture)
                    : nullptr;
  if (DrawKindStatesStale(first, flags)) ApplyDrawKindStates(first, flags);
}

namespace {

// One corner of a quad before it is written: position, own and blend coordinates.
struct Corner {
  float x, y, u, v, bu, bv;
};

struct DrawContext {
  GraphDrawView graph;
  const GraphRecord* blend;
  int pairBlend;  // the blend graph's pieces pair one to one
  uint32_t diffuse;
  float z;
};

struct ClipRect {
  int l, t, r, b;
  float lf, tf, rf, bf;
};

ClipRect CurrentClip() {
  const DeviceFrontEndRecords* fe = FrontEndRecords;
  ClipRect c{0, 0, D3D9Screen.width, D3D9Screen.height, 0, 0, 0, 0};
  if (fe != nullptr && fe->drawClip != nullptr) {
    c.l = fe->drawClip[0], c.t = fe->drawClip[1], c.r = fe->drawClip[2], c.b = fe->drawClip[3];
  }
  c.lf = static_cast<float>(c.l), c.tf = static_cast<float>(c.t);
  c.rf = static_cast<float>(c.r), c.bf = static_cast<float>(c.b);
  if (fe != nullptr && fe->drawClipF != nullptr) {
    c.lf = fe->drawClipF[0], c.tf = fe->drawClipF[1], c.rf = fe->drawClipF[2], c.bf = fe->drawClipF[3];
  }
  return c;
}

// Steps 3-6 of every draw: the scene, the draw-kind states, the values of
// the loop. False when no texture is bound (nothing to append).
bool OpenDraw(const GraphRecord* graph, const GraphRecord* blend, int trans, uint32_t extraFlags, DrawContext& d) {
  if (!D3D9SceneOpen) BeginD3D9Scene();
  if (Services().graphics.GetGraphDrawView(graph, -1, &d.graph) != 0 || d.graph.image == nullptr) return false;
  ApplyGraphDrawKindStates(*d.graph.image, trans == 1 ? extraFlags | drawkind::kTextured : extraFlags);
  d.diffuse = DrawDiffuseColor;
  const DeviceFrontEndRecords* fe = FrontEndRecords;
  d.z = fe != nullptr && fe->drawDepth != nullptr ? *fe->drawDepth : 0.2f;
  d.blend = blend;
  d.pairBlend = 0;
  if (blend != nullptr) {
    GraphDrawView b{};
    if (Services().graphics.GetGraphDrawView(blend, -1, &b) == 0) d.pairBlend = b.pieceCount == d.graph.pieceCount;
  }
  const int count = VertexBatch.textureCount;
  return count == 1 || count == 2;
}

// Binds piece i's textures as the loop's steps 1 and 2 say; false when the
// piece cannot be drawn (no view, or no texture count left).
bool BindPiece(const DrawContext& d, const GraphRecord* graph, int i, GraphDrawView& piece, GraphDrawView& blend) {
  if (Services().graphics.GetGraphDrawView(graph, i, &piece) != 0 || piece.piece == nullptr) return false;
  auto* texture = static_cast<IDirect3DTexture9*>(piece.piece->texture);
  if (VertexBatch.textureCount == 2) {
    if (d.blend == nullptr ||
        Services().graphics.GetGraphDrawView(d.blend, d.pairBlend ? i : 0, &blend) != 0 || blend.piece == nullptr)
      return false;
    auto* blendTexture = static_cast<IDirect3DTexture9*>(blend.piece->texture);
    if (C.drawTexture != texture) SetD3D9DrawTexture(texture);
    if (C.blendTexture != blendTexture) SetD3D9BlendTexture(blendTexture, blend.piece->texW, blend.piece->texH);
    if (C.blendTexturesDirty) ApplyD3D9BlendStates(nullptr, 1, 0);
  } else if (i != 0 || C.drawTexture != texture) {
    SetD3D9DrawTexture(texture);
    ApplyD3D9BlendStates(nullptr, 1, 0);
  }
  const int count = VertexBatch.textureCount;
  return count == 1 || count == 2;
}

// The four corners of a piece with their coordinates by the vertex table,
// positions relative to the graph, blend coordinates from the unmoved corners.
void PieceCorners(const GraphDrawView& piece, const GraphDrawView* blend, Corner out[4]) {
  const float(*c)[4] = piece.corners;
  const float u[4] = {c[0][2], c[1][2], c[0][2], c[1][2]};
  const float v[4] = {c[0][3], c[0][3], c[2][3], c[2][3]};
  for (int k = 0; k < 4; ++k) {
    out[k] = Corner{c[k][0], c[k][1], u[k], v[k], 0, 0};
    if (blend != nullptr) {
      out[k].bu = (c[k][0] - blend->corners[0][0]) * C.blendTextureInvWidth;
      out[k].bv = (c[k][1] - blend->corners[0][1]) * C.blendTextureInvHeight;
    }
  }
}

// Six vertices V0 V1 V2 V3 V2 V1 at the write pointer; the colour into V0 and V3 only.
void WriteQuad(const DrawContext& d, const Corner q[4]) {
  static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
  const int kind = VertexBatch.textureCount;
  void* at = AppendBatchVertices(4, 6);
  for (int k = 0; k < 6; ++k) {
    const Corner& c = q[kOrder[k]];
    if (kind == 2) {
      BatchVertexTex2& v = static_cast<BatchVertexTex2*>(at)[k];
      v.x = c.x, v.y = c.y, v.z = d.z;
      if (k == 0 || k == 3) v.color = d.diffuse;
      v.u1 = c.bu, v.v1 = c.bv, v.u2 = c.u, v.v2 = c.v;
    } else {
      BatchVertexTex1& v = static_cast<BatchVertexTex1*>(at)[k];
      v.x = c.x, v.y = c.y, v.z = d.z;
      if (k == 0 || k == 3) v.color = d.diffuse;
      v.u = c.u, v.v = c.v;
    }
  }
}

// Clamps one corner into the rectangle; the coordinates move by the distance
// over the texel size (scaled and signed for a stretched draw).
void ClampCorner(Corner& c, float l, float t, float r, float b, float du, float dv, float dbu, float dbv) {
  if (c.x < l) {
    const float dist = l - c.x;
    c.u += dist / du, c.bu += dist / dbu, c.x = l;
  } else if (c.x > r) {
    const float dist = c.x - r;
    c.u -= dist / du, c.bu -= dist / dbu, c.x = r;
  }
  if (c.y < t) {
    const float dist = t - c.y;
    c.v += dist / dv, c.bv += dist / dbv, c.y = t;
  } else if (c.y > b) {
    const float dist = c.y - b;
    c.v -= dist / dv, c.bv -= dist / dbv, c.y = b;
  }
}

// The plain and stretched draws: positions X + c.x * sx, Y + c.y * sy; clipped
// unless wholly inside; sx and sy are 1 for the plain draw.
int DrawPlaced(const GraphRecord* graph, const GraphRecord* blend, int trans, uint32_t extra, float X, float Y,
               float sx, float sy, bool scaled, const int box[4], float edge) {
  DrawContext d{};
  if (!OpenDraw(graph, blend, trans, extra, d)) return 0;
  const ClipRect clip = CurrentClip();
  const bool inside = box[0] >= clip.l && box[1] >= clip.t && box[2] <= clip.r && box[3] <= clip.b;
  if (box[2] <= clip.l || box[3] <= clip.t || box[1] >= clip.b || box[0] >= clip.r) return 0;
  for (int i = 0; i < d.graph.pieceCount; ++i) {
    GraphDrawView piece{}, blendPiece{};
    if (!BindPiece(d, graph, i, piece, blendPiece)) continue;
    const bool two = VertexBatch.textureCount == 2;
    Corner q[4];
    PieceCorners(piece, two ? &blendPiece : nullptr, q);
    for (Corner& c : q) {
      c.x = scaled ? X + c.x * sx : X + c.x;
      c.y = scaled ? Y + c.y * sy : Y + c.y;
    }
    if (!inside) {
      const float tw = static_cast<float>(piece.piece->texW), th = static_cast<float>(piece.piece->texH);
      const float bw = two ? C.blendTextureWidth : 1.0f, bh = two ? C.blendTextureHeight : 1.0f;
      for (Corner& c : q)
        ClampCorner(c, clip.lf - edge, clip.tf - edge, clip.rf - edge, clip.bf - edge, scaled ? tw * sx : tw,
                    scaled ? th * sy : th, scaled ? bw * sx : bw, scaled ? bh * sy : bh);
    }
    WriteQuad(d, q);
  }
  return 0;
}

// Rule A and rule B of the rotated draw's half-pixel snap, on one quad.
void SnapQuad(Corner q[4], bool exactCentre, int w, int h) {
  // q holds V0, V1, V2, V3.
  auto shift = [&](bool xAxis) {
    for (int k = 0; k < 4; ++k) (xAxis ? q[k].x : q[k].y) -= 0.5f;
  };
  auto nearWhole = [](float p) {
    const float f = AbsF(p - static_cast<float>(FloatToInt(p)));
    return f < 0.001f || f > 0.999f;
  };
  if (exactCentre) {
    if (AbsF(q[0].x - q[2].x) < 0.01f || AbsF(q[0].x - q[1].x) < 0.01f) shift(true);
    if (AbsF(q[0].y - q[1].y) < 0.01f || AbsF(q[0].y - q[2].y) < 0.01f) shift(false);
    return;
  }
  if (w % 2 != 0 && (AbsF(q[0].x - q[2].x) <= 0.01f || AbsF(q[0].x - q[1].x) <= 0.01f) && nearWhole(q[0].x))
    shift(true);
  if (h % 2 != 0 && (AbsF(q[0].y - q[2].y) <= 0.01f || AbsF(q[0].y - q[1].y) <= 0.01f) && nearWhole(q[0].y))
    shift(false);
}

int Refuse() {
  ++GraphDrawRefusals;
  return -1;
}

}  // namespace

bool RotationSnapAngle(double angle) {
  static constexpr double kWindows[5][2] = {{-0.06981317007977318, 0.06981317007977318},
                                            {1.5009831567151235, 1.6406094968746698},
                                            {3.07177948351002, 3.2114058236695664},
                                            {4.642575810304916, 4.782202150464463},
                                            {6.213372137099813, 6.3529984772593595}};
  if (angle < kWindows[0][0] || angle > kWindows[4][1]) return true;
  for (const auto& w : kWindows)
    if (angle > w[0] && angle < w[1]) return true;
  return false;
}

int DrawD3D9Graph(const GraphDrawArgs* a) {
  if (!HasD3D9Device()) return Refuse();
  GraphDrawView g{};
  if (Services().graphics.GetGraphDrawView(a->graph, -1, &g) != 0) return Refuse();
  const int box[4] = {a->x, a->y, a->x + g.width, a->y + g.height};
  const float X = static_cast<float>(a->x) - 0.5f, Y = static_cast<float>(a->y) - 0.5f;
  return DrawPlaced(a->graph, a->blendGraph, a->trans, drawkind::kKeepCutOut, X, Y, 1, 1, false, box, 0.0f);
}

int DrawD3D9GraphStretched(const GraphStretchArgs* a) {
  if (!HasD3D9Device()) return Refuse();
  // The integer corner 2 is the float one truncated (equal to it for integer corners).
  const int x1 = a->x1, y1 = a->y1, x2 = FloatToInt(a->fx2), y2 = FloatToInt(a->fy2);
  if (x1 == x2 || y1 == y2) return Refuse();
  GraphDrawView g{};
  if (Services().graphics.GetGraphDrawView(a->graph, -1, &g) != 0 || g.width <= 0 || g.height <= 0) return Refuse();
  const float sx = (a->fx2 - a->fx1) / static_cast<float>(g.width);
  const float sy = (a->fy2 - a->fy1) / static_cast<float>(g.height);
  const int box[4] = {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
  uint32_t extra = 0;
  if (a->intCorners && CurrentDeviceDrawSettings().filterMode != 1) extra = drawkind::kKeepCutOut;
  return DrawPlaced(a->graph, a->blendGraph, a->trans, extra, a->fx1 - 0.5f, a->fy1 - 0.5f, sx, sy, true, box,
                    0.5f);
}

int DrawD3D9GraphRotated(const GraphRotateArgs* a) {
  if (!HasD3D9Device()) return Refuse();
  if (a->scale == 0.0) return Refuse();
  DrawContext d{};
  if (!OpenDraw(a->graph, a->blendGraph, a->trans, 0, d)) return 0;
  const int w = d.graph.width, h = d.graph.height;
  float sn = 0.0f, cs = 1.0f;
  if (a->angle != 0.0) SinCosF(static_cast<float>(a->angle), &sn, &cs);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  float hw = fw * 0.5f, hh = fh * 0.5f;
  float px = static_cast<float>(a->x) - 0.5f, py = static_cast<float>(a->y) - 0.5f;
  const bool oddW = w % 2 != 0, oddH = h % 2 != 0;
  if (a->scale == 1.0) {
    if (!oddW && !oddH) {
      hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
    } else {
      px = static_cast<float>(a->x), py = static_cast<float>(a->y);
      if (!oddH) hh = static_cast<float>(h / 2) - 0.5f;
      if (!oddW) hw = static_cast<float>(w / 2) - 0.5f;
    }
  }
  const float s = static_cast<float>(a->scale);
  const float sx = a->turn == 1 ? -s : s, sy = s;
  const bool exactCentre = d.graph.pieceCount == 1 && (a->scale != 1.0 || (oddW && oddH));
  const bool snap = a->angle != 0.0 && (oddW || oddH) && RotationSnapAngle(a->angle);
  for (int i = 0; i < d.graph.pieceCount; ++i) {
    GraphDrawView piece{}, blendPiece{};
    if (!BindPiece(d, a->graph, i, piece, blendPiece)) continue;
    const bool two = VertexBatch.textureCount == 2;
    Corner q[4];
    PieceCorners(piece, two ? &blendPiece : nullptr, q);
    float tx[4], ty[4];
    const int transformed = exactCentre ? 2 : 4;
    for (int k = 0; k < transformed; ++k) {
      const float ra = (q[k].x - hw) * sx, rb = (q[k].y - hh) * sy;
      tx[k] = ra * cs - rb * sn;
      ty[k] = ra * sn + rb * cs;
    }
    if (exactCentre) {  // symmetric about the centre: px - X', py - Y'
      tx[3] = -tx[0], ty[3] = -ty[0];
      tx[2] = -tx[1], ty[2] = -ty[1];
    }
    for (int k = 0; k < 4; ++k) q[k].x = px + tx[k], q[k].y = py + ty[k];
    if (snap && !two) SnapQuad(q, exactCentre, w, h);
    WriteQuad(d, q);
  }
  return 0;
}

#undef C

}  // namespace d3d9layer
