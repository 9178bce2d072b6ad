// Inside of the presentation stand-in: the SDL output that shows a kept frame.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

// Shows pixels (XRGB8888, width x height) at dest, in client coordinates of
// window. true when a renderer drew and presented it.
bool ShowFrameOnWindow(HWND window, const uint32_t* pixels, int width, int height, const RECT& dest, int vsync);
void EndSdlOutput();
const char* SdlOutputRendererName();
int SdlOutputVSync();
