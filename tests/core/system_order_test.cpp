// Where library start-up and end call the services above core: graphics, then
// the on-screen log, then the draw target; the log ends first, graphics later.
#include <string>
#include <vector>

#include "core/engine_support.h"
#include "core/services_support.h"
#include "core/system.h"

namespace {

using EngineServiceOrder = EngineFixture;

// Whether the names appear in the trace, each after the one before.
bool InOrder(const std::string& trace, const std::vector<std::string>& names) {
  size_t at = 0;
  for (const std::string& n : names) {
    at = trace.find(n, at);
    if (at == std::string::npos) return false;
    at += n.size();
  }
  return true;
}

TEST_F(EngineServiceOrder, ScreenLogStartsAfterGraphicsAndEndsBeforeIt) {
  ASSERT_EQ(InitEngine(), 0);
  const std::string start = ServiceTrace();
  EXPECT_TRUE(InOrder(start, {"InitGraphics() ", "InitScreenLog() ", "SetDrawingTarget(-2) SetDrawingTarget(-4) "}))
      << start;
  ClearServiceTrace();
  ASSERT_EQ(EndEngine(), 0);
  const std::string end = ServiceTrace();
  EXPECT_TRUE(InOrder(end, {"DeleteAllSoftImages() EndScreenLog() EndNetwork() ", "EndGraphics() "})) << end;
}

TEST_F(EngineServiceOrder, FailedGraphicsStartNeverStartsTheScreenLog) {
  FakeGraphics().initResult = -1;
  ASSERT_EQ(InitEngine(), -1);
  EXPECT_EQ(ServiceTrace().find("InitScreenLog"), std::string::npos) << ServiceTrace();
  EXPECT_EQ(EndEngine(), 0);
  EXPECT_EQ(ServiceTrace().find("EndScreenLog"), std::string::npos) << ServiceTrace();
}

}  // namespace
