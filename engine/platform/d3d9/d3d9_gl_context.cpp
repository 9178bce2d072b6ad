// The GL contexts. Headless: EGL on Mesa's surfaceless platform, a 3.3 core
// context made current without a surface, one for the process while any GL
// object lives; it goes with the last one. On a desktop: a device's 3.3 core
// context on the game's SDL window, which is handed to it from the GDI
// presentation while it lives. Only one API's context can be current on a
// thread, so each lets go of the other's before it binds.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/gdi/present.h"
#include "platform/window/window_x11.h"

namespace d3d9gl {
namespace {

std::atomic<size_t> g_names{0};
std::weak_ptr<Context> g_context;
int g_available = -1;  // -1 not tried yet
bool g_noSurfaceless = false;
}  // namespace (Context::Egl derives from EglState, which has to be outside it)

struct EglState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Once a context is made, the libraries the GL implementation loaded (its
// driver, its compiler) stay loaded for the rest of the process: a device made
// again after a mode change does not load them anew, and leak reports at exit
// still name them.
void KeepLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && info->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names)
    if (void* h = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
}

bool MakeEgl(EglState* out) {
  auto getDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) return false;
  EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) return false;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return false;
  const char* ext = eglQueryString(d, EGL_EXTENSIONS);
  if (!ext || !std::strstr(ext, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(d);
    return false;
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (c == EGL_NO_CONTEXT) {
    eglTerminate(d);
    return false;
  }
  if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
    eglDestroyContext(d, c);
    eglTerminate(d);
    return false;
  }
  out->display = d;
  out->context = c;
  KeepLoadedLibraries();
  return true;
}

// SDL's current context, when SDL's video runs and one is current.
SDL_GLContext SdlCurrent() { return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr; }

// An SDL window context made for a renderer or a device, let go so that an EGL
// context can be made current.
void ReleaseSdlCurrent() {
  if (SdlCurrent()) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

// SDL's GL attributes while a device context is made; the old ones come back.
class ContextAttributes {
 public:
  ContextAttributes() {
    for (size_t i = 0; i < kCount; ++i) SDL_GL_GetAttribute(kNames[i], &old_[i]);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  }
  ~ContextAttributes() {
    for (size_t i = 0; i < kCount; ++i) SDL_GL_SetAttribute(kNames[i], old_[i]);
  }

 private:
  static constexpr size_t kCount = 4;
  static constexpr SDL_GLattr kNames[kCount] = {SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
                                                SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_FLAGS};
  int old_[kCount] = {};
};

}  // namespace

struct Context::Egl : EglState {};

std::shared_ptr<Context> Context::ForWindow(HWND window) {
  if (!window || std::strcmp(GetWindowBackendName(), "sdl") != 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Window* sw = static_cast<SDL_Window*>(GetNativeWindow(window));
  if (!sw || !(SDL_GetWindowFlags(sw) & SDL_WINDOW_OPENGL) || WindowGLFailed()) return nullptr;
  // The renderer goes first: it may hold a context of its own on the window.
  HandWindowToGL(window);
  if (eglGetCurrentContext() != EGL_NO_CONTEXT)
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  SDL_GLContext gl = nullptr;
  GLint major = 0, minor = 0;
  {
    // A GL library that fails on the window's display: no context.
    XErrorGuard guard;
    {
      ContextAttributes attributes;
      gl = SDL_GL_CreateContext(sw);
    }
    if (gl && SDL_GL_MakeCurrent(sw, gl) == 0) {
      glGetIntegerv(GL_MAJOR_VERSION, &major);
      glGetIntegerv(GL_MINOR_VERSION, &minor);
    }
    if (guard.Failed(sw)) {
      NoteWindowGLFailed("a GL 3.3 core context", guard.What());
      major = minor = 0;
    }
    if (!gl || major * 10 + minor < 33) {
      if (gl) SDL_GL_DeleteContext(gl);
      gl = nullptr;
    }
  }
  if (!gl) {
    HandWindowBackFromGL(window);
    return nullptr;
  }
  KeepLoadedLibraries();
  std::shared_ptr<Context> c(new Context);
  c->window_ = sw;
  c->glContext_ = gl;
  c->windowId_ = SDL_GetWindowID(sw);
  c->hwnd_ = window;
  return c;
}

bool Context::WindowAlive() const {
  return window_ && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(windowId_) == window_;
}

bool Context::SetSwapInterval(int interval) {
  if (!window_ || !Bind()) return false;
  if (interval != swapInterval_) {
    swapOk_ = SDL_GL_SetSwapInterval(interval) == 0;
    swapInterval_ = interval;
  }
  return swapOk_;
}

std::shared_ptr<Context> Context::Get() {
  if (auto c = g_context.lock()) return c;
  if (g_available == 0 || g_noSurfaceless) return nullptr;
  auto egl = std::make_unique<Egl>();
  ReleaseSdlCurrent();
  if (!MakeEgl(egl.get())) {
    g_available = 0;
    return nullptr;
  }
  g_available = 1;
  std::shared_ptr<Context> c(new Context);
  c->egl_ = std::move(egl);
  g_context = c;
  return c;
}

bool Context::Current() const {
  if (egl_) return eglGetCurrentContext() == egl_->context;
  // SDL may make its window contexts with EGL: then its context is EGL's current one.
  const EGLContext egl = eglGetCurrentContext();
  return glContext_ && SdlCurrent() == glContext_ && (egl == EGL_NO_CONTEXT || egl == glContext_);
}

bool Context::Bind() {
  if (Current()) return true;
  if (egl_) {
    ReleaseSdlCurrent();
    return eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) == EGL_TRUE;
  }
  if (!WindowAlive()) return false;
  const EGLContext egl = eglGetCurrentContext();
  if (egl != EGL_NO_CONTEXT && egl != glContext_)
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), glContext_) == 0;
}

