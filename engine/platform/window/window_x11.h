// X errors of GL work on an SDL window. Xlib's default handler ends the program
// at any X error, and a GL library whose driver cannot load makes them while a
// window's visual or a context is made. While a guard lives, X errors are kept
// instead; the guard waits for the server's answers before it lets go.
// Main thread only.
#pragma once
#include <string>

struct SDL_Window;

class XErrorGuard {
 public:
  XErrorGuard();
  ~XErrorGuard();
  XErrorGuard(const XErrorGuard&) = delete;
  XErrorGuard& operator=(const XErrorGuard&) = delete;
  // Waits until the X server has answered every request so far on the
  // window's display (none off X11, or without a window); true when an X error
  // came since the guard began.
  bool Failed(SDL_Window* window);
  // The first of them, as "X error C in request M.m"; empty when none came.
  std::string What() const;

 private:
  int errorsAtStart_ = 0;
};

// GL failed on a window of this process: later windows are made without
// OpenGL and SDL's software renderer shows the frames. The first failure
// writes why, with what failed, to the log.
bool WindowGLFailed();
void NoteWindowGLFailed(const char* what, const std::string& error);
// Test switch: forgets a failure.
void ResetWindowGLFailedForTest();
