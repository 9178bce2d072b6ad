#include "core/handle.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "core/asyncload.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"

namespace {

HandleKindManager g_kinds[HANDLE_KIND_COUNT];

// Lookups take no kind lock. A record's memory moves (resize) or goes (delete)
// only under its kind's slot lock held exclusively, and a lookup reads the slot
// and the head under it shared, so it never reads a block being freed. Nothing
// else is taken while it is held.
std::shared_mutex g_slotLocks[HANDLE_KIND_COUNT];

std::shared_mutex& SlotLockOf(HandleKindManager* m) { return g_slotLocks[m - g_kinds]; }

// Slots are read without the kind's lock (handle lookups), so they are
// published and read atomically.
HandleHead* LoadSlot(HandleKindManager* m, int index) {
  return std::atomic_ref<HandleHead*>(m->slots[index]).load(std::memory_order_acquire);
}

void StoreSlot(HandleKindManager* m, int index, HandleHead* record) {
  std::atomic_ref<HandleHead*>(m->slots[index]).store(record, std::memory_order_release);
}

int LoadCountOf(HandleHead* record) {
  return std::atomic_ref<int>(record->asyncLoadCount).load(std::memory_order_acquire);
}

HandleKindManager* ManagerOfKind(int kind) {
  if (kind < 1 || kind >= HANDLE_KIND_COUNT) return nullptr;
  return &g_kinds[kind];
}

HandleKindManager* ManagerOfHandle(Handle handle) {
  if (handle < 0) return nullptr;
  return ManagerOfKind(static_cast<int>((static_cast<uint32_t>(handle) & HANDLE_KIND_MASK) >> HANDLE_KIND_SHIFT));
}

HandleHead* ValidRecord(HandleKindManager* m, Handle handle) {
  if (!m || !m->initialized || handle < 0) return nullptr;
  const uint32_t h = static_cast<uint32_t>(handle);
  if ((h & HANDLE_KIND_MASK) != static_cast<uint32_t>(m->kindBits)) return nullptr;
  const int index = static_cast<int>(h & HANDLE_INDEX_MASK);
  if (index >= m->maxCount) return nullptr;
  HandleHead* record = LoadSlot(m, index);
  if (!record) return nullptr;
  if ((static_cast<uint32_t>(record->check) << HANDLE_CHECK_SHIFT) != (h & HANDLE_CHECK_MASK)) return nullptr;
  return record;
}

const char* KindName(HandleKindManager* m) { return m->name ? m->name : ""; }

void ClearManager(HandleKindManager* m) {
  m->initialized = 0;
  m->slots = nullptr;
  m->listHead = HandleNode{};
  m->listTail = HandleNode{};
  m->kindBits = 0;
  m->recordSize = 0;
  m->maxCount = 0;
  m->count = 0;
  m->lowIndex = 0;
  m->highIndex = 0;
  m->createCallback = nullptr;
  m->deleteCallback = nullptr;
  m->name = nullptr;
}

}  // namespace

HandleKindManager* GetHandleKindManager(int kind) { return ManagerOfKind(kind); }

int InitHandleKind(int kind, int recordSize, int maxCount, HandleCallback create, HandleCallback del,
                   const char* name) {
  HandleKindManager* m = ManagerOfKind(kind);
  if (!m) {
    WriteLogF("ハンドルタイプ %d は不正な値です", kind);
    return -1;
  }
  if (m->initialized) return -1;
  if (recordSize < static_cast<int>(sizeof(HandleHead)) || maxCount < 1 || maxCount > HANDLE_MAX_SLOTS) {
    WriteLogF("%sハンドルの設定が不正です( データサイズ %d  最大数 %d )", name ? name : "", recordSize, maxCount);
    return -1;
  }
  ClearManager(m);  // the check counter is kept
  m->kindBits = kind << HANDLE_KIND_SHIFT;
  m->recordSize = recordSize;
  m->maxCount = maxCount;
  m->createCallback = create;
  m->deleteCallback = del;
  m->name = name;
  m->slots = static_cast<HandleHead**>(
      TrackedCalloc(sizeof(HandleHead*) * static_cast<size_t>(maxCount), __FILE__, __LINE__));
  if (!m->slots) return -1;
  InitHandleList(&m->listHead, &m->listTail);
  InitLock(&m->lock);
  m->initialized = 1;
  return 0;
}

