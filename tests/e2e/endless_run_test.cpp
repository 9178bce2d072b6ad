// The endless run: the title menu's second item, the stage to boss E without
// dialogue, then two full loops of the endless waves and boss E, and out
// through the pause menu and the title menu's "exit".
#include "e2e_facts.h"

namespace {

using EndlessRun = E2eRun;

// Boss E: slot 2 on the first pass and slot 4 on the second, each at the
// intro's end; its phase-1 rings are 64 bullets, 192 on the second pass.
void CheckBossESecondPass(const RunResult& r) {
  int first_pass = 0, second_pass = 0;
  for (const FrameObs& o : r.frames) {
    if (o.boss_kind != EN_BSE || o.boss_state != 1) continue;
    int& most = o.round_two ? second_pass : first_pass;
    most = std::max(most, o.et_calls);
  }
  EXPECT_EQ(first_pass, 64);
  EXPECT_EQ(second_pass, 192);
  std::vector<int> boss_e;
  for (const auto& [frame, slot] : r.music) {
    const FrameObs& o = r.frames[frame];
    if (o.boss_kind == EN_BSE && o.boss_state == 1 && r.frames[frame - 1].boss_state == 0) boss_e.push_back(slot);
  }
  EXPECT_EQ(boss_e, (std::vector<int>{2, 4, 4}));
}

// One run for the golden and every fact; facts beyond an interim boss are
// skipped by name.
TEST_F(EndlessRun, TraceMatchesGoldenWithoutDialogueAndBossEGrowsOnItsSecondPass) {
  const RunResult& r = Play(RunKind::Endless);
  CheckGolden("endless");
  CheckRunEnd(r);
  CheckPacing(r);
  CheckSetUp(r);
  CheckSceneTen(r);
  CheckSceneLengths(r);
  for (const FrameObs& o : r.frames) {
    ASSERT_EQ(o.talking, 0) << "a page in endless mode";
    ASSERT_EQ(o.line0[0][0] | o.line0[1][0], 0) << "a page in endless mode";
  }
  // Boss A's intro ends 60 frames after it stops, without pages.
  const int end = e2e::FirstFrame(r, r.stage_start, [](const FrameObs& o) { return o.boss_kind == EN_BSA && o.boss_state == 1; });
  EXPECT_EQ(end - r.stage_start, 531) << "the intro's end";
  if (!r.stop.empty()) GTEST_SKIP() << "loops and boss E's second pass not checked: " << r.stop;
  int loops = 0;
  for (const CallObs* c : e2e::Calls(r, "exit")) loops += c->args[1] == 310;
  EXPECT_EQ(loops, 3) << "into the loop and round it twice";
  CheckBossESecondPass(r);
}

}  // namespace
