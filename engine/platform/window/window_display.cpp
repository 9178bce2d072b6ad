#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/window/window_display_hooks.h"

namespace {

std::atomic<DisplayModeSource> g_source{nullptr};

void FillMode(DEVMODEA* mode, DWORD w, DWORD h, DWORD bits, DWORD rate) {
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmPelsWidth = w;
  mode->dmPelsHeight = h;
  mode->dmBitsPerPel = bits;
  mode->dmDisplayFrequency = rate;
}

BOOL FixedMode(DWORD index, DEVMODEA* mode) {
  const DWORD desktopW = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
  const DWORD desktopH = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
  DWORD sizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {desktopW, desktopH}};
  DWORD sizeCount = 3;
  bool listed = desktopW == 0 || desktopH == 0;
  for (int i = 0; i < 3; ++i) listed = listed || (sizes[i][0] == desktopW && sizes[i][1] == desktopH);
  if (!listed) sizeCount = 4;
  if (index >= sizeCount * 2) return 0;
  FillMode(mode, sizes[index / 2][0], sizes[index / 2][1], index % 2 ? 32 : 16,
           static_cast<DWORD>(GetDesktopRefreshRate()));
  return 1;
}

}  // namespace

void SetDisplayModeSource(DisplayModeSource source) { g_source = source; }

BOOL EnumDisplaySettingsA(const char*, DWORD index, DEVMODEA* mode) {
  if (!mode) return 0;
  if (index == ENUM_CURRENT_SETTINGS) {
    FillMode(mode, static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)), static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN)),
             static_cast<DWORD>(GetDesktopColorBits()), static_cast<DWORD>(GetDesktopRefreshRate()));
    return 1;
  }
  const DisplayModeSource source = g_source.load();
  return source ? source(index, mode) : FixedMode(index, mode);
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
  if (!mode) return DISP_CHANGE_SUCCESSFUL;
  DEVMODEA current{};
  current.dmSize = sizeof current;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current);
  // A field left out keeps the desktop's value.
  const DWORD w = (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : current.dmPelsWidth;
  const DWORD h = (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : current.dmPelsHeight;
  const DWORD bits = (mode->dmFields & DM_BITSPERPEL) ? mode->dmBitsPerPel : current.dmBitsPerPel;
  const DWORD rate = (mode->dmFields & DM_DISPLAYFREQUENCY) ? mode->dmDisplayFrequency : 0;
  for (DWORD i = 0;; ++i) {
    DEVMODEA m{};
    m.dmSize = sizeof m;
    if (!EnumDisplaySettingsA(nullptr, i, &m)) return DISP_CHANGE_BADMODE;
    if (m.dmPelsWidth == w && m.dmPelsHeight == h && m.dmBitsPerPel == bits &&
        (rate == 0 || m.dmDisplayFrequency == rate))
      return DISP_CHANGE_SUCCESSFUL;
  }
}

int GetDesktopRefreshRate() {
  if (std::strcmp(GetWindowBackendName(), "sdl") != 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return 60;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return mode.refresh_rate;
}
