// Test hooks of the on-screen log: nothing in the system writes its lines.
#pragma once

// Copies text into line index (cut to 254 bytes on a character boundary); -1
// for an index outside the table.
int SetScreenLogLineForTests(int index, const char* text);
void SetScreenLogShownForTests(int shown);
// The log's font handle, -1 when none is made.
int GetScreenLogFontForTests();
