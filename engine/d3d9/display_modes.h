// The display-mode list both display devices give (from EnumDisplaySettingsA).
#pragma once

struct DisplayModeInfo;

// Frees *list (std::free) and stores a new list (std::malloc) of the modes of
// 16 bits and more, and its count: 0, or -1 with an empty list (count 0) when
// the list cannot be made. Counts first, then fills no more than it counted.
int BuildDisplayModeList(int* count, DisplayModeInfo** list);
