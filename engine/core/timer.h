// The millisecond and microsecond clocks, precise waits and dates.
#pragma once
#include <cstdint>

#include "platform/os/os.h"

// winmm's clock with the top bit masked (never negative); -1 when winmm is not loaded.
int GetTimeMs();
// The performance counter in microseconds when it is in use, else GetTimeMs x 1000
// (all bits set without winmm).
uint64_t GetTimeUs();
// Waits ms milliseconds, pumping messages while more than 4 ms remain.
int WaitMilliseconds(int ms);
int GetLocalDateTime(int out[6]);
void FileTimeToDate(const FILETIME* ft, int out[6]);

// Library start-up: reads the counter frequency; the counter is in use when it is not 0.
void InitPerfCounter();
// Window start: raises the timer period, then measures both clocks and picks the finer
// one for GetTimeUs (logged). Window end: restores the period.
void InitTimerPrecision();
void EndTimerPrecision();
// 1 while GetTimeUs reads the performance counter.
int IsPerfCounterInUse();
