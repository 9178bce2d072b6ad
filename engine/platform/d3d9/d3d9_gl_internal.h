// Inside of the GL device: the context, the GL side of surfaces and the device.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_core_internal.h"
#include "platform/d3d9/d3d9_gl.h"

namespace d3d9gl {

enum class NameKind { Texture, Renderbuffer, Framebuffer, Buffer, Sampler, Program, VertexArray };

// A context. GL names are made and deleted through it; a name let go while the
// context is not current on this thread waits for the next drain. Headless it
// is the process's EGL surfaceless context; on a desktop a device's own context
// on the game's SDL window, which it owns while the context lives.
class Context {
 public:
  static std::shared_ptr<Context> Get();  // null without a context
  // A 3.3 core context on window's SDL window, made current; null when the
  // window is no SDL window made for OpenGL or no such context can be made.
  static std::shared_ptr<Context> ForWindow(HWND window);
  ~Context();
  // The SDL_Window the context draws to, or null for the surfaceless one.
  void* Window() const { return window_; }
  HWND WindowHandle() const { return hwnd_; }
  // The swap interval of the window as last set; -1 before the first.
  int SwapInterval() const { return swapInterval_; }
  // Sets it; false when the system refuses.
  bool SetSwapInterval(int interval);
  bool Current() const;
  // Makes the context current on this thread when another took its place.
  bool Bind();
  // Lets go of the surfaceless context, so that a window's renderer can make
  // its own current (only one API's context can be current on a thread).
  void Unbind();
  GLuint Make(NameKind kind);
  void Delete(NameKind kind, GLuint name);
  // Deletes the names let go; with gl false (the context cannot be made
  // current) only forgets them, as deleting the context frees them.
  void DrainDeletes(bool gl = true);
  // Counts images gone, so that a framebuffer never keeps one that went.
  void ImageGone() { ++imagesGone_; }
  uint64_t ImagesGone() const { return imagesGone_; }

 private:
  Context() = default;
  bool WindowAlive() const;
  struct Egl;
  std::unique_ptr<Egl> egl_;
  void* window_ = nullptr;     // SDL_Window*
  void* glContext_ = nullptr;  // SDL_GLContext
  uint32_t windowId_ = 0;
  HWND hwnd_ = nullptr;
  int swapInterval_ = -1;
  bool swapOk_ = false;
  std::mutex deleteMutex_;
  std::vector<std::pair<NameKind, GLuint>> deletes_;
  std::atomic<uint64_t> imagesGone_{0};
};

// How a Direct3D format lives in GL.
struct FormatMap {
  D3DFORMAT d3d;
  GLenum internal, format, type;
  GLint swizzle[4];
  bool compressed;
  bool depth;
  uint32_t xMask;  // bits of a pixel that the format leaves unused (read back as 0)
  int bytes;       // per pixel (per block when compressed)
};
const FormatMap* FindFormat(D3DFORMAT format);

// The GL object of a texture, render target, plain surface or depth surface.
struct GLImage {
  std::shared_ptr<Context> context;
  GLuint name = 0;
  bool renderbuffer = false;
  const FormatMap* format = nullptr;
  std::vector<bool> glNewer;  // per level: GL holds pixels the memory lacks
  ~GLImage() {
    context->ImageGone();
    context->Delete(renderbuffer ? NameKind::Renderbuffer : NameKind::Texture, name);
  }
};

// One level of a GLImage on its memory-core surface.
class LevelMirror final : public d3d9core::SurfaceMirror {
 public:
  LevelMirror(std::shared_ptr<GLImage> image, UINT level) : image_(std::move(image)), level_(level) {}
  void BeforeLock(d3d9core::Surface* surface) override { SyncToMemory(surface); }
  void AfterUnlock(d3d9core::Surface* surface) override { Upload(surface, nullptr); }
  // Reads GL into the memory when GL is newer.
  void SyncToMemory(d3d9core::Surface* surface);
  // Uploads the memory of rect (whole level when null) into GL.
  void Upload(d3d9core::Surface* surface, const RECT* rect);
  void MarkGLNewer() { image_->glNewer[level_] = true; }
  GLImage* Image() const { return image_.get(); }
  UINT Level() const { return level_; }

 private:
  std::shared_ptr<GLImage> image_;
  UINT level_;
};

inline d3d9core::Surface* Core(IDirect3DSurface9* s) { return static_cast<d3d9core::Surface*>(s); }
inline LevelMirror* MirrorOf(IDirect3DSurface9* s) {
  return s ? dynamic_cast<LevelMirror*>(Core(s)->Mirror()) : nullptr;
}
// Reads a level of a GL texture (or a framebuffer's colour) as the D3D format's bytes, rows tight.
std::vector<uint8_t> ReadLevel(const GLImage& image, UINT level, UINT w, UINT h);

// What GL answers, gathered when the Direct3D object is made.
struct GLInfo {
  std::string version, renderer;
  int maxTexture = 0, textureUnits = 0;
  bool s3tc = false;
};

// The profile the memory core answers with on this GL.
D3D9Profile MakeGLProfile(const GLInfo& info);
GLInfo QueryGLInfo();

// Fragment program key: everything the generated GLSL depends on.
struct StageKey {
  uint32_t colorOp, colorArg[3], alphaOp, alphaArg[3], result, texCoord;
  uint32_t hasTexture;
};
struct ProgramKey {
  std::vector<StageKey> stages;
  uint32_t alphaFunc = 8;  // 8: always (no test)
  bool flat = false;
  int texCoords = 0;
  bool operator<(const ProgramKey& o) const;
};
std::string VertexShaderSource(const ProgramKey& key);
std::string FragmentShaderSource(const ProgramKey& key);

}  // namespace d3d9gl
