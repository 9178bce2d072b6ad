// The on-screen log: a table of lines drawn at the screen's top-left.
#pragma once

int InitScreenLog();      // library start-up; -1 without a display
int EndScreenLog();       // library end: deletes the font
int DrawScreenLog();      // draws the table into the current target
int IsScreenLogShown();   // 1 when the screen flip draws it
