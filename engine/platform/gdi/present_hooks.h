// Test access to the presentation stand-in: the kept frame and a reset.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window/window.h"

enum class PresentCall { None, SetDIBitsToDevice, StretchDIBits };

struct PresentedFrame {
  uint64_t number = 0;  // 0: nothing presented yet
  PresentCall call = PresentCall::None;
  HWND window = nullptr;         // null for the screen DC
  RECT dest = {0, 0, 0, 0};      // client coordinates
  RECT source = {0, 0, 0, 0};    // image coordinates, top row first
  int width = 0, height = 0;     // of the source rectangle
  std::vector<uint32_t> pixels;  // XRGB8888, top byte 0, rows top to bottom
  int shown = 0;                 // 1 when a renderer drew it
  int vsync = 0;                 // the swap interval asked for it
  // The window's output (its drawable, in pixels) and where dest landed in it;
  // 0 x 0 for the screen DC.
  int outputWidth = 0, outputHeight = 0;
  RECT outputDest = {0, 0, 0, 0};
};

const PresentedFrame& GetLastPresentedFrame();
// The frame as its window's output shows it: outputWidth x outputHeight pixels
// (XRGB8888), black but for the kept pixels scaled nearest into outputDest.
// Empty for the screen DC.
std::vector<uint32_t> ComposePresentedOutput(const PresentedFrame& frame);
// The renderer's name ("software", "opengl", ...) or null when none is made.
const char* GetPresentRendererName();
// The renderer's swap interval as last set: 1 waits for the vertical blank.
int GetPresentRendererVSync();
// Processor time of the calling thread spent in the presentation calls (the
// conversion and the upload), summed while timing is on; off at start.
void SetPresentTiming(bool on);
uint64_t GetPresentCpuNs();
// Ends the renderer, forgets the kept frame and numbers from 1 again.
void ResetPresentationForTest();
