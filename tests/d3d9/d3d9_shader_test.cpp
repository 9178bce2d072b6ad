#include "d3d9/d3d9_shader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/archivedir.h"
#include "core/memory.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "zvapack.h"

namespace d3d9_shader_test {

using namespace d3d9layer;

std::string ReadSource(const std::string& relative) {
  const std::string path = std::string(ZARVO_FIXTURES) + "/../../engine/d3d9/shaders/" + relative;
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

std::vector<uint8_t> Code(const std::string& text, bool vertex) { return zvapack::WrapShaderSource(text, vertex); }

std::vector<uint8_t> ArchiveBlob(const std::vector<zvapack::ShaderFile>& files) {
  std::vector<uint8_t> blob;
  std::string error;
  EXPECT_TRUE(zvapack::PackShaderArchive(files, &blob, &error)) << error;
  return blob;
}

std::vector<uint8_t> TableBlob(const std::vector<std::vector<uint8_t>>& codes) {
  std::vector<uint8_t> blob;
  std::string error;
  EXPECT_TRUE(zvapack::PackShaderTable(codes, &blob, &error)) << error;
  return blob;
}

// A table blob of raw bytes (sizes that may not match the code).
std::vector<uint8_t> RawBlob(const std::vector<uint8_t>& bytes) { return zvapack::PackLz(bytes.data(), bytes.size()); }

// The member's bytes as the archive reader finds them: at its entry's offset.
std::vector<uint8_t> MemberAt(ArchiveState* st, const char* name) {
  uint32_t offset = 0, size = 0;
  if (FindArchiveEntryData(st, name, &offset, &size) != 0) return {};
  const uint8_t* image = GetArchiveImage(st);
  return std::vector<uint8_t>(image + offset, image + offset + size);
}

class ShaderArchiveTest : public D3D9LayerTest {
 protected:
  void TearDown() override {
    d3d9layer::FreeBuiltinShaderArchives();
    d3d9layer::SetBuiltinShaderBlobs(nullptr, nullptr, nullptr, nullptr);
    D3D9LayerTest::TearDown();
  }
};

TEST_F(ShaderArchiveTest, EmbeddedBlobsOpenAndHoldTheFixedEntriesFromTheirSources) {
  ASSERT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 1);
  EXPECT_EQ(ShaderArchivesLoaded, 1);
  EXPECT_EQ(IsArchiveClosed(&BaseShaderArchive), 0);
  EXPECT_EQ(IsArchiveClosed(&FilterShaderArchive), 0);
  // The mix table holds the generator's 256 entries in order.
  const std::vector<std::string> mix = zvapack::RgbaMixTableSources();
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 4; ++j) {
      const auto code = Code(mix[static_cast<size_t>(i * 4 + j)], false);
      ASSERT_EQ(RgbaMixShaderTable.size[i][j], code.size());
      EXPECT_EQ(std::vector<uint8_t>(RgbaMixShaderTable.code[i][j], RgbaMixShaderTable.code[i][j] + code.size()), code);
    }

  const auto vs = Code(ReadSource("fixed/vs_32774.glsl"), true);
  const auto ps = Code(ReadSource("fixed/ps_2454.glsl"), false);
  ASSERT_GT(vs.size(), 12u);
  ASSERT_EQ(FixedShaderTables.vertexSize[kFixedVertexShaderEntry], vs.size());
  ASSERT_EQ(FixedShaderTables.pixelSize[kFixedPixelShaderEntry], ps.size());
  EXPECT_EQ(std::vector<uint8_t>(FixedShaderTables.vertexCode[kFixedVertexShaderEntry],
                                 FixedShaderTables.vertexCode[kFixedVertexShaderEntry] + vs.size()),
            vs);
  EXPECT_EQ(std::vector<uint8_t>(FixedShaderTables.pixelCode[kFixedPixelShaderEntry],
                                 FixedShaderTables.pixelCode[kFixedPixelShaderEntry] + ps.size()),
            ps);
  EXPECT_EQ(FixedShaderTables.vertexCode[kFixedVertexShaderEntry - 1], nullptr);
  EXPECT_EQ(FixedShaderTables.pixelCode[kFixedPixelShaderEntry + 1], nullptr);