Handle CreateHandle(int kind, Handle wanted) {
  HandleKindManager* m = ManagerOfKind(kind);
  if (!m || !m->initialized) return -1;
  EnterLock(&m->lock);
  if (m->count >= m->maxCount) {
    LeaveLock(&m->lock);
    WriteLogF("%sハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません", KindName(m), m->maxCount);
    return -1;
  }
  const bool hasWanted = wanted >= 0;
  const int wantedIndex = hasWanted ? static_cast<int>(static_cast<uint32_t>(wanted) & HANDLE_INDEX_MASK) : -1;
  if (hasWanted && wantedIndex >= m->maxCount) {
    LeaveLock(&m->lock);
    WriteLogF("%sハンドルの再利用するインデックス( %d )が限界数( %d )以上のためハンドルを作成できません",
              KindName(m), wantedIndex, m->maxCount);
    return -1;
  }

  int index = -1;
  if (hasWanted && !LoadSlot(m, wantedIndex)) {
    index = wantedIndex;
  } else if (m->count == 0) {
    index = 0;
  } else if (m->highIndex + 1 < m->maxCount) {
    index = m->highIndex + 1;
  } else if (m->lowIndex >= 1) {
    index = m->lowIndex - 1;
  } else {
    for (int i = 0; i < m->maxCount; ++i) {
      if (!LoadSlot(m, i)) {
        index = i;
        break;
      }
    }
  }
  if (index < 0) {  // cannot happen while count is below the maximum
    LeaveLock(&m->lock);
    return -1;
  }

  HandleHead* record = static_cast<HandleHead*>(TrackedCalloc(static_cast<size_t>(m->recordSize), __FILE__, __LINE__));
  if (!record) {
    LeaveLock(&m->lock);
    WriteLogF("%sハンドルのデータを格納するメモリ領域の確保に失敗しました", KindName(m));
    return -1;
  }

  int check;
  if (hasWanted) {
    check = static_cast<int>((static_cast<uint32_t>(wanted) >> HANDLE_CHECK_SHIFT) & 0x3FF);
  } else {
    check = m->checkCounter + 1;
    if (check >= 1023) check = 0;
    m->checkCounter = check;
  }
  const Handle handle = (check << HANDLE_CHECK_SHIFT) | m->kindBits | index;
  record->check = check;
  record->size = m->recordSize;
  record->handle = handle;

  if (m->count == 0) {
    m->lowIndex = index;
    m->highIndex = index;
  } else {
    if (index < m->lowIndex) m->lowIndex = index;
    if (index > m->highIndex) m->highIndex = index;
  }
  m->count++;
  LinkHandleNode(&m->listHead, &record->node, handle, record);
  StoreSlot(m, index, record);

  if (m->createCallback) m->createCallback(record);
  LeaveLock(&m->lock);
  return handle;
}

