// SDL2 window backend. Window mode: a shown, non-resizable window of the
// client size. Full screen (a topmost popup): a borderless window of the size of
// the display it is on, also where no window manager makes it full screen; the
// client keeps its logical size and the picture is scaled into
// GetWindowPresentRect, which follows the size the window really has. SDL events
// become window messages.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_x11.h"

namespace {

const char* const kDataKey = "zarvo.window";

UINT ScancodeToVk(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_7;  // "^" on the Japanese layout
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_3;  // "@"
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_4;  // "["
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_6;  // "]"
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_PLUS;  // ";"
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_1;  // ":"
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_INTERNATIONAL1: return VK_OEM_102;  // "\" "_"
    case SDL_SCANCODE_INTERNATIONAL3: return VK_OEM_5;  // yen
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1: return VK_NUMPAD0 + 1;
    case SDL_SCANCODE_KP_2: return VK_NUMPAD0 + 2;
    case SDL_SCANCODE_KP_3: return VK_NUMPAD0 + 3;
    case SDL_SCANCODE_KP_4: return VK_NUMPAD0 + 4;
    case SDL_SCANCODE_KP_5: return VK_NUMPAD0 + 5;
    case SDL_SCANCODE_KP_6: return VK_NUMPAD0 + 6;
    case SDL_SCANCODE_KP_7: return VK_NUMPAD0 + 7;
    case SDL_SCANCODE_KP_8: return VK_NUMPAD0 + 8;
    case SDL_SCANCODE_KP_9: return VK_NUMPAD0 + 9;
    case SDL_SCANCODE_LSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: return VK_MENU;
    default: return 0;
  }
}

// UTF-8 text to code page 932, character by character: a character that the
// code page lacks is dropped, the others survive.
std::string ToCp932(const char* utf8) {
  std::string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    int len = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 1;
    char one[5] = {0, 0, 0, 0, 0};
    int i = 0;
    for (; i < len && p[i]; ++i) one[i] = static_cast<char>(p[i]);
    p += i;
    if (len == 1 && static_cast<unsigned char>(one[0]) < 0x80) {
      out += one[0];
      continue;
    }
    out += Utf8ToCodePage(932, one);
  }
  return out;
}

