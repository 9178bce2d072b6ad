// The millisecond and microsecond clocks, precise waits and dates.
#pragma once
#include <cstdint>

#include "platform/os.h"

int GetTimeMs();
uint64_t GetTimeUs();
int WaitMilliseconds(int ms);
int GetLocalDateTime(int out[6]);
void FileTimeToDate(const FILETIME* ft, int out[6]);
