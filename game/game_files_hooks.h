// Test hook of the game's file writes.
#pragma once

// The n-th write from now (1 = the next) fails; 0 switches the fault off.
void SetGameFileWriteFault(int n);

// The steps of save_record: opening the temporary file, its four words, flush,
// sync, close, the rename over "rec.hsd", and done.
constexpr int kSaveStepOpen = 1;
constexpr int kSaveStepWord0 = 2;  // to 5 for word 3
constexpr int kSaveStepFlush = 6;
constexpr int kSaveStepSync = 7;
constexpr int kSaveStepClose = 8;
constexpr int kSaveStepRename = 9;
constexpr int kSaveStepDone = 10;
// Called with each step's number before it is taken; null for none.
void SetSaveRecordStepHook(void (*hook)(int step));
