// Movies with sound through the AVI splitter and the audio renderer, played on
// the manual output at the pace of real time: what comes out of the mixer, and
// the events a graph posts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "core/timer.h"
#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/dshow_support.h"
#include "platform/dshow/sound_clip.h"
#include "platform/dsound/dsound_support.h"
#include "wait_support.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kFps = 15;
constexpr int64_t kChunk = kRate / kFps;  // sound frames after each video frame

// Takes whole frames only, as the engine's movie renderer does: a short one
// fails. Stopping takes it a moment (a display lets go of its surfaces), in
// which the rest of the graph still runs.
class WholeFrameRenderer final : public D_CBaseRenderer {
 public:
  void OnStopStreaming() override { SleepRealMs(2); }
  WholeFrameRenderer() : D_CBaseRenderer(GUID_NULL, "Whole frames") {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override {
    return mt->majortype == MEDIATYPE_Video && mt->cbFormat >= sizeof(VIDEOINFOHEADER) ? S_OK : S_FALSE;
  }
  HRESULT SetMediaType(const D_CMediaType* mt) override {
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt->pbFormat, sizeof vih);
    frameBytes_ = static_cast<int32_t>(vih.bmiHeader.biSizeImage);
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    ++frames;
    return sample->GetActualDataLength() < frameBytes_ ? E_INVALIDARG : S_OK;
  }
  std::atomic<int> frames{0};

 private:
  int32_t frameBytes_ = 0;
};

// A graph rendering an AVI file: its video into a WholeFrameRenderer, its
// sound into the audio renderer on the manual output, mixed at 22,050 Hz.
class MovieSound : public ManualDevice {
 protected:
  void SetUp() override {
    ManualDevice::SetUp();
    SetMix(kRate, 2, 16);
    SetAudioRendererDevice(device_);
    InitPerfCounter();  // the graph's clock
  }
  void TearDown() override {
    Close();
    SetAudioRendererDevice(nullptr);
    SetAudioRendererWriteDelay(0);
    ManualDevice::TearDown();
  }
  void Open(const std::vector<uint8_t>& avi) {
    path_ = WriteTempFile(avi, ".avi");
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    video_ = new WholeFrameRenderer();
    video_->AddRef();
    ASSERT_EQ(graph_->AddFilter(video_, u"Video"), S_OK);
    const std::u16string wide(path_.begin(), path_.end());
    ASSERT_EQ(graph_->RenderFile(wide.c_str(), nullptr), S_OK);
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_));
    audio_ = AudioRendererSeeking(graph_);
    ASSERT_NE(audio_, nullptr);
  }
  void Close() {
    if (!graph_) return;
    audio_->Release();
    events_->Release();
    control_->Release();
    video_->Release();
    {
      HangGuard guard("releasing the graph");
      EXPECT_EQ(graph_->Release(), 0u);  // stops and joins
    }
    graph_ = nullptr;
    audio_ = nullptr;
    std::remove(path_.c_str());
  }
  // The stream time up to which the audio renderer has written its sound.
  int64_t Written() const {
    REFERENCE_TIME t = 0;
    audio_->GetCurrentPosition(&t);
    return t;
  }
  int32_t WaitDone() {
    int32_t code = 0;
    WaitUntil("the graph's completion", [&] { return events_->WaitForCompletion(10, &code) == S_OK; });
    return code;
  }

  std::string path_;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaEvent* events_ = nullptr;
  IMediaSeeking* audio_ = nullptr;
  WholeFrameRenderer* video_ = nullptr;
};

// The frames heard, silences left out, are the whole track plays times over:
// none lost, none repeated.
void ExpectWholeTracks(const std::vector<int64_t>& heard, int plays, int64_t track) {
  std::vector<int64_t> want;
  for (int p = 0; p < plays; ++p)
    for (int64_t k = 0; k < track; ++k) want.push_back(k);
  const auto diff = std::mismatch(heard.begin(), heard.end(), want.begin(), want.end());
  if (diff.first == heard.end() && diff.second == want.end()) return;
  const size_t at = static_cast<size_t>(diff.first - heard.begin());
  ADD_FAILURE() << "heard " << heard.size() << " frames for " << want.size() << "; at " << at << " frame "
                << (diff.first != heard.end() ? *diff.first : -1) << " came for "
                << (diff.second != want.end() ? *diff.second : -1);
}

