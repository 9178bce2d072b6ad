// Asynchronous loading: queued loads run by 32 loader threads, and requests by
// which a loader thread has the main thread run device work.
#pragma once
#include <cstdint>

constexpr int ASYNC_LOAD_THREADS = 32;
constexpr int ASYNC_LOAD_MAX_ENTRIES = 32768;
constexpr int MAIN_THREAD_REQUEST_MAX = 32;
constexpr int MAIN_THREAD_REQUEST_ARGS = 8;

struct AsyncLoadEntry;
using AsyncLoadFunc = void (*)(AsyncLoadEntry* entry);

// One tracked block: these fields, then the argument block.
struct AsyncLoadEntry {
  int slot;
  int running;
  int timeAdded;  // GetTimeMs when queued
  AsyncLoadFunc func;
  uint8_t* args;  // the argument block, right after this record
  uint32_t argSize;
};

struct MainThreadRequest;
using MainThreadRequestFunc = int (*)(MainThreadRequest* request);

// Lives on the requesting loader thread's stack until the result is in.
struct MainThreadRequest {
  MainThreadRequestFunc func;
  int threadIndex;
  int result;
  uintptr_t args[MAIN_THREAD_REQUEST_ARGS];  // pointer-sized argument words
};

// Window start-up and end.
int InitAsyncLoad(uint32_t mainThreadId);
int EndAsyncLoad();  // stops the loader threads first when they still run
// 0, or -1 when not set up, already started, or a thread cannot be made (the
// threads made so far are stopped again).
int StartAsyncLoadThreads(int processorCount);
// Ends and joins every loader thread; 0, also when none runs.
int StopAsyncLoadThreads();

AsyncLoadEntry* AllocAsyncLoadEntry(uint32_t argumentSize);
void FreeAsyncLoadEntry(AsyncLoadEntry* entry);  // an entry that was never queued

// Argument block items. With a NULL block the Put functions only advance the
// offset, so a first pass measures and a second fills. -1 for an item too long.
int PutAsyncArgU32(uint8_t* block, uint32_t* offset, uint32_t value);
int PutAsyncArgPtr(uint8_t* block, uint32_t* offset, uintptr_t value);
int PutAsyncArgBlob(uint8_t* block, uint32_t* offset, const void* data, uint32_t size);
int PutAsyncArgString(uint8_t* block, uint32_t* offset, const char* text);
uint32_t GetAsyncArgU32(const uint8_t* block, uint32_t* offset);
uintptr_t GetAsyncArgPtr(const uint8_t* block, uint32_t* offset);
// Pointers into the block; size may be NULL.
const void* GetAsyncArgBlob(const uint8_t* block, uint32_t* offset, uint32_t* size);
const char* GetAsyncArgString(const uint8_t* block, uint32_t* offset);  // NULL for a NULL string

// Queues the entry (fatal when the table is full); 0, or -1 when not set up.
int AddAsyncLoadEntry(AsyncLoadEntry* entry);
// -1 no such entry, -2 running and refusal asked, else 0 (the entry leaves the
// queue; a running one is freed by its loader when its function returns).
int DeleteAsyncLoadEntry(int slot, int refuseIfRunning);
int GetAsyncLoadCount();

// Main thread only (the message pump calls it): serves queued requests for at
// most about 2 ms and wakes loaders for queued entries. -1 on other threads.
int RunMainThreadRequests();
// Loader threads only (fatal elsewhere): the request's result.
int RequestMainThreadCall(MainThreadRequest* request);
// Non-zero while the calling thread is one of the loader threads.
int IsAsyncLoadThread();

int SetAsyncLoadFlag(int flag);
int GetAsyncLoadFlag();