int DeleteHandle(Handle handle) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m || !m->initialized) return -1;
  EnterLock(&m->lock);
  HandleHead* record = ValidRecord(m, handle);
  if (!record) {
    LeaveLock(&m->lock);
    return -1;
  }
  if (record->userVar) *record->userVar = -1;

  if (LoadCountOf(record) != 0) {
    const int r = DeleteAsyncLoadEntry(record->asyncEntryIndex, 1);
    if (r == 0) {
      std::atomic_ref<int>(record->asyncLoadCount).store(0, std::memory_order_release);
    } else if (r == -2) {
      // The load is running: let it finish without holding the kind's lock, then
      // look the handle up again, since another thread may have deleted it.
      LeaveLock(&m->lock);
      for (;;) {
        RunMainThreadRequests();
        Sleep(0);
        EnterLock(&m->lock);
        record = ValidRecord(m, handle);
        if (!record) {
          LeaveLock(&m->lock);
          return -1;
        }
        if (LoadCountOf(record) == 0) break;
        LeaveLock(&m->lock);
      }
    }
  }

  if (m->deleteCallback && m->deleteCallback(record) == 1) {
    LeaveLock(&m->lock);
    return 0;
  }

  const int index = static_cast<int>(static_cast<uint32_t>(handle) & HANDLE_INDEX_MASK);
  UnlinkHandleNode(&record->node);
  {
    std::unique_lock<std::shared_mutex> slotLock(SlotLockOf(m));
    StoreSlot(m, index, nullptr);
  }
  TrackedFree(record);
  m->count--;
  if (m->count == 0) {
    m->lowIndex = 0;
    m->highIndex = 0;
  } else {
    if (index == m->highIndex) {
      int i = index - 1;
      while (i > 0 && !LoadSlot(m, i)) --i;
      m->highIndex = i;
    }
    if (index == m->lowIndex) {
      int i = index + 1;
      while (i < m->maxCount - 1 && !LoadSlot(m, i)) ++i;
      m->lowIndex = i;
    }
  }
  LeaveLock(&m->lock);
  return 0;
}

int ResizeHandleRecord(Handle handle, int newSize) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m || !m->initialized) return -1;
  if (newSize < static_cast<int>(sizeof(HandleHead))) return -1;
  EnterLock(&m->lock);
  HandleHead* record = ValidRecord(m, handle);
  if (!record) {
    LeaveLock(&m->lock);
    return -1;
  }
  const int oldSize = record->size;
  if (oldSize == newSize) {
    LeaveLock(&m->lock);
    return 0;
  }
  // A running load writes through the record it looked up: it must stay put.
  if (LoadCountOf(record) != 0) {
    LeaveLock(&m->lock);
    return -1;
  }
  HandleHead* moved;
  {
    std::unique_lock<std::shared_mutex> slotLock(SlotLockOf(m));
    moved = static_cast<HandleHead*>(TrackedRealloc(record, static_cast<size_t>(newSize), __FILE__, __LINE__));
    if (moved && moved != record)
      StoreSlot(m, static_cast<int>(static_cast<uint32_t>(handle) & HANDLE_INDEX_MASK), moved);
  }
  if (!moved) {
    LeaveLock(&m->lock);
    return -1;
  }
  if (newSize > oldSize) std::memset(reinterpret_cast<uint8_t*>(moved) + oldSize, 0, static_cast<size_t>(newSize - oldSize));
  if (moved != record) {
    moved->node.record = moved;
    moved->node.prev->next = &moved->node;
    moved->node.next->prev = &moved->node;
  }
  moved->size = newSize;
  LeaveLock(&m->lock);
  return 0;
}

int DeleteAllHandles(int kind, HandleKeepFunc keep) {
  HandleKindManager* m = ManagerOfKind(kind);
  if (!m || !m->initialized) return -1;

  // Drop the queued loads that have not started yet.
  EnterLock(&m->lock);
  if (m->count > 0) {
    for (int i = m->lowIndex; i <= m->highIndex; ++i) {
      HandleHead* record = LoadSlot(m, i);
      if (!record || (keep && keep(record))) continue;
      if (LoadCountOf(record) != 0 && DeleteAsyncLoadEntry(record->asyncEntryIndex, 1) == 0)
        std::atomic_ref<int>(record->asyncLoadCount).store(0, std::memory_order_release);
    }
  }
  LeaveLock(&m->lock);

  for (int i = 0;; ++i) {
    EnterLock(&m->lock);
    if (m->count == 0 || i > m->highIndex) {
      LeaveLock(&m->lock);
      break;
    }
    if (i < m->lowIndex) i = m->lowIndex;
    HandleHead* record = LoadSlot(m, i);
    const bool remove = record && !(keep && keep(record));
    const Handle handle = record ? record->handle : -1;
    LeaveLock(&m->lock);
    if (remove) DeleteHandle(handle);
  }
  return 0;
}

