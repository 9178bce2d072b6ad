#include "core/drawgate.h"

#include <atomic>

#include "core/drawgate_hooks.h"

namespace {

std::atomic<bool (*)(uint64_t)> g_drawn{nullptr};
std::atomic<bool (*)(uint64_t)> g_nearest{nullptr};
std::atomic<uint64_t> g_presents{0};

}  // namespace

bool DrawCallsSkipped() {
  auto* drawn = g_drawn.load(std::memory_order_relaxed);
  return drawn && !drawn(g_presents.load(std::memory_order_relaxed) + 1);
}

bool DrawFilterForcedNearest() {
  auto* nearest = g_nearest.load(std::memory_order_relaxed);
  return nearest && nearest(g_presents.load(std::memory_order_relaxed) + 1);
}

void CountFramePresent() { g_presents.fetch_add(1, std::memory_order_relaxed); }

void SetDrawnFrames(bool (*drawn)(uint64_t number)) { g_drawn.store(drawn); }
void SetNearestFrames(bool (*nearest)(uint64_t number)) { g_nearest.store(nearest); }
uint64_t DrawnFrameNumber() { return g_presents.load(std::memory_order_relaxed) + 1; }
