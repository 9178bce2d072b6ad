// Recording fakes of the services above core: each notes its calls in a trace
// and answers from a state block that tests set.
#pragma once
#include <string>

#include "core/services.h"

struct FakeServiceState {
  int screenWidth = 640, screenHeight = 480, colorDepth = 16;
  int emulate320x240 = 0, allow320x240 = 1;
  int hardwareMode = 0;
  int hasRestoreCallback = 1;
  int presenting = 0;
  int drawTarget = -2;
  int vsyncWait = 0;
  int maskScreenUsed = 0;
  void* directDrawObject = nullptr;
  int hasD3D9Device = 0, d3d9DeviceLost = 0;
  int dialogMode = 0;
  int changeScreenModeResult = 0;
  int displayModeCount = 2;
  DisplayModeInfo displayModes[8] = {{640, 480, 16, 60}, {640, 480, 32, 60}};
  int movieModule = 0;
};
FakeServiceState& FakeServices();

// Graphics start-up and end.
struct FakeGraphicsState {
  int started = 0;
  int softImageKind = 0;
  int initResult = 0;  // what InitGraphics returns
  int fatalInEnd = 0;  // EndGraphics meets an unrecoverable error
  int initCount = 0, endCount = 0;
};
FakeGraphicsState& FakeGraphics();

// Calls noted as "Name(arg) " in order; the per-pass calls of the pump (music
// poll, sound refills, network) are left out to keep the trace readable.
const std::string& ServiceTrace();
void ClearServiceTrace();

// Resets the fakes' state and trace and registers them for every service.
void InstallFakeServices();
// Registers no service: each answers as a machine without it.
void RemoveAllServices();
