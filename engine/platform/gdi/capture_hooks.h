// Test access to the frame capture.
#pragma once

// Forgets the capture setting; the next frame reads the variables again.
void ResetCaptureForTest();
