// Test hooks of asynchronous loading; only tests include this header.
#pragma once

int GetAsyncLoadThreadCount();   // loader threads that exist
int GetAsyncLoadRunningCount();  // loader threads not suspended
int GetAsyncLoadRunningLimit();
int GetMainThreadRequestCount();
