// The filters' shader path on the recording device with vertex and pixel
// shader 2.0: shader loading and its caches, work graphs and passes, the final
// copy, the draw state kept around a call and graphics init's self-test, seen
// through the device's call log.
#include "graphics/filter/filter_shader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/handle.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_shader.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_hooks.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/d3d9/d3d9_record.h"
#include "zarvo.h"
#include "zvapack.h"

namespace {

class FilterShaderTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    setenv("ZARVO_D3D", "recording", 1);
    ResetD3D9Recorder();
    SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
    // Base shaders of any text: the recording device does not compile them.
    std::vector<zvapack::ShaderFile> files;
    const std::vector<uint8_t> code = zvapack::WrapShaderSource("#version 330 core\n", false);
    char name[64];
    for (int n = 0; n < 4; ++n) {
      std::snprintf(name, sizeof name, "ps_nonetex_type%d.pso", n);
      files.push_back({name, code});
    }
    for (int i = 0; i < 64; ++i) {
      std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", i / 16, i / 4 % 4, i / 2 % 2,
                    i % 2);
      files.push_back({name, code});
    }
    files.push_back({"ps_mask_blend.pso", code});
    std::string error;
    ASSERT_TRUE(zvapack::PackShaderArchive(files, &base_, &error)) << error;
    const d3d9layer::ShaderBlob blob{base_.data(), static_cast<uint32_t>(base_.size())};
    d3d9layer::SetBuiltinShaderBlobs(&blob, nullptr, nullptr, nullptr);
    SetDisplayDevice(d3d9layer::LayerDisplayDevice());
    ASSERT_EQ(SetScreenMode(64, 48, 32, 60), 0);
    SetD3D9CallLogging(true);
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(hardwareMode, 1);
    ASSERT_EQ(ProgrammableShadersOn, 1);
    initLog_ = D3D9CallLog();
    ClearD3D9CallLog();
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    d3d9layer::SetBuiltinShaderBlobs(nullptr, nullptr, nullptr, nullptr);
    ResetD3D9Recorder();
    setenv("ZARVO_D3D", "none", 1);
  }

  // A w x h graph: a draw target (with alpha) or a plain one.
  static int MakeGraph(int w, int h, int drawTarget) {
    GraphCreateSettings s{};
    SnapshotGraphCreateSettings(&s);
    s.drawTarget = drawTarget ? 1 : 0;
    s.drawTargetAlpha = drawTarget ? 1 : 0;
    return CreateBlankGraph(&s, w, h, 0, 0, 0);
  }
  // The filter over the whole of src into dest at (0, 0).
  static int RunFilterForTest(int src, int dest, int type, ...) {
    int w = 0, h = 0;
    QueryGraphSize(src, &w, &h);
    va_list args;
    va_start(args, type);
    const int r = RunGraphFilterOrBlend(kFilterRunFilter, src, -1, dest, 0, type, 0, 0, w, h, 0, 0, 0, 0, 0, args);
    va_end(args);
    return r;
  }
  static int RunGauss(int src, int dest, int destX, int destY, ...) {
    va_list args;
    va_start(args, destY);
    const int r = RunGraphFilterOrBlend(kFilterRunFilter, src, -1, dest, 0, GRAPH_FILTER_GAUSS, 0, 0, 16, 16, 0, 0, 0,
                                        destX, destY, args);
    va_end(args);
    return r;
  }
  // Calls of the log since the last clear whose text starts with prefix.
  static int Count(const std::string& prefix) {
    const std::vector<std::string> log = D3D9CallLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.compare(0, prefix.size(), prefix) == 0;
    }));
  }
  static int GraphCount() { return GetHandleKindManager(KindGraph)->count; }

  std::vector<uint8_t> base_;
  std::vector<std::string> initLog_;
};

TEST_F(FilterShaderTest, LoadingMakesOnePixelShaderPerNameAndTheCacheFollowsItsHandle) {
  // Unknown names and a missing archive give -1.
  EXPECT_EQ(LoadFilterShader("NoSuchFilter.pso", 0), -1);
  EXPECT_EQ(LoadFilterShader(nullptr, 0), -1);
  EXPECT_EQ(Count("CreatePixelShader"), 0);

  const int h = LoadCachedFilterShader(kSlotMono, "Mono.pso");
  ASSERT_GT(h, 0);
  EXPECT_EQ(GetShaderHandleType(h), 0);
  EXPECT_EQ(FilterShaderHandles[kSlotMono], h);
  EXPECT_EQ(LoadCachedFilterShader(kSlotMono, "Mono.pso"), h);
  EXPECT_EQ(Count("CreatePixelShader"), 1);
  // Deleting the shader empties its slot; the next use makes a new one.
  ASSERT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(FilterShaderHandles[kSlotMono], -1);
  const int again = LoadCachedFilterShader(kSlotMono, "Mono.pso");
  EXPECT_GT(again, 0);
  EXPECT_EQ(Count("CreatePixelShader"), 2);
}

