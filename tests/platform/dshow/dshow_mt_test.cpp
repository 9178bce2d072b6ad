// Running media graphs: streaming threads, completion, clocks, stop and release.
#include <gtest/gtest.h>

#include "platform/dshow/avi_writer.h"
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

TEST(GraphRun, AviFramesAndSoundReachTheirRenderersAndSeekingToZeroPlaysAgain) {
  InitPerfCounter();
  AviVideo v;
  v.bitCount = 32;
  v.width = 2;
  v.height = 2;
  AviAudio a;
  for (int i = 0; i < 5; ++i) {
    v.frames.emplace_back(16, static_cast<uint8_t>(i + 1));
    a.chunks.emplace_back(1600, static_cast<uint8_t>(0x40 + i));  // 0.1 s of 8 kHz mono
  }
  const std::string path = WriteTempFile(AviWriter::Write(&v, &a), ".avi");
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  KeepingRenderer* video = MakeKeepingRenderer(MEDIATYPE_Video);
  KeepingRenderer* audio = MakeKeepingRenderer(MEDIATYPE_Audio);
  graph->AddFilter(video, u"Video");
  graph->AddFilter(audio, u"Audio");
  std::u16string wide(path.begin(), path.end());
  ASSERT_EQ(graph->RenderFile(wide.c_str(), nullptr), S_OK);
  EXPECT_EQ(CountFilters(graph, CLSID_AudioRenderer), 0);  // the free input in the graph came first
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  IMediaSeeking* seek = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek));
  for (int pass = 1; pass <= 2; ++pass) {
    ASSERT_EQ(control->Run(), S_OK);
    int32_t code = 0;
    WaitUntil("the movie's end", [&] { return events->WaitForCompletion(10, &code) == S_OK; });
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(video->Samples(), 5 * pass);
    EXPECT_EQ(audio->Bytes().size(), 8000u * pass);
    EXPECT_EQ(video->Bytes()[16 * 5 * (pass - 1)], 1);
    REFERENCE_TIME pos = 0, stop = 0;
    seek->GetCurrentPosition(&pos);
    seek->GetStopPosition(&stop);
    EXPECT_EQ(pos, stop);
    REFERENCE_TIME zero = 0;
    ASSERT_EQ(seek->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  }
  seek->Release();
  events->Release();
  control->Release();
  video->Release();
  audio->Release();
  EXPECT_EQ(graph->Release(), 0u);
  std::remove(path.c_str());
}

}  // namespace