  // Loaded once per run; freeing closes everything.
  EXPECT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 1);
  EXPECT_EQ(d3d9layer::FreeBuiltinShaderArchives(), 1);
  EXPECT_EQ(ShaderArchivesLoaded, 0);
  EXPECT_EQ(IsArchiveClosed(&BaseShaderArchive), 1);
  EXPECT_EQ(IsArchiveClosed(&FilterShaderArchive), 1);
  EXPECT_EQ(FixedShaderTables.vertexCode[kFixedVertexShaderEntry], nullptr);
}

uint64_t Fnv1a64(const uint8_t* data, uint32_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

// The packed blobs are deterministic (sorted members, no times), so their
// bytes are pinned: reshaping the generators (tools/zvapack) or the shader
// files must not change a byte. A change on purpose checks the pictures of
// the GL suites and pins the new figures.
TEST(ShaderBlobs, EmbeddedBlobsAreTheirPinnedBytes) {
  const struct {
    const char* name;
    const uint8_t* data;
    uint32_t size;
    uint32_t pinnedSize;
    uint64_t pinnedHash;
  } kBlobs[] = {
      {"base", BaseShaderBlob, BaseShaderBlobSize, 13174, 0x94a5f03d8aa19092ull},
      {"filter", FilterShaderBlob, FilterShaderBlobSize, 16843, 0xa2f34e696160f6d2ull},
      {"RGBA mix", RgbaMixShaderBlob, RgbaMixShaderBlobSize, 3408, 0x3fbd5966f1980532ull},
      {"fixed", FixedShaderBlob, FixedShaderBlobSize, 513, 0x93f4614470b3af25ull},
  };
  for (const auto& b : kBlobs) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.size, b.pinnedSize);
    EXPECT_EQ(Fnv1a64(b.data, b.size), b.pinnedHash);
  }
}

TEST_F(ShaderArchiveTest, MembersReadAtTheirEntryOffsetEqualTheirCode) {
  const auto blendCode = Code("void main() {}\n", false);
  const auto mixBase = Code(std::string(300, 'x'), false);
  const auto base = ArchiveBlob({{"ps_nonetex_type2.pso", Code("// two\n", false)}, {"ps_mask_blend.pso", blendCode}});
  const auto filter = ArchiveBlob({{"RGBAMix_Base.pso", mixBase}});
  std::vector<std::vector<uint8_t>> mixCodes(256);
  mixCodes[5 * 4 + 2] = Code("mix", false);
  mixCodes[255] = Code("last", false);
  const auto mix = TableBlob(mixCodes);
  const ShaderBlob b{base.data(), uint32_t(base.size())}, f{filter.data(), uint32_t(filter.size())},
      m{mix.data(), uint32_t(mix.size())};
  d3d9layer::SetBuiltinShaderBlobs(&b, &f, &m, nullptr);
  ASSERT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 1);

  EXPECT_EQ(MemberAt(&BaseShaderArchive, "ps_mask_blend.pso"), blendCode);
  EXPECT_EQ(MemberAt(&BaseShaderArchive, "PS_NONETEX_TYPE2.PSO"), Code("// two\n", false));
  EXPECT_EQ(MemberAt(&FilterShaderArchive, "RGBAMix_Base.pso"), mixBase);
  EXPECT_EQ(RgbaMixShaderTable.size[5][2], mixCodes[22].size());
  EXPECT_EQ(std::vector<uint8_t>(RgbaMixShaderTable.code[5][2], RgbaMixShaderTable.code[5][2] + mixCodes[22].size()),
            mixCodes[22]);
  EXPECT_EQ(std::vector<uint8_t>(RgbaMixShaderTable.code[63][3], RgbaMixShaderTable.code[63][3] + mixCodes[255].size()),
            mixCodes[255]);
  EXPECT_EQ(RgbaMixShaderTable.code[0][0], nullptr);
}

