// Test hook of the SIMD level; only tests and benchmarks include this header.
#pragma once

#include "softrender/simd.h"

// Forces a level, capped at what the processor has; returns the level now in use.
// A negative level chooses again from ZARVO_SIMD on the next kernel call.
int SetMemImgSimdLevel(int level);
