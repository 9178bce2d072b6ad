// The Direct3D 9 layer on the recording device: a log in a fresh folder, the
// virtual clock standing still, the layer and the recorder at program start,
// a headless 1024 x 768 desktop and window mode. Every case ends with the
// display torn down and no device object left alive.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "core/sysinfo.h"
#include "core/timer.h"
#include "core/window.h"
#include "d3d9/d3d9_layer.h"
#include "platform/d3d9/d3d9_record.h"

using Lines = std::vector<std::string>;

class D3D9LayerTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    InitPerfCounter();
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1024, 768, 32);
    SetWindowModeFlag(1);
    OsVersionCode = 0;
    setenv("ZARVO_D3D", "recording", 1);
    SetD3D9LibraryRemoved(false);
    ResetD3D9Recorder();
    d3d9layer::ResetD3D9LayerState();
    Mark();
  }
  void TearDown() override {
    d3d9layer::TermDisplayDevice();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    ResetD3D9Recorder();
    LogFileTest::TearDown();
  }
  // The device call log since the last take, cleared.
  static Lines Take() {
    Lines l = D3D9CallLog();
    ClearD3D9CallLog();
    return l;
  }
  // Call log lines of a render and a sampler state set.
  static std::string Rs(int state, const char* hex) {
    return "SetRenderState(" + std::to_string(state) + ", " + hex + ") = S_OK";
  }
  static std::string Samp(int stage, int type, const char* hex) {
    return "SetSamplerState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " + hex + ") = S_OK";
  }
  // The log without time stamps and carriage returns; Mark() starts it afresh.
  std::string Log() const {
    std::string text = StripTimeStamps(LogText());
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out.substr(mark_ <= out.size() ? mark_ : out.size());
  }
  void Mark() {
    mark_ = 0;
    mark_ = Log().size();
  }

 private:
  size_t mark_ = 0;
};
