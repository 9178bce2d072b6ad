// The run without input on the recording device: the game in hardware mode
// with nothing to see. No graph draw, box or text write (glyph upload or
// fill) is refused, the layer logs no failure
// (counted through the log's text hook, as the game turns the log file off),
// and no device object is left at the end.
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/log_hooks.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_quads.h"
#include "d3d9/d3d9_texture.h"
#include "e2e_facts.h"
#include "platform/d3d9/d3d9_record.h"

namespace {

std::mutex g_linesMutex;
std::vector<std::string> g_failureLines;

// Words of the layer's failure lines (code page 932, as the layer writes them);
// the format table's "no usable ... format" lines only describe the device.
bool IsFailureText(const std::string& text) {
  if (text.rfind("使用できる", 0) == 0) return false;
  static const char* const kWords[] = {"失敗", "不正", "できません", "ありません", "非対応", "対応していない"};
  for (const char* word : kWords)
    if (text.find(word) != std::string::npos) return true;
  return false;
}

void CountLogText(const char* text) {
  const std::string t = text;
  if (!IsFailureText(t)) return;
  std::lock_guard<std::mutex> lock(g_linesMutex);
  g_failureLines.push_back(t);
}

class RecordingRun : public E2eRun {
 protected:
  void SetUp() override {
    setenv("ZARVO_D3D", "recording", 1);
    ResetD3D9Recorder();
    d3d9layer::GraphDrawRefusals = 0;
    d3d9layer::BoxDrawRefusals = 0;
    d3d9layer::TextureWriteRefusals = 0;
    SetLogTextHook(CountLogText);
    SetD3D9CallLogging(true);
    draw_under_sanitizers_ = true;
    E2eRun::SetUp();
  }
  void TearDown() override {
    E2eRun::TearDown();
    SetLogTextHook(nullptr);
    ResetD3D9Recorder();
    setenv("ZARVO_D3D", "none", 1);
  }
};

TEST_F(RecordingRun, NoInputRunThroughBossAInHardwareMode) {
  PutRecord(0, 40000000);
  const RunResult& r = Play(RunKind::NoInput);
  CheckRunEnd(r);
  ASSERT_TRUE(r.stop.empty()) << r.stop;
  int graphDraws = 0, boxDraws = 0, presents = 0, refused = 0;
  std::string refusedCalls;
  const std::vector<std::string> log = D3D9CallLog();
  for (const std::string& line : log) {
    // Graph quads: triangle lists of one-texture vertices.
    graphDraws += line.rfind("DrawPrimitiveUP(4, ", 0) == 0 && line.find(", 28) = ") != std::string::npos;
    // Boxes: triangle lists of untextured vertices.
    boxDraws += line.rfind("DrawPrimitiveUP(4, ", 0) == 0 && line.find(", 20) = ") != std::string::npos;
    presents += line.rfind("Present(", 0) == 0;
    // Format and depth queries answer "not available" as the device's description.
    if (line.rfind("Check", 0) == 0 || line.find(" = S_OK") != std::string::npos) continue;
    if (refused++ < 20) refusedCalls += line + "\n";
  }
  EXPECT_GT(graphDraws, 0);
  EXPECT_GT(boxDraws, 0);
  EXPECT_GT(presents, 0) << "not in hardware mode";
  EXPECT_EQ(refused, 0) << refusedCalls;
  const int death = e2e::FirstFrame(r, r.stage_start, [](const FrameObs& o) { return o.player_state == 2; });
  ASSERT_GT(death, 0);
  EXPECT_EQ(r.frames[death].boss_kind, EN_BSA);
  EXPECT_EQ(d3d9layer::GraphDrawRefusals, 0);
  EXPECT_EQ(d3d9layer::BoxDrawRefusals, 0);
  EXPECT_EQ(d3d9layer::TextureWriteRefusals.load(), 0);
  std::string lines;
  for (const std::string& l : g_failureLines) lines += l;
  EXPECT_TRUE(g_failureLines.empty()) << lines;
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
}

}  // namespace
