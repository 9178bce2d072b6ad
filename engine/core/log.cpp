// Interim: the log discards its text until the file log lands.
#include "core/log.h"

int SetLogEnabled(int) { return 0; }
int StartLog() { return 0; }
int WriteLog(const char*) { return -1; }
int WriteLogF(const char*, ...) { return -1; }
int IndentLog() { return 0; }
int OutdentLog() { return 0; }
