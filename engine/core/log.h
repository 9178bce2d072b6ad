// The engine's log: code-page-932 text lines with time stamps in "Log.txt".
#pragma once

// 0 switches the log off (before start-up: no file is made); default on.
int SetLogEnabled(int flag);
// The folder of "Log.txt" (code-page-932 bytes, "/" or "\" separators); nothing is
// written while it is empty. -1 for a path too long to keep.
int SetLogFolder(const char* folder);
const char* GetLogFolder();
// Makes the file afresh (empty) and starts the time stamps at 0.
int StartLog();
// Writes text, each line feed as CR LF, a new line starting with the milliseconds
// since StartLog and one tab per indent level. Always -1.
int WriteLog(const char* text);
// WriteLog, and while the log is off the text still goes to standard error
// when ZARVO_DEBUG_OUTPUT=1: for the few lines a user must be able to see.
int WriteLogNotice(const char* text);
// Formats (cut to 1022 bytes on a character boundary) and adds a line feed.
int WriteLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
int IndentLog();
int OutdentLog();
