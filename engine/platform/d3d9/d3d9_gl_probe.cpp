// The GL renderer that a user's default rests on, probed once per process in a
// child process: no context, rasteriser thread or driver library of the probe
// stays in the game's, and the driver's messages go nowhere. The child is the
// program itself started anew (spawned and exec'd, never a fork of a process
// whose other threads may hold locks the driver's loading needs), which probes
// before any of its own start-up and ends. In an SDL window: EGL on the window
// system's display (what the window's context will get), else Mesa's
// surfaceless platform.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

extern char** environ;

namespace {

constexpr int kProbeBoundMs = 30000;
// The child: the variable names the window system's platform ("x11",
// "wayland", or empty), and the answer goes to kAnswerFd.
constexpr char kChildVariable[] = "ZARVO_GL_PROBE_CHILD";
constexpr int kAnswerFd = 3;

struct Probe {
  bool done = false;
  bool made = false;  // a GL 3.3 core context was made
  bool contextRead = false;  // a device context was read in the probe's stead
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

// In the child: the answer on fd, then the end, without the program's exit work.
[[noreturn]] void ProbeInChild(int fd, EGLenum windowPlatform) {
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

// A program started as the probe's child probes before the rest of its static
// start-up and ends; the answer's pipe must be there, else it runs as itself.
__attribute__((constructor(101))) void RunAsProbeChild() {
  const char* platform = std::getenv(kChildVariable);
  if (!platform) return;
  struct stat st {};
  if (fstat(kAnswerFd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    unsetenv(kChildVariable);
    return;
  }
  EGLenum egl = 0;
  if (std::strcmp(platform, "x11") == 0) egl = EGL_PLATFORM_X11_KHR;
  if (std::strcmp(platform, "wayland") == 0) egl = EGL_PLATFORM_WAYLAND_KHR;
  ProbeInChild(kAnswerFd, egl);
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Starts this program anew as the probe's child: the answer's pipe as
// kAnswerFd, nothing else open but /dev/null as standard streams, no signal
// blocked or ignored. The child's pid, or -1.
pid_t SpawnChild(int answerFd, const char* platform) {
  const std::string variable = std::string(kChildVariable) + "=" + platform;
  const size_t nameLength = sizeof kChildVariable - 1;
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, kChildVariable, nameLength) != 0 || (*e)[nameLength] != '=') env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char name[] = "zarvo-gl-probe";
  char* argv[] = {name, nullptr};

  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&files) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&files);
    return -1;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  pid_t pid = -1;
  // The dup2 clears close-on-exec, also where the pipe already is kAnswerFd.
  if (posix_spawn_file_actions_adddup2(&files, answerFd, kAnswerFd) == 0 &&
      posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0) == 0 &&
      posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0) == 0 &&
      posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0) == 0 &&
      posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawn(&pid, "/proc/self/exe", &files, &attr, argv, env.data()) != 0)
    pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// What the child answers, read until it ends or the bound passes.
std::string RunProbe() {
  const char* platform = "";
  if (std::strcmp(GetWindowBackendName(), "sdl") == 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* video = SDL_GetCurrentVideoDriver();
    if (video && (std::strcmp(video, "x11") == 0 || std::strcmp(video, "wayland") == 0)) platform = video;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = SpawnChild(fds[1], platform);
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

// The renderer of a context the GL device would draw with: its own on the
// game's window where that is made for OpenGL, else the surfaceless one;
// empty when none can be made. The context goes at once.
std::string DeviceContextRenderer() {
  std::shared_ptr<d3d9gl::Context> c = d3d9gl::Context::ForWindow(GetFirstLiveWindow());
  const bool onWindow = c != nullptr;
  if (!c) c = d3d9gl::Context::Get();
  if (!c || !c->Bind()) return {};
  const GLubyte* renderer = glGetString(GL_RENDERER);
  std::string name = renderer ? reinterpret_cast<const char*>(renderer) : "";
  if (!onWindow) c->Unbind();
  return name;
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

GLProbeAnswer ProbeGLRendererOnDeviceContext() {
  TheProbe();
  if (!g_probe.made && !g_probe.contextRead) {
    g_probe.contextRead = true;
    g_probe.renderer = DeviceContextRenderer();
    g_probe.made = !g_probe.renderer.empty();
  }
  return ProbeGLRenderer();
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
