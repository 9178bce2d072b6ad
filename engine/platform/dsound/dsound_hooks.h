// Test controls of the sound device stand-in: capability profiles, failure
// injection and the manual output.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/dsound/dsound.h"

enum class DsOp : int {
  Create,  // the class object
  Initialize,
  SetCooperativeLevel,
  GetCaps,
  CreateSoundBuffer,
  DuplicateSoundBuffer,
  SetFormat,
  GetStatus,
  Lock,
  Unlock,
  Play,
  Stop,
  GetCurrentPosition,
  SetCurrentPosition,
  SetVolume,
  SetPan,
  SetFrequency,
  Count
};

// The Nth call of op from now on fails with DSERR_GENERIC (0: none); counts restart.
void SetDsFault(DsOp op, int nth);
void ClearDsFaults();

// The capabilities GetCaps reports; DefaultDsCaps: the eight format flags,
// 100..200000 Hz.
DSCAPS DefaultDsCaps();
void SetDsCapsProfile(const DSCAPS& caps);

// A primary buffer's SetFormat pauses this long (real time) between storing the
// mix format and telling the output of it (0: no pause; ClearDsFaults clears it).
void SetDsFormatSwitchPauseMs(int ms);

// 1: the device-list library is missing; 2: its function is missing; 0: both there.
void SetDsDeviceListMissing(int what);

// Processor time spent mixing (on whichever thread mixes), summed while timing
// is on; off at start.
void SetDsMixTiming(bool on);
uint64_t GetDsMixCpuNs();

// The output chosen by Initialize: "sdl", "null", "manual" or "" before.
const char* GetDsOutputName();
// Manual output: mixes frames of the primary format and appends their bytes.
int DsManualRender(int frames, std::vector<uint8_t>* out);
// The primary format in force (mixer format).
WAVEFORMATEX GetDsMixFormat();
// Live buffers other than the primary (leak checks).
int GetDsBufferCount();
// Frames the mixer has rendered since Initialize (any output).
uint64_t GetDsFramesMixed();

// The mixer itself over a list of buffers, for the benchmark: renders frames of
// the current mix format into out (bytes of the primary format).
void DsMixInto(uint8_t* out, int frames);
