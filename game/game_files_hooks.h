// Test hook of the game's file writes.
#pragma once

// The n-th write from now (1 = the next) fails; 0 switches the fault off.
void SetGameFileWriteFault(int n);
