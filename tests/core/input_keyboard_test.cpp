// The keyboard through the scripted backend: key states, the key table, the
// DirectInput keyboard and the Windows keyboard state.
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

using KeyboardTest = InputTest;

TEST_F(KeyboardTest, CheckKeyDownFollowsTheScriptedKeys) {
  Start();
  const std::vector<int> held = {DIK_ESCAPE, DIK_Z, DIK_LSHIFT, DIK_RSHIFT, DIK_NUMPADENTER, DIK_UP, 0xFF};
  for (int k : held) ScriptKey(k, 1);
  for (int k = 0; k < 256; ++k) {
    bool down = false;
    for (int h : held) down = down || h == k;
    EXPECT_EQ(CheckKeyDown(k), down ? 1 : 0) << "key " << k;
  }
  const uint8_t* table = GetKeyStateTable();
  for (int h : held) EXPECT_EQ(table[h], 0x80) << "key " << h;
  for (int code : {-1, 256, 1000, -100000}) EXPECT_EQ(CheckKeyDown(code), 0) << code;
  ScriptKey(DIK_Z, 0);
  EXPECT_EQ(CheckKeyDown(DIK_Z), 0);
  EXPECT_EQ(CheckKeyDown(DIK_ESCAPE), 1);
}

TEST(KeyTable, HundredRowsAndAClosingRow) {
  for (int i = 0; i < 100; ++i) {
    EXPECT_NE(VkToKeyCodeTable[i].vk, 0xFFFF) << i;
    EXPECT_LT(VkToKeyCodeTable[i].keyCode, 256) << i;
  }
  EXPECT_EQ(VkToKeyCodeTable[100].vk, 0xFFFF);
  // The Return key's state also gives keypad Enter.
  int returnRows = 0;
  for (int i = 0; i < 100; ++i) returnRows += VkToKeyCodeTable[i].vk == 0x0D;
  EXPECT_EQ(returnRows, 2);
}

// Without DirectInput the table comes from the Windows keyboard state through
// the virtual-key rows: every row's key reads back as itself, and Return and
// keypad Enter read as both.
TEST_F(KeyboardTest, WindowsKeyboardPathReadsEveryRowOfTheKeyTable) {
  WithoutDirectInput();
  Start();
  ASSERT_EQ(GetInputMode(), -1);
  for (int i = 0; VkToKeyCodeTable[i].vk != 0xFFFF; ++i) {
    const int code = VkToKeyCodeTable[i].keyCode;
    ScriptReleaseAllKeys();
    ScriptKey(code, 1);
    Tick();
    EXPECT_EQ(CheckKeyDown(code), 1) << "key " << code;
    const uint8_t* table = GetKeyStateTable();
    const bool enter = code == DIK_RETURN || code == DIK_NUMPADENTER;
    for (int k = 0; k < 256; ++k) {
      bool expected = k == code || (enter && (k == DIK_RETURN || k == DIK_NUMPADENTER));
      EXPECT_EQ((table[k] & 0x80) != 0, expected) << "key " << code << " reads " << k;
    }
  }
}

// Each source is read at most once per tick; the DirectInput keyboard again
// within a tick when its notification reports a change.
TEST_F(KeyboardTest, ReadOncePerTickUnlessTheDeviceReportsAChange) {
  Start();
  ScriptKey(DIK_X, 1);
  EXPECT_EQ(CheckKeyDown(DIK_X), 1);  // the same tick: the notification makes the read
  EXPECT_EQ(RefreshKeyboardState(0), 0);  // no change since
  ScriptKey(DIK_X, 0);
  EXPECT_EQ(CheckKeyDown(DIK_X), 0);
}

TEST_F(KeyboardTest, WindowsKeyboardWaitsForTheNextTick) {
  WithoutDirectInput();
  Start();
  Tick();
  EXPECT_EQ(CheckKeyDown(DIK_X), 0);
  ScriptKey(DIK_X, 1);
  EXPECT_EQ(CheckKeyDown(DIK_X), 0);  // same tick: not read again
  Tick();
  EXPECT_EQ(CheckKeyDown(DIK_X), 1);
}

TEST_F(KeyboardTest, WindowsKeyboardIsReadOnTheMainThreadOnly) {
  WithoutDirectInput();
  Start();
  ScriptKey(DIK_C, 1);
  Tick();
  int read = -1;
  std::thread other([&read] { read = RefreshKeyboardState(0); });
  other.join();
  EXPECT_EQ(read, 0);
  EXPECT_EQ(GetKeyStateTable()[DIK_C], 0);
  EXPECT_EQ(RefreshKeyboardState(0), 1);
  EXPECT_EQ(GetKeyStateTable()[DIK_C], 0x80);
}

struct SystemCase {
  const char* name;
  int osCode;
  bool windowsKeyboard;
};

class KeyboardOnSystem : public InputTest, public ::testing::WithParamInterface<SystemCase> {};

// From Vista on the keyboard is read from the Windows keyboard state even when
// DirectInput's keyboard is there; that state gives keypad Enter with Return.
TEST_P(KeyboardOnSystem, VistaAndLaterReadTheWindowsKeyboardState) {
  Start();
  ASSERT_EQ(GetInputMode(), 1);
  OsVersionCode = GetParam().osCode;
  ScriptKey(DIK_RETURN, 1);
  Tick();
  EXPECT_EQ(CheckKeyDown(DIK_RETURN), 1);
  EXPECT_EQ(CheckKeyDown(DIK_NUMPADENTER), GetParam().windowsKeyboard ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyboardOnSystem,
                         ::testing::Values(SystemCase{"Unknown", 0, false}, SystemCase{"BeforeVista", 0x107, false},
                                           SystemCase{"Vista", OS_VERSION_VISTA, true},
                                           SystemCase{"Later", 0x200, true}),
                         [](const ::testing::TestParamInfo<SystemCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
