// The on-screen log: a table of lines drawn at the screen's top-left with a font
// of its own, white with a black edge. Main thread only.
#pragma once

constexpr int kScreenLogLines = 80;
constexpr int kScreenLogLineBytes = 255;
constexpr int kScreenLogFontSize = 16;

int InitScreenLog();      // library start-up: clears the table; -1 without a display
int EndScreenLog();       // library end: deletes the font
int DrawScreenLog();      // draws the table into the current target; 0 when re-entered
int IsScreenLogShown();   // 1 when the screen flip draws it
