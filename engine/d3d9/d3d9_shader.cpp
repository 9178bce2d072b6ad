// The built-in shader archives and tables, the built-in shader objects, the
// vertex declarations and the colour volume texture.
#include "d3d9/d3d9_shader.h"

#include <cstdio>
#include <cstring>

#include "core/archivedir.h"
#include "core/log.h"
#include "core/memory.h"

// The front-end's view (display.h).
ArchiveState FilterShaderArchive{};
RgbaMixShaderTableRecord RgbaMixShaderTable{};

namespace d3d9layer {

FixedShaderTablesRecord FixedShaderTables{};
ArchiveState BaseShaderArchive{};
int ShaderArchivesLoaded = 0;
BasePixelShadersRecord BasePixelShaders{};
IDirect3DVertexDeclaration9* ModelVertexDeclTable[kModelVertexDeclCount]{};
IDirect3DVertexDeclaration9* ShaderVertexDecl[2]{};

namespace {

constexpr int kMixEntries = 64 * 4;

struct Buffers {
  uint8_t* base;
  uint8_t* mix;
  uint8_t* filter;
  uint8_t* fixed;
};
Buffers g_buffers{};
ShaderBlob g_override[4]{};

ShaderBlob BlobOf(int i) {
  static const ShaderBlob kBuiltin[4] = {{BaseShaderBlob, BaseShaderBlobSize},
                                         {FilterShaderBlob, FilterShaderBlobSize},
                                         {RgbaMixShaderBlob, RgbaMixShaderBlobSize},
                                         {FixedShaderBlob, FixedShaderBlobSize}};
  return g_override[i].data ? g_override[i] : kBuiltin[i];
}

// A new buffer holding the blob unpacked, or null (a malformed block among the
// reasons).
uint8_t* Unpack(const ShaderBlob& blob, uint32_t* size) {
  if (blob.size < ZVA_LZ_HEADER_SIZE) return nullptr;
  const uint32_t n = DecompressArchiveData(blob.data, nullptr);
  if (n == 0 || n == ZVA_LZ_BAD) return nullptr;
  auto* buffer = static_cast<uint8_t*>(TrackedAlloc(n, __FILE__, __LINE__));
  if (!buffer) return nullptr;
  if (ExpandArchiveLz(blob.data, blob.size, buffer, n) != 0) {
    TrackedFree(buffer);
    return nullptr;
  }
  *size = n;
  return buffer;
}

// A table of count u16 sizes, then the code of each entry: code pointers (null
// for size 0) and sizes. False when the sizes run past the buffer.
bool WalkCodeTable(const uint8_t* buffer, uint32_t size, int count, const uint8_t** code, uint16_t* sizes) {
  size_t at = static_cast<size_t>(count) * 2;
  if (at > size) return false;
  for (int i = 0; i < count; ++i) {
    const uint16_t n = static_cast<uint16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
    sizes[i] = n;
    code[i] = nullptr;
    if (n == 0) continue;
    if (n > size - at) return false;
    code[i] = buffer + at;
    at += n;
  }
  return true;
}

void FreeBuffers() {
  for (uint8_t** b : {&g_buffers.base, &g_buffers.mix, &g_buffers.filter, &g_buffers.fixed}) {
    if (*b) TrackedFree(*b);
    *b = nullptr;
  }
}

void ClearTables() {
  std::memset(&RgbaMixShaderTable, 0, sizeof RgbaMixShaderTable);
  std::memset(FixedShaderTables.vertexCode, 0, sizeof FixedShaderTables.vertexCode);
  std::memset(FixedShaderTables.vertexSize, 0, sizeof FixedShaderTables.vertexSize);
  std::memset(FixedShaderTables.pixelCode, 0, sizeof FixedShaderTables.pixelCode);
  std::memset(FixedShaderTables.pixelSize, 0, sizeof FixedShaderTables.pixelSize);
}

bool LoadAll() {
  uint32_t size = 0;
  g_buffers.base = Unpack(BlobOf(0), &size);
  ClearArchiveState(&BaseShaderArchive);
  if (!g_buffers.base || OpenArchiveMem(&BaseShaderArchive, g_buffers.base, size, nullptr) != 0) return false;

  g_buffers.mix = Unpack(BlobOf(2), &size);
  if (!g_buffers.mix || !WalkCodeTable(g_buffers.mix, size, kMixEntries, &RgbaMixShaderTable.code[0][0],
                                       &RgbaMixShaderTable.size[0][0]))
    return false;

  g_buffers.filter = Unpack(BlobOf(1), &size);
  ClearArchiveState(&FilterShaderArchive);
  if (!g_buffers.filter || OpenArchiveMem(&FilterShaderArchive, g_buffers.filter, size, nullptr) != 0) return false;

  // One table: the vertex entries, then the pixel entries.
  g_buffers.fixed = Unpack(BlobOf(3), &size);
  if (!g_buffers.fixed) return false;
  const size_t v = kFixedVertexEntries, p = kFixedPixelEntries;
  if (static_cast<size_t>(size) < (v + p) * 2) return false;
  // Walk the vertex sizes with the pixel entries' sizes counted as the code
  // that follows, then the pixel entries from where the vertex code ended.
  uint64_t total = 0;
  for (size_t i = 0; i < v + p; ++i) total += g_buffers.fixed[2 * i] | g_buffers.fixed[2 * i + 1] << 8;
  if (total > size - (v + p) * 2) return false;
  const uint8_t* at = g_buffers.fixed + (v + p) * 2;
  for (size_t i = 0; i < v + p; ++i) {
    const uint16_t n = static_cast<uint16_t>(g_buffers.fixed[2 * i] | g_buffers.fixed[2 * i + 1] << 8);
    const uint8_t* code = n ? at : nullptr;
    at += n;
    if (i < v) {
      FixedShaderTables.vertexSize[i] = n;
      FixedShaderTables.vertexCode[i] = code;
    } else {
      FixedShaderTables.pixelSize[i - v] = n;
      FixedShaderTables.pixelCode[i - v] = code;
    }
  }
  return true;
}

}  // namespace

void SetBuiltinShaderBlobs(const ShaderBlob* base, const ShaderBlob* filter, const ShaderBlob* mix,
                           const ShaderBlob* fixed) {
  const ShaderBlob* given[4] = {base, filter, mix, fixed};
  for (int i = 0; i < 4; ++i) g_override[i] = given[i] ? *given[i] : ShaderBlob{};
}

int LoadBuiltinShaderArchives() {
  if (ShaderArchivesLoaded) return 1;
  if (LoadAll()) {
    ShaderArchivesLoaded = 1;
    return 1;
  }
  if (!IsArchiveClosed(&BaseShaderArchive)) CloseArchiveMem(&BaseShaderArchive);
  if (!IsArchiveClosed(&FilterShaderArchive)) CloseArchiveMem(&FilterShaderArchive);
  FreeBuffers();
  ClearTables();
  return 0;
}

int FreeBuiltinShaderArchives() {
  if (!ShaderArchivesLoaded) return 1;
  CloseArchiveMem(&BaseShaderArchive);
  CloseArchiveMem(&FilterShaderArchive);
  FreeBuffers();
  ClearTables();
  ShaderArchivesLoaded = 0;
  return 1;
}


// ---------------------------------------------------------------------------
// Shader code containers

int CheckShaderContainer(const uint8_t* code, size_t size, int vertex) {
  if (!code || size < 16 || size % 4 != 0) return -1;
  auto word = [code](size_t i) {
    uint32_t w = 0;
    std::memcpy(&w, code + 4 * i, 4);
    return w;
  };
  if (word(0) >> 16 != (vertex ? 0xFFFEu : 0xFFFFu)) return -1;
  const uint32_t comment = word(1);
  const size_t words = (comment >> 16) & 0x7FFF;
  if ((comment & 0xFFFF) != 0xFFFE || words < 1 || (2 + words + 1) * 4 > size) return -1;
  if (std::memcmp(code + 8, "GLSL", 4) != 0) return -1;
  // The text ends inside the block.
  if (!std::memchr(code + 12, 0, (words - 1) * 4)) return -1;
  return word(2 + words) == 0x0000FFFFu ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Built-in shader objects

namespace {

template <class T>
void ReleaseSlot(T*& slot) {
  if (slot) ReleaseD3D9Object(slot);
  slot = nullptr;
}

// Null shaders on the device and in the state cache.
void UnbindShaders() {
  D3D9DevSetVertexShader(nullptr);
  D3D9DevSetPixelShader(nullptr);
  ResetCachedShaderState();
}

bool CreatePixel(const uint8_t* code, size_t size, IDirect3DPixelShader9** out) {
  if (CheckShaderContainer(code, size, 0) != 0) return false;
  if (D3D9DevCreatePixelShader(reinterpret_cast<const uint32_t*>(code), out) == D3D_OK) return true;
  *out = nullptr;
  return false;
}

// A base shader by archive name.
bool CreateBase(const char* name, IDirect3DPixelShader9** out) {
  uint32_t offset = 0, size = 0;
  if (FindArchiveEntryData(&BaseShaderArchive, name, &offset, &size) != 0) return false;
  return CreatePixel(GetArchiveImage(&BaseShaderArchive) + offset, size, out);
}

// The message of the first failure, or null when every object was made.
const char* CreateBuiltinObjects() {
  if (!ShaderArchivesLoaded && !LoadBuiltinShaderArchives()) return "シェーダーコードを展開するメモリ領域の確保に失敗しました\n";
  FixedShaderTablesRecord& t = FixedShaderTables;
  const uint8_t* vs = t.vertexCode[kFixedVertexShaderEntry];
  if (CheckShaderContainer(vs, t.vertexSize[kFixedVertexShaderEntry], 1) != 0 ||
      D3D9DevCreateVertexShader(reinterpret_cast<const uint32_t*>(vs), &t.vertexShaders[kFixedVertexShaderEntry]) !=
          D3D_OK) {
    t.vertexShaders[kFixedVertexShaderEntry] = nullptr;
    return "頂点シェーダーオブジェクトの作成に失敗しました\n";
  }
  if (!CreatePixel(t.pixelCode[kFixedPixelShaderEntry], t.pixelSize[kFixedPixelShaderEntry],
                   &t.pixelShaders[kFixedPixelShaderEntry]))
    return "ピクセルシェーダーオブジェクトの作成に失敗しました\n";
  char name[64];
  for (int n = 0; n < 4; ++n) {
    std::snprintf(name, sizeof name, "ps_nonetex_type%d.pso", n);
    if (!CreateBase(name, &BasePixelShaders.nonetex[n])) return "基本シェーダーオブジェクトの作成に失敗しました\n";
  }
  for (int i = 0; i < 64; ++i) {
    std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", i / 16, i / 4 % 4, i / 2 % 2,
                  i % 2);
    if (!CreateBase(name, &BasePixelShaders.blend[i])) return "基本シェーダーオブジェクトの作成に失敗しました\n";
  }
  if (!CreateBase("ps_mask_blend.pso", &BasePixelShaders.mask))
    return "マスク処理用シェーダーオブジェクトの作成に失敗しました\n";
  return nullptr;
}

}  // namespace

int SetupBuiltinShaders() {
  ReleaseBuiltinShaders();
  UseProgrammableShaders = 0;
  if (D3D9Caps.vertexShader20 && D3D9Caps.pixelShader20) {
    UseProgrammableShaders = 1;
    if (const char* failure = CreateBuiltinObjects()) {
      WriteLog(failure);
      UseProgrammableShaders = 0;
    } else {
      WriteLog("プログラマブルシェーダーを使用します\n");
    }
  }
  if (!UseProgrammableShaders) WriteLog("プログラマブルシェーダーを使用しません\n");
  MaskBlendShader = UseProgrammableShaders ? BasePixelShaders.mask : nullptr;
  BuiltinShadersUsable = UseProgrammableShaders;
  static const float kVertex0[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  static const float kPixel0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  d3d9layer::SetShaderConstData(d3d9layer::GetShaderConstManager(), 0, 0, 0, kVertex0, 1, 1);
  d3d9layer::SetShaderConstData(d3d9layer::GetShaderConstManager(), 3, 0, 0, kPixel0, 1, 1);
  return 0;
}

int ReleaseBuiltinShaders() {
  if (!HasD3D9Device()) return 0;
  UnbindShaders();
  for (auto*& p : BasePixelShaders.nonetex) ReleaseSlot(p);
  for (auto*& p : BasePixelShaders.blend) ReleaseSlot(p);
  ReleaseSlot(BasePixelShaders.mask);
  for (auto*& p : FixedShaderTables.vertexShaders) ReleaseSlot(p);
  for (auto*& p : FixedShaderTables.pixelShaders) ReleaseSlot(p);
  MaskBlendShader = nullptr;
  BuiltinShadersUsable = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Vertex declarations

namespace {

constexpr int kTypeBytes[] = {4, 8, 12, 16, 4, 4};  // FLOAT1 .. UBYTE4

struct DeclBuilder {
  D3DVERTEXELEMENT9* out;
  int count = 0;
  int offset = 0;
  void Add(uint8_t type, uint8_t usage, uint8_t index) {
    out[count++] = D3DVERTEXELEMENT9{0, static_cast<uint16_t>(offset), type, D3DDECLMETHOD_DEFAULT, usage, index};
    offset += kTypeBytes[type];
  }
  int End() {
    out[count] = D3DDECL_END;
    return count;
  }
};

}  // namespace

int BuildModelVertexDecl(int tangent, int skin, int texCoords, D3DVERTEXELEMENT9* out) {
  DeclBuilder b{out};
  b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
  for (int i = 0; i < skin; ++i) b.Add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, static_cast<uint8_t>(i));
  for (int i = 0; i < skin; ++i) b.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, static_cast<uint8_t>(i));
  if (tangent) {
    b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0);
    b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0);
  }
  b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  b.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  b.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  for (int i = 0; i < texCoords; ++i) b.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
  return b.End();
}