int EndHandleKind(int kind) {
  HandleKindManager* m = ManagerOfKind(kind);
  if (!m || !m->initialized) return -1;
  DeleteAllHandles(kind, nullptr);
  EnterLock(&m->lock);
  HandleHead** slots = m->slots;
  {
    std::unique_lock<std::shared_mutex> slotLock(SlotLockOf(m));
    m->initialized = 0;
    m->slots = nullptr;
  }
  TrackedFree(slots);
  LeaveLock(&m->lock);
  DeleteLock(&m->lock);
  ClearManager(m);  // the check counter is kept
  return 0;
}

HandleHead* GetHandleRecord(Handle handle) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m) return nullptr;
  std::shared_lock<std::shared_mutex> slotLock(SlotLockOf(m));
  return ValidRecord(m, handle);
}

HandleHead* CheckHandle(int kind, Handle handle, int ownLoad) {
  HandleKindManager* m = ManagerOfKind(kind);
  if (!m) return nullptr;
  std::shared_lock<std::shared_mutex> slotLock(SlotLockOf(m));
  HandleHead* record = ValidRecord(m, handle);
  if (record && !ownLoad && LoadCountOf(record) != 0) return nullptr;
  return record;
}

int IsHandleLoading(Handle handle) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m) return -1;
  std::shared_lock<std::shared_mutex> slotLock(SlotLockOf(m));
  HandleHead* record = ValidRecord(m, handle);
  if (!record) return -1;
  return LoadCountOf(record) != 0 ? 1 : 0;
}

int IncHandleLoadCount(Handle handle, int entryIndex) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m || !m->initialized) return -1;
  EnterLock(&m->lock);
  HandleHead* record = ValidRecord(m, handle);
  if (!record) {
    LeaveLock(&m->lock);
    return -1;
  }
  record->asyncEntryIndex = entryIndex;
  std::atomic_ref<int>(record->asyncLoadCount).fetch_add(1, std::memory_order_acq_rel);
  LeaveLock(&m->lock);
  return 0;
}

// Called by the loader when its load ends; takes no lock.
int DecHandleLoadCount(Handle handle) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m) return -1;
  std::shared_lock<std::shared_mutex> slotLock(SlotLockOf(m));
  HandleHead* record = ValidRecord(m, handle);
  if (!record) return -1;
  std::atomic_ref<int>(record->asyncLoadCount).fetch_sub(1, std::memory_order_acq_rel);
  return 0;
}

int SetHandleUserVar(Handle handle, int* variable) {
  HandleKindManager* m = ManagerOfHandle(handle);
  if (!m || !m->initialized) return -1;
  EnterLock(&m->lock);
  HandleHead* record = ValidRecord(m, handle);
  if (record) record->userVar = variable;
  LeaveLock(&m->lock);
  return record ? 0 : -1;
}

int InitHandleList(HandleNode* head, HandleNode* tail) {
  head->handle = -1;
  head->record = nullptr;
  head->prev = nullptr;
  head->next = tail;
  tail->handle = -1;
  tail->record = nullptr;
  tail->prev = head;
  tail->next = nullptr;
  return 0;
}

int LinkHandleNode(HandleNode* head, HandleNode* node, Handle handle, void* record) {
  node->handle = handle;
  node->record = record;
  node->prev = head;
  node->next = head->next;
  if (head->next) head->next->prev = node;
  head->next = node;
  return 0;
}

int UnlinkHandleNode(HandleNode* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->prev = nullptr;
  node->next = nullptr;
  return 0;
}
