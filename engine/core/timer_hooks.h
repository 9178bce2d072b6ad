// Test hooks of time and waits; only tests include this header.
#pragma once
#include <cstdint>

#include "platform/os/os.h"

// The clock sources (NULL for the platform's own), and the pump that
// WaitMilliseconds calls (NULL for PumpMessages).
struct TimerSources {
  DWORD (*getTime)();
  BOOL (*queryCounter)(int64_t* count);
  BOOL (*queryFrequency)(int64_t* freq);
};
void SetTimerSources(const TimerSources* sources);
void SetWaitPumpFunc(int (*pump)());
