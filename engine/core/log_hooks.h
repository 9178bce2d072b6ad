// Test hook of the log; only tests include this header.
#pragma once

// Called with every text given to WriteLog, also while the log is off; NULL
// for none. Main thread or not: the hook must be thread-safe.
void SetLogTextHook(void (*hook)(const char* text));
