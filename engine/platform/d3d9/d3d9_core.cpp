#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_core_internal.h"

bool GetD3D9FormatLayout(D3DFORMAT format, D3D9FormatLayout* out) {
  int bytes = 0;
  bool blocks = false;
  switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8: bytes = 1; break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L16:
    case D3DFMT_D16:
    case D3DFMT_R16F: bytes = 2; break;
    case D3DFMT_R8G8B8: bytes = 3; break;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D32: bytes = 4; break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: bytes = 8; break;
    case D3DFMT_A32B32G32R32F: bytes = 16; break;
    case D3DFMT_DXT1: bytes = 8, blocks = true; break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: bytes = 16, blocks = true; break;
    default: return false;
  }
  if (out) *out = D3D9FormatLayout{bytes, blocks};
  return true;
}

int D3D9RowPitch(D3DFORMAT format, UINT width) {
  D3D9FormatLayout l{};
  if (!GetD3D9FormatLayout(format, &l)) return 0;
  if (l.blocks) return static_cast<int>((width + 3) / 4) * l.bytes;
  return static_cast<int>((width * static_cast<UINT>(l.bytes) + 15) & ~15u);
}

const char* D3DFormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_UNKNOWN: return "UNKNOWN";
    case D3DFMT_R8G8B8: return "R8G8B8";
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_X1R5G5B5: return "X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_A8: return "A8";
    case D3DFMT_A8B8G8R8: return "A8B8G8R8";
    case D3DFMT_X8B8G8R8: return "X8B8G8R8";
    case D3DFMT_G16R16: return "G16R16";
    case D3DFMT_A16B16G16R16: return "A16B16G16R16";
    case D3DFMT_L8: return "L8";
    case D3DFMT_A8L8: return "A8L8";
    case D3DFMT_V8U8: return "V8U8";
    case D3DFMT_D32: return "D32";
    case D3DFMT_D24S8: return "D24S8";
    case D3DFMT_D24X8: return "D24X8";
    case D3DFMT_D16: return "D16";
    case D3DFMT_L16: return "L16";
    case D3DFMT_INDEX16: return "INDEX16";
    case D3DFMT_INDEX32: return "INDEX32";
    case D3DFMT_R16F: return "R16F";
    case D3DFMT_G16R16F: return "G16R16F";
    case D3DFMT_A16B16G16R16F: return "A16B16G16R16F";
    case D3DFMT_R32F: return "R32F";
    case D3DFMT_G32R32F: return "G32R32F";
    case D3DFMT_A32B32G32R32F: return "A32B32G32R32F";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT2: return "DXT2";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT4: return "DXT4";
    case D3DFMT_DXT5: return "DXT5";
    default: return "?";
  }
}

