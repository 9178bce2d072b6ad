// Shared state of the device stand-in: buffers, the mixer and the outputs.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/dsound.h"

struct DsBufferCore {
  uint32_t refs = 1;
  int primary = 0;
  uint32_t flags = 0;
  WAVEFORMATEX format{};
  uint32_t bytes = 0;
  std::shared_ptr<std::vector<uint8_t>> data;  // shared by duplicates
  // A lock hands out a copy of the region; unlock writes it back under the
  // mixer lock, so the mixer never reads bytes being written.
  std::vector<uint8_t> staging;
  uint32_t lockOffset = 0, lockFirst = 0, lockBytes = 0;
  int locked = 0;
  // Mixer state, under the mixer lock.
  int playing = 0;
  int looping = 0;
  uint32_t cursor = 0;  // next byte the mixer reads
  uint32_t phase = 0;   // fraction of a frame, 32 bits
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;  // 0: the data's own rate
};

// The innermost lock: every buffer's mixer state and the buffer list.
std::mutex& DsMixLock();
// Mixes frames into out at the mix format; caller holds DsMixLock.
void DsMixLocked(uint8_t* out, int frames);
void DsSetMixFormatLocked(const WAVEFORMATEX& format);
WAVEFORMATEX GetDsMixFormatUnlocked();  // caller holds DsMixLock

// Outputs. Start: 0, or -1 when the chosen output cannot run.
int DsStartOutput();
void DsStopOutput();
// The mix format changed (the SDL output converts from it to its device); the
// caller holds DsMixLock, in the same hold as it stored the format.
void DsOutputFormatChangedLocked();
