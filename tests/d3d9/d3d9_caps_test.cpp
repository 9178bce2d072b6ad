// Capabilities, the texture-format table and the back-buffer read test on
// the recording device's profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

bool Has(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

void RemoveFormat(D3D9Profile* p, D3DFORMAT f) {
  p->formats.erase(std::remove_if(p->formats.begin(), p->formats.end(),
                                  [f](const D3D9FormatSupport& s) { return s.format == f; }),
                   p->formats.end());
}

struct CapsCase {
  const char* what;
  std::function<void(D3D9Profile*)> edit;
  std::function<void()> check;
  std::vector<std::string> lines;  // each a whole line of the log
};

TEST_F(D3D9LayerTest, CapabilityFlagsAndFormatSlotsByProfile) {
  const std::vector<CapsCase> cases = {
      {"texture size 0 reads as 256", [](D3D9Profile* p) { p->caps.MaxTextureWidth = 0; },
       [] { EXPECT_EQ(L::D3D9Caps.maxTextureSize, 256); }, {"最大テクスチャサイズ　幅:256 高さ:2048\n"}},
      {"32 render targets are 16", [](D3D9Profile* p) { p->caps.NumSimultaneousRTs = 32; },
       [] { EXPECT_EQ(L::D3D9Caps.maxRenderTargets, 16); }, {"同時にレンダリングできるバッファの数:16\n"}},
      {"no power-of-two caps",
       [](D3D9Profile* p) {
         p->caps.TextureCaps = 0;
         p->caps.PrimitiveMiscCaps = 0;
       },
       [] {
         EXPECT_EQ(L::D3D9Caps.pow2Only, 0);
         EXPECT_EQ(L::D3D9Caps.nonPow2Conditional, 0);
         EXPECT_EQ(L::D3D9Caps.nativeBlendOp, 0);
         EXPECT_EQ(L::D3D9Caps.texTempRegister, 0);
       },
       {"テクスチャステージテンポラリレジスタ：使用不可\n", "減算合成のハードウェア対応：エミュレート\n"}},
      {"shader model 2.0",
       [](D3D9Profile* p) { *p = MakeD3D9Profile(kD3D9ShaderModel2); },
       [] {
         EXPECT_EQ(L::D3D9Caps.vertexShader20, 1);
         EXPECT_EQ(L::D3D9Caps.pixelShader20, 1);
         EXPECT_EQ(L::D3D9Caps.hardwareVertexProcessing, 1);
         EXPECT_EQ(TextureFormatTable[19], D3DFMT_R16F);
       },
       {"ハードウェア頂点シェーダーバージョンコード：200\n",
        "エミュレーション頂点シェーダーバージョンコード：エミュレーション無し\n",
        "描画用ABGR浮動小数点32ビット型カラーフォーマットは D3DFMT_A32B32G32R32F です\n"}},
      {"no R16F: the next one-channel float",
       [](D3D9Profile* p) {
         *p = MakeD3D9Profile(kD3D9ShaderModel2);
         RemoveFormat(p, D3DFMT_R16F);
       },
       [] { EXPECT_EQ(TextureFormatTable[19], D3DFMT_G16R16F); },
       {"描画用１チャンネル浮動小数点16ビット型カラーフォーマットは D3DFMT_G16R16F です\n"}},
      {"X1R5G5B5 back buffer", [](D3D9Profile* p) { p->desktopFormat = D3DFMT_X1R5G5B5; },
       [] {
         EXPECT_EQ(TextureFormatTable[11], D3DFMT_X1R5G5B5);
         EXPECT_EQ(L::ScreenDrawFormat, D3DFMT_X1R5G5B5);  // a 16-bit screen
         EXPECT_EQ(L::ScreenAlphaTestFormat, D3DFMT_A1R5G5B5);
       },
       {"画面のフォーマットは D3DFMT_X1R5G5B5 です\n", "描画用 16bit カラーフォーマットは D3DFMT_R5G5B5 です\n"}},
      {"R5G6B5 back buffer", [](D3D9Profile* p) { p->desktopFormat = D3DFMT_R5G6B5; },
       [] { EXPECT_EQ(TextureFormatTable[11], D3DFMT_R5G6B5); },
       {"描画用 16bit カラーフォーマットは D3DFMT_R5G6B5 です\n"}},
      {"no DXT and no 32-bit colour",
       [](D3D9Profile* p) {
         for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_X8R8G8B8}) RemoveFormat(p, f);
         p->formats.push_back({D3DFMT_X8R8G8B8, false, true});
       },
       [] {
         EXPECT_EQ(TextureFormatTable[1], D3DFMT_R5G6B5);
         EXPECT_EQ(TextureFormatTable[6], TextureFormatTable[4]);
         EXPECT_EQ(TextureFormatTable[8], TextureFormatTable[3]);
       },
       {"32bit カラーフォーマットは D3DFMT_R5G6B5 です\n", "ＤＸＴ１テクスチャフォーマットは使えません\n",
        "ＤＸＴ２テクスチャフォーマットはD3DFMT_DXT2 です\n", "ＤＸＴ３テクスチャフォーマットは使えません\n"}},
      {"two 8-bit channels: V8U8, else A8B8G8R8",
       [](D3D9Profile* p) { p->formats.push_back({D3DFMT_A8B8G8R8, true, true}); },
       [] { EXPECT_EQ(TextureFormatTable[21], D3DFMT_A8B8G8R8); },
       {"描画用２チャンネル整数8ビット型カラーフォーマットは D3DFMT_A8B8G8R8 です\n"}},
  };
  for (const CapsCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    D3D9Profile p = MakeD3D9Profile(kD3D9FixedFunction);
    c.edit(&p);
    SetD3D9Profile(p);
    Mark();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    ASSERT_EQ(hardwareMode, 1);
    c.check();
    const std::string log = Log();
    for (const std::string& line : c.lines) EXPECT_TRUE(Has(log, "\n" + line)) << line << log;
    L::TermDisplayDevice();
  }
}

