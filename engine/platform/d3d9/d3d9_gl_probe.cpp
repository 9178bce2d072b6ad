// The GL renderer that a user's default rests on, probed once per process in a
// child process: no context, rasteriser thread or driver library of the probe
// stays in the game's, and the driver's messages go nowhere. In an SDL window:
// EGL on the window system's display (what the window's context will get),
// else Mesa's surfaceless platform.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

constexpr int kProbeBoundMs = 30000;

struct Probe {
  bool done = false;
  bool made = false;  // a GL 3.3 core context was made
  std::string renderer, driver;
};
Probe g_probe;
bool g_noted = false;

// A 3.3 core context on platform's default display, made current without a
// surface: its GL_RENDERER, a line feed, the EGL driver's name (empty when
// EGL does not say) and a line feed; empty when none can be made.
std::string ProbeOn(EGLenum platform) {
  auto getDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) return {};
  EGLDisplay d = getDisplay(platform, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return {};
  const char* ext = eglQueryString(d, EGL_EXTENSIONS);
  if (!ext || !std::strstr(ext, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) return {};
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (c == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) return {};
  const GLubyte* renderer = glGetString(GL_RENDERER);
  if (!renderer) return {};
  std::string out = reinterpret_cast<const char*>(renderer);
  out += '\n';
  using DriverName = const char* (*)(EGLDisplay);
  if (std::strstr(ext, "EGL_MESA_query_driver"))
    if (auto name = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName")))
      if (const char* n = name(d)) out += n;
  return out + '\n';
}

// In the child: the answer on fd, then the end, without the parent's exit work.
[[noreturn]] void ProbeInChild(int fd, EGLenum windowPlatform) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
  }
  std::string text;
  if (windowPlatform) text = ProbeOn(windowPlatform);
  if (text.empty()) text = ProbeOn(EGL_PLATFORM_SURFACELESS_MESA);
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  _exit(0);
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// What the child answers, read until it ends or the bound passes.
std::string RunProbe() {
  EGLenum platform = 0;
  if (std::strcmp(GetWindowBackendName(), "sdl") == 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* video = SDL_GetCurrentVideoDriver();
    if (video && std::strcmp(video, "x11") == 0) platform = EGL_PLATFORM_X11_KHR;
    if (video && std::strcmp(video, "wayland") == 0) platform = EGL_PLATFORM_WAYLAND_KHR;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ProbeInChild(fds[1], platform);
  }
  close(fds[1]);
  std::string text;
  if (pid > 0) {
    const int64_t end = MonotonicMs() + kProbeBoundMs;
    for (;;) {
      const int64_t left = end - MonotonicMs();
      if (left <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buf[256];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    // A child that hangs in its driver is ended; one that answered is ending.
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  return text;
}

const Probe& TheProbe() {
  if (g_probe.done) return g_probe;
  const std::string text = RunProbe();
  g_probe.done = true;
  const size_t first = text.find('\n');
  const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  g_probe.made = second != std::string::npos && first > 0;
  if (g_probe.made) {
    g_probe.renderer = text.substr(0, first);
    g_probe.driver = text.substr(first + 1, second - first - 1);
  }
  return g_probe;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool IsSoftwareGLRenderer(const char* renderer, const char* driver) {
  const std::string r = Lower(renderer ? renderer : "");
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver"})
    if (r.find(name) != std::string::npos) return true;
  const std::string d = Lower(driver ? driver : "");
  return d == "swrast" || d == "kms_swrast";
}

GLProbeAnswer ProbeGLRenderer() {
  const Probe& p = TheProbe();
  if (!p.made) return GLProbeAnswer::Unknown;
  return IsSoftwareGLRenderer(p.renderer.c_str(), p.driver.c_str()) ? GLProbeAnswer::Software
                                                                      : GLProbeAnswer::Accelerated;
}

const char* ProbedGLRendererName() { return TheProbe().renderer.c_str(); }

void NoteDisplayDevice(const std::string& line) {
  if (g_noted) return;
  g_noted = true;
  PlatformNotice(("Display device: " + line + "\n").c_str());
}

void SetGLProbeForTest(const char* renderer, const char* driver) {
  g_probe = Probe{};
  g_noted = false;
  if (!renderer) return;
  g_probe.done = true;
  g_probe.made = renderer[0] != 0;
  g_probe.renderer = renderer;
  g_probe.driver = driver ? driver : "";
}