TEST_F(FilterShaderTest, ShaderThatCannotBeMadeFailsTheRoutineAndIsLogged) {
  const int g = MakeGraph(8, 8, 1);
  ASSERT_NE(g, -1);
  const int before = GetHandleKindManager(KindShader)->count;
  FailD3D9Call("CreatePixelShader", 1);
  EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_PREMUL_ALPHA), -1);
  EXPECT_EQ(GetHandleKindManager(KindShader)->count, before);  // the handle went again
  EXPECT_EQ(FilterShaderHandles[kSlotPremulAlpha], -1);
  EXPECT_NE(Log().find("フィルター用シェーダーの作成に失敗しました PremultipliedAlpha.pso"), std::string::npos);
  EXPECT_EQ(Count("DrawPrimitiveUP"), 0);
}

// Passes, work graphs and the final copy by the filter, the place of the
// result and whether a pass may read the graph it draws into.
TEST_F(FilterShaderTest, PassesWorkGraphsAndFinalCopy) {
  struct Case {
    const char* name;
    int type;
    int separateDest;  // 0: in place
    int destDrawTarget;
    int inPlaceOk;
    int draws;       // filter quads (DrawPrimitiveUP)
    int workGraphs;  // made by the call
    int copies;      // StretchRect: the final copy, or the read-back of a work graph
  };
  const Case cases[] = {
      {"invert in place, in-place passes allowed", GRAPH_FILTER_INVERT, 0, 1, 1, 1, 0, 0},
      {"invert in place, not allowed", GRAPH_FILTER_INVERT, 0, 1, 0, 1, 1, 1},
      {"invert into another draw target", GRAPH_FILTER_INVERT, 1, 1, 0, 1, 0, 0},
      {"invert into a plain graph: a work graph, read back and transferred", GRAPH_FILTER_INVERT, 1, 0, 1, 1, 1,
       1},
      {"hsb in place, allowed: both passes straight in", GRAPH_FILTER_HSB, 0, 1, 1, 2, 0, 0},
      {"gauss in place always uses work graphs", GRAPH_FILTER_GAUSS, 0, 1, 1, 2, 2, 1},
      {"gauss into another draw target: pass 1 straight in", GRAPH_FILTER_GAUSS, 1, 1, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFilterWorkGraphs();
    const int src = MakeGraph(16, 16, 1);
    const int dest = c.separateDest ? MakeGraph(16, 16, c.destDrawTarget) : src;
    ASSERT_NE(src, -1);
    ASSERT_NE(dest, -1);
    const int graphs = GraphCount();
    InPlaceFilterOk = c.inPlaceOk;
    ClearD3D9CallLog();
    int result;
    if (c.separateDest) {
      result = c.type == GRAPH_FILTER_GAUSS
                   ? RunFilterForTest(src, dest, c.type, 16, 100)
                   : RunFilterForTest(src, dest, c.type);
    } else {
      result = c.type == GRAPH_FILTER_GAUSS ? ApplyGraphFilter(src, c.type, 16, 100)
               : c.type == GRAPH_FILTER_HSB ? ApplyGraphFilter(src, c.type, 0, 30, 10, 10)
                                            : ApplyGraphFilter(src, c.type);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Count("DrawPrimitiveUP(5, 2,"), c.draws);
    EXPECT_EQ(GraphCount() - graphs, c.workGraphs);
    EXPECT_EQ(Count("StretchRect"), c.copies);
    EXPECT_EQ(Count("SetFVF(0x2C4") + Count("SetFVF(708"), c.draws);
  }
}

TEST_F(FilterShaderTest, WorkGraphHoldsTheResultAtTheDestinationPosition) {
  // Pass 0 of a Gauss into another draw target at (40, 40) draws into a work
  // graph at that position: it must be large enough to hold it.
  const int src = MakeGraph(16, 16, 1), dest = MakeGraph(64, 64, 1);
  ASSERT_NE(src, -1);
  ASSERT_NE(dest, -1);
  ClearD3D9CallLog();
  ASSERT_EQ(RunGauss(src, dest, 40, 40, 8, 100), 0);
  EXPECT_EQ(Count("CreateTexture(64, 64,"), 1);
  EXPECT_EQ(Count("CreateTexture(16, 16,"), 0);
}

TEST_F(FilterShaderTest, WorkGraphsAreKeptBetweenCallsAndForgottenWhenDeleted) {
  const int g = MakeGraph(16, 16, 1);
  ASSERT_NE(g, -1);
  const int graphs = GraphCount();
  ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_GAUSS, 8, 100), 0);
  EXPECT_EQ(GraphCount() - graphs, 2);
  ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_GAUSS, 8, 100), 0);
  EXPECT_EQ(GraphCount() - graphs, 2);
  // Graphics end deletes them; the slots empty and the next call makes new ones.
  ASSERT_EQ(EndEngine(), 0);
  ASSERT_EQ(InitEngine(), 0);
  const int h = MakeGraph(16, 16, 1);
  const int now = GraphCount();
  ASSERT_EQ(ApplyGraphFilter(h, GRAPH_FILTER_GAUSS, 8, 100), 0);
  EXPECT_EQ(GraphCount() - now, 2);
}

