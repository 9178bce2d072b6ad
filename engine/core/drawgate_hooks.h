// Test hooks of the draw calls; only tests include this header. A frame's
// number is the one its present carries: 1 for the first present.
#pragma once
#include <cstdint>

// The draw calls run only on frames for which drawn(number) holds; settings
// are still kept on the others. NULL draws every frame.
void SetDrawnFrames(bool (*drawn)(uint64_t number));
// The draw filter set on frames for which nearest(number) holds is nearest.
// NULL leaves the filter alone.
void SetNearestFrames(bool (*nearest)(uint64_t number));
// The number the frame being drawn will carry.
uint64_t DrawnFrameNumber();
