// The X error guard around GL work on an SDL window (compiled alone: Xlib's
// macros would break the units after it).
#include "platform/window/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/os/os.h"

namespace {

int g_depth = 0;
XErrorHandler g_previous = nullptr;
Display* g_display = nullptr;  // the display to wait on when the last guard ends
int g_errors = 0;
XErrorEvent g_first{};
bool g_glFailed = false;

int KeepError(Display*, XErrorEvent* e) {
  if (g_errors++ == 0) g_first = *e;
  return 0;
}

Display* X11DisplayOf(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

}  // namespace

XErrorGuard::XErrorGuard() {
  if (g_depth++ == 0) {
    g_errors = 0;
    g_display = nullptr;
    g_previous = XSetErrorHandler(KeepError);
  }
  errorsAtStart_ = g_errors;
}

XErrorGuard::~XErrorGuard() {
  if (--g_depth > 0) return;
  if (g_display) XSync(g_display, False);
  XSetErrorHandler(g_previous);
  g_previous = nullptr;
  g_display = nullptr;
}

bool XErrorGuard::Failed(SDL_Window* window) {
  if (Display* d = X11DisplayOf(window)) {
    g_display = d;
    XSync(d, False);
  }
  return g_errors > errorsAtStart_;
}

std::string XErrorGuard::What() const {
  if (g_errors <= errorsAtStart_) return {};
  char text[64];
  std::snprintf(text, sizeof text, "X error %d in request %d.%d", g_first.error_code, g_first.request_code,
                g_first.minor_code);
  return text;
}

bool WindowGLFailed() { return g_glFailed; }

void NoteWindowGLFailed(const char* what, const std::string& error) {
  if (g_glFailed) return;
  g_glFailed = true;
  PlatformNotice((std::string("GL failed on the window (") + what + ": " + error +
                  "); the software renderer draws, shown by SDL's software renderer\n")
                     .c_str());
}

void ResetWindowGLFailedForTest() { g_glFailed = false; }