void Context::Unbind() {
  if (egl_ && eglGetCurrentContext() == egl_->context)
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Context::~Context() {
  if (glContext_) {
    // A window already gone took the context's use with it: the names are only forgotten.
    const bool bound = Bind();
    DrainDeletes(bound);
    if (bound) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GL_DeleteContext(glContext_);
    HandWindowBackFromGL(hwnd_);
    return;
  }
  if (egl_ && Bind()) DrainDeletes();
  if (egl_) {
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl_->display, egl_->context);
    eglTerminate(egl_->display);
    eglReleaseThread();
  }
}

void Context::Delete(NameKind kind, GLuint name) {
  if (!name) return;
  {
    std::lock_guard<std::mutex> lock(deleteMutex_);
    deletes_.push_back({kind, name});
  }
  if (Current()) DrainDeletes();
}

void Context::DrainDeletes(bool gl) {
  std::vector<std::pair<NameKind, GLuint>> list;
  {
    std::lock_guard<std::mutex> lock(deleteMutex_);
    list.swap(deletes_);
  }
  for (auto [kind, name] : list) {
    --g_names;
    if (!gl) continue;
    switch (kind) {
      case NameKind::Texture: glDeleteTextures(1, &name); break;
      case NameKind::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
      case NameKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
      case NameKind::Buffer: glDeleteBuffers(1, &name); break;
      case NameKind::Sampler: glDeleteSamplers(1, &name); break;
      case NameKind::Program: glDeleteProgram(name); break;
      case NameKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    }
  }
}

GLuint Context::Make(NameKind kind) {
  GLuint name = 0;
  switch (kind) {
    case NameKind::Texture: glGenTextures(1, &name); break;
    case NameKind::Renderbuffer: glGenRenderbuffers(1, &name); break;
    case NameKind::Framebuffer: glGenFramebuffers(1, &name); break;
    case NameKind::Buffer: glGenBuffers(1, &name); break;
    case NameKind::Sampler: glGenSamplers(1, &name); break;
    case NameKind::Program: name = glCreateProgram(); break;
    case NameKind::VertexArray: glGenVertexArrays(1, &name); break;
  }
  if (name) ++g_names;
  return name;
}

}  // namespace d3d9gl

bool GLContextAvailable() {
  if (d3d9gl::g_available < 0) d3d9gl::Context::Get();
  return d3d9gl::g_available == 1;
}
void SetGLSurfacelessDisabledForTest(bool disabled) { d3d9gl::g_noSurfaceless = disabled; }
size_t D3D9GLLiveNameCount() { return d3d9gl::g_names; }
bool D3D9GLContextLive() { return !d3d9gl::g_context.expired(); }