namespace d3d9core {

bool RectInside(const RECT& r, UINT w, UINT h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= w &&
         static_cast<UINT>(r.bottom) <= h;
}

// ---- surfaces ----

Surface::Surface(const D3DSURFACE_DESC& desc, bool lockable, const char* kind, Texture* container)
    : desc_(desc), lockable_(lockable), kind_(kind), container_(container) {
  D3D9FormatLayout l{};
  if (desc.Width == 0 || desc.Height == 0 || !GetD3D9FormatLayout(desc.Format, &l)) return;
  pitch_ = D3D9RowPitch(desc.Format, desc.Width);
  const size_t rows = l.blocks ? (desc.Height + 3) / 4 : desc.Height;
  bits_.assign(rows * static_cast<size_t>(pitch_), 0);
  dirty_ = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  valid_ = true;
  if (!container_) RegisterD3D9Object(this, kind_);
}

Surface::~Surface() {
  if (!container_) UnregisterD3D9Object(this);
}

ULONG Surface::AddRef() {
  if (container_) return container_->AddRef();
  return ++refs_;
}

ULONG Surface::Release() {
  if (container_) return container_->Release();
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  return RunD3D9Call(
      {"GetDesc", kind_}, [&] { return D3D9ArgText{}.Object(this).text; },
      [&] {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
      });
}

HRESULT Surface::DoLock(D3DLOCKED_RECT* locked, const RECT* rect) {
  if (!locked || !lockable_ || locked_) return D3DERR_INVALIDCALL;
  D3D9FormatLayout l{};
  GetD3D9FormatLayout(desc_.Format, &l);
  RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
  if (!RectInside(r, desc_.Width, desc_.Height)) return D3DERR_INVALIDCALL;
  size_t offset;
  if (l.blocks) {
    // Whole blocks only, but a block may run past an edge that is not a multiple of 4.
    auto aligned = [](LONG v, UINT size) { return v % 4 == 0 || static_cast<UINT>(v) == size; };
    if (r.left % 4 || r.top % 4 || !aligned(r.right, desc_.Width) || !aligned(r.bottom, desc_.Height))
      return D3DERR_INVALIDCALL;
    offset = static_cast<size_t>(r.top / 4) * pitch_ + static_cast<size_t>(r.left / 4) * l.bytes;
  } else {
    offset = static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * l.bytes;
  }
  if (mirror_) mirror_->BeforeLock(this);
  if (dirty_.right <= dirty_.left || dirty_.bottom <= dirty_.top) {
    dirty_ = r;
  } else {
    dirty_ = RECT{std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
                  std::max(dirty_.bottom, r.bottom)};
  }
  locked->Pitch = pitch_;
  locked->pBits = bits_.data() + offset;
  locked_ = true;
  return D3D_OK;
}

HRESULT Surface::DoUnlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (mirror_) mirror_->AfterUnlock(this);
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
  return RunD3D9Call(
      {"LockRect", kind_}, [&] { return D3D9ArgText{}.Object(this).Rect(rect).Hex(flags).text; },
      [&] { return DoLock(locked, rect); });
}

HRESULT Surface::UnlockRect() {
  return RunD3D9Call(
      {"UnlockRect", kind_}, [&] { return D3D9ArgText{}.Object(this).text; }, [&] { return DoUnlock(); });
}

// ---- textures ----

Texture::Texture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : Counted("Texture") {
  UINT most = 1;
  for (UINT x = w, y = h; x > 1 || y > 1; x = x > 1 ? x / 2 : 1, y = y > 1 ? y / 2 : 1) ++most;
  if (levels == 0 || levels > most) levels = levels == 0 ? most : 0;
  if (levels == 0) {
    valid_ = false;
    return;
  }
  // Default-pool textures lock only when dynamic.
  const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
  for (UINT i = 0; i < levels; ++i) {
    D3DSURFACE_DESC d{};
    d.Format = format;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = usage;
    d.Pool = pool;
    d.Width = w >> i ? w >> i : 1;
    d.Height = h >> i ? h >> i : 1;
    levels_.push_back(new Surface(d, lockable, "TextureLevel", this));
    valid_ = valid_ && levels_.back()->Valid();
  }
}

