// Services around the main window: title, always-run, clipboard text, cursor,
// mouse position, desktop composition, and the dormant window extras.
#pragma once

#include "platform/window/window.h"

int SetWindowTitle(const char* text);
int SetAlwaysRun(int flag);
HWND GetDisplayWindow();
// Reads the clipboard's text. With a buffer: copies at most bufferSize - 1
// bytes (cut on a character boundary) and a NUL, 0. With NULL: the size of the
// clipboard's block + 1. -1 when the clipboard cannot be opened, holds no text,
// or the buffer size is below 1.
int GetClipboardText(char* buffer, int bufferSize);
int SetClipboardText(const char* text);
int SetCursorShown(int flag);
int GetMouseInWindow(int* x, int* y);
int EnableDesktopComposition(int flag);
// Run by the pump after its message loop: keeps the cursor's state in full screen.
int UpdateFullScreenCursor();

// Dormant extras: no menu, tool bar, file drop or layered output is ever set
// up; these keep their state and return early.
int GetToolBarHeight();
int GetDroppedFileCount();
int GetDroppedFileName(int index, char* out, int size);
int FreeDroppedFiles();
int GetSelectedMenuItemCount();
int UpdateLayeredWindowOutput();
