// A loader thread flushes the vertex batch through the main thread.
#include <gtest/gtest.h>

#include <atomic>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_loader_fixture.h"

namespace L = d3d9layer;

namespace {

std::atomic<int> g_result{1};
std::atomic<bool> g_done{false};

void FlushOnLoader(AsyncLoadEntry*) {
  g_result = L::FlushVertexBatch(1);
  g_done = true;
}

using D3D9BatchLoaderFlush = D3D9LoaderTest;

TEST_F(D3D9BatchLoaderFlush, RunsOnTheMainThreadAndReturnsItsResult) {
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  L::ResetVertexBatch(0);
  L::AppendBatchVertices(4, 6);
  SetD3D9CallLogging(true);
  ASSERT_NO_FATAL_FAILURE(StartLoaders(1));
  AsyncLoadEntry* e = AllocAsyncLoadEntry(0);
  e->func = FlushOnLoader;
  ASSERT_EQ(AddAsyncLoadEntry(e), 0);
  ASSERT_TRUE(WaitServing("the loader's flush", [] { return g_done.load(); }));
  EXPECT_EQ(g_result.load(), 0);
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  const std::vector<std::string> log = D3D9CallLog();
  EXPECT_EQ(log.back(), "DrawPrimitiveUP(4, 2, 20) = S_OK");
  StopLoaders();
  L::EndD3D9Scene();
}

}  // namespace
