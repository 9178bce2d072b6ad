// The engine's log: code-page-932 text lines with time stamps in "Log.txt".
#pragma once

int SetLogEnabled(int flag);
int StartLog();
int WriteLog(const char* text);
int WriteLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
int IndentLog();
int OutdentLog();