// Which way the back buffer is read, steered by the time charged to the calls.
struct ReadCase {
  const char* what;
  int width, height;
  const char* chargeKey;
  int expectLock;
  std::string line;
};

TEST_F(D3D9LayerTest, BackBufferReadTestPicksTheFasterWayOnItsSquare) {
  const std::vector<ReadCase> cases = {
      {"a slow back-buffer lock", 640, 480, "LockRect@BackBuffer", 0,
       "バックバッファロック転送の時間:400000nsec  一時的な描画可能バッファを使用した転送の時間:0nsec\n"
       "バックバッファロックを使用しません\n"},
      {"a slow read-back", 640, 480, "GetRenderTargetData", 1,
       "バックバッファロック転送の時間:0nsec  一時的な描画可能バッファを使用した転送の時間:400000nsec\n"
       "バックバッファロックを使用します\n"},
      {"a failing read-back leaves its start time", 640, 480, nullptr, 1,
       "バックバッファロックを使用します\n"},
      {"a small screen", 200, 100, "GetRenderTargetData", 1, "バックバッファロックを使用します\n"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    L::D3D9Screen.width = c.width;
    L::D3D9Screen.height = c.height;
    if (c.chargeKey)
      ChargeD3D9Call(c.chargeKey, 400);
    else
      FailEveryD3D9Call("GetRenderTargetData");
    SetD3D9CallLogging(true);
    Mark();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    EXPECT_EQ(L::D3D9Caps.useBackBufferLock, c.expectLock);
    EXPECT_TRUE(Has(Log(), c.line)) << Log();
    // The square: 256, halved while larger than a side of the screen.
    const int n = c.width < 256 || c.height < 256 ? 64 : 256;
    const std::string square = "CreateOffscreenPlainSurface(" + std::to_string(n) + ", " + std::to_string(n) +
                               ", X8R8G8B8, 2) = S_OK";
    const std::vector<std::string> calls = D3D9CallLog();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), square), 6) << square;  // A and B in each of three passes
    L::TermDisplayDevice();
  }
}

TEST_F(D3D9LayerTest, BackBufferWithoutDescriptorSkipsTheReadTest) {
  D3D9Profile p = MakeD3D9Profile(kD3D9FixedFunction);
  for (auto& s : p.formats)
    if (s.format == D3DFMT_A8L8) s.renderTarget = true;
  p.desktopFormat = D3DFMT_A8L8;
  SetD3D9Profile(p);
  SetD3D9CallLogging(true);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(L::D3D9Caps.backBufferFormat, D3DFMT_A8L8);
  EXPECT_EQ(L::D3D9Caps.useBackBufferLock, 0);
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "バックバッファが対応していないフォーマット 51 です\n画面のフォーマットは  です\n")) << log;
  EXPECT_TRUE(Has(log, "ピクセルシェーダーバージョンコード：104\nバックバッファロックはロックできません\n")) << log;
  for (const std::string& call : D3D9CallLog()) EXPECT_EQ(call.find("LockRect"), std::string::npos) << call;
}

}  // namespace
