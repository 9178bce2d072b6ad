// Test hook of the tracked memory: the blocks still live, for a test to name
// them where the log is off.
#pragma once
#include <vector>

#include "core/memory.h"

// The infos of every live block, newest first.
std::vector<TrackedBlockInfo> TrackedLiveBlocks();
