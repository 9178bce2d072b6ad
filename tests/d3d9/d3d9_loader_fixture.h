// The Direct3D 9 layer on the recording device with loader threads: the
// virtual clock, the layer and the recorder at program start. A case sets the
// display device up itself; every case ends with the loaders stopped, the
// display torn down and no device object left alive.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/asyncload.h"
#include "core/syslib.h"
#include "platform/os/os.h"
#include "d3d9/d3d9_layer.h"
#include "platform/d3d9/d3d9_record.h"
#include "wait_support.h"

class D3D9LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSysLibs();
    SetClockMode(ClockMode::Virtual);
    setenv("ZARVO_D3D", "recording", 1);
    ResetD3D9Recorder();
    d3d9layer::ResetD3D9LayerState();
  }
  void TearDown() override {
    if (loading_) StopLoaders();
    d3d9layer::TermDisplayDevice();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  }
  void StartLoaders(int threads) {
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    loading_ = true;
    ASSERT_EQ(StartAsyncLoadThreads(threads), 0);
  }
  void StopLoaders() {
    loading_ = false;
    EXPECT_EQ(StopAsyncLoadThreads(), 0);
    EXPECT_EQ(EndAsyncLoad(), 0);
  }
  // Serves the loaders' main-thread requests until done holds.
  static bool WaitServing(const char* what, const std::function<bool()>& done,
                          WaitSite where = WaitSite::current()) {
    return WaitUntil(what, done, [] { RunMainThreadRequests(); }, kWaitBoundMs, where);
  }

 private:
  bool loading_ = false;
};
