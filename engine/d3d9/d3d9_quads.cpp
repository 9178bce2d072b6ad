// Boxes, box outlines, caller vertex arrays, the user-shader draw preparation
// and the sub back buffer.
#include "d3d9/d3d9_quads.h"

#include <cstring>
#include <utility>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/texture_image.h"
#include "types/rect.h"

namespace d3d9layer {

namespace {

auto& C = D3D9StateCache;
constexpr int kTriangleList = 4;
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

int PrimitiveCount(int type, int n) {
  switch (type) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    case 5:
    case 6: return n - 2;
    default: return 0;
  }
}

}  // namespace

int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!HasD3D9Device()) return -1;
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
  if (!HasD3D9Device()) return -1;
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
  constexpr uint32_t kFvfTex1 = 0x144;
  if (C.fvf != kFvfTex1) {
    D3D9DevSetFVF(kFvfTex1);
    C.fvf = kFvfTex1;
    C.vertexDeclaration = nullptr;
  }
  static_assert(sizeof(Vertex2D) == sizeof(BatchVertexTex1), "caller vertices are drawn as they are");
  D3D9DevDrawPrimitiveUP(a->primitive, static_cast<UINT>(PrimitiveCount(a->primitive, a->count)), a->vertices,
                         sizeof(Vertex2D));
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
