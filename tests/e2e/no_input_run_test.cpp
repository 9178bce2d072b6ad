// The run without input: only the title menu's presses. Nobody answers the
// dialogue, the player stands still under boss A and dies, and the game goes
// back to the title without touching the high score.
#include "e2e_facts.h"

namespace {

using NoInputRun = E2eRun;

TEST_F(NoInputRun, TraceMatchesGoldenAndThePlayerDiesUnderBossA) {
  // A record of 0 points: a save of the same score would still rewrite it.
  PutRecord(0, 40000000);
  const RunResult& r = Play(RunKind::NoInput);
  CheckGolden("no_input");
  CheckRunEnd(r);
  ASSERT_TRUE(r.stop.empty()) << r.stop;
  CheckPacing(r);
  CheckSetUp(r);
  CheckSceneTen(r);
  CheckBossAIntro(r, /*slow_held=*/false);

  const int death = e2e::FirstFrame(r, r.stage_start, [](const FrameObs& o) { return o.player_state == 2; });
  ASSERT_GT(death, 0);
  const FrameObs& d = r.frames[death];
  EXPECT_EQ(d.scene, 10);
  EXPECT_EQ(d.boss_kind, EN_BSA);
  EXPECT_GE(d.boss_state, 1) << "dies in the fight, not in the dialogue";
  const int title = e2e::FirstFrame(r, death, [](const FrameObs& o) { return o.state == 1; });
  EXPECT_EQ(title - death, 321) << "320 frames of dying, then the title";
  for (const FrameObs& o : r.frames) EXPECT_EQ(o.score, 0);
  EXPECT_TRUE(r.record_after);
  EXPECT_EQ(r.record_bytes_after, r.record_bytes_before) << "\"rec.hsd\" rewritten";
}

}  // namespace