int ModelVertexDeclStride(int tangent, int skin, int texCoords) {
  D3DVERTEXELEMENT9 e[32];
  const int n = BuildModelVertexDecl(tangent, skin, texCoords, e);
  return e[n - 1].Offset + kTypeBytes[e[n - 1].Type];
}

int BuildShaderVertexDecl(int entry, D3DVERTEXELEMENT9* out) {
  DeclBuilder b{out};
  b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
  if (entry == 1) b.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 1);
  b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (entry == 1) {
    b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0);
    b.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0);
  }
  b.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  b.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  b.Add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0);
  b.Add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1);
  return b.End();
}

int CreateVertexDeclarations() {
  ReleaseVertexDeclarations();
  if (!HasD3D9Device()) return 0;
  D3DVERTEXELEMENT9 e[32];
  for (int tangent = 0; tangent < 2; ++tangent)
    for (int skin = 0; skin < 3; ++skin)
      for (int count = 0; count < 9; ++count) {
        BuildModelVertexDecl(tangent, skin, count, e);
        IDirect3DVertexDeclaration9*& slot = ModelVertexDeclTable[(tangent * 3 + skin) * 9 + count];
        if (D3D9DevCreateVertexDeclaration(e, &slot) != D3D_OK) slot = nullptr;
      }
  for (int entry = 0; entry < 2; ++entry) {
    BuildShaderVertexDecl(entry, e);
    if (D3D9DevCreateVertexDeclaration(e, &ShaderVertexDecl[entry]) != D3D_OK) ShaderVertexDecl[entry] = nullptr;
  }
  return 0;
}

