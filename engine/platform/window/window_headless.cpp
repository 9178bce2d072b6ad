// Headless window backend: no display. Windows exist with their size, the
// application stays active, the clipboard is a string of our own, and the
// message queue is fed by the engine and by tests.
#include <algorithm>
#include <vector>

#include "platform/window/window_backend.h"

void HeadlessDesktop(int* w, int* h, int* bits);

namespace {

int g_maxClientW = 0;
int g_maxClientH = 0;
int g_outputW = 0;
int g_outputH = 0;

class HeadlessBackend final : public WindowBackend {
 public:
  const char* Name() const override { return "headless"; }
  bool Start() override { return true; }
  void Stop() override {
    clipboard_.clear();
    hasClipboard_ = false;
  }
  void DesktopSize(int* width, int* height) override { HeadlessDesktop(width, height, nullptr); }
  int DesktopColorBits() override {
    int bits = 32;
    HeadlessDesktop(nullptr, nullptr, &bits);
    return bits;
  }
  bool CreateNative(WindowObject* w) override {
    ApplyGeometry(w);
    return true;
  }
  void DestroyNative(WindowObject* w) override {
    refused_.erase(std::remove(refused_.begin(), refused_.end(), w), refused_.end());
  }
  void ApplyGeometry(WindowObject* w) override {
    // A "window manager" with a size limit first grants a request and then,
    // like a real one, reports the size it allows as a later size change.
    if (IsFullScreenStyle(w->style, w->exStyle)) return;
    if ((g_maxClientW > 0 && w->clientWidth > g_maxClientW) || (g_maxClientH > 0 && w->clientHeight > g_maxClientH)) {
      if (std::find(refused_.begin(), refused_.end(), w) == refused_.end()) refused_.push_back(w);
    }
  }
  void OutputSize(WindowObject* w, int* width, int* height) override {
    const bool standIn = g_outputW > 0 && g_outputH > 0;
    *width = standIn ? g_outputW : w->clientWidth;
    *height = standIn ? g_outputH : w->clientHeight;
  }
  RECT WorkArea(WindowObject*) override {
    int dw = 0, dh = 0;
    HeadlessDesktop(&dw, &dh, nullptr);
    return RECT{0, 0, dw, dh};
  }
  void Show(WindowObject*, int) override {}
  void Raise(WindowObject*) override {}
  void SetTitle(WindowObject*) override {}
  void PumpEvents() override {
    std::vector<WindowObject*> refused;
    refused.swap(refused_);
    for (WindowObject* w : refused) {
      if (!IsLiveWindow(w)) continue;
      int cw = g_maxClientW > 0 ? std::min(w->clientWidth, g_maxClientW) : w->clientWidth;
      int ch = g_maxClientH > 0 ? std::min(w->clientHeight, g_maxClientH) : w->clientHeight;
      NotifyClientResized(w, cw, ch);
    }
  }
  void SetCursorVisible(bool) override {}
  bool GetCursorPos(POINT* point) override {
    *point = cursor_;
    return true;
  }
  void SetCursorPos(int x, int y) override { cursor_ = {x, y}; }
  bool HasClipboardText() override { return hasClipboard_; }
  std::string GetClipboardText() override { return clipboard_; }
  void SetClipboardText(const std::string& text) override {
    clipboard_ = text;
    hasClipboard_ = !text.empty();
  }
  void SetScreenSaverAllowed(bool) override {}
  void SetImeEnabled(WindowObject*, bool) override {}
  bool UsesInstanceLock() const override { return false; }

 private:
  std::string clipboard_;
  bool hasClipboard_ = false;
  POINT cursor_ = {0, 0};
  std::vector<WindowObject*> refused_;
};

}  // namespace

WindowBackend* CreateHeadlessWindowBackend() { return new HeadlessBackend(); }

void SetHeadlessClientLimit(int maxWidth, int maxHeight) {
  g_maxClientW = maxWidth;
  g_maxClientH = maxHeight;
}

void SetHeadlessOutputSize(int width, int height) {
  g_outputW = width > 0 && height > 0 ? width : 0;
  g_outputH = width > 0 && height > 0 ? height : 0;
}
