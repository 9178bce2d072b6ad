#include "d3d9/d3d9_shader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/archivedir.h"
#include "core/memory.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "zvapack.h"

using namespace d3d9layer;

namespace {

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
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(RgbaMixShaderTable.size[i][j], 0);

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

}  // namespace
