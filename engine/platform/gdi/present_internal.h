// Inside of the presentation stand-in: the SDL output that shows a kept frame.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

// dest in client coordinates of window to pixels of an output of
// outputWidth x outputHeight: the client goes where GetWindowPresentRect's rule
// puts it in that output.
RECT DestInOutput(HWND window, const RECT& dest, int outputWidth, int outputHeight);

// Shows pixels (XRGB8888, width x height) at dest, in client coordinates of
// window, scaled to the renderer's output size, which it reports. true when a
// renderer drew and presented it.
bool ShowFrameOnWindow(HWND window, const uint32_t* pixels, int width, int height, const RECT& dest, int vsync,
                       int* outputWidth, int* outputHeight);
void EndSdlOutput();
const char* SdlOutputRendererName();
int SdlOutputVSync();