// Sizes that run past the unpacked data, or a blob that is no LZ block or no
// archive: the load fails with nothing kept.
TEST_F(ShaderArchiveTest, BadBlobsFailTheLoadAndKeepNothing) {
  std::vector<uint8_t> mixPast(512 + 10, 0);
  mixPast[2 * 7] = 11;  // one entry of 11 bytes, 10 there
  std::vector<uint8_t> mixShort(300, 0);  // not even the size table
  std::vector<uint8_t> fixedPast((kFixedVertexEntries + kFixedPixelEntries) * 2 + 4, 0);
  fixedPast[2 * (kFixedVertexEntries + 3)] = 3;  // pixel entries of 3 + 3 bytes, 4 there
  fixedPast[2 * (kFixedVertexEntries + 9)] = 3;
  std::vector<uint8_t> fixedWrap((kFixedVertexEntries + kFixedPixelEntries) * 2, 0);
  for (size_t i = 0; i < fixedWrap.size(); ++i) fixedWrap[i] = 0xFF;  // sums far past any u32 the data holds
  const std::vector<uint8_t> notLz = {1, 2, 3};
  const std::vector<uint8_t> truncated = [] {
    auto v = RawBlob(std::vector<uint8_t>(2000, 7));
    v.resize(v.size() - 1);
    return v;
  }();
  const auto notArchive = RawBlob(std::vector<uint8_t>(64, 0x5A));

  struct Case {
    const char* name;
    int slot;  // 0 base, 1 filter, 2 mix, 3 fixed
    std::vector<uint8_t> blob;
  };
  const Case cases[] = {
      {"mix sizes past the end", 2, RawBlob(mixPast)},
      {"mix shorter than its size table", 2, RawBlob(mixShort)},
      {"fixed sizes past the end", 3, RawBlob(fixedPast)},
      {"fixed sizes all 65535", 3, RawBlob(fixedWrap)},
      {"base not an LZ block", 0, notLz},
      {"filter LZ block cut short", 1, truncated},
      {"base no archive", 0, notArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int blocksBefore = TrackedBlockCount();
    ShaderBlob blobs[4]{};
    const ShaderBlob given{c.blob.data(), uint32_t(c.blob.size())};
    blobs[c.slot] = given;
    d3d9layer::SetBuiltinShaderBlobs(blobs[0].data ? &blobs[0] : nullptr, blobs[1].data ? &blobs[1] : nullptr,
                          blobs[2].data ? &blobs[2] : nullptr, blobs[3].data ? &blobs[3] : nullptr);
    EXPECT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 0);
    EXPECT_EQ(ShaderArchivesLoaded, 0);
    EXPECT_EQ(IsArchiveClosed(&BaseShaderArchive), 1);
    EXPECT_EQ(IsArchiveClosed(&FilterShaderArchive), 1);
    EXPECT_EQ(RgbaMixShaderTable.code[0][0], nullptr);
    EXPECT_EQ(FixedShaderTables.pixelCode[3], nullptr);
    EXPECT_EQ(TrackedBlockCount(), blocksBefore);
  }
  // The built-in blobs still load afterwards.
  d3d9layer::SetBuiltinShaderBlobs(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 1);
}

namespace L = d3d9layer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every base shader name, in creation order.
std::vector<std::string> BaseNames() {
  std::vector<std::string> names;
  char name[64];
  for (int n = 0; n < 4; ++n) {
    std::snprintf(name, sizeof name, "ps_nonetex_type%d.pso", n);
    names.push_back(name);
  }
  for (int i = 0; i < 64; ++i) {
    std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", i / 16, i / 4 % 4, i / 2 % 2,
                  i % 2);
    names.push_back(name);
  }
  names.push_back("ps_mask_blend.pso");
  return names;
}

// The layer on the shader-model-2.0 profile with a base archive of every
// shader but the one named.
class BuiltinShaderTest : public ShaderArchiveTest {
 protected:
  void UseBaseArchive(const std::string& without = "") {
    std::vector<zvapack::ShaderFile> files;
    for (const std::string& n : BaseNames())
      if (n != without) files.push_back({n, Code("// " + n + "\n", false)});
    base_ = ArchiveBlob(files);
    baseBlob_ = {base_.data(), uint32_t(base_.size())};
    L::SetBuiltinShaderBlobs(&baseBlob_, nullptr, nullptr, nullptr);
  }
  void Profile(uint32_t vs, uint32_t ps) {
    D3D9Profile p = MakeD3D9Profile(kD3D9ShaderModel2);
    p.caps.VertexShaderVersion = vs;
    p.caps.PixelShaderVersion = ps;
    SetD3D9Profile(p);
  }
  int Calls(const std::string& method) {
    int n = 0;
    for (const std::string& c : D3D9CallLog()) n += c.rfind(method + "(", 0) == 0;
    return n;
  }