TEST_F(MovieSound, StoppingPostsNoErrorButADamagedFrameDoes) {
  Open(RampSoundClip(30, 16, 16, kFps, 8000));
  // Stopped at moments spread over a frame's time, the video waiting for its
  // next frame's time and the sound for room (the output is not rendered).
  int errors = 0;
  for (int i = 0; i < 200; ++i) {
    const int seen = video_->frames;
    ASSERT_EQ(control_->Run(), S_OK);
    WaitUntil("a frame", [&] { return video_->frames > seen; });
    SleepRealMs(i % 8);
    ASSERT_EQ(control_->Stop(), S_OK);
    int32_t code = 0;
    if (events_->WaitForCompletion(0, &code) == S_OK && code == EC_ERRORABORT) ++errors;
  }
  EXPECT_EQ(errors, 0) << "of 200 stops";
  Close();
  // Frame 5 cut short: the renderer fails it, and the movie ends with the error.
  AviVideo v;
  AviAudio a;
  RampSoundClipParts(30, 16, 16, kFps, 8000, &v, &a);
  v.frames[5].resize(16);
  Open(AviWriter::Write(&v, &a));
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_EQ(WaitDone(), EC_ERRORABORT);
}

TEST_F(MovieSound, SoundRunsWellAheadOfThePlayCursorAndComesOutWithoutAGap) {
  // Two seconds of 161 x 121 RGB24 at 15 frames a second with the ramp track.
  Open(RampSoundClip(30, 161, 121, kFps, kRate));
  const int64_t track = 30 * kChunk;
  RealTimeSink output(kRate, [&] { return Written(); });
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_EQ(WaitDone(), EC_COMPLETE);  // all written has played
  output.Stop();
  const RampHearing h = HearRamp(output.Capture(), output.Ticks(), kRate);
  ExpectWholeTracks(h.heard, 1, track);
  // At least 200 ms written ahead of what is heard once 100 ms have played,
  // while the file has that much left.
  size_t built = SIZE_MAX, shortLeads = 0;
  double least = 1e9;
  int64_t leastAt = 0;
  for (const RampHearing::Lead& l : h.leads) {
    if (l.played < kRate / 10 || track - l.played <= kRate / 5) continue;
    if (l.ms < least) least = l.ms, leastAt = l.played;
    if (l.ms < 200) {
      ++shortLeads;
    } else if (built == SIZE_MAX) {
      built = l.at;
    }
  }
  EXPECT_EQ(shortLeads, 0u) << "the least lead: " << least << " ms, " << leastAt << " frames into the track";
  // Once the lead is built the output never runs past the data.
  for (const RampHearing::Gap& g : h.gaps)
    EXPECT_LT(g.at, built) << "a gap of " << g.frames << " frames at " << g.at;
}

TEST_F(MovieSound, TrackComesOutWholeThroughPausesStallsAndASlowWriter) {
  // Held up between reading the play cursor and writing, as a preempted
  // streaming thread is: the mixer reads on meanwhile.
  SetAudioRendererWriteDelay(20);
  Open(RampSoundClip(30, 8, 8, kFps, kRate));
  RealTimeSink output(kRate, nullptr);
  // Two plays from the start, paused and resumed on the way, the first also
  // with the output stalled and then catching up at once.
  ASSERT_EQ(control_->Run(), S_OK);
  SleepRealMs(300);
  ASSERT_EQ(control_->Pause(), S_OK);
  SleepRealMs(150);
  ASSERT_EQ(control_->Run(), S_OK);
  SleepRealMs(250);
  output.Stall(true);
  SleepRealMs(200);
  output.Stall(false);
  EXPECT_EQ(WaitDone(), EC_COMPLETE);  // all written has played
  ASSERT_EQ(control_->Stop(), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  SleepRealMs(100);
  ASSERT_EQ(control_->Pause(), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_EQ(WaitDone(), EC_COMPLETE);
  output.Stop();
  SetAudioRendererWriteDelay(0);
  ExpectWholeTracks(HearRamp(output.Capture(), {}, kRate).heard, 2, 30 * kChunk);
}

}  // namespace
