// INTERIM: graphics start-up and end, the restore-callback and draw-target
// setters called by library start-up, and the soft-image kind. They keep the
// final names and signatures; the graphics front-end replaces them. Until then
// graphics runs in software mode without a device and draws nothing.
#pragma once

int InitGraphics();   // 0, or the test knob's result
int EndGraphics();    // 0
int SetRestoreCallback(void (*callback)());  // NULL selects the default reload
int SetDrawingTarget(int target);            // -2 back screen, -4 front screen

int InitSoftImageKind();    // -1 when already set up
int EndSoftImageKind();     // -1 when not set up
int DeleteAllSoftImages();  // 0

// Knobs and state of the stand-ins (tests).
struct InterimGraphicsState {
  int started = 0;
  int softImageKind = 0;
  int initResult = 0;    // what InitGraphics returns
  int fatalInEnd = 0;    // EndGraphics meets an unrecoverable error
  int initCount = 0, endCount = 0;
};
InterimGraphicsState& InterimGraphics();
