// The vertex batch and the scene bracket on the recording device.
#include "d3d9/d3d9_batch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/system.h"
#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

class D3D9BatchTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::ResetVertexBatch(0);
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    ClearQuitMirror();
    D3D9LayerTest::TearDown();
  }
  static std::string Draw(int type, int count, int stride) {
    return "DrawPrimitiveUP(" + std::to_string(type) + ", " + std::to_string(count) + ", " +
           std::to_string(stride) + ") = S_OK";
  }
  // An open scene and the kind's FVF already set: a flush is just the draw.
  void Settle(int kind) {
    L::BeginD3D9Scene();
    L::D3D9StateCache.fvf = L::kBatchFvf[kind];
    Take();
  }
};

TEST_F(D3D9BatchTest, FlushDrawsPendingVerticesOnceAndResets) {
  EXPECT_EQ(L::FlushVertexBatch(0), 0);  // empty: nothing drawn
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::VertexBatch.writePtr, L::VertexBatch.buffers[0]);

  // The first flush opens the scene and sets the FVF; the second has nothing.
  L::AppendBatchVertices(4, 6);
  EXPECT_EQ(L::VertexBatch.writePtr, L::VertexBatch.buffers[0] + 6 * 20);
  EXPECT_EQ(L::FlushVertexBatch(0), 0);
  EXPECT_EQ(Take(), (Lines{"BeginScene() = S_OK", "SetFVF(0x44) = S_OK", Draw(4, 2, 20)}));
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  EXPECT_EQ(L::VertexBatch.writePtr, L::VertexBatch.buffers[0]);
  EXPECT_EQ(L::FlushVertexBatch(0), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::D3D9StateCache.fvf, 0x44u);
}

TEST_F(D3D9BatchTest, PrimitiveCounts) {
  struct Case {
    int type, vertices, primitives;
  };
  const Case cases[] = {{1, 5, 5}, {2, 5, 2}, {3, 5, 4}, {4, 7, 2}, {5, 5, 3}, {6, 5, 3}, {9, 5, 0}};
  Settle(0);
  for (const Case& c : cases) {
    L::AppendBatchVertices(c.type, c.vertices);
    L::FlushVertexBatch(0);
    std::string sent = Draw(c.type, c.primitives, 20);
    if (c.type == 9) sent.replace(sent.find("S_OK"), 4, "D3DERR_INVALIDCALL");  // no such type: the device refuses
    EXPECT_EQ(Take(), Lines{sent}) << c.type;
  }
}

TEST_F(D3D9BatchTest, AppendingFlushesWhenTheBatchIsFullOrTheTypeChanges) {
  Settle(0);
  // 3219 + 6 = 3225 is not below kind 0's capacity: drawn first.
  L::AppendBatchVertices(4, 3219);
  EXPECT_TRUE(Take().empty());
  void* at = L::AppendBatchVertices(4, 6);
  EXPECT_EQ(Take(), Lines{Draw(4, 1073, 20)});
  EXPECT_EQ(at, L::VertexBatch.buffers[0]);
  EXPECT_EQ(L::VertexBatch.vertexCount, 6);
  // 6 + 3218 = 3224 still fits.
  L::AppendBatchVertices(4, 3218);
  EXPECT_TRUE(Take().empty());
  // Another primitive type starts a new batch.
  L::AppendBatchVertices(1, 1);
  EXPECT_EQ(Take(), Lines{Draw(4, 1074, 20)});
  EXPECT_EQ(L::VertexBatch.primitiveType, 1);
}

TEST_F(D3D9BatchTest, SuppressedQuitAndNoDevice) {
  Settle(0);
  // Suppressed: the flush discards; an appender's own flush still draws.
  L::BatchDrawSuppressed = 1;
  L::AppendBatchVertices(4, 6);
  EXPECT_EQ(L::FlushVertexBatch(0), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  L::AppendBatchVertices(4, 3);
  L::AppendBatchVertices(1, 1);
  EXPECT_EQ(Take(), Lines{Draw(4, 1, 20)});
  L::BatchDrawSuppressed = 0;
  L::FlushVertexBatch(0);
  Take();
  // A quit turns every flush into a discard.
  SetQuitMirror();
  L::AppendBatchVertices(4, 6);
  EXPECT_EQ(L::FlushVertexBatch(0), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  ClearQuitMirror();
  // No device: -1 and the batch is kept.
  L::AppendBatchVertices(4, 6);
  L::TermDisplayDevice();
  Take();
  EXPECT_EQ(L::FlushVertexBatch(0), -1);
  EXPECT_EQ(L::VertexBatch.vertexCount, 6);
  EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9BatchTest, SceneBracket) {
  L::EndD3D9Scene();  // none open: nothing
  L::LastDrawKindTexture = reinterpret_cast<IDirect3DTexture9*>(0x10);
  L::LastDrawKindFlags = 0x20;
  L::BeginD3D9Scene();
  L::BeginD3D9Scene();
  EXPECT_EQ(L::D3D9SceneOpen, 1);
  EXPECT_EQ(L::LastDrawKindTexture, nullptr);
  EXPECT_EQ(L::LastDrawKindFlags, 0u);
  L::EndD3D9Scene();
  L::EndD3D9Scene();
  EXPECT_EQ(Take(), (Lines{"BeginScene() = S_OK", "EndScene() = S_OK"}));
}

TEST_F(D3D9BatchTest, KindChangeDrawsThePendingVerticesWithTheirOwnStride) {
  // 3000 plain vertices are 60000 bytes; read with kind 2's stride they would
  // run far past the end of kind 2's 65536-byte buffer.
  Settle(0);
  L::AppendBatchVertices(4, 3000);
  L::SetBatchTextureCount(2);
  EXPECT_EQ(Take(), (Lines{Draw(4, 1000, 20)}));
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  EXPECT_EQ(L::VertexBatch.writePtr, L::VertexBatch.buffers[2]);
  L::FlushVertexBatch(0);
  EXPECT_EQ(Take(), Lines{});
  // The same kind again keeps the pending vertices.
  L::AppendBatchVertices(4, 6);
  L::SetBatchTextureCount(2);
  EXPECT_EQ(L::VertexBatch.vertexCount, 6);
}

TEST_F(D3D9BatchTest, PrefillWritesTheConstantFields) {
  L::PrefillVertexBatch();
  auto field = [](int kind, int slot, int offset) {
    uint32_t u;
    std::memcpy(&u, L::VertexBatch.buffers[kind] + slot * L::kBatchStride[kind] + offset, 4);
    return u;
  };
  for (int kind = 0; kind < L::kBatchKinds; ++kind)
    for (int slot : {0, L::kBatchCapacity[kind] - 1}) {
      EXPECT_EQ(field(kind, slot, 8), 0u) << kind;              // z
      EXPECT_EQ(field(kind, slot, 12), 0x3F800000u) << kind;    // rhw 1.0
    }
  EXPECT_EQ(field(2, 0, 20), 0xFFFFFFFFu);  // specular
  EXPECT_EQ(field(2, L::kBatchCapacity[2] - 1, 20), 0xFFFFFFFFu);
}

}  // namespace
