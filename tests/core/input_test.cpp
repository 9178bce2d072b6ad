// Input start-up through the scripted backend: the DirectInput versions tried,
// and a missing DirectInput remembered across start-ups.
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/input.h"
#include "core/input_fixture.h"
#include "core/input_hooks.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace {

struct VersionCase {
  const char* name;
  int noVersion7, noVersion8;
  std::vector<std::string> lines;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class DirectInputVersion : public InputTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DirectInputVersion, StartUpLogsTheVersionTried) {
  const VersionCase& c = GetParam();
  SetInputFault(INPUT_FAULT_DINPUT7, c.noVersion7);
  SetInputFault(INPUT_FAULT_DINPUT8, c.noVersion8);
  Start();
  EXPECT_EQ(GetInputMode(), c.noVersion7 && c.noVersion8 ? -1 : 1);
  EndEngine();
  std::vector<std::string> lines = LogLines();
  EXPECT_GE(FindBlock(lines, c.lines), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectInputVersion,
    ::testing::Values(
        VersionCase{"Version7", 0, 0,
                    {"\tDirectInput7 の取得中... 成功", "\t引き続き初期化処理... 初期化成功"}},
        VersionCase{"Version8", 1, 0,
                    {"\tDirectInput7 の取得中... 取得に失敗。", "\tエラーコード 0x80040154",
                     "\tDirectInput8 の取得を試みます...成功", "\t引き続き初期化処理... 初期化成功"}},
        VersionCase{"None", 1, 1,
                    {"\tDirectInput7 の取得中... 取得に失敗。", "\tエラーコード 0x80040154",
                     "\tDirectInput8 の取得を試みます...取得に失敗。エラーコード 0x80040154",
                     "\tDirectInput を使用しません。", "パッドの数は 0 個です", "入力関連の初期化をしました"}}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// The no-DirectInput flag outlives library end: the next start-up does not try again.
TEST_F(InputTest, SecondStartUpRemembersThatDirectInputIsMissing) {
  WithoutDirectInput();
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(CountContaining(LogLines(), "入力関連の終了処理... 完了"), 1);
  SetInputFault(INPUT_FAULT_DINPUT7, 0);
  SetInputFault(INPUT_FAULT_DINPUT8, 0);
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(GetInputMode(), -1);
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, "DirectInput関係初期化処理"), 0);
  EXPECT_EQ(CountContaining(lines, "入力関連の初期化をしました"), 1);
}

}  // namespace
