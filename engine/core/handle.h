// Handle manager: one manager per resource kind, giving out handles that carry
// the kind (bits 26-30), a check number (bits 16-25) and a slot index (bits 0-15).
#pragma once
#include <cstdint>

#include "platform/os/os.h"

using Handle = int32_t;

enum HandleKind : int {
  KindGraph = 1,
  KindSoftImage = 2,
  KindSound = 3,
  KindSoftSound = 4,
  KindMusic = 5,
  KindMovie = 6,
  KindMask = 7,
  KindFont = 8,
  KindKeyInput = 9,
  KindNetwork = 10,
  KindLight = 11,
  KindShader = 12,
  KindModelBase = 13,
  KindModel = 14,
  KindVertexBuffer = 15,
  KindIndexBuffer = 16,
  KindFile = 17,
};

constexpr int HANDLE_KIND_COUNT = 32;
constexpr uint32_t HANDLE_KIND_MASK = 0x7C000000u;
constexpr uint32_t HANDLE_CHECK_MASK = 0x03FF0000u;
constexpr uint32_t HANDLE_INDEX_MASK = 0x0000FFFFu;
constexpr int HANDLE_KIND_SHIFT = 26;
constexpr int HANDLE_CHECK_SHIFT = 16;
constexpr int HANDLE_MAX_SLOTS = 65536;

// Node of a doubly linked record list; a list is a head node and a tail node.
struct HandleNode {
  Handle handle;
  void* record;
  HandleNode* prev;
  HandleNode* next;
};

// The first part of every resource record; the owning module's fields follow it
// (struct XRecord { HandleHead head; ... }, registered with sizeof(XRecord)).
struct HandleHead {
  int check;           // 0-1022 (a reused wanted handle may bring any 10-bit value)
  Handle handle;       // the record's own handle
  int size;            // record size in bytes, as registered or resized
  int* userVar;        // set to -1 when the handle is deleted; NULL when none
  int asyncLoadCount;  // pending asynchronous loads; accessed atomically (IsHandleLoading)
  int reserved;
  int asyncEntryIndex;  // slot of the pending queued load
  HandleNode node;      // link in the kind's list (newest first)
};

using HandleCallback = int (*)(HandleHead* record);
using HandleKeepFunc = int (*)(HandleHead* record);

struct HandleKindManager {
  int initialized;
  HandleHead** slots;  // maxCount record pointers
  HandleNode listHead;
  HandleNode listTail;
  int kindBits;  // kind << 26
  int recordSize;
  int maxCount;
  int count;
  int lowIndex;   // lowest used slot index
  int highIndex;  // highest used slot index
  int checkCounter;  // kept when the kind is ended and set up again
  CRITICAL_SECTION lock;
  HandleCallback createCallback;
  HandleCallback deleteCallback;
  const char* name;
};

// The manager of a kind (1-31), or NULL for a kind number out of range. Callers
// take its lock with EnterLock(&manager->lock) to walk the slots or the list.
HandleKindManager* GetHandleKindManager(int kind);

// -1 when the kind is already set up, out of range, the size or maximum is bad,
// or the slot array cannot be allocated.
int InitHandleKind(int kind, int recordSize, int maxCount, HandleCallback create, HandleCallback del,
                   const char* name);
int EndHandleKind(int kind);

// wanted: -1, or a handle whose slot (when free) and check number are reused.
Handle CreateHandle(int kind, Handle wanted);
int DeleteHandle(Handle handle);
// keep: records for which it returns non-zero are left alone; NULL deletes all.
int DeleteAllHandles(int kind, HandleKeepFunc keep);
// The record may move; -1 (and the record left as it is) while a load of it is
// pending, since the load writes through the record it looked up.
int ResizeHandleRecord(Handle handle, int newSize);

// Lookups take no kind lock and are safe against a concurrent resize or delete.
// The record found stays where it is until its handle is resized or deleted: a
// thread that keeps it while another thread may do either holds the kind's lock.

// The record of a valid handle (kind taken from its bits), or NULL. Pending
// loads are not tested.
HandleHead* GetHandleRecord(Handle handle);
// The record of a valid handle of the given kind, or NULL. A record with a load
// pending is refused unless the caller is that load (ownLoad 1).
HandleHead* CheckHandle(int kind, Handle handle, int ownLoad = 0);

// -1 invalid handle, 1 while a load is pending, else 0.
int IsHandleLoading(Handle handle);
int IncHandleLoadCount(Handle handle, int entryIndex);
int DecHandleLoadCount(Handle handle);
int SetHandleUserVar(Handle handle, int* variable);

int InitHandleList(HandleNode* head, HandleNode* tail);
// Inserts the node right after the head. No lock.
int LinkHandleNode(HandleNode* head, HandleNode* node, Handle handle, void* record);
int UnlinkHandleNode(HandleNode* node);
