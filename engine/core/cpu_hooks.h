// Test hooks of processor identification; only tests include this header.
#pragma once

#include "core/cpu.h"

// Stand a fake processor in for the real one; NULL restores it.
// ProcessorHasMmx and QueryCpuFeatures always ask the real processor.
void SetCpuIdSource(CpuIdSource source);
void SetTscSource(TscSource source);
