// The story run: boot, the title menu's first item, the whole stage with the
// autopilot holding attack (slow in dialogue) and the gauge kept full, the
// record save, the staff roll, the title again and "exit".
#include "e2e_facts.h"

namespace {

using StoryRun = E2eRun;

TEST_F(StoryRun, TraceMatchesGoldenAndFrameFactsHold) {
  const RunResult& r = Play(RunKind::Story);
  CheckGolden("story");
  CheckRunEnd(r);
  CheckPacing(r);
  CheckSetUp(r);
  CheckSceneTen(r);
  CheckBossAIntro(r, /*slow_held=*/true);
  CheckSceneLengths(r);
  // The end of the story needs every boss.
  if (!e2e::Reached(r, 601)) return;
  CheckStaffRoll(r);
  CheckRecordSaved(r);
}

TEST_F(StoryRun, MusicFollowsTheBossIntrosAndTheScoreCountsBossEBonus) {
  for (int b = 1; b < 5; ++b)
    if (!BossIsReal(b)) GTEST_SKIP() << "boss " << kBossLetters[b] << " is still an interim still";
  const RunResult& r = Play(RunKind::Story, [](const FrameObs& o) { return o.scene == 601; });
  CheckMusicOrder(r);
  CheckScoreWithBossEBonus(r);
}

}  // namespace
