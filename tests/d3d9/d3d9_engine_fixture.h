// The whole engine on the layer and the recording device: the screen fixture's
// headless start-up with the layer as the display device. Every case ends with
// the engine ended and no device object left alive.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "d3d9/d3d9_layer.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphcreate.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/d3d9/d3d9_record.h"

class LayerEngineFixture : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    setenv("ZARVO_D3D", "recording", 1);
    SetD3D9LibraryRemoved(false);
    ResetD3D9Recorder();
    d3d9layer::ResetD3D9LayerState();
    SetDisplayDevice(d3d9layer::LayerDisplayDevice());
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    ResetD3D9Recorder();
  }
  // The engine in hardware mode, graphs made with the default settings.
  void StartHardware() {
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(hardwareMode, 1);
    SetDefaultGraphCreateSettings(&settings_);
  }
  int MakeGraph(int w, int h) {
    const int handle = AddGraphHandle();
    if (handle == -1) return -1;
    return SetUpGraph(&settings_, handle, w, h, 0, 0, 0, 0, -1, 0) == 0 ? handle : -1;
  }
  // A graph cut into pieces of at most maxPiece pixels a side.
  int MakeGraphInPieces(int w, int h, int maxPiece) {
    settings_.maxPieceSize = maxPiece;
    const int handle = MakeGraph(w, h);
    settings_.maxPieceSize = 0;
    return handle;
  }
  const GraphRecord* Graph(int handle) { return GetGraphRecord(handle, 0); }

  GraphCreateSettings settings_{};
};
