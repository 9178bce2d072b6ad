#include "core/memory.h"

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base.h"
#include "core/log.h"
#include "core/memory_hooks.h"
#include "platform/os/sanitize.h"

#if ZARVO_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kHeadSize = sizeof(TrackedBlockHead);
constexpr size_t kTrailSize = sizeof(TrackedBlockInfo);
constexpr size_t kOverhead = kHeadSize + kTrailSize;

// The static empty block: the oldest element of the list, with a zero-size user area
// so that its trail follows its head directly.
struct EmptyBlock {
  TrackedBlockHead head;
  TrackedBlockInfo trail;
};
static_assert(offsetof(EmptyBlock, trail) == kHeadSize, "the empty block's trail follows its head");
EmptyBlock g_empty{};

TrackedBlockHead* g_newest = &g_empty.head;
int64_t g_totalSize = 0;
int g_blockCount = 0;
uint16_t g_allocNo = 0;
std::atomic<int> g_traceSize{0};

// Made once, on first use, and never destroyed: blocks may still be freed during exit.
std::recursive_mutex& MemLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

uint8_t* UserArea(const TrackedBlockHead* head) {
  return reinterpret_cast<uint8_t*>(const_cast<TrackedBlockHead*>(head)) + kHeadSize;
}

uint8_t* TrailOf(const TrackedBlockHead* head) { return UserArea(head) + head->info.size; }

TrackedBlockHead* HeadOf(void* p) {
  return reinterpret_cast<TrackedBlockHead*>(static_cast<uint8_t*>(p) - kHeadSize);
}

// Under the sanitizer a block's head and trail stay poisoned; the allocator opens them
// while it reads or writes them, under the lock. The user area starts on a 16-byte
// boundary, so a trail that starts inside an 8-byte granule leaves the granule's first
// bytes addressable and the first byte past the user area poisoned. The trail is found
// through the size only where head and copy agree on it.
void Open(const TrackedBlockHead* head) {
#if ZARVO_ASAN
  ASAN_UNPOISON_MEMORY_REGION(head, kHeadSize);
  if (head->info.size == head->copy.size) ASAN_UNPOISON_MEMORY_REGION(TrailOf(head), kTrailSize);
#else
  (void)head;
#endif
}

void Close(const TrackedBlockHead* head) {
#if ZARVO_ASAN
  if (head->info.size == head->copy.size) ASAN_POISON_MEMORY_REGION(TrailOf(head), kTrailSize);
  ASAN_POISON_MEMORY_REGION(head, kHeadSize);
#else
  (void)head;
#endif
}

// Rewrites the head copy and the trail from the head.
void Seal(TrackedBlockHead* head) {
  head->copy = head->info;
  std::memcpy(TrailOf(head), &head->info, kTrailSize);
}

void FillName(char name[16], const char* source) {
  std::memset(name, 0xA5, 16);
  if (!source) {
    std::memset(name, 0, 4);
    return;
  }
  size_t len = std::strlen(source);
  const char* tail = len > 15 ? source + (len - 15) : source;
  std::memcpy(name, tail, std::strlen(tail) + 1);
}

bool SizeFits(size_t size) { return size <= UINT32_MAX && size <= SIZE_MAX - kOverhead; }

// One block line. The name field is copied out so that a damaged one is still read
// within its 16 bytes.
void LogBlockLine(const TrackedBlockInfo& info, uintptr_t userAddress, const uint8_t* data, size_t dataLen,
                  int withData) {
  char name[17];
  std::memcpy(name, info.name, 16);
  name[16] = 0;
  char line[512];
  int n = FormatStrN(line, sizeof(line), "\tsize:%10d(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:%08" PRIxPTR,
                     static_cast<int>(info.size), static_cast<double>(info.size) / 1024.0, name,
                     static_cast<int>(info.line), static_cast<int>(info.allocNo), userAddress);
  if (n < 0) n = 0;
  size_t len = static_cast<size_t>(n);
  auto append = [&](const char* s) {
    size_t sl = std::strlen(s);
    if (len + sl >= sizeof(line)) sl = sizeof(line) - 1 - len;
    std::memcpy(line + len, s, sl);
    len += sl;
    line[len] = 0;
  };
  if (withData) {
    const size_t shown = dataLen < 16 ? dataLen : 16;
    char chars[17];
    for (size_t i = 0; i < shown; i++) {
      const uint8_t b = data[i];
      chars[i] = (b < 0x20 || b > 0x7F) ? '.' : static_cast<char>(b);
    }
    chars[shown] = 0;
    append("  data:<");
    append(chars);
    append("> [");
    for (size_t i = 0; i < shown; i++) {
      char hex[4];
      FormatStrN(hex, sizeof(hex), "%02x", data[i]);
      append(hex);
      if (i + 1 < shown) append(" ");
    }
    append("]\n");
  } else {
    append("\n");
  }
  WriteLog(line);
}

