// Pad vibration: the DirectInput effects or XInput motors follow each pad's
// vibration settings, stop while the window is inactive and after their time limit.
#include "core/input_internal.h"
#include "core/input_hooks.h"

#include <cstring>

#include "core/lock.h"
#include "core/timer.h"
#include "core/window.h"

namespace {

void StopVibrationAt(int index) {
  PadRecord& p = g_in.pads[index];
  if (!p.vibrationOn) return;
  if (p.xinputIndex < 0 && (!p.device || (!p.constantEffect && !p.sineEffect))) return;
  p.vibrationOn = 0;
  p.vibrationStrength = 10000;
  ApplyPadVibration();
}

WORD MotorSpeed(int64_t v) { return static_cast<WORD>(v < 0 ? 0 : v > 65535 ? 65535 : v); }
}  // namespace

int ApplyPadVibration() {
  ++g_applyVibrationCalls;
  const bool active = IsWindowActive() != 0;
  for (int i = 0; i < g_in.padCount; ++i) {
    PadRecord& p = g_in.pads[i];
    if (!active) {
      if (p.xinputIndex < 0) {
        if (p.motor1Applied && p.constantEffect) p.constantEffect->Stop();
        if (p.motor2Applied && p.sineEffect) p.sineEffect->Stop();
      } else if ((p.motor1Applied || p.motor2Applied) && g_in.xinputSetState) {
        XINPUT_VIBRATION v = {0, 0};
        g_in.xinputSetState(static_cast<DWORD>(p.xinputIndex), &v);
      }
      p.motor1Applied = 0;
      p.motor2Applied = 0;
      continue;
    }
    const uint32_t m1 = p.vibrationOn ? 1 : 0;
    const uint32_t m2 = p.vibrationOn && p.vibrationStrength > 5000 ? 1 : 0;
    if (p.xinputIndex < 0) {
      if (!p.device) continue;
      if (m1 != p.motor1Applied && p.constantEffect) {
        if (m1) p.constantEffect->Start(1, 0);
        else p.constantEffect->Stop();
      }
      if (m2 != p.motor2Applied && p.sineEffect) {
        if (m2) p.sineEffect->Start(1, 0);
        else p.sineEffect->Stop();
      }
    } else if (m1 != p.motor1Applied || m2 != p.motor2Applied) {
      const int64_t strength = p.vibrationStrength;
      XINPUT_VIBRATION v;
      v.wLeftMotorSpeed = m1 ? (strength >= 5001 ? 65535 : MotorSpeed(strength * 65535 / 5000)) : 0;
      v.wRightMotorSpeed = m2 ? MotorSpeed((strength - 5000) * 65535 / 5000) : 0;
      if (g_in.xinputSetState) g_in.xinputSetState(static_cast<DWORD>(p.xinputIndex), &v);
    }
    p.motor1Applied = m1;
    p.motor2Applied = m2;
  }
  return 0;
}

int UpdatePadVibration() {
  for (int i = 0; i < g_in.padCount; ++i) {
    PadRecord& p = g_in.pads[i];
    if (!p.vibrationOn || (!p.device && p.xinputIndex < 0) || p.vibrationLimit < 0) continue;
    const uint32_t now = static_cast<uint32_t>(GetTimeMs());
    if (now >= p.lastVibrationTime) {
      const int64_t elapsed = static_cast<int64_t>(p.vibrationElapsed) + (now - p.lastVibrationTime);
      p.vibrationElapsed = elapsed > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(elapsed);
    }
    p.lastVibrationTime = now;
    if (p.vibrationElapsed >= p.vibrationLimit) StopVibrationAt(i);
  }
  ApplyPadVibration();
  return 0;
}

int StopPadVibration(int inputType) {
  AcquireApiLock();
  int result = 0;
  if (PrepareQuery(&result)) {
    const int pad = PadIndexOf(inputType);
    if (pad >= 0 && pad < g_in.padCount) StopVibrationAt(pad);
    result = 0;
  }
  ReleaseApiLock();
  return result;
}
