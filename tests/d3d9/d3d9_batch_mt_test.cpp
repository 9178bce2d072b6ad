// A loader thread flushes the vertex batch through the main thread.
#include <gtest/gtest.h>

#include <atomic>

#include "core/asyncload.h"
#include "core/syslib.h"
#include "d3d9/d3d9_batch.h"
#include "platform/d3d9/d3d9_record.h"
#include "wait_support.h"

namespace L = d3d9layer;

namespace {

std::atomic<int> g_result{1};
std::atomic<bool> g_done{false};

void FlushOnLoader(AsyncLoadEntry*) {
  g_result = L::FlushVertexBatch(1);
  g_done = true;
}

TEST(D3D9BatchLoaderFlush, RunsOnTheMainThreadAndReturnsItsResult) {
  LoadSysLibs();
  SetClockMode(ClockMode::Virtual);
  setenv("ZARVO_D3D", "recording", 1);
  ResetD3D9Recorder();
  L::ResetD3D9LayerState();
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  L::ResetVertexBatch(0);
  L::AppendBatchVertices(4, 6);
  SetD3D9CallLogging(true);
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  ASSERT_EQ(StartAsyncLoadThreads(1), 0);
  AsyncLoadEntry* e = AllocAsyncLoadEntry(0);
  e->func = FlushOnLoader;
  ASSERT_EQ(AddAsyncLoadEntry(e), 0);
  ASSERT_TRUE(WaitUntil("the loader's flush", [] { return g_done.load(); }, [] { RunMainThreadRequests(); }));
  EXPECT_EQ(g_result.load(), 0);
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  const std::vector<std::string> log = D3D9CallLog();
  EXPECT_EQ(log.back(), "DrawPrimitiveUP(4, 2, 20) = S_OK");
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(EndAsyncLoad(), 0);
  L::EndD3D9Scene();
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
}

}  // namespace
