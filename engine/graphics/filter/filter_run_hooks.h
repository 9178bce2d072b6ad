// Test hooks of the filter runner over graphs.
#pragma once

// The nth image made by the software path from now on fails (1: the next one);
// 0 switches the failure off.
void SetFilterImageAllocFailure(int nth);
// Passes whose routine ran in the last runner call (-1 before any).
int GetLastFilterRunPasses();
