#include "graphics/draw/draw_fixture.h"

#include "core/system_hooks.h"

void DrawTest::SetUp() {
  LogFileTest::SetUp();
  PrepareMemImgTables();
  SetDefaultGraphCreateSettings(&settings_);
  ASSERT_EQ(InitGraphHandleKind(), 0);
  ASSERT_EQ(InitMaskKind(), 0);
  SetLibraryStartedForTests(1);
}

void DrawTest::TearDown() {
  EndMaskKind();
  MaskState = MaskStateRec{};  // the flags a test set (reverse, used) too
  EndHandleKind(KindGraph);
  FreeMemImg(&ScreenMemImg);
  SoftDraw.target = nullptr;
  SoftDraw.blend = nullptr;
  screen_.reset();
  SetLibraryStartedForTests(0);
  if (device_ != nullptr) TermDisplayDevice();
  hardwareMode = 0;
  LogFileTest::TearDown();
}

void DrawTest::StartSoftware(int w, int h, int depth) {
  GraphScreen = GraphScreenInfo{w, h, depth};
  StoreMemImgDefaultFormat(depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8);
  screen_ = std::make_unique<SentinelTarget>(depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8, w, h);
  screen_->Fill(0);
  MakeMemImgSubView(&ScreenMemImg, screen_->View(), 0, 0, w, h);
  SoftDraw.target = &ScreenMemImg;
  ASSERT_EQ(ResetDrawSettings(), 0);
}

void DrawTest::StartDevice(RecordingDisplayDevice* device, int w, int h, int depth) {
  GraphScreen = GraphScreenInfo{w, h, depth};
  device_ = device != nullptr ? device : &fallbackDevice_;
  device_->Install();
  ASSERT_EQ(SetupDisplayDevice(), 0);
  ASSERT_EQ(ResetDrawSettings(), 0);
  device_->Clear();
}

int DrawTest::MakeGraph(int w, int h, int alpha) {
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  return SetUpGraph(&settings_, handle, w, h, 0, alpha, 0, 0, -1, 0) == 0 ? handle : -1;
}
