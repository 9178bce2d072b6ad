// Pad vibration through the scripted backend: XInput motors, DirectInput
// effects, inactive windows and time limits.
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

struct SpeedCase {
  int strength;
  uint16_t left, right;
};

using Vibration = InputTest;

TEST_F(Vibration, XInputMotorSpeedsFollowTheStrength) {
  uint32_t id = ScriptAddController("Pad", 1);
  Start();
  PadRecord* p = GetPadRecord(0);
  const SpeedCase cases[] = {{10000, 65535, 65535}, {7000, 65535, 26214}, {5001, 65535, 13},
                             {5000, 65535, 0},      {2500, 32767, 0},     {0, 0, 0}};
  for (const SpeedCase& c : cases) {
    p->vibrationOn = 0;
    ApplyPadVibration();
    p->vibrationOn = 1;
    p->vibrationStrength = c.strength;
    ApplyPadVibration();
    uint16_t left = 1, right = 1;
    ASSERT_EQ(ScriptGetRumble(id, &left, &right), 0);
    EXPECT_EQ(left, c.left) << c.strength;
    EXPECT_EQ(right, c.right) << c.strength;
  }
  p->vibrationStrength = 10000;
  EXPECT_EQ(StopPadVibration(1), 0);
  uint16_t left = 1, right = 1;
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(p->vibrationOn, 0u);
}

TEST_F(Vibration, StopsWhileInactiveAndResumesOnActivation) {
  uint32_t id = ScriptAddController("Pad", 1);
  Start();
  PadRecord* p = GetPadRecord(0);
  p->vibrationOn = 1;
  ApplyPadVibration();
  uint16_t left = 0, right = 0;
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 65535);
  HandleActivation(WA_INACTIVE, 0);
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(p->motor1Applied, 0u);
  HandleActivation(WA_ACTIVE, 0);
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 65535);
  EXPECT_EQ(right, 65535);
}

TEST_F(Vibration, TimeLimitEndsIt) {
  uint32_t id = ScriptAddController("Pad", 1);
  Start();
  PadRecord* p = GetPadRecord(0);
  p->vibrationOn = 1;
  p->vibrationLimit = 100;
  p->lastVibrationTime = static_cast<uint32_t>(GetTimeMs());
  UpdatePadVibration();
  VirtualClockAdvanceUs(60000);
  UpdatePadVibration();
  EXPECT_EQ(p->vibrationOn, 1u);
  VirtualClockAdvanceUs(60000);
  UpdatePadVibration();
  EXPECT_EQ(p->vibrationOn, 0u);
  uint16_t left = 1, right = 1;
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

// The constant force drives the strong motor, the sine the weak one (above 5000).
TEST_F(Vibration, DirectInputEffectsDriveTheMotors) {
  uint32_t id = ScriptAddJoystick("Rumble stick", 2, 8, 0, 1);
  Start();
  PadRecord* p = GetPadRecord(0);
  ASSERT_NE(p->constantEffect, nullptr);
  ASSERT_NE(p->sineEffect, nullptr);
  EXPECT_EQ(CountContaining(LogLines(), "周期的エフェクトの作成に失敗しました。"), 0);
  const SpeedCase cases[] = {{7000, 65535, 65535}, {4000, 65535, 0}, {9000, 65535, 65535}};
  for (const SpeedCase& c : cases) {
    p->vibrationOn = 1;
    p->vibrationStrength = c.strength;
    ApplyPadVibration();
    uint16_t left = 1, right = 1;
    ScriptGetRumble(id, &left, &right);
    EXPECT_EQ(left, c.left) << c.strength;
    EXPECT_EQ(right, c.right) << c.strength;
  }
  StopPadVibration(1);
  uint16_t left = 1, right = 1;
  ScriptGetRumble(id, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

}  // namespace
