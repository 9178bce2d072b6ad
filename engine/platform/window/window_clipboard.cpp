// The window stand-in's clipboard (code-page-932 text through the backend) and
// the global memory blocks it hands over.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/window/window_internal.h"

namespace {

struct GlobalBlock {
  size_t size;
  unsigned char data[1];
};

struct ClipboardState {
  bool open = false;
  HGLOBAL data = nullptr;  // the block handed out by GetClipboardData
};

ClipboardState& C() {
  static ClipboardState c;
  return c;
}

std::mutex g_blockLock;
std::unordered_set<void*> g_blocks;

GlobalBlock* Block(HGLOBAL h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(g_blockLock);
  return g_blocks.count(h) ? static_cast<GlobalBlock*>(h) : nullptr;
}

std::string BlockText(GlobalBlock* b) {
  size_t n = 0;
  while (n < b->size && b->data[n]) ++n;
  return std::string(reinterpret_cast<const char*>(b->data), n);
}

void DropClipboardBlock() {
  ClipboardState& c = C();
  if (c.data) {
    GlobalFree(c.data);
    c.data = nullptr;
  }
}

}  // namespace

void ResetClipboard() {
  DropClipboardBlock();
  C().open = false;
}

BOOL OpenClipboard(HWND) {
  ClipboardState& s = C();
  CurrentWindowBackend();
  if (s.open) return 0;
  s.open = true;
  return 1;
}

BOOL CloseClipboard() {
  ClipboardState& s = C();
  if (!s.open) return 0;
  s.open = false;
  return 1;
}

BOOL EmptyClipboard() {
  ClipboardState& s = C();
  if (!s.open) return 0;
  DropClipboardBlock();
  CurrentWindowBackend()->SetClipboardText(std::string());
  return 1;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  return format == CF_TEXT && CurrentWindowBackend()->HasClipboardText();
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& s = C();
  if (!s.open || format != CF_TEXT || !CurrentWindowBackend()->HasClipboardText()) return nullptr;
  std::string text = CurrentWindowBackend()->GetClipboardText();
  DropClipboardBlock();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  s.data = h;
  return h;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& s = C();
  GlobalBlock* b = Block(data);
  if (!s.open || format != CF_TEXT || !b) return nullptr;
  CurrentWindowBackend()->SetClipboardText(BlockText(b));
  GlobalFree(data);  // the clipboard owns the block from here on
  return data;
}

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > (static_cast<size_t>(1) << 31)) return nullptr;
  size_t total = sizeof(GlobalBlock) + bytes;
  GlobalBlock* b = static_cast<GlobalBlock*>(std::malloc(total));
  if (!b) return nullptr;
  b->size = bytes;
  if (flags & GMEM_ZEROINIT) std::memset(b->data, 0, bytes ? bytes : 1);
  std::lock_guard<std::mutex> g(g_blockLock);
  g_blocks.insert(b);
  return b;
}

void* GlobalLock(HGLOBAL block) {
  GlobalBlock* b = Block(block);
  return b ? b->data : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block) { return Block(block) ? 1 : 0; }

size_t GlobalSize(HGLOBAL block) {
  GlobalBlock* b = Block(block);
  return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  {
    std::lock_guard<std::mutex> g(g_blockLock);
    if (!g_blocks.erase(block)) return block;
  }
  std::free(block);
  return nullptr;
}
