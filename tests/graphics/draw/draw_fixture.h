// A graphics set-up for the draw settings, draw calls and masks: the graph and
// mask kinds, the renderer tables, a software screen image of screen size with a
// sentinel border (or a recording device), the draw-settings reset, and graphs
// made directly (no file loading).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/log_support.h"
#include "d3d9/display_fake_support.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/mask.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender_fixture.h"

class DrawTest : public LogFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Software mode with a w x h screen of the given depth (16 or 32).
  void StartSoftware(int w = 64, int h = 48, int depth = 32);
  // Hardware mode on the recording device (or a subclass).
  void StartDevice(RecordingDisplayDevice* device, int w = 640, int h = 480, int depth = 32);
  // A software or hardware graph by the current mode; -1 on failure.
  int MakeGraph(int w, int h, int alpha = 0);
  GraphRecord* Graph(int handle) { return GetGraphRecord(handle, 1); }
  // Fills a software graph's pixels with f(x, y).
  template <typename F>
  void Paint(int handle, F f) {
    MEMIMG& v = Graph(handle)->view;
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) WritePixel(v, x, y, f(x, y));
  }
  uint32_t Screen(int x, int y) const { return screen_->Get(x, y); }

  GraphCreateSettings settings_{};
  std::unique_ptr<SentinelTarget> screen_;
  RecordingDisplayDevice fallbackDevice_;
  RecordingDisplayDevice* device_ = nullptr;
};
