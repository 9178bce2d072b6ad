// Test hooks of the public-call lock; only tests include this header.
#pragma once

// The number of threads queued in the wait table; how often a thread found the
// table full and polled; the table size (default 4096, set while nobody waits:
// 0, else -1).
int GetApiLockWaitCount();
long GetApiLockFullTablePolls();
int SetApiLockWaitTableSize(int slots);