int Utf8CharCount(const char* utf8, int bytes) {
  int n = 0;
  for (int i = 0; i < bytes && utf8[i]; ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// Whether libwayland could find a compositor's socket at all.
bool WaylandReachable() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return (socket && *socket) || (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

class SdlBackend final : public WindowBackend {
 public:
  const char* Name() const override { return "sdl"; }

  bool Start() override {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Unless SDL_VIDEODRIVER names one, only drivers of a real display: SDL
    // would otherwise end up on its invisible offscreen driver. Wayland is
    // left out where its library could only complain that it finds no socket.
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool chosen = named && *named;
    std::string drivers;
    for (int i = 0, n = chosen ? 0 : SDL_GetNumVideoDrivers(); i < n; ++i) {
      const char* d = SDL_GetVideoDriver(i);
      if (!d || std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0) continue;
      if (std::strcmp(d, "wayland") == 0 && !WaylandReachable()) continue;
      drivers += drivers.empty() ? d : std::string(",") + d;
    }
    if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "none" : drivers.c_str());
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!chosen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!up) {
      std::fprintf(stderr, "zarvo: no display could be opened (%s); ZARVO_VIDEO=headless runs without one\n",
                   SDL_GetError());
      return false;
    }
    started_ = true;
    SDL_StartTextInput();
    return true;
  }

  void Stop() override {
    if (!started_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    started_ = false;
  }

  void DesktopSize(int* width, int* height) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      *width = 640;
      *height = 480;
      return;
    }
    *width = mode.w;
    *height = mode.h;
  }

  int DesktopColorBits() override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    return bytes > 0 ? bytes * 8 : 32;
  }

  bool CreateNative(WindowObject* w) override {
    if (!started_) return false;
    bool full = IsFullScreenStyle(w->style, w->exStyle);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (full)
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    else if ((w->style & WS_CAPTION) != WS_CAPTION)
      flags |= SDL_WINDOW_BORDERLESS;
    RECT in = FrameInsets(w->style, w->exStyle);
    int x = w->windowRect.left + in.left, y = w->windowRect.top + in.top;
    int cw = w->clientWidth > 0 ? w->clientWidth : 1, ch = w->clientHeight > 0 ? w->clientHeight : 1;
    if (full) {
      // Made with the display's place and size: a system without a window manager
      // keeps the window as made.
      const SDL_Rect d = DisplayBounds(DisplayAt(x, y));
      x = d.x, y = d.y, cw = d.w, ch = d.h;
    }
    std::string title = CodePageToUtf8(932, w->title.c_str());
    SDL_Window* sw = nullptr;
    // Made for OpenGL when the GL device is to draw: on a software rasteriser
    // even the window's visual would start the rasteriser's threads. SDL makes
    // a context to learn GL's extensions: a GL library that fails there gets a
    // plain window.
    if (SelectedD3D9Backend() == D3D9Backend::GL && !WindowGLFailed()) {
      XErrorGuard guard;
      sw = SDL_CreateWindow(title.c_str(), x, y, cw, ch, flags | SDL_WINDOW_OPENGL);
      if (sw && guard.Failed(sw)) {
        SDL_DestroyWindow(sw);
        sw = nullptr;
      }
      if (!sw) sw = SDL_CreateWindow(title.c_str(), x, y, cw, ch, flags);
      if (guard.Failed(sw)) NoteWindowGLFailed("its visual", guard.What());
    }
    if (!sw) sw = SDL_CreateWindow(title.c_str(), x, y, cw, ch, flags);
    if (!sw) return false;
    SDL_SetWindowData(sw, kDataKey, w);
    w->native = sw;
    return true;
  }

  void DestroyNative(WindowObject* w) override {
    if (!w->native) return;
    SDL_Window* sw = static_cast<SDL_Window*>(w->native);
    SDL_SetWindowData(sw, kDataKey, nullptr);
    SDL_DestroyWindow(sw);
    w->native = nullptr;
  }

  void ApplyGeometry(WindowObject* w) override {
    SDL_Window* sw = static_cast<SDL_Window*>(w->native);
    if (!sw) return;
    bool full = IsFullScreenStyle(w->style, w->exStyle);
    bool isFull = (SDL_GetWindowFlags(sw) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full) {
      if (!isFull) {
        // Borderless over the whole display first, for a system that does not
        // resize full-screen windows itself.
        const SDL_Rect d = DisplayBounds(DisplayOf(sw));
        SDL_SetWindowBordered(sw, SDL_FALSE);
        SDL_SetWindowSize(sw, d.w, d.h);
        SDL_SetWindowPosition(sw, d.x, d.y);
        SDL_SetWindowFullscreen(sw, SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      return;  // the client keeps its logical size
    }
    if (isFull) SDL_SetWindowFullscreen(sw, 0);
    SDL_SetWindowBordered(sw, (w->style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    if (w->clientWidth > 0 && w->clientHeight > 0) SDL_SetWindowSize(sw, w->clientWidth, w->clientHeight);
    RECT in = FrameInsets(w->style, w->exStyle);
    SDL_SetWindowPosition(sw, w->windowRect.left + in.left, w->windowRect.top + in.top);
    int aw = 0, ah = 0;
    SDL_GetWindowSize(sw, &aw, &ah);
    if (aw > 0 && ah > 0 && w->clientWidth > 0 && w->clientHeight > 0) {
      w->clientWidth = aw;
      w->clientHeight = ah;
    }
  }

  void OutputSize(WindowObject* w, int* width, int* height) override {
    if (w->native) SDL_GetWindowSizeInPixels(static_cast<SDL_Window*>(w->native), width, height);
  }

  RECT WorkArea(WindowObject* w) override {
    const int display = w && w->native ? DisplayOf(static_cast<SDL_Window*>(w->native)) : 0;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) r = DisplayBounds(display);
    return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
  }

  void Show(WindowObject* w, int command) override {
    SDL_Window* sw = static_cast<SDL_Window*>(w->native);
    if (!sw) return;
    if (command == SW_HIDE)
      SDL_HideWindow(sw);
    else if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)
      SDL_MinimizeWindow(sw);
    else {
      SDL_ShowWindow(sw);
      if (command == SW_RESTORE) SDL_RestoreWindow(sw);
    }
  }

  void Raise(WindowObject* w) override {
    if (w->native) SDL_RaiseWindow(static_cast<SDL_Window*>(w->native));
  }

  void SetTitle(WindowObject* w) override {
    if (!w->native) return;
    std::string title = CodePageToUtf8(932, w->title.c_str());
    SDL_SetWindowTitle(static_cast<SDL_Window*>(w->native), title.c_str());
  }

  void PumpEvents() override {
    if (!started_) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
  }

  void SetCursorVisible(bool visible) override {
    if (started_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  bool GetCursorPos(POINT* point) override {
    WindowObject* w = FirstLiveWindow();
    if (w && w->native && IsFullScreenStyle(w->style, w->exStyle)) {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      MapToClient(w, &x, &y);
      *point = {x, y};
      return true;
    }
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return true;
  }

  void SetCursorPos(int x, int y) override { SDL_WarpMouseGlobal(x, y); }

  bool HasClipboardText() override { return SDL_HasClipboardText() == SDL_TRUE; }

  std::string GetClipboardText() override {
    char* text = SDL_GetClipboardText();
    if (!text) return std::string();
    std::string out = ToCp932(text);
    SDL_free(text);
    return out;
  }

  void SetClipboardText(const std::string& text) override {
    std::string utf8 = CodePageToUtf8(932, text.c_str());
    SDL_SetClipboardText(utf8.c_str());
  }

  void SetScreenSaverAllowed(bool allowed) override {
    if (!started_) return;
    if (allowed)
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  }

  void SetImeEnabled(WindowObject*, bool enabled) override {
    if (!enabled && composing_) {
      composing_ = false;
      SetImeComposition(std::string(), 0);
    }
  }

  bool UsesInstanceLock() const override { return true; }

 private:
  static WindowObject* FromId(Uint32 id) {
    SDL_Window* sw = SDL_GetWindowFromID(id);
    if (!sw) return nullptr;
    WindowObject* w = static_cast<WindowObject*>(SDL_GetWindowData(sw, kDataKey));
    return IsLiveWindow(w) ? w : nullptr;
  }

  static int DisplayOf(SDL_Window* sw) {
    const int i = SDL_GetWindowDisplayIndex(sw);
    return i < 0 ? 0 : i;
  }

  // The display that holds the point, else the primary one.
  static int DisplayAt(int x, int y) {
    const SDL_Point p{x, y};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return i;
    }
    return 0;
  }

  static SDL_Rect DisplayBounds(int display) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(display, &r) == 0 && r.w > 0 && r.h > 0) return r;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return SDL_Rect{0, 0, 640, 480};
    return SDL_Rect{0, 0, mode.w, mode.h};
  }

  // Window coordinates (SDL's mouse positions) to the client's logical ones.
  static void MapToClient(WindowObject* w, int* x, int* y) {
    RECT pr;
    if (!GetWindowPresentRect(w, &pr)) return;
    int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
    if (pw <= 0 || ph <= 0) return;
    SDL_Window* sw = static_cast<SDL_Window*>(w->native);
    int ww = 0, wh = 0, ow = 0, oh = 0;
    if (sw) {
      SDL_GetWindowSize(sw, &ww, &wh);
      SDL_GetWindowSizeInPixels(sw, &ow, &oh);
    }
    // The present rectangle is in pixels of the drawable.
    const int64_t px = ww > 0 && ow > 0 ? static_cast<int64_t>(*x) * ow / ww : *x;
    const int64_t py = wh > 0 && oh > 0 ? static_cast<int64_t>(*y) * oh / wh : *y;
    *x = static_cast<int>((px - pr.left) * w->clientWidth / pw);
    *y = static_cast<int>((py - pr.top) * w->clientHeight / ph);
  }

  void Translate(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        PostQuitMessage(0);
        break;
      case SDL_WINDOWEVENT:
        WindowEvent(ev.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Key(ev.key);
        break;
      case SDL_TEXTINPUT:
        Text(ev.text);
        break;
      case SDL_TEXTEDITING:
        Editing(ev.edit);
        break;
      case SDL_MOUSEMOTION:
        if (WindowObject* w = FromId(ev.motion.windowID)) {
          int x = ev.motion.x, y = ev.motion.y;
          MapToClient(w, &x, &y);
          PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (WindowObject* w = FromId(ev.button.windowID)) {
          bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          UINT msg = 0;
          if (ev.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          if (ev.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          if (ev.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          if (!msg) break;
          int x = ev.button.x, y = ev.button.y;
          MapToClient(w, &x, &y);
          PostMessageA(w, msg, 0, MAKELPARAM(x, y));
        }
        break;
      default:
        break;
    }
  }

  void WindowEvent(const SDL_WindowEvent& e) {
    WindowObject* w = FromId(e.windowID);
    if (!w) return;
    bool full = IsFullScreenStyle(w->style, w->exStyle);
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        PostMessageA(w, WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT_MOVED:
        if (!full) NotifyClientMoved(w, e.data1, e.data2);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!full && e.data1 > 0 && e.data2 > 0) NotifyClientResized(w, e.data1, e.data2);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        NotifyMinimized(w, true);
        break;
      case SDL_WINDOWEVENT_RESTORED:
        NotifyMinimized(w, false);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetApplicationActive(w, 1);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        SetApplicationActive(w, 0);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        InvalidateRect(w, nullptr, 0);
        break;
      default:
        break;
    }
  }

  void Key(const SDL_KeyboardEvent& k) {
    WindowObject* w = FromId(k.windowID);
    if (!w) w = FirstLiveWindow();
    if (!w) return;
    UINT vk = ScancodeToVk(k.keysym.scancode);
    if (!vk) return;
    bool down = k.type == SDL_KEYDOWN;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    LPARAM l = 1 | (static_cast<LPARAM>(k.keysym.scancode & 0xFF) << 16);
    if (down && k.repeat) l |= LPARAM{1} << 30;
    if (!down) l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    PostMessageA(w, msg, vk, l);
    if (!down || alt) return;
    // The characters that a key down makes without text input.
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    int ch = 0;
    if (vk == VK_RETURN) ch = 13;
    if (vk == VK_BACK) ch = 8;
    if (vk == VK_TAB) ch = 9;
    if (vk == VK_ESCAPE) ch = 27;
    if (ctrl && vk >= 'A' && vk <= 'Z') ch = static_cast<int>(vk - 'A' + 1);
    if (ch) PostMessageA(w, WM_CHAR, static_cast<WPARAM>(ch), l);
  }

  void Text(const SDL_TextInputEvent& t) {
    WindowObject* w = FromId(t.windowID);
    if (!w) w = FirstLiveWindow();
    if (!w) return;
    std::string bytes = ToCp932(t.text);
    if (composing_ && IsImeEnabledFor(w)) {
      composing_ = false;
      SetImeResult(bytes);
      SetImeComposition(std::string(), 0);
      PostMessageA(w, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_RESULTSTR));
      PostMessageA(w, WM_IME_ENDCOMPOSITION, 0, 0);
      return;
    }
    for (unsigned char c : bytes) PostMessageA(w, WM_CHAR, c, 1);
  }

  void Editing(const SDL_TextEditingEvent& e) {
    WindowObject* w = FromId(e.windowID);
    if (!w) w = FirstLiveWindow();
    if (!w || !IsImeEnabledFor(w)) return;
    if (e.text[0] == 0) {
      if (composing_) {
        composing_ = false;
        SetImeComposition(std::string(), 0);
        PostMessageA(w, WM_IME_ENDCOMPOSITION, 0, 0);
      }
      return;
    }
    if (!composing_) {
      composing_ = true;
      PostMessageA(w, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    int cursor = Utf8CharCount(e.text, static_cast<int>(std::strlen(e.text)));
    if (e.start >= 0 && e.start < cursor) cursor = e.start;
    SetImeComposition(ToCp932(e.text), cursor);
    PostMessageA(w, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
  }

  bool started_ = false;
  bool composing_ = false;
};

}  // namespace

WindowBackend* CreateSdlWindowBackend() { return new SdlBackend(); }
