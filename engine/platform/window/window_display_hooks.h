// Test hook of the display-mode list.
#pragma once
#include "platform/window/window.h"

// Replaces the list EnumDisplaySettingsA walks (by mode index; not the current
// settings); null restores the fixed list.
using DisplayModeSource = BOOL (*)(DWORD index, DEVMODEA* mode);
void SetDisplayModeSource(DisplayModeSource source);
