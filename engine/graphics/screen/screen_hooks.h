// Test access to the graphics lifecycle.
#pragma once

// The image loads (file or memory) that the last ReloadAllGraphs made.
int GetReloadLoadCountForTests();
