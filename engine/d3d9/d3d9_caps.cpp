// The device made usable: capabilities, the texture-format table, the depth
// format, and whether the back buffer is read by locking it.
#include <cstring>

#include "core/log.h"
#include "core/timer.h"
#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

D3D9CapsRecord D3D9Caps{};
D3DFORMAT ScreenDrawFormat = D3DFMT_UNKNOWN;
D3DFORMAT ScreenAlphaTestFormat = D3DFMT_UNKNOWN;
D3DFORMAT DepthFormat = D3DFMT_UNKNOWN;

#define S D3D9State

namespace {

// What happens when no candidate of a slot fits.
enum class NoneFits { Fatal, Slot0, Slot3, Slot4, Store0 };

struct SlotRule {
  const char* line;  // with %s for the name
  D3DFORMAT candidates[4];
  NoneFits none;
  const char* noneLine;  // the fatal or "none" line
};

constexpr D3DFORMAT X = D3DFMT_UNKNOWN;

const SlotRule kSlots[kTextureFormatCount] = {
    {"16bit カラーフォーマットは %s です", {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, X, X}, NoneFits::Fatal,
     "使用できる 16bit カラーフォーマットが見つかりませんでした\n"},
    {"32bit カラーフォーマットは %s です", {D3DFMT_X8R8G8B8, X, X, X}, NoneFits::Slot0, nullptr},
    {"アルファ付き 16bit カラーフォーマットは %s です", {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, X, X}, NoneFits::Fatal,
     "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n"},
    {"アルファ付き 32bit カラーフォーマットは %s です", {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, X, X}, NoneFits::Fatal,
     "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n"},
    {"アルファテスト用 16bit カラーフォーマットは %s です", {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, X},
     NoneFits::Fatal, "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n"},
    {"アルファテスト用 32bit カラーフォーマットは %s です", {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, X},
     NoneFits::Fatal, "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n"},
    {"ＤＸＴ１テクスチャフォーマットは%s", {D3DFMT_DXT1, X, X, X}, NoneFits::Slot4, nullptr},
    {"ＤＸＴ２テクスチャフォーマットは%s", {D3DFMT_DXT2, X, X, X}, NoneFits::Slot3, nullptr},
    {"ＤＸＴ３テクスチャフォーマットは%s", {D3DFMT_DXT3, X, X, X}, NoneFits::Slot3, nullptr},
    {"ＤＸＴ４テクスチャフォーマットは%s", {D3DFMT_DXT4, X, X, X}, NoneFits::Slot3, nullptr},
    {"ＤＸＴ５テクスチャフォーマットは%s", {D3DFMT_DXT5, X, X, X}, NoneFits::Slot3, nullptr},
    {"描画用 16bit カラーフォーマットは %s です", {X, X, X, X}, NoneFits::Store0,
     "使用できる描画用 16bit カラーフォーマットがありませんでした\n"},
    {"描画用 32bit カラーフォーマットは %s です", {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, X},
     NoneFits::Store0, "使用できる描画用 32bit カラーフォーマットがありませんでした\n"},
    {"描画用アルファ付き 32bit カラーフォーマットは %s です", {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, X, X},
     NoneFits::Store0, "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n"},
    {"描画用ABGR整数16ビット型カラーフォーマットは %s です", {D3DFMT_A16B16G16R16, X, X, X}, NoneFits::Store0,
     "使用できる描画用ABGR整数16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用ABGR浮動小数点16ビット型カラーフォーマットは %s です", {D3DFMT_A16B16G16R16F, X, X, X},
     NoneFits::Store0, "使用できる描画用ABGR浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用ABGR浮動小数点32ビット型カラーフォーマットは %s です", {D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F, X, X},
     NoneFits::Store0, "使用できる描画用ABGR浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    {"描画用１チャンネル整数8ビット型カラーフォーマットは %s です", {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8, X},
     NoneFits::Store0, "使用できる描画用１チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {"描画用１チャンネル整数16ビット型カラーフォーマットは %s です", {D3DFMT_L16, D3DFMT_G16R16, D3DFMT_A16B16G16R16, X},
     NoneFits::Store0, "使用できる描画用１チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用１チャンネル浮動小数点16ビット型カラーフォーマットは %s です",
     {D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}, NoneFits::Store0,
     "使用できる描画用１チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用１チャンネル浮動小数点32ビット型カラーフォーマットは %s です",
     {D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, NoneFits::Store0,
     "使用できる描画用１チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    // Two 8-bit channels: V8U8, else A8B8G8R8; both have descriptors.
    {"描画用２チャンネル整数8ビット型カラーフォーマットは %s です", {D3DFMT_V8U8, D3DFMT_A8B8G8R8, X, X},
     NoneFits::Store0, "使用できる描画用２チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {"描画用２チャンネル整数16ビット型カラーフォーマットは %s です", {D3DFMT_G16R16, D3DFMT_A16B16G16R16, X, X},
     NoneFits::Store0, "使用できる描画用２チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用２チャンネル浮動小数点16ビット型カラーフォーマットは %s です",
     {D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F, X}, NoneFits::Store0,
     "使用できる描画用２チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {"描画用２チャンネル浮動小数点32ビット型カラーフォーマットは %s です",
     {D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F, X}, NoneFits::Store0,
     "使用できる描画用２チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
};

std::string LogName(int slot, D3DFORMAT f) {
  if ((slot == 11 || slot == 12) && f == D3DFMT_X1R5G5B5) return "D3DFMT_R5G5B5";
  return std::string("D3DFMT_") + D3DFormatName(f);
}

// The mask's textures: the colour buffer is a render target in the back
// buffer's format, the alpha buffer the smallest texture with alpha. 0 when the
// device has none.
void ChooseMaskFormats() {
  const D3DFORMAT back = D3D9Caps.backBufferFormat;
  MaskColorTextureFormat = D3DFMT_UNKNOWN;
  MaskAlphaTextureFormat = D3DFMT_UNKNOWN;
  if (D3D9CheckDeviceFormat(Adapter(), D3DDEVTYPE_HAL, back, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, back) == D3D_OK)
    MaskColorTextureFormat = back;
  for (D3DFORMAT c : {D3DFMT_A8, D3DFMT_A8R8G8B8}) {
    if (D3D9CheckDeviceFormat(Adapter(), D3DDEVTYPE_HAL, back, D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, c) == D3D_OK) {
      MaskAlphaTextureFormat = c;
      break;
    }
  }
}

// -1 when a fatal slot finds nothing.
int ChooseTextureFormats() {
  const D3DFORMAT back = D3D9Caps.backBufferFormat;
  for (int slot = 0; slot < kTextureFormatCount; ++slot) {
    const SlotRule& rule = kSlots[slot];
    D3DFORMAT candidates[4];
    std::memcpy(candidates, rule.candidates, sizeof candidates);
    if (slot == 11) {
      const bool r565 = back == D3DFMT_R5G6B5;
      candidates[0] = r565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
      candidates[1] = r565 ? D3DFMT_X1R5G5B5 : D3DFMT_R5G6B5;
      candidates[2] = D3DFMT_X8R8G8B8;
    }
    const uint32_t usage = slot <= 10 ? 0 : D3DUSAGE_RENDERTARGET;
    D3DFORMAT found = D3DFMT_UNKNOWN;
    for (D3DFORMAT c : candidates) {
      if (c == D3DFMT_UNKNOWN) break;
      if (D3D9CheckDeviceFormat(Adapter(), D3DDEVTYPE_HAL, back, usage, D3DRTYPE_TEXTURE, c) == D3D_OK) {
        found = c;
        break;
      }
    }
    const bool dxt = slot >= 6 && slot <= 10;
    if (found != D3DFMT_UNKNOWN) {
      TextureFormatTable[slot] = found;
      if (dxt)
        WriteLogF(rule.line, (LogName(slot, found) + " です").c_str());
      else
        WriteLogF(rule.line, LogName(slot, found).c_str());
      continue;
    }
    switch (rule.none) {
      case NoneFits::Fatal: return WriteLog(rule.noneLine);
      case NoneFits::Slot0:
        TextureFormatTable[slot] = TextureFormatTable[0];
        WriteLogF(rule.line, LogName(0, TextureFormatTable[0]).c_str());
        break;
      case NoneFits::Slot3:
      case NoneFits::Slot4:
        TextureFormatTable[slot] = TextureFormatTable[rule.none == NoneFits::Slot3 ? 3 : 4];
        WriteLogF(rule.line, "使えません");
        break;
      case NoneFits::Store0:
        TextureFormatTable[slot] = D3DFMT_UNKNOWN;
        WriteLog(rule.noneLine);
        break;
    }
  }
  return 0;
}

const char* BackBufferName(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    default: return nullptr;
  }
}

void DeriveCaps() {
  D3DCAPS9& c = D3D9Caps.caps;
  if (c.MaxTextureWidth == 0) c.MaxTextureWidth = 256;
  if (c.MaxTextureHeight == 0) c.MaxTextureHeight = 256;
  D3D9Caps.maxRenderTargets = c.NumSimultaneousRTs < 16 ? static_cast<int>(c.NumSimultaneousRTs) : 16;
  D3D9Caps.texTempRegister = (c.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) ? 1 : 0;
  D3D9Caps.nativeBlendOp = (c.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) ? 1 : 0;
  const bool forced = D3D9Creation.forceSoftwareVertexProcessing != 0;
  D3D9Caps.vertexShader20 = !forced && (c.VertexShaderVersion & 0xFFFF) >= 0x200 ? 1 : 0;
  D3D9Caps.pixelShader20 = !forced && (c.PixelShaderVersion & 0xFFFF) >= 0x200 ? 1 : 0;
  D3D9Caps.nonPow2Conditional = (c.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? 1 : 0;
  D3D9Caps.pow2Only = (c.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
  D3D9Caps.maxTextureSize = static_cast<int>(c.MaxTextureWidth < c.MaxTextureHeight ? c.MaxTextureWidth
                                                                                      : c.MaxTextureHeight);
  D3D9Caps.maxPrimitiveCount = c.MaxPrimitiveCount;
}

void LogCaps() {
  const D3DCAPS9& c = D3D9Caps.caps;
  WriteLogF("一度に描画できるプリミティブの最大数:%d", static_cast<int>(D3D9Caps.maxPrimitiveCount));
  WriteLogF("対応している最大頂点インデックス:%d", static_cast<int>(c.MaxVertexIndex));
  WriteLogF("同時にレンダリングできるバッファの数:%d", D3D9Caps.maxRenderTargets);
  WriteLogF("最大テクスチャサイズ　幅:%d 高さ:%d", static_cast<int>(c.MaxTextureWidth),
            static_cast<int>(c.MaxTextureHeight));
  WriteLogF("テクスチャステージテンポラリレジスタ：%s", D3D9Caps.texTempRegister ? "使用可" : "使用不可");
  WriteLogF("減算合成のハードウェア対応：%s", D3D9Caps.nativeBlendOp ? "ネイティブ" : "エミュレート");
  if (D3D9Caps.hardwareVertexProcessing) {
    WriteLogF("ハードウェア頂点シェーダーバージョンコード：%x", c.VertexShaderVersion & 0xFFFF);
    WriteLogF("エミュレーション頂点シェーダーバージョンコード：エミュレーション無し");
  } else {
    WriteLogF("ハードウェア頂点シェーダーバージョンコード：%x", D3D9Caps.adapterVertexShaderVersion & 0xFFFF);
    WriteLogF("エミュレーション頂点シェーダーバージョンコード：%x", c.VertexShaderVersion & 0xFFFF);
  }
  WriteLogF("ピクセルシェーダーバージョンコード：%x", c.PixelShaderVersion & 0xFFFF);
}

// Copies n rows of rowBytes from a locked surface into the locked A.
void CopyRows(const D3DLOCKED_RECT& from, const D3DLOCKED_RECT& to, int n, int rowBytes) {
  for (int y = 0; y < n; ++y)
    std::memcpy(static_cast<uint8_t*>(to.pBits) + static_cast<size_t>(y) * to.Pitch,
                static_cast<const uint8_t*>(from.pBits) + static_cast<size_t>(y) * from.Pitch,
                static_cast<size_t>(rowBytes));
}

void ReadTestPass(int64_t* lockTime, int64_t* targetTime) {
  *lockTime = -1;
  *targetTime = -1;
  int n = 256;
  while (n > D3D9Screen.width || n > D3D9Screen.height) n /= 2;
  if (n < 1) return;
  const D3DFORMAT format = D3D9Caps.backBufferFormat;
  const ColorFormat* cf = GetD3D9ColorFormat(format);
  if (!cf) return;
  const int rowBytes = n * cf->bytesPerPixel;
  const RECT rect{0, 0, n, n};
  IDirect3DSurface9 *a = nullptr, *b = nullptr, *target = nullptr;
  D3DLOCKED_RECT lockedA{}, locked{};
  bool aLocked = false;
  [&] {
    if (D3D9DevCreateOffscreenPlainSurface(n, n, format, D3DPOOL_SYSTEMMEM, &a, nullptr) != D3D_OK) {
      a = nullptr;
      return;
    }
    if (D3D9SurfLockRect(a, &lockedA, &rect, D3DLOCK_READONLY) != D3D_OK) return;
    aLocked = true;
    // Lock path.
    const uint64_t t0 = GetTimeUs();
    if (D3D9SurfLockRect(S.backBuffer, &locked, &rect, D3DLOCK_READONLY) != D3D_OK) return;
    CopyRows(locked, lockedA, n, rowBytes);
    D3D9SurfUnlockRect(S.backBuffer);
    *lockTime = static_cast<int64_t>(GetTimeUs() - t0);
    // Render-target path: its start time stands until it ends.
    const uint64_t t1 = GetTimeUs();
    *targetTime = static_cast<int64_t>(t1);
    if (D3D9DevCreateRenderTarget(n, n, format, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr) != D3D_OK) {
      target = nullptr;
      return;
    }
    if (D3D9DevCreateOffscreenPlainSurface(n, n, format, D3DPOOL_SYSTEMMEM, &b, nullptr) != D3D_OK) {
      b = nullptr;
      return;
    }
    if (D3D9DevStretchRect(S.backBuffer, &rect, target, &rect, D3DTEXF_NONE) != D3D_OK) return;
    if (D3D9DevGetRenderTargetData(target, b) != D3D_OK) return;
    if (D3D9SurfLockRect(b, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return;
    CopyRows(locked, lockedA, n, rowBytes);
    D3D9SurfUnlockRect(b);
    target->Release();
    target = nullptr;
    b->Release();
    b = nullptr;
    *targetTime = static_cast<int64_t>(GetTimeUs() - t1);
  }();
  if (b) b->Release();
  if (target) target->Release();
  if (a) {
    if (aLocked) D3D9SurfUnlockRect(a);
    a->Release();
  }
}

void BackBufferReadTest() {
  D3D9Caps.useBackBufferLock = 0;
  // A back buffer without a descriptor has no pixel size to copy by.
  if (!GetD3D9ColorFormat(D3D9Caps.backBufferFormat)) {
    WriteLog("バックバッファロックはロックできません\n");
    return;
  }
  int64_t lockTime = -1, targetTime = -1;
  for (int pass = 0; pass < 3; ++pass) ReadTestPass(&lockTime, &targetTime);
  if (lockTime == -1 || targetTime == -1) {
    WriteLog("バックバッファロックはロックできません\n");
    return;
  }
  // Shown in nanoseconds, as the line says.
  WriteLogF("バックバッファロック転送の時間:%dnsec  一時的な描画可能バッファを使用した転送の時間:%dnsec",
            static_cast<int>(static_cast<uint32_t>(lockTime * 1000)),
            static_cast<int>(static_cast<uint32_t>(targetTime * 1000)));
  if (lockTime < targetTime) {
    D3D9Caps.useBackBufferLock = 1;
    WriteLog("バックバッファロックを使用します\n");
  } else {
    WriteLog("バックバッファロックを使用しません\n");
  }
}

}  // namespace

int InitD3D9Device() {
  if (!HasDirect3D9()) return -1;
  ReleaseD3D9Device();
  D3D9SceneOpen = 0;
  if (GetShaderModelVersion() < 200) {
    D3D9Creation.multiSampleType = 0;
    D3D9Creation.multiSampleQuality = 0;
  }
  const int created = CreateD3D9Device();
  if (created == -2) return -2;
  if (created < 0) return -1;
  MeasureVSyncPeriod();
  ResetCachedShaderState();

  if (D3D9DevGetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &S.backBuffer) != D3D_OK) {
    S.backBuffer = nullptr;
    return WriteLog("バックバッファの取得に失敗しました\n");
  }
  WriteLog("成功\n");
  if (D3D9DevGetDeviceCaps(&D3D9Caps.caps) != D3D_OK) return WriteLog("デバイスの能力の取得に失敗しました\n");
  DeriveCaps();
  ResetMaterialSourceCache();

  D3DADAPTER_IDENTIFIER9 id{};
  D3D9GetAdapterIdentifier(0, 0, &id);
  WriteLogF("Driver:%s  Description:%s", id.Driver, id.Description);

  D3DSURFACE_DESC desc{};
  if (D3D9SurfGetDesc(S.backBuffer, &desc) != D3D_OK)
    return WriteLog("バックバッファの情報の取得に失敗しました\n");
  D3D9Caps.backBufferFormat = desc.Format;
  const char* name = BackBufferName(desc.Format);
  if (!name) WriteLogF("バックバッファが対応していないフォーマット %d です", static_cast<int>(desc.Format));
  WriteLogF("画面のフォーマットは %s です", name ? name : "");

  DepthFormat = D3DFMT_UNKNOWN;
  for (D3DFORMAT c : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}) {
    if (D3D9CheckDepthStencilMatch(Adapter(), D3DDEVTYPE_HAL, desc.Format, desc.Format, c) == D3D_OK) {
      DepthFormat = c;
      break;
    }
  }
  if (DepthFormat == D3DFMT_UNKNOWN) return WriteLog("使用できる Zバッファフォーマットが見つかりませんでした\n");
  WriteLogF("Ｚバッファのフォーマットは %s です", (std::string("D3DFMT_") + D3DFormatName(DepthFormat)).c_str());

  if (ChooseTextureFormats() != 0) return -1;
  ChooseMaskFormats();
  const bool bits32 = D3D9Screen.colorDepth == 32;
  ScreenDrawFormat = TextureFormatTable[bits32 ? 12 : 11];
  ScreenAlphaTestFormat = TextureFormatTable[bits32 ? 5 : 4];
  LogCaps();
  BackBufferReadTest();
  return 0;
}

#undef S

}  // namespace d3d9layer
