// Presenting a DIB on a window: our stand-ins for SetDIBitsToDevice and
// StretchDIBits on a device context from GetDC. Every present keeps the source
// rectangle as XRGB8888 (frames numbered from 1 over the run) and hands it to
// the frame capture. With the SDL window backend it is also shown: a renderer
// on the window's SDL_Window (made at the first present), a streaming texture
// of the source size, nearest scaling into the destination, black around it.
// The client area maps into the window's output as GetWindowPresentRect says,
// from the output size the window really has at each present (the renderer's,
// headless the stand-in's): 1:1 when they agree. Headless, on the screen DC or
// without a renderer the frame is only kept. Main thread only.
#pragma once
#include <cstdint>

#include "platform/gdi/dib.h"
#include "platform/window/window.h"

constexpr DWORD SRCCOPY = 0x00CC0020;

// Source y counts from the bottom of the image, as in GDI, for both calls and
// either row order: the rectangle's rows run from |biHeight| - ySrc - height to
// |biHeight| - ySrc - 1 counted from the top. Descriptions: 16, 24 or 32 bits,
// BI_RGB or BI_BITFIELDS (16 and 32). SetDIBitsToDevice takes the whole image as
// one band (startScan 0, scanLines = |biHeight|) and does not scale. Both return
// the rows drawn, or 0 (nothing kept) for an unknown DC, a bad description or
// bit-field masks, a source rectangle outside the image, an empty or mirrored
// destination, another band, a colour use other than DIB_RGB_COLORS or a raster
// operation other than SRCCOPY.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop);

// Whether a shown frame waits for the vertical blank (the renderer's swap
// interval); applied at the next present.
void SetPresentVSync(int on);
// Ends the renderer and its texture; the next present makes them again.
void EndPresentation();

// A GL context that shows frames on a window itself. Handing the window to GL
// ends the renderer; while GL owns it no renderer is made for it, and its
// presents only keep (shown counts as 1, by GL). Handing it back lets the next
// present make a renderer again.
void HandWindowToGL(HWND window);
void HandWindowBackFromGL(HWND window);
// The number the next kept or counted frame gets.
uint64_t NextPresentNumber();
// Counts a frame that GL showed on window at dest (client coordinates) without
// reading it back: it takes the next number, and the kept pixels are dropped.
void CountFrameShownByGL(HWND window, const RECT& dest);