TEST_F(FilterShaderTest, CallKeepsTheRenderTargetDepthSurfaceAndDrawSettings) {
  const int g = MakeGraph(16, 16, 1);
  ASSERT_NE(g, -1);
  ASSERT_EQ(SetDrawingBlend(1, 128), 0);
  ASSERT_EQ(SetDrawingFilter(2), 0);
  void* target = GetD3D9RenderTarget(0);
  ASSERT_NE(target, nullptr);
  InPlaceFilterOk = 0;
  ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), 0);
  EXPECT_EQ(GetD3D9RenderTarget(0), target);
  EXPECT_EQ(DrawSettings.blendMode, 1);
  EXPECT_EQ(DrawSettings.blendParam, 128);
  EXPECT_EQ(DrawSettings.filterMode, 2);
  // The depth surface was taken off for the passes and put back.
  const std::vector<std::string> log = D3D9CallLog();
  auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
  };
  const int off = at("SetDepthStencilSurface(null"), draw = at("DrawPrimitiveUP");
  ASSERT_NE(off, -1);
  ASSERT_NE(draw, -1);
  EXPECT_LT(off, draw);
  int back = -1;
  for (size_t i = static_cast<size_t>(draw); i < log.size(); ++i)
    if (log[i].compare(0, 22, "SetDepthStencilSurface") == 0 && log[i].find("null") == std::string::npos)
      back = static_cast<int>(i);
  EXPECT_NE(back, -1);
  // The user shaders and textures are those from before the call.
  EXPECT_EQ(DrawSettings.userPixelShader, 0);
  EXPECT_EQ(DrawSettings.userTextures[0], 0);
}

// Fog that is on goes off for the passes and on again after them; fog that is
// off is left alone.
TEST_F(FilterShaderTest, CallTurnsFogOffForItsPassesAndBack) {
  const int g = MakeGraph(16, 16, 1);
  ASSERT_NE(g, -1);
  for (const int fog : {1, 0}) {
    ASSERT_EQ(d3d9layer::SetD3D9FogEnable(fog), 0);
    ClearD3D9CallLog();
    ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_GAUSS, 8, 100), 0) << fog;
    EXPECT_EQ(GetD3D9FogEnable(), fog);
    const std::vector<std::string> log = D3D9CallLog();
    int off = -1, on = -1, first = -1, last = -1;
    for (size_t i = 0; i < log.size(); ++i) {
      const int at = static_cast<int>(i);
      if (log[i].rfind("SetRenderState(28, 0x0)", 0) == 0) off = off == -1 ? at : -2;
      if (log[i].rfind("SetRenderState(28, 0x1)", 0) == 0) on = on == -1 ? at : -2;
      if (log[i].rfind("DrawPrimitiveUP", 0) == 0) {
        if (first == -1) first = at;
        last = at;
      }
    }
    ASSERT_NE(first, -1);
    if (fog) {
      ASSERT_GE(off, 0) << "once, before the passes";
      ASSERT_GE(on, 0) << "once, after the passes";
      EXPECT_LT(off, first);
      EXPECT_GT(on, last);
    } else {
      EXPECT_EQ(off, -1);
      EXPECT_EQ(on, -1);
    }
  }
}