Texture::~Texture() {
  for (Surface* s : levels_) delete s;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  return RunD3D9Call(
      {"GetLevelDesc", "Texture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).text; },
      [&] {
        if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
        *desc = levels_[level]->Desc();
        return D3D_OK;
      });
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  return RunD3D9Call(
      {"GetSurfaceLevel", "Texture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).text; },
      [&] {
        if (!out || level >= levels_.size()) return D3DERR_INVALIDCALL;
        AddRef();
        *out = levels_[level];
        return D3D_OK;
      });
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
  return RunD3D9Call(
      {"LockRect", "Texture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).Rect(rect).Hex(flags).text; },
      [&] { return level < levels_.size() ? levels_[level]->DoLock(locked, rect) : D3DERR_INVALIDCALL; });
}

HRESULT Texture::UnlockRect(UINT level) {
  return RunD3D9Call(
      {"UnlockRect", "Texture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).text; },
      [&] { return level < levels_.size() ? levels_[level]->DoUnlock() : D3DERR_INVALIDCALL; });
}

// ---- volume textures, buffers, swap chains ----

VolumeTexture::VolumeTexture(UINT w, UINT h, UINT d, D3DFORMAT format, int bytes, D3DPOOL pool)
    : Counted("VolumeTexture"), w_(w), h_(h), d_(d), bytes_(bytes), format_(format), pool_(pool),
      bits_(static_cast<size_t>(w) * h * d * static_cast<size_t>(bytes)) {}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const void* box, uint32_t flags) {
  return RunD3D9Call(
      {"LockBox", "VolumeTexture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).Hex(flags).text; },
      [&] {
        // A box lies inside and holds at least one texel.
        const auto* b = static_cast<const D3DBOX*>(box);
        if (level != 0 || !locked || locked_) return D3DERR_INVALIDCALL;
        if (b && (b->Left >= b->Right || b->Top >= b->Bottom || b->Front >= b->Back || b->Right > w_ ||
                  b->Bottom > h_ || b->Back > d_))
          return D3DERR_INVALIDCALL;
        locked->RowPitch = static_cast<int32_t>(w_) * bytes_;
        locked->SlicePitch = locked->RowPitch * static_cast<int32_t>(h_);
        const size_t at = b ? static_cast<size_t>(b->Front) * static_cast<size_t>(locked->SlicePitch) +
                                  static_cast<size_t>(b->Top) * static_cast<size_t>(locked->RowPitch) +
                                  static_cast<size_t>(b->Left) * static_cast<size_t>(bytes_)
                            : 0;
        locked->pBits = bits_.data() + at;
        locked_ = true;
        return D3D_OK;
      });
}

HRESULT VolumeTexture::UnlockBox(UINT level) {
  return RunD3D9Call(
      {"UnlockBox", "VolumeTexture"}, [&] { return D3D9ArgText{}.Object(this).Int(level).text; },
      [&] {
        if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
      });
}

template <class I>
HRESULT Buffer<I>::Lock(UINT offset, UINT size, void** data, uint32_t flags) {
  return RunD3D9Call(
      {"Lock", this->Kind()}, [&] { return D3D9ArgText{}.Object(this).Int(offset).Int(size).Hex(flags).text; },
      [&] {
        // Size 0 locks the rest of the buffer.
        if (!data || locked_ || offset > bits_.size() || (size != 0 && size > bits_.size() - offset))
          return D3DERR_INVALIDCALL;
        *data = bits_.data() + offset;
        locked_ = true;
        return D3D_OK;
      });
}

template <class I>
HRESULT Buffer<I>::Unlock() {
  return RunD3D9Call(
      {"Unlock", this->Kind()}, [&] { return D3D9ArgText{}.Object(this).text; },
      [&] {
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
      });
}

template class Buffer<IDirect3DVertexBuffer9>;
template class Buffer<IDirect3DIndexBuffer9>;

HRESULT SwapChain::Present(const RECT* source, const RECT* dest, HWND, const void*, uint32_t flags) {
  return RunD3D9Call(
      {"Present", "SwapChain"}, [&] { return D3D9ArgText{}.Object(this).Rect(source).Rect(dest).Hex(flags).text; },
      [&] { return D3D_OK; });
}

// ---- fills ----

bool PackColour(D3DFORMAT format, D3DCOLOR c, uint8_t* out, int* bytes) {
  const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  uint32_t v;
  int n;
  switch (format) {
    case D3DFMT_A8R8G8B8: v = c, n = 4; break;
    case D3DFMT_X8R8G8B8: v = c & 0x00FFFFFFu, n = 4; break;
    case D3DFMT_R5G6B5: v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, n = 2; break;
    case D3DFMT_X1R5G5B5: v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3, n = 2; break;
    case D3DFMT_A1R5G5B5: v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3, n = 2; break;
    case D3DFMT_A4R4G4B4: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4, n = 2; break;
    default: return false;
  }
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  *bytes = n;
  return true;
}

void FillRect(Surface* s, const RECT& r, const uint8_t* packed, int bytes) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  auto row = [&](LONG y) {
    return s->Bits() + static_cast<size_t>(y) * s->Pitch() + static_cast<size_t>(r.left) * bytes;
  };
  // The first row from one pixel, doubling what is done; the others copy it.
  uint8_t* first = row(r.top);
  const size_t width = static_cast<size_t>(r.right - r.left) * bytes;
  std::memcpy(first, packed, static_cast<size_t>(bytes));
  for (size_t done = static_cast<size_t>(bytes); done < width;) {
    const size_t n = std::min(done, width - done);
    std::memcpy(first + done, first, n);
    done += n;
  }
  for (LONG y = r.top + 1; y < r.bottom; ++y) std::memcpy(row(y), first, width);
}

}  // namespace d3d9core
