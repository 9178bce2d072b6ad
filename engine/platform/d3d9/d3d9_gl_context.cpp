// The headless GL context: EGL on Mesa's surfaceless platform, a 3.3 core
// context made current without a surface. One context for the process while
// any GL object lives; it goes with the last one.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/d3d9/d3d9_gl_internal.h"

namespace d3d9gl {
namespace {

std::atomic<size_t> g_names{0};
std::weak_ptr<Context> g_context;
int g_available = -1;  // -1 not tried yet

struct EglState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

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
  return true;
}

}  // namespace

struct Context::Egl : EglState {};

std::shared_ptr<Context> Context::Get() {
  if (auto c = g_context.lock()) return c;
  if (g_available == 0) return nullptr;
  auto egl = std::make_unique<Egl>();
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

bool Context::Current() const { return egl_ && eglGetCurrentContext() == egl_->context; }

bool Context::Bind() {
  if (!egl_) return false;
  if (eglGetCurrentContext() == egl_->context) return true;
  return eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) == EGL_TRUE;
}

Context::~Context() {
  if (egl_ && eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    DrainDeletes();
  }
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

void Context::DrainDeletes() {
  std::vector<std::pair<NameKind, GLuint>> list;
  {
    std::lock_guard<std::mutex> lock(deleteMutex_);
    list.swap(deletes_);
  }
  for (auto [kind, name] : list) {
    switch (kind) {
      case NameKind::Texture: glDeleteTextures(1, &name); break;
      case NameKind::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
      case NameKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
      case NameKind::Buffer: glDeleteBuffers(1, &name); break;
      case NameKind::Sampler: glDeleteSamplers(1, &name); break;
      case NameKind::Program: glDeleteProgram(name); break;
      case NameKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    }
    --g_names;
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
size_t D3D9GLLiveNameCount() { return d3d9gl::g_names; }
bool D3D9GLContextLive() { return !d3d9gl::g_context.expired(); }
