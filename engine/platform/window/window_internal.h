// Inside of the window stand-in's common layer: the state and helpers that its
// services (message queue and timers, clipboard and global blocks, IME, instance
// lock) share with the windows.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window_backend.h"

struct WindowClassRecord {
  std::string name;
  WNDCLASSEXA wc;
};

struct WindowSystemState {
  std::unique_ptr<WindowBackend> backend;
  std::vector<WindowClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::vector<std::unique_ptr<WindowObject>> graveyard;  // dead records stay addressable
  HWND active = nullptr;
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  UINT foregroundLockTimeout = 200000;
  DWORD ownerThread = 0;
  int headlessDesktopW = 1920, headlessDesktopH = 1080, headlessBits = 32;
};

WindowSystemState& WindowSystem();
// The backend; chosen on first use (ZARVO_VIDEO).
WindowBackend* CurrentWindowBackend();
// The live window of a handle, else NULL.
WindowObject* FindWindowObject(HWND w);
LRESULT CallWindowProcOf(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam);
// The first thread that asks owns the message queue.
bool IsMainQueueThread();
void InvalidateWholeClient(WindowObject* w);

// ---- message queue and timers ----
void FillMsg(MSG* out, HWND w, UINT message, WPARAM wParam, LPARAM lParam);
// The window is gone: its timers and queued messages go with it.
void DropWindowMessages(HWND w);
void ResetMessageQueue();

// ---- clipboard and global blocks ----
void ResetClipboard();

// ---- IME ----
void ResetIme();
// The last composition result (typed characters when no window procedure takes it).
const std::string& ImeResultText();

// ---- instance lock ----
void TakeInstanceLock(WindowObject* w);
void ReleaseInstanceLock(WindowObject* w);
bool InstanceLockHeldElsewhere(const char* className);
