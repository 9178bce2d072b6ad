// Pads through the scripted backend: the pad-to-key map, XInput, DirectInput
// and multimedia pads with their scaling and dead zones.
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

// ---- the pad-to-key map ----

using PadKeys = InputTest;

TEST_F(PadKeys, DefaultMapOfPadOneWithoutPads) {
  Start();
  struct Row {
    int key;
    int bits;
  };
  const Row rows[] = {{0x50, 0x1},   {0xD0, 0x1},   {0x4B, 0x2},    {0xCB, 0x2},    {0x4D, 0x4},   {0xCD, 0x4},
                      {0x48, 0x8},   {0xC8, 0x8},   {DIK_Z, 0x10},  {DIK_X, 0x20},  {DIK_C, 0x40}, {DIK_A, 0x80},
                      {DIK_S, 0x100}, {DIK_D, 0x200}, {DIK_Q, 0x400}, {DIK_W, 0x800}, {DIK_ESCAPE, 0x1000},
                      {DIK_SPACE, 0x2000}, {DIK_V, 0}, {DIK_F, 0}, {DIK_RETURN, 0}};
  for (const Row& r : rows) {
    ScriptReleaseAllKeys();
    ScriptKey(r.key, 1);
    EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), r.bits) << "key " << r.key;
    EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD), r.bits) << "key " << r.key;
    EXPECT_EQ(GetPadState(2 | PAD_INPUT_KEYBOARD), 0) << "key " << r.key;  // pad 2's map is empty
  }
  ScriptKey(DIK_UP, 1);
  ScriptKey(DIK_Z, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD), 0x8 | 0x10);
}

TEST_F(PadKeys, SetPadKeyMapReplacesTheEntriesOfTheMaskedBits) {
  Start();
  EXPECT_EQ(SetPadKeyMap(1, 0x10, DIK_V, DIK_F, 0, 0), 0);
  ScriptKey(DIK_Z, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0);
  ScriptKey(DIK_F, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0x10);

  SetPadKeyMap(1, 0x10, 0x2C, 0, 0, 0);  // Z is the only key of bit 4
  ScriptReleaseAllKeys();
  ScriptKey(DIK_F, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0);
  ScriptKey(DIK_Z, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0x10);

  SetPadKeyMap(1, 0x300, DIK_V, 0, 0, 0);  // one key on two bits
  ScriptReleaseAllKeys();
  ScriptKey(DIK_V, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0x300);

  // Pads outside 1..16 are ignored; key codes outside 0..255 are never down.
  SetPadKeyMap(0, 0xFFFFFFFF, DIK_V, 0, 0, 0);
  SetPadKeyMap(17 | PAD_INPUT_KEYBOARD, 0xFFFFFFFF, DIK_V, 0, 0, 0);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1), 0x300);
  SetPadKeyMap(1, 0x80000001u, 300, 256, -5, 100000);
  for (int k = 0; k < 256; ++k) ScriptKey(k, 1);
  EXPECT_EQ(GetPadState(PAD_INPUT_KEYBOARD | 1) & 0x80000001u, 0u);
}

