// A growable byte queue. Writers copy to the write position themselves and
// advance it and the stored count.
#pragma once
#include <cstdint>

struct RingBuffer {
  uint8_t* data;
  int32_t readPos;
  int32_t writePos;
  int32_t stored;
  int32_t capacity;
};

int InitRingBuffer(RingBuffer* rb);
int FreeRingBuffer(RingBuffer* rb);
void RingBufferWrapPositions(RingBuffer* rb);
// 0, or -1 when fewer than size bytes are stored; peek leaves the ring as it was.
int ReadRingBuffer(RingBuffer* rb, void* dest, int32_t size, int peek);
// Makes room for extra more bytes; 0, or -1 when memory runs out or the size does not fit.
int ReserveRingBuffer(RingBuffer* rb, int32_t extra);
