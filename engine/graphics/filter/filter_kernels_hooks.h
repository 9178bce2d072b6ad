// Test hooks of the software filter kernels.
#pragma once
#include <cstdint>

// Forgets the cached Gauss weights and level table.
void ResetFilterKernelCaches();
// The next n work-image allocations of the kernels fail (0: none).
void SetFilterKernelAllocFailures(int n);
// The Gauss weights x 65536 for a kernel width of 8, 16 or 32 (through the cache);
// entries from width / 2 on are not meaningful. -1 when the power is below 1e-7.
int GetGaussWeights(int kernelWidth, float power, int32_t weights[16]);
// The level table of gamma (through the cache).
void GetLevelTable(float gamma, int32_t table[256]);