struct TypeCase {
  const char* name;
  int type;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class PadKeysNoPad : public InputTest, public ::testing::WithParamInterface<TypeCase> {};

// A pad number beyond 16 names no pad: the keyboard reads through pad 1's row,
// never past the end of the map.
TEST_P(PadKeysNoPad, TypeBeyondSixteenReadsPadOnesRow) {
  Start();
  ScriptKey(DIK_Z, 1);
  ScriptKey(DIK_LEFT, 1);
  EXPECT_EQ(GetPadState(GetParam().type), 0x10 | 0x2);
}

INSTANTIATE_TEST_SUITE_P(Types, PadKeysNoPad,
                         ::testing::Values(TypeCase{"Zero", PAD_INPUT_KEYBOARD}, TypeCase{"Seventeen", PAD_INPUT_KEYBOARD | 17},
                                           TypeCase{"Large", PAD_INPUT_KEYBOARD | 0x7FF},
                                           TypeCase{"AllLowBits", PAD_INPUT_KEYBOARD | 0xFFF},
                                           TypeCase{"HighBits", PAD_INPUT_KEYBOARD | 0x7FFF0000},
                                           TypeCase{"Negative", -1}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(PadKeys, PadNumbersBeyondThePadsPresent) {
  ScriptAddController("Pad A", 0);
  ScriptAddJoystick("Pad B", 2, 4, 0, 0);
  Start();
  ASSERT_EQ(GetPadCount(), 2);
  SetPadKeyMap(3, 0x40, DIK_V, 0, 0, 0);
  ScriptKey(DIK_V, 1);
  ScriptKey(DIK_Z, 1);
  EXPECT_EQ(GetPadState(3), 0);
  EXPECT_EQ(GetPadState(0), 0);
  EXPECT_EQ(GetPadState(17), 0);
  EXPECT_EQ(GetPadState(3 | PAD_INPUT_KEYBOARD), 0x40);
  EXPECT_EQ(GetPadState(1 | PAD_INPUT_KEYBOARD), 0x10);
  EXPECT_EQ(GetPadState(1), 0);
}

// ---- XInput pads ----

struct XCase {
  const char* name;
  XINPUT_GAMEPAD pad;
  LONG lX, lY, lZ, lRx, lRy;
  DWORD pov;
  int bits;
};
void PrintTo(const XCase& c, std::ostream* os) { *os << c.name; }

XINPUT_GAMEPAD Pad(WORD buttons, int lt, int rt, int lx, int ly, int rx, int ry) {
  return XINPUT_GAMEPAD{buttons, static_cast<BYTE>(lt), static_cast<BYTE>(rt), static_cast<SHORT>(lx),
                        static_cast<SHORT>(ly), static_cast<SHORT>(rx), static_cast<SHORT>(ry)};
}

constexpr DWORD kCentred = 0xFFFFFFFFu;

class XInputScale : public InputTest, public ::testing::WithParamInterface<XCase> {};

// Dead zone 35 %: thumbs within 11468 read 0; the rest of the travel maps to
// 1000; the Y thumbs turn (up is negative); triggers share Z beyond 89 of 255.
TEST_P(XInputScale, ThumbsTriggersButtonsAndDpad) {
  const XCase& c = GetParam();
  uint32_t id = ScriptAddController("Pad", 1);
  Start();
  ASSERT_EQ(GetPadCount(), 1);
  ScriptSetController(id, c.pad);
  Tick();
  EXPECT_EQ(GetPadState(1), c.bits);
  const DIJOYSTATE& s = GetPadRecord(0)->state;
  EXPECT_EQ(s.lX, c.lX);
  EXPECT_EQ(s.lY, c.lY);
  EXPECT_EQ(s.lZ, c.lZ);
  EXPECT_EQ(s.lRx, c.lRx);
  EXPECT_EQ(s.lRy, c.lRy);
  EXPECT_EQ(s.rgdwPOV[0], c.pov);
  EXPECT_EQ(s.rgdwPOV[1], kCentred);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XInputScale,
    ::testing::Values(XCase{"Rest", Pad(0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0, kCentred, 0},
                      XCase{"DeadZoneEdge", Pad(0, 0, 0, 11468, -11468, 0, 0), 0, 0, 0, 0, 0, kCentred, 0},
                      XCase{"JustOutside", Pad(0, 0, 0, 11469, 0, 0, 0), 0, 0, 0, 0, 0, kCentred, 0},
                      XCase{"FullRight", Pad(0, 0, 0, 32767, 0, 0, 0), 1000, 0, 0, 0, 0, kCentred, 0x4},
                      XCase{"FullLeft", Pad(0, 0, 0, -32768, 0, 0, 0), -1000, 0, 0, 0, 0, kCentred, 0x2},
                      XCase{"PartRightUp", Pad(0, 0, 0, 20000, 20000, 0, 0), 400, -400, 0, 0, 0, kCentred, 0x4 | 0x8},
                      XCase{"PartLeftDown", Pad(0, 0, 0, -20000, -20000, 0, 0), -400, 400, 0, 0, 0, kCentred, 0x2 | 0x1},
                      XCase{"FullDown", Pad(0, 0, 0, 0, -32768, 0, 0), 0, 1000, 0, 0, 0, kCentred, 0x1},
                      XCase{"RightThumb", Pad(0, 0, 0, 0, 0, 32767, 32767), 0, 0, 0, 1000, -1000, kCentred, 0},
                      XCase{"LeftTrigger", Pad(0, 255, 0, 0, 0, 0, 0), 0, 0, 1000, 0, 0, kCentred, 0},
                      XCase{"RightTrigger", Pad(0, 0, 200, 0, 0, 0, 0), 0, 0, -668, 0, 0, kCentred, 0},
                      XCase{"BothTriggers", Pad(0, 200, 200, 0, 0, 0, 0), 0, 0, 0, 0, 0, kCentred, 0},
                      XCase{"TriggerDeadZone", Pad(0, 89, 90, 0, 0, 0, 0), 0, 0, -6, 0, 0, kCentred, 0},
                      XCase{"FaceButtons", Pad(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_Y, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0,
                                                 kCentred, (1 << 4) | (1 << 7)},
                      XCase{"ShoulderBackStartThumbs",
                            Pad(XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER | XINPUT_GAMEPAD_BACK |
                                    XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB,
                                0, 0, 0, 0, 0, 0),
                            0, 0, 0, 0, 0, kCentred, 0x3F << 8},
                      XCase{"DpadUp", Pad(XINPUT_GAMEPAD_DPAD_UP, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 0},
                      XCase{"DpadRight", Pad(XINPUT_GAMEPAD_DPAD_RIGHT, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0, 9000, 0},
                      XCase{"DpadDownLeft", Pad(XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT, 0, 0, 0, 0, 0, 0),
                            0, 0, 0, 0, 0, 22500, 0},
                      XCase{"DpadUpLeft", Pad(XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT, 0, 0, 0, 0, 0, 0), 0,
                            0, 0, 0, 0, 31500, 0}),
    [](const ::testing::TestParamInfo<XCase>& info) { return std::string(info.param.name); });

using XInputPad = InputTest;

TEST_F(XInputPad, PolledAtMostOncePerTick) {
  uint32_t id = ScriptAddController("Pad", 0);
  Start();
  Tick();
  EXPECT_EQ(GetPadState(1), 0);
  ScriptSetController(id, Pad(XINPUT_GAMEPAD_B, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(GetPadState(1), 0);
  Tick();
  EXPECT_EQ(GetPadState(1), 1 << 5);
  ScriptRemovePad(id);  // a pad that cannot be read reads as zero
  Tick();
  EXPECT_EQ(GetPadState(1), 0);
}

TEST_F(XInputPad, MissingLibraryDisablesXInputPadsOnly) {
  SetInputFault(INPUT_FAULT_XINPUT, 1);
  ScriptAddController("Pad", 0);
  ScriptAddJoystick("Stick", 2, 4, 0, 0);
  Start();
  ASSERT_EQ(GetPadCount(), 1);
  EXPECT_EQ(GetPadRecord(0)->xinputIndex, -1);
  EXPECT_STREQ(GetPadRecord(0)->instanceName, "Stick");
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, "\tXInput DLL の読み込み中... 失敗、XInputは使用しません"), 1);
  EXPECT_EQ(CountContaining(lines, "Xbox360 Controller"), 0);
}

// ---- DirectInput pads ----

struct DCase {
  const char* name;
  int32_t x, y;
  uint32_t buttons;
  int32_t pov;
  LONG lX, lY;
  int bits;
};
void PrintTo(const DCase& c, std::ostream* os) { *os << c.name; }

class DirectInputScale : public InputTest, public ::testing::WithParamInterface<DCase> {};

// Axes -1000..1000 with the device's dead zone of 3499 / 10000 (11465 raw).
TEST_P(DirectInputScale, RangeDeadZoneButtonsAndHat) {
  const DCase& c = GetParam();
  uint32_t id = ScriptAddJoystick("Stick", 6, 32, 1, 0);
  Start();
  ASSERT_EQ(GetPadCount(), 1);
  JoystickReading r{};
  r.axes[0] = c.x;
  r.axes[1] = c.y;
  r.buttons = c.buttons;
  r.pov = c.pov;
  ScriptSetJoystick(id, r);
  EXPECT_EQ(GetPadState(1), c.bits);
  const DIJOYSTATE& s = GetPadRecord(0)->state;
  EXPECT_EQ(s.lX, c.lX);
  EXPECT_EQ(s.lY, c.lY);
  EXPECT_EQ(s.rgdwPOV[0], c.pov < 0 ? kCentred : static_cast<DWORD>(c.pov));
  for (int b = 0; b < 32; ++b) EXPECT_EQ(s.rgbButtons[b], (c.buttons >> b) & 1 ? 0x80 : 0) << b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectInputScale,
    ::testing::Values(DCase{"Rest", 0, 0, 0, -1, 0, 0, 0}, DCase{"DeadZoneEdge", 11465, -11465, 0, -1, 0, 0, 0},
                      DCase{"JustOutside", 11466, 0, 0, -1, 0, 0, 0}, DCase{"Part", 20000, -20000, 0, -1, 400, -400, 0x4 | 0x8},
                      DCase{"Full", -32768, 32767, 0, -1, -1000, 1000, 0x2 | 0x1},
                      DCase{"FirstAndLastStateButtons", 0, 0, 1u | (1u << 23), 9000, 0, 0, (1 << 4) | (1 << 27)},
                      // Buttons 24 and up are read but have no state bit.
                      DCase{"HighButtons", 0, 0, 0xFF000000u, 27000, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, XInputPadsComeFirstAndAreNotListedTwice) {
  ScriptAddJoystick("Stick", 2, 8, 0, 0);
  ScriptAddController("Pad A", 0);
  ScriptAddController("Pad B", 0);
  Start();
  ASSERT_EQ(GetPadCount(), 3);
  EXPECT_EQ(GetPadRecord(0)->xinputIndex, 0);
  EXPECT_EQ(GetPadRecord(1)->xinputIndex, 1);
  EXPECT_EQ(GetPadRecord(2)->xinputIndex, -1);
  EXPECT_STREQ(GetPadRecord(2)->productName, "Stick");
  EXPECT_EQ(GetPadRecord(2)->deadZone, PAD_DEAD_ZONE);
  std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(LinesInOrder(lines, {"\tジョイパッドの初期化... ", "\tジョイパッドナンバー 1 は Xbox360 Controller です",
                                   "\tジョイパッドナンバー 2 は Xbox360 Controller です", "\t入力装置を見つけました",
                                   "\tデバイスの登録名:Stick", "\tデバイスの製品登録名:Stick",
                                   "\t周期的エフェクトの作成に失敗しました。",
                                   "\tジョイパッドの追加は正常に終了しました",
                                   "\tジョイパッドの初期化は正常に終了しました"}));
  EXPECT_EQ(CountContaining(lines, "入力装置を見つけました"), 1);
}

TEST_F(InputTest, UnpluggedDirectInputPadKeepsItsLastState) {
  uint32_t id = ScriptAddJoystick("Stick", 2, 8, 0, 0);
  Start();
  JoystickReading r{};
  r.axes[0] = 32767;
  r.buttons = 1;
  ScriptSetJoystick(id, r);
  EXPECT_EQ(GetPadState(1), 0x4 | 0x10);
  ScriptRemovePad(id);
  Tick();
  EXPECT_EQ(GetPadState(1), 0x4 | 0x10);
}

// ---- without DirectInput ----

struct MCase {
  int32_t raw;
  LONG axis;
};

TEST_F(InputTest, MultimediaJoysticksWithoutDirectInput) {
  WithoutDirectInput();
  uint32_t a = ScriptAddJoystick("A", 4, 8, 0, 0);
  uint32_t b = ScriptAddJoystick("B", 2, 4, 0, 0);
  ScriptAddJoystick("C", 2, 4, 0, 0);
  Start();
  ASSERT_EQ(GetInputMode(), -1);
  EXPECT_EQ(GetPadCount(), 3);
  EXPECT_EQ(GetPadRecord(0)->hasZAndR, 1u);
  EXPECT_EQ(GetPadRecord(1)->hasZAndR, 0u);
  EXPECT_EQ(CountContaining(LogLines(), "パッドの数は 3 個です"), 1);

  // Position = raw + 32768; the middle reads 0, the dead zone is 22937 / 2 on each side.
  const MCase cases[] = {{-32768, -1000}, {-32767, -999}, {-20000, -400}, {-1, 0},     {0, 0},
                         {11468, 0},      {11469, 0},     {20000, 400},   {32767, 1000}};
  for (const MCase& c : cases) {
    JoystickReading r{};
    r.axes[0] = c.raw;  // X
    r.axes[2] = c.raw;  // Z
    r.axes[3] = c.raw;  // R
    r.buttons = 0x81;
    ScriptSetJoystick(a, r);
    ScriptSetJoystick(b, r);
    Tick();
    int bits = GetPadState(1);
    const DIJOYSTATE& s = GetPadRecord(0)->state;
    EXPECT_EQ(s.lX, c.axis) << c.raw;
    EXPECT_EQ(s.lZ, c.axis) << c.raw;
    EXPECT_EQ(s.lRz, c.axis) << c.raw;
    EXPECT_EQ(s.lRx, 0) << c.raw;  // U: no fifth axis, centred
    EXPECT_EQ(bits & 0xFF0, (1 << 4) | (1 << 11)) << c.raw;
    GetPadState(2);
    EXPECT_EQ(GetPadRecord(1)->state.lX, c.axis) << c.raw;
    EXPECT_EQ(GetPadRecord(1)->state.lZ, 0) << c.raw;  // no Z and R axes
  }
}

}  // namespace