void LogInfoBytes(const char* label, const TrackedBlockInfo& info) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&info);
  char line[256];
  size_t len = 0;
  len += static_cast<size_t>(FormatStrN(line, sizeof(line), "%s", label));
  for (size_t i = 0; i < kTrailSize && len + 8 < sizeof(line); i++) {
    // Groups of four; the name and the fields are set apart.
    const char* sep = i == 0 ? "" : (i == 16 ? "    " : (i % 4 == 0 ? "  " : " "));
    len += static_cast<size_t>(FormatStrN(line + len, sizeof(line) - len, "%s%02x", sep, b[i]));
  }
  WriteLogF("%s", line);
}

// LogMemBlock on an open block.
void LogBlock(const TrackedBlockHead* head, int withData) {
  LogBlockLine(head->info, reinterpret_cast<uintptr_t>(UserArea(head)), UserArea(head), head->info.size, withData);
}

// CheckMemBlock on an open block.
int CheckBlock(const TrackedBlockHead* head) {
  // The trail is found through the size; it is only read where head and copy agree on it.
  const bool trailFound = head->info.size == head->copy.size;
  TrackedBlockInfo trail{};
  if (trailFound) std::memcpy(&trail, TrailOf(head), kTrailSize);
  if (trailFound && std::memcmp(&head->copy, &head->info, kTrailSize) == 0 &&
      std::memcmp(&trail, &head->info, kTrailSize) == 0) {
    return 0;
  }
  WriteLog("以下のメモリ確保情報が破損しました、強制終了します\n");
  LogInfoBytes("HEAD  BASE:", head->info);
  LogInfoBytes("HEAD TEMP1:", head->copy);
  LogInfoBytes("HEAD TEMP2:", trail);
  const uint32_t shownSize = head->info.size < head->copy.size ? head->info.size : head->copy.size;
  LogBlockLine(head->info, reinterpret_cast<uintptr_t>(UserArea(head)), UserArea(head), shownSize, 1);
  LogBlockLine(head->copy, reinterpret_cast<uintptr_t>(&head->copy) + kHeadSize, nullptr, 0, 0);
  LogBlockLine(trail, reinterpret_cast<uintptr_t>(UserArea(head)) + head->info.size + kHeadSize, nullptr, 0, 0);
  std::_Exit(-1);
}

// Opens a neighbour whose links are about to change. Its copies are checked before
// they are rewritten, so that damage left there is reported, not repaired.
void OpenNeighbour(const TrackedBlockHead* head) {
  Open(head);
  CheckBlock(head);
}

// Rewrites and closes a neighbour opened by OpenNeighbour.
void SealNeighbour(TrackedBlockHead* head) {
  Seal(head);
  Close(head);
}

void Trace(const char* what, const TrackedBlockHead* head) {
  const int trace = g_traceSize.load();
  if (trace < 0 || static_cast<uint32_t>(trace) == head->info.size) {
    WriteLog(what);
    LogBlock(head, 1);
  }
}

void Unlink(TrackedBlockHead* head) {
  TrackedBlockHead* older = head->info.older;
  TrackedBlockHead* newer = head->info.newer;
  OpenNeighbour(older);
  if (newer) OpenNeighbour(newer);
  older->info.newer = newer;
  if (newer) newer->info.older = older;
  if (g_newest == head) g_newest = older;
  SealNeighbour(older);
  if (newer) SealNeighbour(newer);
}

}  // namespace

namespace {

// calloc for zeroed blocks: large ones come as fresh pages that stay out of the
// resident set until they are written.
void* AllocBlock(size_t size, const char* sourceName, int line, bool zeroed) {
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  uint8_t* raw = nullptr;
  if (SizeFits(size))
    raw = static_cast<uint8_t*>(zeroed ? std::calloc(1, size + kOverhead) : std::malloc(size + kOverhead));
  if (!raw) {
    DumpMemBlocks();
    CheckAllMemBlocks();
    return nullptr;
  }
  TrackedBlockHead* head = reinterpret_cast<TrackedBlockHead*>(raw);
  FillName(head->info.name, sourceName);
  head->info.line = static_cast<uint16_t>(line);
  head->info.size = static_cast<uint32_t>(size);
  head->info.allocNo = g_allocNo++;
  TrackedBlockHead* previous = g_newest;
  OpenNeighbour(previous);
  head->info.older = previous;
  head->info.newer = nullptr;
  previous->info.newer = head;
  g_newest = head;
  Seal(head);
  SealNeighbour(previous);
  g_totalSize += static_cast<int64_t>(size);
  g_blockCount++;
  Trace("mem alloc  ", head);
  Close(head);
  return raw + kHeadSize;
}

}  // namespace