int ReleaseVertexDeclarations() {
  if (!HasD3D9Device()) return 0;
  UnbindShaders();
  for (auto*& d : ModelVertexDeclTable) ReleaseSlot(d);
  for (auto*& d : ShaderVertexDecl) ReleaseSlot(d);
  return 0;
}

// ---------------------------------------------------------------------------
// The colour volume texture

void ComputeFullValueColour(int r, int g, int b, uint8_t* outR, uint8_t* outG, uint8_t* outB) {
  if (r + g + b == 0) {
    *outR = *outG = *outB = 255;
    return;
  }
  r = r > 255 ? 255 : r;
  g = g > 255 ? 255 : g;
  b = b > 255 ? 255 : b;
  // Which channel is largest (M), smallest (m) and the third (c).
  int* in[3] = {&r, &g, &b};
  uint8_t* out[3] = {outR, outG, outB};
  int iM, im, ic;
  if (r <= g) {
    if (g <= b) iM = 2, im = 0, ic = 1;
    else if (b < r) iM = 1, im = 2, ic = 0;
    else iM = 1, im = 0, ic = 2;
  } else {
    if (b < r && g <= b) iM = 0, im = 1, ic = 2;
    else if (b < r) iM = 0, im = 2, ic = 1;
    else iM = 2, im = 1, ic = 0;
  }
  const int M = *in[iM], m = *in[im], c = *in[ic];
  if (M == m) {
    *outR = *outG = *outB = 255;
    return;
  }
  const int s = 255 * (M - m) / M;
  *out[iM] = 255;
  *out[im] = static_cast<uint8_t>(255 - s);
  *out[ic] = static_cast<uint8_t>(255 - ((255 * (m - c) / (M - m) + 255) * s) / 255);
}

