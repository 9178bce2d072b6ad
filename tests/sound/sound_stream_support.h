// Test support for stream sounds: an engine on the manual output, with or
// without the sound thread, ramp streams, and a player that renders the output
// pass by pass and checks every frame against the frame expected there.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sound/sound_support.h"

class StreamEngine : public SoundEngine {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A ramp WAVE file loaded with the keep mode; -1 when the load fails.
  Handle LoadRamp(int frames, int channels, int rate, int keepMode = 2, const std::string& name = "ramp.wav");
  // Bytes of data written ahead of the play cursor (W - c round the buffer).
  int Ahead(Handle h) const;
  // One pass: renders frames of the manual output (appended to out when given)
  // and runs the refill, or, with the sound thread, waits for a whole pass of it.
  void Pass(Handle h, int frames = 441, std::vector<int16_t>* out = nullptr);
  // Renders passes of 441 frames until frames have been rendered, counting
  // from first; the left sample of output frame n below first + frames must be
  // expect(n) cut to 16 bits. A mismatch fails the test at its first frame.
  // Calls each with the frames rendered after every pass when given.
  bool PlayAndCheck(Handle h, int first, int frames, const std::function<int64_t(int64_t)>& expect,
                    const std::function<void(int64_t rendered)>& each = {});
  // Stream fields read under the sound lock.
  struct StreamFields {
    int streamFlag, writePos, safePos, active, allDone;
  };
  StreamFields State(Handle h) const;
  // Cases run with and without the sound thread.
  void CaseFirstFillAndAhead();
  void CasePlayStopAndFromStart();
  void CaseKeepModes();
  bool withThread_ = false;
};
