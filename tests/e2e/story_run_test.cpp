// The story run: boot, the title menu's first item, the whole stage with the
// autopilot holding attack (slow in dialogue) and the gauge kept full, the
// record save, the staff roll, the title again and "exit".
#include "e2e_facts.h"

namespace {

using StoryRun = E2eRun;

// One run for the golden and every fact, as a run is long. Facts beyond an
// interim boss are skipped by name.
TEST_F(StoryRun, TraceMatchesGoldenAndFrameFactsHold) {
  const RunResult& r = Play(RunKind::Story);
  CheckGolden("story");
  CheckRunEnd(r);
  CheckPacing(r);
  CheckSetUp(r);
  CheckSceneTen(r);
  CheckBossAIntro(r, /*slow_held=*/true);
  CheckSceneLengths(r);
  if (!r.stop.empty()) GTEST_SKIP() << "music order, score, staff roll and record not checked: " << r.stop;
  CheckMusicOrder(r);
  CheckScoreWithBossEBonus(r);
  CheckStaffRoll(r);
  CheckRecordSaved(r);
}

}  // namespace