int CreateRgbMaxVolumeTexture() {
  if (!HasD3D9Device()) return -1;
  D3D9DeviceState& st = D3D9State;
  ReleaseSlot(st.rgbMaxVolumeTexture);
  IDirect3DVolumeTexture9* staging = nullptr;
  const char* failure = nullptr;
  D3DLOCKED_BOX locked{};
  const D3DBOX box{0, 0, 128, 128, 0, 128};
  if (D3D9DevCreateVolumeTexture(128, 128, 128, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &st.rgbMaxVolumeTexture,
                                 nullptr) != D3D_OK) {
    st.rgbMaxVolumeTexture = nullptr;
    failure = "RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました\n";
  } else if (D3D9DevCreateVolumeTexture(128, 128, 128, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging,
                                        nullptr) != D3D_OK) {
    staging = nullptr;
    failure = "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗しました\n";
  } else if (staging->LockBox(0, &locked, &box, 0) != D3D_OK) {
    failure = "RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャのロックに失敗しました\n";
  }
  if (failure) {
    WriteLog(failure);
    ReleaseSlot(staging);
    ReleaseSlot(st.rgbMaxVolumeTexture);
    return -1;
  }
  auto* bits = static_cast<uint8_t*>(locked.pBits);
  for (int z = 0; z < 128; ++z)
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        uint8_t* t = bits + static_cast<size_t>(z) * locked.SlicePitch + static_cast<size_t>(y) * locked.RowPitch +
                     4 * static_cast<size_t>(x);
        if (x < 8 && y < 8 && z < 8) {
          t[0] = t[1] = t[2] = 255;
        } else {
          ComputeFullValueColour(2 * x, 2 * y, 2 * z, &t[2], &t[1], &t[0]);
        }
        t[3] = 255;
      }
  staging->UnlockBox(0);
  D3D9DevUpdateTexture(staging, st.rgbMaxVolumeTexture);
  ReleaseSlot(staging);
  return 0;
}

}  // namespace d3d9layer
