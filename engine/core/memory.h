// Tracked memory: every engine allocation carries a head and a trail so that
// leaks are listed at library end and overwrites are caught on free. Under
// AddressSanitizer heads and trails are poisoned except while the allocator works on
// them, so a write outside a user area stops at once.
#pragma once
#include <cstddef>
#include <cstdint>

struct TrackedBlockHead;

// The part of a head that is kept twice more: in the head's copy and in the trail.
struct TrackedBlockInfo {
  char name[16];       // 0xA5 fill, then the last 15 characters of the source name and a NUL
  uint16_t allocNo;    // running allocation number
  uint16_t line;       // source line
  uint32_t size;       // size of the user area
  TrackedBlockHead* older;
  TrackedBlockHead* newer;
};

// In front of the user area; the trail (one TrackedBlockInfo) follows the user area.
struct TrackedBlockHead {
  TrackedBlockInfo info;
  TrackedBlockInfo copy;
};

static_assert(sizeof(TrackedBlockInfo) == 24 + 2 * sizeof(void*), "no padding in the block info");
static_assert(sizeof(TrackedBlockHead) % 16 == 0, "the user area stays 16-byte aligned");

// NULL on failure, also for a size that the u32 size field or the heap cannot hold.
void* TrackedAlloc(size_t size, const char* sourceName, int line);
void* TrackedCalloc(size_t size, const char* sourceName, int line);
// NULL p allocates; on failure NULL and the old block stays valid.
void* TrackedRealloc(void* p, size_t size, const char* sourceName, int line);
void TrackedFree(void* p);

// The allocation dump: every live block and the totals.
void DumpMemBlocks();
void LogMemTotals();
void LogMemBlock(const TrackedBlockHead* head, int withData);
// 0 when the head copy and the trail match the head; otherwise the damage is logged
// and the process stops. Every step that rewrites a block's copies checks them first.
int CheckMemBlock(const TrackedBlockHead* head);
int CheckAllMemBlocks();
// Allocations, reallocations and frees of exactly this size are traced in the log;
// a negative size traces all (default 0).
void SetMemTraceSize(int size);

// Test hooks: the head of the block at user address p (heads are poisoned under the
// sanitizer, so only the allocator reads them) and the number of live blocks.
TrackedBlockInfo TrackedHeadInfo(const void* p);
int TrackedBlockCount();
