// Interim: plain heap blocks until the tracked list lands.
#include "core/memory.h"

#include <cstdlib>

void* TrackedAlloc(size_t size, const char*, int) { return std::malloc(size ? size : 1); }
void* TrackedCalloc(size_t size, const char*, int) { return std::calloc(1, size ? size : 1); }
void* TrackedRealloc(void* p, size_t size, const char*, int) { return std::realloc(p, size ? size : 1); }
void TrackedFree(void* p) { std::free(p); }
void DumpMemBlocks() {}