TEST_F(FilterShaderTest, ConstantsOfAPassGoOutBeforeItsQuad) {
  const int g = MakeGraph(16, 16, 1);
  ASSERT_NE(g, -1);
  InPlaceFilterOk = 1;
  ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_TWO_COLOR, 128, PackScreenColor(255, 0, 0), 255,
                             PackScreenColor(0, 0, 255), 128),
            0);
  // Three registers (the weights with the threshold and both colours) go
  // out before the quad.
  const std::vector<std::string> log = D3D9CallLog();
  int sent = -1, draw = -1;
  for (size_t i = 0; i < log.size(); ++i) {
    if (sent == -1 && log[i].rfind("SetPixelShaderConstantF(0, 3)", 0) == 0) sent = static_cast<int>(i);
    if (draw == -1 && log[i].rfind("DrawPrimitiveUP(5, 2, 40)", 0) == 0) draw = static_cast<int>(i);
  }
  ASSERT_NE(sent, -1);
  ASSERT_NE(draw, -1);
  EXPECT_LT(sent, draw);
}

TEST_F(FilterShaderTest, SelfTestRunsAnInPlaceInvertAndReadsItBack) {
  // The recording device draws nothing, so the read-back shows the pixels as
  // written and the test leaves in-place passes off.
  EXPECT_EQ(InPlaceFilterOk, 0);
  auto has = [&](const std::string& prefix) {
    return std::any_of(initLog_.begin(), initLog_.end(),
                       [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
  };
  EXPECT_TRUE(has("CreatePixelShader"));
  EXPECT_TRUE(has("DrawPrimitiveUP(5, 2,"));
  EXPECT_TRUE(has("GetRenderTargetData"));
  // Its shader stays cached for later calls.
  EXPECT_GT(FilterShaderHandles[kSlotInvert], 0);
}

}  // namespace

namespace {

TEST(RgbaMixChoiceTest, SelectorsPickTableEntryFormedNameOrGeneralShader) {
  struct Case {
    int sel[4];
    int kind;
    int index;  // table entry (formed names and the general shader: checked by name)
    const char* name;
    int swap;
    int after[4];
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, kRgbaMixTable, 27, "", 0, {0, 1, 2, 3}},
      {{4, 5, 6, 7}, kRgbaMixTable, 27, "", 1, {0, 1, 2, 3}},
      {{0, 0, 0, 3}, kRgbaMixTable, 3, "", 0, {0, 0, 0, 3}},
      {{3, 2, 1, 0}, kRgbaMixTable, 228, "", 0, {3, 2, 1, 0}},
      {{0, 0, 0, 7}, kRgbaMixNamed, -1, "RGBAMix_SRSRSRBA.pso", 0, {0, 0, 0, 7}},
      {{5, 5, 5, 1}, kRgbaMixNamed, -1, "RGBAMix_SGSGSGBG.pso", 1, {1, 1, 1, 5}},
      {{0, 1, 2, 6}, kRgbaMixNamed, -1, "RGBAMix_SRSGSBBB.pso", 0, {0, 1, 2, 6}},
      {{4, 5, 6, 2}, kRgbaMixNamed, -1, "RGBAMix_SRSGSBBB.pso", 1, {0, 1, 2, 6}},
      {{3, 3, 3, 4}, kRgbaMixGeneral, -1, "RGBAMix_Base.pso", 0, {3, 3, 3, 4}},
      {{0, 5, 2, 3}, kRgbaMixGeneral, -1, "RGBAMix_Base.pso", 0, {0, 5, 2, 3}},
      {{0, 1, 2, 9}, kRgbaMixGeneral, -1, "RGBAMix_Base.pso", 0, {0, 1, 2, 9}},
      {{-1, -1, -1, 4}, kRgbaMixGeneral, -1, "RGBAMix_Base.pso", 0, {-1, -1, -1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sel[0]) + "," + std::to_string(c.sel[1]) + "," + std::to_string(c.sel[2]) + "," +
                 std::to_string(c.sel[3]));
    RgbaMixChoice got;
    ChooseRgbaMixShader(c.sel[0], c.sel[1], c.sel[2], c.sel[3], &got);
    EXPECT_EQ(got.kind, c.kind);
    if (c.kind == kRgbaMixTable) {
      EXPECT_EQ(got.index, c.index);
    }
    EXPECT_STREQ(got.kind == kRgbaMixTable ? "" : got.name, c.name);
    EXPECT_EQ(got.swap, c.swap);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.select[i], c.after[i]) << i;
  }
  // Formed names of different choices keep different cache slots.
  RgbaMixChoice a, b;
  ChooseRgbaMixShader(0, 0, 0, 7, &a);
  ChooseRgbaMixShader(1, 1, 1, 7, &b);
  EXPECT_NE(a.index, b.index);
  EXPECT_GE(a.index, kSlotRgbaMixSingle);
  EXPECT_LT(b.index, kSlotRgbaMixSource);
}

}  // namespace
