// The door: zarvo.h stands on its own, declares each call with its module's own
// signature, its constants are the engine's, and the game's pad set-up works
// through them.
#include "zarvo.h"

#include <gtest/gtest.h>

#include "core/archivefile.h"
#include "core/engine_support.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/random.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winservice.h"
#include "graphics/text/font_draw.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "platform/input/input.h"
#include "sound/sound.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"

namespace {

// A call that the door declares otherwise than its module would be a second
// overload: its address could not be taken without a target type.
template <typename F>
constexpr bool DeclaredOnce(F*) {
  return true;
}
static_assert(DeclaredOnce(&InitEngine) && DeclaredOnce(&EndEngine) && DeclaredOnce(&PumpMessages));
static_assert(DeclaredOnce(&SetLogEnabled) && DeclaredOnce(&SetWindowTitle) && DeclaredOnce(&ChangeWindowMode) &&
              DeclaredOnce(&SetWindowScale) && DeclaredOnce(&SetAlwaysRun));
static_assert(DeclaredOnce(&SetUseArchive) && DeclaredOnce(&SetArchiveExtension));
static_assert(DeclaredOnce(&GetTimeMs) && DeclaredOnce(&WaitMilliseconds));
static_assert(DeclaredOnce(&SeedRandom) && DeclaredOnce(&RandomUpTo));
static_assert(DeclaredOnce(&CheckKeyDown) && DeclaredOnce(&GetPadState) && DeclaredOnce(&SetPadKeyMap));
static_assert(DeclaredOnce(&LoadSoundFile) && DeclaredOnce(&SetSoundVolume255) && DeclaredOnce(&SetSoundLoopStartMs) &&
              DeclaredOnce(&PlaySoundHandle) && DeclaredOnce(&StopSoundHandle) && DeclaredOnce(&SetSoundKeepMode));
static_assert(DeclaredOnce(&CreateFontToHandle) && DeclaredOnce(&DrawFontText) && DeclaredOnce(&DrawFontTextFormat));
static_assert(DeclaredOnce(&SetDrawingBlend) && DeclaredOnce(&SetDrawingBrightness) && DeclaredOnce(&SetDrawingFilter) &&
              DeclaredOnce(&SetDrawingClip) && DeclaredOnce(&SetDrawingTarget) && DeclaredOnce(&SetVSyncWait) &&
              DeclaredOnce(&PackScreenColor));
static_assert(DeclaredOnce(&BlitGraphStretched));
static_assert(DeclaredOnce(&BlitGraph) && DeclaredOnce(&BlitGraphRotated) && DeclaredOnce(&DrawRectangle) &&
              DeclaredOnce(&ClearDrawingTarget));
static_assert(DRAW_SCREEN_BACK == kDrawScreenBack && DRAW_SCREEN_FRONT == kDrawScreenFront);
static_assert(DeclaredOnce(&SetTransparentColor) && DeclaredOnce(&SetGraphCreationFlag) &&
              DeclaredOnce(&LoadGraphFromFile) && DeclaredOnce(&CutGraph) && DeclaredOnce(&DestroyGraph) &&
              DeclaredOnce(&QueryGraphSize));

static_assert(KEY_ESCAPE == DIK_ESCAPE && KEY_A == DIK_A && KEY_S == DIK_S && KEY_D == DIK_D && KEY_F == DIK_F &&
              KEY_Z == DIK_Z && KEY_X == DIK_X && KEY_C == DIK_C && KEY_V == DIK_V);
static_assert(PAD_DOWN == PAD_INPUT_DOWN && PAD_LEFT == PAD_INPUT_LEFT && PAD_RIGHT == PAD_INPUT_RIGHT &&
              PAD_UP == PAD_INPUT_UP && PAD_WITH_KEYBOARD == PAD_INPUT_KEYBOARD);
static_assert(PAD_BUTTON_1 == 1u << 4 && PAD_BUTTON_2 == 1u << 5 && PAD_BUTTON_3 == 1u << 6 &&
              PAD_BUTTON_4 == 1u << 7 && PAD_BUTTON_5 == 1u << 8 && PAD_BUTTON_6 == 1u << 9 &&
              PAD_BUTTON_7 == 1u << 10 && PAD_BUTTON_8 == 1u << 11);

using Door = EngineFixture;

// The game maps pad 1's eight buttons onto Z, X, C, V, A, S, D and F and reads
// pad 1 with the keyboard.
TEST_F(Door, PadButtonsOnTheGamesKeys) {
  ASSERT_EQ(InitEngine(), 0);
  const uint32_t buttons[8] = {PAD_BUTTON_1, PAD_BUTTON_2, PAD_BUTTON_3, PAD_BUTTON_4,
                               PAD_BUTTON_5, PAD_BUTTON_6, PAD_BUTTON_7, PAD_BUTTON_8};
  const int keys[8] = {KEY_Z, KEY_X, KEY_C, KEY_V, KEY_A, KEY_S, KEY_D, KEY_F};
  for (int i = 0; i < 8; ++i) SetPadKeyMap(1, buttons[i], keys[i], -1, -1, -1);
  for (int i = 0; i < 8; ++i) {
    ScriptKey(keys[i], 1);
    EXPECT_EQ(static_cast<uint32_t>(GetPadState(1 + PAD_WITH_KEYBOARD)), buttons[i]) << "key " << keys[i];
    ScriptKey(keys[i], 0);
  }
  ScriptKey(KEY_ESCAPE, 1);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
}

}  // namespace
