// Test hooks of the plain-disk file layer; only tests include this header.
#pragma once
#include <cstdint>

#include "core/diskfile.h"

// Called on the file-access thread after each idle top-up of a cache with the
// file offset of its first byte and the bytes it then holds.
using DiskFileCacheHook = void (*)(DiskFile* file, int64_t cacheOffset, uint32_t cacheFill);
void SetDiskFileCacheHook(DiskFileCacheHook hook);
