// The game states before the stage: the boot screen, the title menu and the
// high-score screen, each a sequence of scenes, and their overlays.
#pragma once
#include "stage_state.h"

void state_boot();
void state_title();
void state_hiscore();
// The overlays of the title (kind 11) and the high-score screen (kind 12).
void title_overlay();
void hiscore_overlay(StageState* s);
