// Frame capture: presented frames written as PNG files for a person to look at.
// ZARVO_CAPTURE=N writes frame N, ZARVO_CAPTURE=every:N every N-th frame (N,
// 2N, ...), as capture-NNNNNN.png in ZARVO_CAPTURE_DIR or the current folder.
// The variables are read on first use; any other value writes nothing (one
// line on standard error).
#pragma once
#include <cstdint>

// Whether the capture setting asks for frame number.
bool CaptureWanted(uint64_t number);
// Writes the frame when the capture setting asks for its number.
void CaptureFrame(uint64_t number, const uint32_t* xrgb, int width, int height);

// Writes an XRGB8888 picture (rows top to bottom, width pixels apart) as an
// 8-bit RGB PNG: 0, or -1 (nothing left behind) for a bad argument or a file
// that cannot be written.
int WriteXrgbPng(const char* path, const uint32_t* xrgb, int width, int height);