  std::vector<uint8_t> base_;
  ShaderBlob baseBlob_{};
};

TEST_F(BuiltinShaderTest, EveryObjectIsMadeOnAShaderModel2Device) {
  UseBaseArchive();
  Profile(0xFFFE0200, 0xFFFF0200);
  SetD3D9CallLogging(true);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ASSERT_EQ(hardwareMode, 1);
  EXPECT_EQ(L::UseProgrammableShaders, 1);
  EXPECT_TRUE(Contains(Log(), "成功\nプログラマブルシェーダーを使用します\n")) << Log();
  for (auto* p : L::BasePixelShaders.nonetex) EXPECT_NE(p, nullptr);
  for (auto* p : L::BasePixelShaders.blend) EXPECT_NE(p, nullptr);
  EXPECT_NE(L::BasePixelShaders.mask, nullptr);
  EXPECT_EQ(MaskBlendShader, L::BasePixelShaders.mask);
  EXPECT_NE(L::FixedShaderTables.vertexShaders[L::kFixedVertexShaderEntry], nullptr);
  EXPECT_NE(L::FixedShaderTables.pixelShaders[L::kFixedPixelShaderEntry], nullptr);
  EXPECT_EQ(Calls("CreateVertexShader"), 1);
  EXPECT_EQ(Calls("CreatePixelShader"), 70);
  for (auto* d : L::ModelVertexDeclTable) EXPECT_NE(d, nullptr);
  EXPECT_NE(L::ShaderVertexDecl[0], nullptr);
  EXPECT_NE(L::ShaderVertexDecl[1], nullptr);
  EXPECT_NE(L::D3D9State.rgbMaxVolumeTexture, nullptr);

  // The constants of area 0: vertex c0 (0, 1, 0, 0) and pixel c0 (0, 0.5, 1, 2), in use.
  ShaderConstManager* m = L::GetShaderConstManager();
  const float vertex0[4] = {0.0f, 1.0f, 0.0f, 0.0f}, pixel0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  EXPECT_EQ(std::memcmp(m->blocks[0][0].data, vertex0, 16), 0);
  EXPECT_EQ(std::memcmp(m->blocks[3][0].data, pixel0, 16), 0);
  EXPECT_EQ(m->useMap[0][0][0], 1);
  EXPECT_EQ(m->useMap[3][0][0], 1);

  // The teardown releases every object (the fixture checks none is left).
  L::TermDisplayDevice();
  EXPECT_EQ(L::BasePixelShaders.mask, nullptr);
  EXPECT_EQ(L::ModelVertexDeclTable[0], nullptr);
  EXPECT_EQ(L::FixedShaderTables.pixelShaders[L::kFixedPixelShaderEntry], nullptr);
}

