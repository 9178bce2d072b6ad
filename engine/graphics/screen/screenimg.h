// The screen-sized memory images of the software mode. Main thread only.
#pragma once
#include "d3d9/display.h"
#include "softrender/softrender.h"

// The software screen image (screen size; 32-bit unless the screen depth is 16).
extern MEMIMG ScreenMemImg;
// Screen-sized scratch images of software text: without alpha, and with an alpha
// channel for anti-aliased text.
extern MEMIMG TextMemImg;
extern MEMIMG TextAlphaMemImg;

// Makes the three images for a screen of width x height at depth bits (graphics
// start-up in software mode), cleared to black, and points the software draw
// target at the screen image; a screen image that cannot be made is fatal.
int SetupScreenMemImgs(int width, int height, int depth);
// Frees them; no draw target or blend image is left.
void FreeScreenMemImgs();
// The screen image as the present shows it, described in *block: no pixels
// when the image is not ready, no description for a format that cannot be
// shown (not 5:6:5 or 32-bit XRGB without alpha or palette).
PresentImage DescribeScreenForPresent(DibInfoBlock* block);
