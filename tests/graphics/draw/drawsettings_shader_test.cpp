// The filters' shader bindings: user vertex and pixel shaders over shader
// handles, and the re-binding of a saved user-shader state.
#include "d3d9/d3d9_shader.h"
#include "graphics/draw/draw_fixture.h"

namespace {

class UserShaderTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    const DeviceHandleKindInfo info = GetDeviceHandleKindInfo(KindShader);
    ASSERT_EQ(InitHandleKind(KindShader, info.recordSize, 64, nullptr, info.deleteRecord, "shader"), 0);
    StartSoftware();
    RegisterDeviceFrontEndRecords();
    vertex_ = MakeShader(1);
    pixel_ = MakeShader(0);
    loading_ = MakeShader(0);
    ASSERT_EQ(IncHandleLoadCount(loading_, 0), 0);
  }
  void TearDown() override {
    DecHandleLoadCount(loading_);
    EndHandleKind(KindShader);
    DrawTest::TearDown();
  }
  // A shader handle with no code: 1 vertex, 0 pixel.
  static int MakeShader(int vertex) {
    const int h = CreateHandle(KindShader, -1);
    auto* rec = reinterpret_cast<d3d9layer::ShaderRecord*>(GetHandleRecord(h));
    if (rec != nullptr) rec->isVertexShader = vertex;
    return h;
  }

  int vertex_ = -1, pixel_ = -1, loading_ = -1;
};

TEST_F(UserShaderTest, SettersTakeOnlyReadyShadersOfTheirKind) {
  const int graph = MakeGraph(4, 4);
  ASSERT_NE(graph, -1);
  struct Case {
    const char* name;
    int (*set)(int);
    int32_t DrawSettingsRec::*slot;
    int handle;
    int result;
    int stored;  // -1: the previous value kept
  };
  const int deleted = MakeShader(1);
  ASSERT_EQ(DeleteHandle(deleted), 0);
  const Case cases[] = {
      {"vertex", SetUserVertexShader, &DrawSettingsRec::userVertexShader, vertex_, 0, vertex_},
      {"vertex given a pixel shader", SetUserVertexShader, &DrawSettingsRec::userVertexShader, pixel_, -1, -1},
      {"vertex given a graph", SetUserVertexShader, &DrawSettingsRec::userVertexShader, graph, -1, -1},
      {"vertex still loading", SetUserVertexShader, &DrawSettingsRec::userVertexShader, loading_, -1, -1},
      {"vertex deleted", SetUserVertexShader, &DrawSettingsRec::userVertexShader, deleted, -1, -1},
      {"vertex zero", SetUserVertexShader, &DrawSettingsRec::userVertexShader, 0, 0, 0},
      {"vertex negative", SetUserVertexShader, &DrawSettingsRec::userVertexShader, -1, 0, 0},
      {"pixel", SetUserPixelShader, &DrawSettingsRec::userPixelShader, pixel_, 0, pixel_},
      {"pixel given a vertex shader", SetUserPixelShader, &DrawSettingsRec::userPixelShader, vertex_, -1, -1},
      {"pixel given a graph", SetUserPixelShader, &DrawSettingsRec::userPixelShader, graph, -1, -1},
      {"pixel still loading", SetUserPixelShader, &DrawSettingsRec::userPixelShader, loading_, -1, -1},
      {"pixel zero", SetUserPixelShader, &DrawSettingsRec::userPixelShader, 0, 0, 0},
      {"pixel negative", SetUserPixelShader, &DrawSettingsRec::userPixelShader, -5, 0, 0},
  };
  for (const Case& c : cases) {
    // Start from a bound shader so that a refusal shows it is kept.
    DrawSettings.userVertexShader = vertex_;
    DrawSettings.userPixelShader = pixel_;
    const int before = DrawSettings.*c.slot;
    EXPECT_EQ(c.set(c.handle), c.result) << c.name;
    EXPECT_EQ(DrawSettings.*c.slot, c.stored == -1 ? before : c.stored) << c.name;
  }
}

TEST_F(UserShaderTest, DeletingABoundShaderUnbindsIt) {
  const int v = MakeShader(1), p = MakeShader(0);
  ASSERT_EQ(SetUserVertexShader(v), 0);
  ASSERT_EQ(SetUserPixelShader(p), 0);
  ASSERT_EQ(DeleteHandle(p), 0);
  EXPECT_EQ(DrawSettings.userPixelShader, 0);
  EXPECT_EQ(DrawSettings.userVertexShader, v);
  ASSERT_EQ(DeleteHandle(v), 0);
  EXPECT_EQ(DrawSettings.userVertexShader, 0);
}

TEST_F(UserShaderTest, ApplyFilterShadersBindsCountTexturesThenBothShaders) {
  const int g1 = MakeGraph(4, 4), g2 = MakeGraph(4, 4), other = MakeGraph(4, 4);
  ASSERT_NE(g1, -1);
  ASSERT_NE(g2, -1);
  ASSERT_NE(other, -1);
  struct Case {
    const char* name;
    UserShaderState state;
    int32_t textures[3];  // stages 0..2 afterwards
    int32_t vertex, pixel;
  };
  // Every case starts with `other` on stages 0..2 and both shaders bound.
  const Case cases[] = {
      {"one texture", {0, pixel_, {g1, g2}, 1}, {g1, other, other}, 0, pixel_},
      {"two textures, 0 clears", {vertex_, pixel_, {0, g2}, 2}, {0, g2, other}, vertex_, pixel_},
      {"no textures", {vertex_, 0, {g1, g2}, 0}, {other, other, other}, vertex_, 0},
      {"shaders of the wrong kind keep the bound ones", {pixel_, vertex_, {g2}, 1}, {g2, other, other}, vertex_,
       pixel_},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) DrawSettings.userTextures[i] = other;
    DrawSettings.userVertexShader = vertex_;
    DrawSettings.userPixelShader = pixel_;
    ApplyFilterShaders(&c.state);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DrawSettings.userTextures[i], c.textures[i]) << c.name << " stage " << i;
    EXPECT_EQ(DrawSettings.userVertexShader, c.vertex) << c.name;
    EXPECT_EQ(DrawSettings.userPixelShader, c.pixel) << c.name;
  }
}

}  // namespace
