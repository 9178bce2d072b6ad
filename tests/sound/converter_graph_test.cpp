// The media-graph method's size rules and its grabber callback, without a graph.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "platform/dshow/dshow_base.h"
#include "sound/converter_graph.h"

namespace {

TEST(GraphPcm, CapacityIsTenTimesTheInputWhenItFitsIn32Bits) {
  struct Case {
    int64_t encoded, capacity;
  } cases[] = {
      {0, 0}, {100, 1000}, {429496729, 4294967290ll}, {429496730, -1}, {5000000000ll, -1}, {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphPcmCapacity(c.encoded), c.capacity) << c.encoded;
}

class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc = new D_CMemAllocator();
    alloc->NonDelegatingAddRef();
    alloc->SetProperties(1, 3 << 20);
    alloc->Commit();
    ASSERT_EQ(alloc->GetBuffer(&sample), S_OK);
    sample->GetPointer(&data);
  }
  void TearDown() override {
    sample->Release();
    alloc->Decommit();
    alloc->NonDelegatingRelease();
    if (c.state.graph.pcm) TrackedFree(c.state.graph.pcm);
  }
  void Give(int32_t bytes, uint8_t fill) {
    std::memset(data, fill, static_cast<size_t>(bytes));
    sample->SetActualDataLength(bytes);
    EXPECT_EQ(GrabberPcmCallback(sample, nullptr, nullptr, 0, &c), S_OK);
  }
  D_CMemAllocator* alloc = nullptr;
  IMediaSample* sample = nullptr;
  uint8_t* data = nullptr;
  SoundConverter c{};
};

TEST_F(CallbackTest, GrowsIn1MbStepsKeepingEveryByte) {
  ConverterGraphState& g = c.state.graph;
  g.pcm = static_cast<uint8_t*>(TrackedAlloc(10, __FILE__, __LINE__));
  g.capacity = 10;
  Give(6, 1);
  EXPECT_EQ(g.capacity, 10u);
  Give(6, 2);  // past the capacity: one step
  EXPECT_EQ(g.capacity, 10u + 1048576u);
  Give(2 * 1048576, 3);  // two more steps at once
  EXPECT_EQ(g.capacity, 10u + 3 * 1048576u);
  ASSERT_EQ(g.bytes, 12u + 2 * 1048576u);
  EXPECT_EQ(g.pcm[0], 1);
  EXPECT_EQ(g.pcm[6], 2);
  EXPECT_EQ(g.pcm[11], 2);
  EXPECT_EQ(g.pcm[12], 3);
  EXPECT_EQ(g.pcm[g.bytes - 1], 3);
}

TEST_F(CallbackTest, GrowthPast32BitsDropsTheBufferAndLaterSamples) {
  ConverterGraphState& g = c.state.graph;
  g.pcm = static_cast<uint8_t*>(TrackedAlloc(16, __FILE__, __LINE__));
  g.capacity = 0xFFFFFF00u;  // stands for a buffer that large
  g.bytes = 0xFFFFFF00u;
  Give(0x200, 1);
  EXPECT_EQ(g.pcm, nullptr);
  Give(16, 2);  // dropped
  EXPECT_EQ(g.pcm, nullptr);
  EXPECT_EQ(g.bytes, 0xFFFFFF00u);
}

}  // namespace
