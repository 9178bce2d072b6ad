#include "core/ringbuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writers copy to the write position themselves; this one wraps like the network layer.
void Put(RingBuffer& rb, const char* bytes, int n) {
  ASSERT_EQ(ReserveRingBuffer(&rb, n), 0);
  for (int i = 0; i < n; i++) {
    RingBufferWrapPositions(&rb);
    rb.data[rb.writePos++] = static_cast<uint8_t>(bytes[i]);
    rb.stored++;
  }
}

TEST(RingBuffer, GrowthRule) {
  RingBuffer rb;
  InitRingBuffer(&rb);
  EXPECT_EQ(ReserveRingBuffer(&rb, 10), 0);
  EXPECT_EQ(rb.capacity, 1010);
  char block[1000];
  for (int i = 0; i < 1000; i++) block[i] = static_cast<char>(i * 7);
  Put(rb, block, 1000);
  EXPECT_EQ(rb.capacity, 1010);
  EXPECT_EQ(ReserveRingBuffer(&rb, 20), 0);
  EXPECT_EQ(rb.capacity, 2520);
  EXPECT_EQ(rb.readPos, 0);
  EXPECT_EQ(rb.writePos, 1000);
  EXPECT_EQ(std::memcmp(rb.data, block, 1000), 0);
  FreeRingBuffer(&rb);
  EXPECT_EQ(rb.data, nullptr);
  EXPECT_EQ(rb.capacity, 0);
}

TEST(RingBuffer, ShortReadAndPeekLeaveTheRing) {
  RingBuffer rb;
  InitRingBuffer(&rb);
  Put(rb, "abcde", 5);
  char out[8] = {};
  EXPECT_EQ(ReadRingBuffer(&rb, out, 6, 0), -1);
  EXPECT_EQ(rb.stored, 5);
  EXPECT_EQ(ReadRingBuffer(&rb, out, 5, 1), 0);
  EXPECT_EQ(std::memcmp(out, "abcde", 5), 0);
  EXPECT_EQ(rb.stored, 5);
  EXPECT_EQ(rb.readPos, 0);
  EXPECT_EQ(ReadRingBuffer(&rb, out, 2, 0), 0);
  EXPECT_EQ(rb.stored, 3);
  EXPECT_EQ(rb.readPos, 2);
  FreeRingBuffer(&rb);
}

TEST(RingBuffer, ReadAcrossTheEndAndGrowWhileWrapped) {
  RingBuffer rb;
  InitRingBuffer(&rb);
  ASSERT_EQ(ReserveRingBuffer(&rb, 10), 0);  // capacity 1010
  char fill[1000];
  std::memset(fill, 'x', sizeof(fill));
  Put(rb, fill, 1000);
  char sink[1000];
  ASSERT_EQ(ReadRingBuffer(&rb, sink, 1000, 0), 0);
  EXPECT_EQ(rb.readPos, 1000);
  Put(rb, "0123456789ABCDEFGHIJ", 20);  // wraps after 10 bytes
  EXPECT_EQ(rb.writePos, 10);
  char out[20];
  ASSERT_EQ(ReadRingBuffer(&rb, out, 15, 1), 0);
  EXPECT_EQ(std::memcmp(out, "0123456789ABCDE", 15), 0);
  ASSERT_EQ(ReadRingBuffer(&rb, out, 12, 0), 0);
  EXPECT_EQ(std::memcmp(out, "0123456789AB", 12), 0);
  EXPECT_EQ(rb.readPos, 2);  // after the wrapped part

  // Growing a wrapped ring keeps its bytes in order at the start.
  Put(rb, fill, 990);
  ASSERT_EQ(ReserveRingBuffer(&rb, 100), 0);
  EXPECT_EQ(rb.readPos, 0);
  ASSERT_EQ(ReadRingBuffer(&rb, out, 8, 0), 0);
  EXPECT_EQ(std::memcmp(out, "CDEFGHIJ", 8), 0);
  FreeRingBuffer(&rb);
}

TEST(RingBuffer, RefusesSizesThatDoNotFit) {
  RingBuffer rb;
  InitRingBuffer(&rb);
  EXPECT_EQ(ReserveRingBuffer(&rb, 0x7FFFFFFF), -1);
  EXPECT_EQ(ReserveRingBuffer(&rb, -5), -1);
  char c;
  EXPECT_EQ(ReadRingBuffer(&rb, &c, -1, 0), -1);
  FreeRingBuffer(&rb);
}

}  // namespace
