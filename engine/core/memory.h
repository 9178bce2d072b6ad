// Tracked memory: every engine allocation carries a head and a trail so that
// leaks are listed at library end and overwrites are caught on free.
#pragma once
#include <cstddef>

void* TrackedAlloc(size_t size, const char* sourceName, int line);
void* TrackedCalloc(size_t size, const char* sourceName, int line);
void* TrackedRealloc(void* p, size_t size, const char* sourceName, int line);
void TrackedFree(void* p);
void DumpMemBlocks();