void* TrackedAlloc(size_t size, const char* sourceName, int line) { return AllocBlock(size, sourceName, line, false); }

void* TrackedCalloc(size_t size, const char* sourceName, int line) { return AllocBlock(size, sourceName, line, true); }

void* TrackedRealloc(void* p, size_t size, const char* sourceName, int line) {
  if (!p) return TrackedAlloc(size, sourceName, line);
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  TrackedBlockHead* head = HeadOf(p);
  Open(head);
  // The copies are rewritten below; an overwrite must not be papered over.
  CheckBlock(head);
  if (!SizeFits(size)) {
    Close(head);
    DumpMemBlocks();
    return nullptr;
  }
  const uint32_t oldSize = head->info.size;
  if (size != oldSize) {
    // The whole old block is open here, so the heap may copy it.
    uint8_t* raw = static_cast<uint8_t*>(std::realloc(head, size + kOverhead));
    if (!raw) {
      Close(head);
      DumpMemBlocks();
      return nullptr;
    }
    head = reinterpret_cast<TrackedBlockHead*>(raw);
    if (size > oldSize) std::memset(raw + kHeadSize + oldSize, 0, size - oldSize);
  }
  FillName(head->info.name, sourceName);
  head->info.line = static_cast<uint16_t>(line);
  head->info.allocNo = g_allocNo++;
  TrackedBlockHead* older = head->info.older;
  TrackedBlockHead* newer = head->info.newer;
  OpenNeighbour(older);
  if (newer) OpenNeighbour(newer);
  older->info.newer = head;
  if (newer) newer->info.older = head;
  else g_newest = head;
  g_totalSize += static_cast<int64_t>(size) - static_cast<int64_t>(oldSize);
  head->info.size = static_cast<uint32_t>(size);
  Seal(head);
  SealNeighbour(older);
  if (newer) SealNeighbour(newer);
  Trace("mem realloc  ", head);
  Close(head);
  return UserArea(head);
}

void TrackedFree(void* p) {
  if (!p) return;
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  TrackedBlockHead* head = HeadOf(p);
  Open(head);
  CheckBlock(head);
  g_totalSize -= head->info.size;
  g_blockCount--;
  Unlink(head);
  Trace("mem free  ", head);
  std::free(head);
}

int CheckMemBlock(const TrackedBlockHead* head) {
  if (!head) return 0;
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  Open(head);
  const int result = CheckBlock(head);
  Close(head);
  return result;
}

int CheckAllMemBlocks() {
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  for (TrackedBlockHead* h = g_newest; h != &g_empty.head;) {
    Open(h);
    CheckBlock(h);
    TrackedBlockHead* older = h->info.older;
    Close(h);
    h = older;
  }
  return 0;
}

void LogMemBlock(const TrackedBlockHead* head, int withData) {
  if (!head) return;
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  Open(head);
  LogBlock(head, withData);
  Close(head);
}

void LogMemTotals() {
  int64_t total;
  int count;
  {
    std::lock_guard<std::recursive_mutex> lk(MemLock());
    total = g_totalSize;
    count = g_blockCount;
  }
  WriteLogF("\tTotal size:%" PRId64 "(%.3fkb)  Alloc num:%d", total, static_cast<double>(total) / 1024.0, count);
}

void DumpMemBlocks() {
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  WriteLog("\n");
  WriteLog("Alloc memory dump\n");
  for (TrackedBlockHead* h = g_newest; h != &g_empty.head;) {
    Open(h);
    LogBlock(h, 1);
    TrackedBlockHead* older = h->info.older;
    Close(h);
    h = older;
  }
  LogMemTotals();
  WriteLog("\n");
}

void SetMemTraceSize(int size) { g_traceSize.store(size); }

TrackedBlockInfo TrackedHeadInfo(const void* p) {
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  const TrackedBlockHead* head = HeadOf(const_cast<void*>(p));
  Open(head);
  const TrackedBlockInfo info = head->info;
  Close(head);
  return info;
}

std::vector<TrackedBlockInfo> TrackedLiveBlocks() {
  std::vector<TrackedBlockInfo> out;
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  for (TrackedBlockHead* h = g_newest; h != &g_empty.head;) {
    Open(h);
    out.push_back(h->info);
    TrackedBlockHead* older = h->info.older;
    Close(h);
    h = older;
  }
  return out;
}

int TrackedBlockCount() {
  std::lock_guard<std::recursive_mutex> lk(MemLock());
  return g_blockCount;
}