// A failure logs its line, then the fixed-function line; the set-up goes on.
TEST_F(BuiltinShaderTest, AFailureLeavesTheFixedFunctionPath) {
  const std::vector<uint8_t> bad = {9, 0, 0, 0, 9, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::string without;   // base member left out
    const char* failCall;  // its first (or nth) call fails
    int nth;
    bool badBase;
    const char* line;
  };
  const Case cases[] = {
      {"no memory for the archives", "", nullptr, 0, true, "シェーダーコードを展開するメモリ領域の確保に失敗しました\n"},
      {"vertex shader refused", "", "CreateVertexShader", 1, false, "頂点シェーダーオブジェクトの作成に失敗しました\n"},
      {"fixed pixel shader refused", "", "CreatePixelShader", 1, false,
       "ピクセルシェーダーオブジェクトの作成に失敗しました\n"},
      {"a blend shader refused", "", "CreatePixelShader", 30, false, "基本シェーダーオブジェクトの作成に失敗しました\n"},
      {"a nonetex shader missing", "ps_nonetex_type2.pso", nullptr, 0, false,
       "基本シェーダーオブジェクトの作成に失敗しました\n"},
      {"a blend shader missing", "ps_blend3_type1_igcolor0_igtalpha1.pso", nullptr, 0, false,
       "基本シェーダーオブジェクトの作成に失敗しました\n"},
      {"the mask shader missing", "ps_mask_blend.pso", nullptr, 0, false,
       "マスク処理用シェーダーオブジェクトの作成に失敗しました\n"},
      {"the mask shader refused", "", "CreatePixelShader", 70, false,
       "マスク処理用シェーダーオブジェクトの作成に失敗しました\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    L::FreeBuiltinShaderArchives();
    UseBaseArchive(c.without);
    const ShaderBlob badBlob{bad.data(), uint32_t(bad.size())};
    if (c.badBase) L::SetBuiltinShaderBlobs(&badBlob, nullptr, nullptr, nullptr);
    Profile(0xFFFE0200, 0xFFFF0200);
    if (c.failCall) FailD3D9Call(c.failCall, c.nth);
    SetD3D9CallLogging(true);
    Mark();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    EXPECT_EQ(hardwareMode, 1);
    EXPECT_EQ(L::UseProgrammableShaders, 0);
    EXPECT_TRUE(Contains(Log(), std::string(c.line) + "プログラマブルシェーダーを使用しません\n")) << Log();
    EXPECT_FALSE(Contains(Log(), "プログラマブルシェーダーを使用します"));
    EXPECT_EQ(Calls("CreateVertexDeclaration"), 0);
    EXPECT_EQ(Calls("CreateVolumeTexture"), 0);
    L::TermDisplayDevice();
  }
}

TEST_F(BuiltinShaderTest, PixelShader14LogsOnlyTheFixedFunctionLine) {
  UseBaseArchive();
  Profile(0xFFFE0200, 0xFFFF0104);
  SetD3D9CallLogging(true);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  ASSERT_EQ(hardwareMode, 1);
  EXPECT_EQ(L::UseProgrammableShaders, 0);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "成功\nプログラマブルシェーダーを使用しません\n")) << log;
  EXPECT_FALSE(Contains(log, "シェーダーオブジェクト")) << log;
  EXPECT_EQ(L::ShaderArchivesLoaded, 0);
  for (const char* call : {"CreateVertexShader", "CreatePixelShader", "CreateVertexDeclaration", "CreateVolumeTexture"})
    EXPECT_EQ(Calls(call), 0) << call;
}

TEST(VertexDeclarations, OffsetsAndStridesFollowTheElementOrder) {
  struct Case {
    int tangent, skin, count;
    std::vector<int> offsets;
    int stride;
  };
  const Case cases[] = {
      {0, 0, 2, {0, 12, 24, 28, 32, 48}, 64},
      {0, 0, 0, {0, 12, 24, 28}, 32},
      {0, 1, 1, {0, 12, 16, 32, 44, 48, 52}, 68},
      {1, 0, 0, {0, 12, 24, 36, 48, 52}, 56},
      {1, 2, 8, {0, 12, 16, 20, 36, 52, 64, 76, 88, 92, 96, 112, 128, 144, 160, 176, 192, 208}, 224},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tangent << " " << c.skin << " " << c.count);
    D3DVERTEXELEMENT9 e[32];
    const int n = L::BuildModelVertexDecl(c.tangent, c.skin, c.count, e);
    ASSERT_EQ(n, int(c.offsets.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(e[i].Offset, c.offsets[i]) << i;
      EXPECT_EQ(e[i].Stream, 0);
      EXPECT_EQ(e[i].Method, D3DDECLMETHOD_DEFAULT);
    }
    EXPECT_EQ(e[n].Stream, 0xFF);
    EXPECT_EQ(e[n].Type, D3DDECLTYPE_UNUSED);
    EXPECT_EQ(L::ModelVertexDeclStride(c.tangent, c.skin, c.count), c.stride);
  }
  // The eight-weight tangent kind: indices, then weights, then tangent and binormal.
  D3DVERTEXELEMENT9 e[32];
  L::BuildModelVertexDecl(1, 2, 1, e);
  const uint8_t usages[] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_BLENDINDICES,
                            D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_TANGENT,
                            D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_COLOR,
                            D3DDECLUSAGE_TEXCOORD};
  const uint8_t indices[] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(e[i].Usage, usages[i]) << i;
    EXPECT_EQ(e[i].UsageIndex, indices[i]) << i;
  }

  struct ShaderCase {
    int entry;
    std::vector<int> offsets;
    std::vector<uint8_t> usages, indices, types;
  };
  const ShaderCase shaderCases[] = {
      {0,
       {0, 12, 24, 28, 32, 40},
       {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD,
        D3DDECLUSAGE_TEXCOORD},
       {0, 0, 0, 1, 0, 1},
       {D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_FLOAT2,
        D3DDECLTYPE_FLOAT2}},
      {1,
       {0, 12, 28, 40, 52, 64, 68, 72, 80},
       {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL,
        D3DDECLUSAGE_COLOR, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD},
       {0, 1, 0, 0, 0, 0, 1, 0, 1},
       {D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3,
        D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT2}},
  };
  for (const ShaderCase& c : shaderCases) {
    SCOPED_TRACE(c.entry);
    const int n = L::BuildShaderVertexDecl(c.entry, e);
    ASSERT_EQ(n, int(c.offsets.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(e[i].Offset, c.offsets[i]) << i;
      EXPECT_EQ(e[i].Usage, c.usages[i]) << i;
      EXPECT_EQ(e[i].UsageIndex, c.indices[i]) << i;
      EXPECT_EQ(e[i].Type, c.types[i]) << i;
    }
    EXPECT_EQ(e[n].Type, D3DDECLTYPE_UNUSED);
  }
}

