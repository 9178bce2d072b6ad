// The public-call lock (one thread at a time in the engine, re-entrant for the
// holder, handed on in arrival order) and the thin thread and lock wrappers.
#pragma once
#include <cstdint>

#include "platform/os/os.h"

void AcquireApiLock();
void ReleaseApiLock();
// Closes the lock's events and guard (library end, fatal exit); the next call makes them again.
// Kept while threads still wait in it.
void DestroyApiLock();

struct ThreadRecord;
using ThreadRecordFunc = void (*)(ThreadRecord* record, void* param);
struct ThreadRecord {
  ThreadRecordFunc fn;
  void* param;
  OsThread* thread;
  uint32_t threadId;
};

// The new thread starts parked; it runs fn(record, param) after the first ResumeThreadOf.
int CreateThreadOf(ThreadRecord* record, ThreadRecordFunc fn, void* param);
// Joins a thread whose function has returned (or returns soon); one still parked or
// busy after a short grace time is let go instead, keeping its record.
void CloseThread(ThreadRecord* record);
int HasThread(ThreadRecord* record);
void SetThreadPriorityLevel(ThreadRecord* record, int level);
uint32_t GetThreadIdOf(ThreadRecord* record);
void SuspendSelf();
int ResumeThreadOf(ThreadRecord* record);
void SleepMs(uint32_t ms);
int InitLock(CRITICAL_SECTION* cs);
int DeleteLock(CRITICAL_SECTION* cs);
int EnterLock(CRITICAL_SECTION* cs);
int LeaveLock(CRITICAL_SECTION* cs);
