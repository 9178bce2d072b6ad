#include "core/ringbuffer.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"

int InitRingBuffer(RingBuffer* rb) {
  std::memset(rb, 0, sizeof(*rb));
  return 0;
}

int FreeRingBuffer(RingBuffer* rb) {
  if (rb->data) TrackedFree(rb->data);
  std::memset(rb, 0, sizeof(*rb));
  return 0;
}

void RingBufferWrapPositions(RingBuffer* rb) {
  if (rb->readPos == rb->capacity) rb->readPos = 0;
  if (rb->writePos == rb->capacity) rb->writePos = 0;
}

int ReadRingBuffer(RingBuffer* rb, void* dest, int32_t size, int peek) {
  if (size < 0 || rb->stored < size) return -1;
  RingBufferWrapPositions(rb);
  uint8_t* out = static_cast<uint8_t*>(dest);
  if (size == 0) return 0;
  if (static_cast<int64_t>(rb->readPos) + size <= rb->capacity) {
    std::memcpy(out, rb->data + rb->readPos, static_cast<size_t>(size));
  } else {
    int32_t first = rb->capacity - rb->readPos;
    std::memcpy(out, rb->data + rb->readPos, static_cast<size_t>(first));
    std::memcpy(out + first, rb->data, static_cast<size_t>(size - first));
  }
  if (!peek) {
    rb->stored -= size;
    int64_t pos = static_cast<int64_t>(rb->readPos) + size;
    if (pos >= rb->capacity) pos -= rb->capacity;
    rb->readPos = static_cast<int32_t>(pos);
  }
  return 0;
}

int ReserveRingBuffer(RingBuffer* rb, int32_t extra) {
  RingBufferWrapPositions(rb);
  if (extra < 0) return -1;
  if (static_cast<int64_t>(rb->capacity) >= static_cast<int64_t>(rb->stored) + extra) return 0;

  int64_t want = static_cast<int64_t>(rb->stored) * 3 / 2 + extra + 1000;
  if (want > INT32_MAX) {
    WriteLogF("リングバッファの再確保に失敗しました(確保しようとしたサイズ %lld byte)", static_cast<long long>(want));
    return -1;
  }
  int32_t newCap = static_cast<int32_t>(want);
  uint8_t* fresh = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(newCap), "", 0));
  if (!fresh) {
    if (rb->data) TrackedFree(rb->data);
    std::memset(rb, 0, sizeof(*rb));
    WriteLogF("リングバッファの再確保に失敗しました(確保しようとしたサイズ %d byte)", newCap);
    return -1;
  }
  if (rb->stored > 0) {
    if (static_cast<int64_t>(rb->readPos) + rb->stored <= rb->capacity) {
      std::memcpy(fresh, rb->data + rb->readPos, static_cast<size_t>(rb->stored));
    } else {
      int32_t first = rb->capacity - rb->readPos;
      std::memcpy(fresh, rb->data + rb->readPos, static_cast<size_t>(first));
      std::memcpy(fresh + first, rb->data, static_cast<size_t>(rb->stored - first));
    }
  }
  if (rb->data) TrackedFree(rb->data);
  rb->data = fresh;
  rb->capacity = newCap;
  rb->readPos = 0;
  rb->writePos = rb->stored;
  return 0;
}