TEST(FullValueColour, WorkedCases) {
  struct Case {
    int r, g, b;
    int outR, outG, outB;
  };
  const Case cases[] = {
      {100, 0, 0, 255, 0, 0},       {50, 75, 100, 128, 192, 255}, {0, 0, 0, 255, 255, 255},
      {7, 7, 7, 255, 255, 255},     {300, 0, 0, 255, 0, 0},       {10, 10, 5, 255, 255, 128},
      {16, 14, 14, 255, 224, 224},  {50, 74, 100, 128, 189, 255}, {0, 100, 50, 0, 255, 127},
      {254, 254, 254, 255, 255, 255},
  };
  for (const Case& c : cases) {
    uint8_t r = 1, g = 1, b = 1;
    L::ComputeFullValueColour(c.r, c.g, c.b, &r, &g, &b);
    EXPECT_EQ(r, c.outR) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(g, c.outG) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(b, c.outB) << c.r << " " << c.g << " " << c.b;
  }
}

TEST_F(BuiltinShaderTest, VolumeTexelsHoldTheFullValueColourOfTwiceTheirPosition) {
  UseBaseArchive();
  Profile(0xFFFE0200, 0xFFFF0200);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  IDirect3DVolumeTexture9* v = L::D3D9State.rgbMaxVolumeTexture;
  ASSERT_NE(v, nullptr);
  D3DLOCKED_BOX l{};
  ASSERT_EQ(v->LockBox(0, &l, nullptr, 0), D3D_OK);
  struct Texel {
    int x, y, z;
    uint8_t b, g, r;  // byte order in the texel
  };
  const Texel texels[] = {
      {0, 0, 0, 255, 255, 255},    {7, 7, 7, 255, 255, 255},    {8, 0, 0, 0, 0, 255},
      {8, 7, 7, 224, 224, 255},    {25, 37, 50, 255, 189, 128}, {127, 127, 127, 255, 255, 255},
      {0, 50, 25, 127, 255, 0},    {7, 8, 0, 0, 255, 223},
  };
  for (const Texel& t : texels) {
    SCOPED_TRACE(testing::Message() << t.x << " " << t.y << " " << t.z);
    const uint8_t* p = static_cast<const uint8_t*>(l.pBits) + t.z * l.SlicePitch + t.y * l.RowPitch + 4 * t.x;
    EXPECT_EQ(p[0], t.b);
    EXPECT_EQ(p[1], t.g);
    EXPECT_EQ(p[2], t.r);
    EXPECT_EQ(p[3], 255);
  }
  v->UnlockBox(0);
}

}  // namespace d3d9_shader_test
