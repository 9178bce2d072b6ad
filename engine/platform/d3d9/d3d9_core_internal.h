// The memory core's resource classes, shared by its device.
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_core.h"

namespace d3d9core {

// Reference count and registry entry of a top-level object.
template <class I>
class Counted : public I {
 public:
  explicit Counted(const char* kind) : kind_(kind) { RegisterD3D9Object(this, kind); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  const char* Kind() const { return kind_; }

 protected:
  ~Counted() override { UnregisterD3D9Object(this); }

 private:
  std::atomic<ULONG> refs_{1};
  const char* kind_;
};

class Texture;
class Surface;

// Another device's copy of a surface (a GL texture level): told before the
// memory is locked, so that it can bring the memory up to date, and after the
// unlock. The surface owns it and deletes it when it goes.
class SurfaceMirror {
 public:
  virtual ~SurfaceMirror() = default;
  virtual void BeforeLock(Surface* surface) = 0;
  virtual void AfterUnlock(Surface* surface) = 0;
};

// A surface: its own object, or a level of a texture (which then holds its
// references).
class Surface final : public IDirect3DSurface9 {
 public:
  Surface(const D3DSURFACE_DESC& desc, bool lockable, const char* kind, Texture* container);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
  HRESULT UnlockRect() override;

  // Without hooks, for the device and the texture.
  HRESULT DoLock(D3DLOCKED_RECT* locked, const RECT* rect);
  HRESULT DoUnlock();

  const D3DSURFACE_DESC& Desc() const { return desc_; }
  int Pitch() const { return pitch_; }
  uint8_t* Bits() { return bits_.data(); }
  bool Locked() const { return locked_; }
  bool IsRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool IsDepth() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
  bool IsTextureLevel() const { return container_ != nullptr; }
  const char* Kind() const { return kind_; }
  bool Valid() const { return valid_; }
  void SetMirror(std::unique_ptr<SurfaceMirror> mirror) { mirror_ = std::move(mirror); }
  // What was locked since the last UpdateTexture took it (all of a new
  // surface); false when nothing was.
  bool Dirty(RECT* out) const {
    if (dirty_.right <= dirty_.left || dirty_.bottom <= dirty_.top) return false;
    *out = dirty_;
    return true;
  }
  void ClearDirty() { dirty_ = RECT{0, 0, 0, 0}; }
  SurfaceMirror* Mirror() const { return mirror_.get(); }

 private:
  ~Surface();
  D3DSURFACE_DESC desc_;
  int pitch_ = 0;
  std::vector<uint8_t> bits_;
  bool lockable_;
  bool locked_ = false;
  bool valid_ = false;
  RECT dirty_{0, 0, 0, 0};
  const char* kind_;
  Texture* container_;
  std::atomic<ULONG> refs_{1};
  std::unique_ptr<SurfaceMirror> mirror_;
  friend class Texture;
};

class Texture final : public Counted<IDirect3DTexture9> {
 public:
  Texture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
  uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
  HRESULT UnlockRect(UINT level) override;

  Surface* Level(UINT i) { return i < levels_.size() ? levels_[i] : nullptr; }
  bool Valid() const { return valid_; }

 private:
  ~Texture() override;
  std::vector<Surface*> levels_;
  bool valid_ = true;
};

class VolumeTexture final : public Counted<IDirect3DVolumeTexture9> {
 public:
  VolumeTexture(UINT w, UINT h, UINT d, D3DFORMAT format, int bytes, D3DPOOL pool = D3DPOOL_DEFAULT);
  uint32_t GetLevelCount() override { return 1; }
  HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const void* box, uint32_t flags) override;
  HRESULT UnlockBox(UINT level) override;

  // UpdateTexture: the whole volume from another of the same size and format.
  bool SameShape(const VolumeTexture& o) const { return w_ == o.w_ && h_ == o.h_ && d_ == o.d_ && format_ == o.format_; }
  D3DPOOL Pool() const { return pool_; }
  bool Locked() const { return locked_; }
  void CopyFrom(const VolumeTexture& o) { bits_ = o.bits_; }

 private:
  UINT w_, h_, d_;
  int bytes_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::vector<uint8_t> bits_;
  bool locked_ = false;
};

template <class I>
class Buffer final : public Counted<I> {
 public:
  Buffer(UINT length, const char* kind) : Counted<I>(kind), bits_(length) {}
  HRESULT Lock(UINT offset, UINT size, void** data, uint32_t flags) override;
  HRESULT Unlock() override;

 private:
  std::vector<uint8_t> bits_;
  bool locked_ = false;
};

template <class I>
class Plain final : public Counted<I> {
 public:
  explicit Plain(const char* kind) : Counted<I>(kind) {}
};

class SwapChain final : public Counted<IDirect3DSwapChain9> {
 public:
  explicit SwapChain(Surface* backBuffer) : Counted("SwapChain"), backBuffer_(backBuffer) {}
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty, uint32_t flags) override;
  Surface* BackBuffer() { return backBuffer_; }

 private:
  ~SwapChain() override { backBuffer_->Release(); }
  Surface* backBuffer_;
};

// A colour in the surface's format; false for a format ColorFill does not know.
bool PackColour(D3DFORMAT format, D3DCOLOR colour, uint8_t* out, int* bytes);
// Fills the rectangle (inside the surface) with the packed colour.
void FillRect(Surface* s, const RECT& r, const uint8_t* packed, int bytes);
bool RectInside(const RECT& r, UINT w, UINT h);

}  // namespace d3d9core
