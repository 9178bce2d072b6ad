#include "d3d9/display_modes.h"

#include <cstdlib>

#include "core/services.h"  // DisplayModeInfo
#include "platform/window/window.h"

namespace {

bool EnumMode(DWORD index, DEVMODEA* mode) {
  *mode = DEVMODEA{};
  mode->dmSize = sizeof(DEVMODEA);
  return EnumDisplaySettingsA(nullptr, index, mode) != 0;
}

}  // namespace

int BuildDisplayModeList(int* count, DisplayModeInfo** list) {
  if (count) *count = 0;
  if (!count || !list) return -1;
  std::free(*list);
  *list = nullptr;
  DEVMODEA mode;
  DWORD enumerated = 0;
  int wanted = 0;
  for (; EnumMode(enumerated, &mode); ++enumerated)
    if (mode.dmBitsPerPel >= 16) ++wanted;
  auto* modes = static_cast<DisplayModeInfo*>(std::malloc(sizeof(DisplayModeInfo) * (wanted > 0 ? wanted : 1)));
  if (!modes) return -1;
  // The list may have changed since it was counted: never past the block.
  int n = 0;
  for (DWORD i = 0; i < enumerated && n < wanted && EnumMode(i, &mode); ++i) {
    if (mode.dmBitsPerPel < 16) continue;
    modes[n++] = DisplayModeInfo{static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                                 static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmDisplayFrequency)};
  }
  *list = modes;
  *count = n;
  return 0;
}
