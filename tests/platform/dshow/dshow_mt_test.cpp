// Running media graphs: streaming threads, completion, clocks, stop and release.
#include <gtest/gtest.h>

#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/dshow_support.h"
#include "sound/media_encode.h"
#include "core/timer.h"
#include "wait_support.h"

namespace {

std::vector<uint8_t> Mp3(int rate, int channels, int kbps, int frames) {
  std::vector<double> hz = {440.0, 660.0};
  hz.resize(static_cast<size_t>(channels));
  return EncodeMp3(SinePcm(frames, rate, hz), rate, channels, kbps).bytes;
}

// Source -> decoder -> keeping renderer, stopped.
struct Chain {
  explicit Chain(const std::vector<uint8_t>& bytes, bool clock) {
    InitPerfCounter();  // the graph's clock
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    if (!clock) {
      IMediaFilter* mf = nullptr;
      graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
      EXPECT_EQ(mf->SetSyncSource(nullptr), S_OK);
      mf->Release();
    }
    source = MakeBytesSource(bytes, MEDIASUBTYPE_MPEG1Audio);
    renderer = MakeKeepingRenderer();
    graph->AddFilter(source, u"Source");
    graph->AddFilter(renderer, u"Keep");
    IPin* out = FirstPin(source, PINDIR_OUTPUT);
    IPin* in = FirstPin(renderer, PINDIR_INPUT);
    EXPECT_EQ(graph->Connect(out, in), S_OK);
    out->Release();
    in->Release();
  }
  ~Chain() {
    control->Release();
    events->Release();
    source->Release();
    renderer->Release();
    EXPECT_EQ(graph->Release(), 0u);  // stops and joins
  }
  int32_t WaitDone() {
    int32_t code = 0;
    WaitUntil("the graph's completion", [&] { return events->WaitForCompletion(10, &code) == S_OK; });
    return code;
  }
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  IBaseFilter* source = nullptr;
  KeepingRenderer* renderer = nullptr;
};

TEST(GraphRun, DecodesTheWholeStreamWithAndWithoutAClock) {
  long rate = 0;
  int channels = 0;
  const std::vector<uint8_t> mp3 = Mp3(22050, 2, 64, 22050 * 2);
  const std::vector<int16_t> direct = DecodeMpegDirect(mp3, &rate, &channels);
  ASSERT_GT(direct.size(), 22050u * 2 * 2 - 4000);
  for (bool clock : {false, true}) {
    Chain c(mp3, clock);
    ASSERT_EQ(c.control->Run(), S_OK);
    EXPECT_EQ(c.WaitDone(), EC_COMPLETE) << clock;
    const std::vector<uint8_t> got = c.renderer->Bytes();
    ASSERT_EQ(got.size(), direct.size() * 2) << clock;
    EXPECT_EQ(std::memcmp(got.data(), direct.data(), got.size()), 0) << clock;
    // Positions: the renderer saw the stream's end.
    IMediaSeeking* s = nullptr;
    c.renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s));
    REFERENCE_TIME end = 0;
    s->GetCurrentPosition(&end);
    EXPECT_EQ(end, static_cast<REFERENCE_TIME>(direct.size() / 2) * UNITS / rate);
    s->Release();
  }
}

TEST(GraphRun, PausedGraphHoldsItsSamplesAndTimesOut) {
  Chain c(Mp3(22050, 1, 32, 22050), false);
  ASSERT_EQ(c.control->Pause(), S_OK);
  int32_t code = -1;
  EXPECT_EQ(c.events->WaitForCompletion(30, &code), E_ABORT);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(c.renderer->Samples(), 0);
  ASSERT_EQ(c.control->Run(), S_OK);
  EXPECT_EQ(c.WaitDone(), EC_COMPLETE);
  EXPECT_GT(c.renderer->Samples(), 0);
}

TEST(GraphRun, StopAndReleaseJoinEveryThreadMidStream) {
  // A long stream on the clock: stopped or released while samples are waiting.
  const std::vector<uint8_t> mp3 = Mp3(44100, 2, 128, 44100 * 4);
  {
    Chain c(mp3, true);
    ASSERT_EQ(c.control->Run(), S_OK);
    WaitUntil("a first sample", [&] { return c.renderer->Samples() > 0; });
    EXPECT_EQ(c.control->Stop(), S_OK);
    const int seen = c.renderer->Samples();
    EXPECT_EQ(c.renderer->Samples(), seen);  // nothing arrives after Stop
    // It runs again from the start.
    ASSERT_EQ(c.control->Run(), S_OK);
    WaitUntil("more samples", [&] { return c.renderer->Samples() > seen; });
  }
  {
    Chain c(mp3, true);
    ASSERT_EQ(c.control->Pause(), S_OK);  // the decoder's thread blocks in the renderer
  }
}

TEST(GraphRun, RendererOnTheClockRendersAtStreamTime) {
  // The virtual clock moves only when waits time out: a scheduled renderer
  // reaches its last sample with the clock at least at the stream's length.
  Chain c(Mp3(8000, 1, 16, 8000 * 3), true);
  const uint64_t before = GetTimeUs();
  ASSERT_EQ(c.control->Run(), S_OK);
  EXPECT_EQ(c.WaitDone(), EC_COMPLETE);
  EXPECT_GE(GetTimeUs() - before, 2900000u);
}

}  // namespace
