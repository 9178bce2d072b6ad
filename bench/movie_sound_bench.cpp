// A movie's sound through the AVI splitter and the audio renderer, played on
// the manual output at the pace of real time (as the null output plays): how
// far the sound is written ahead of what is heard (the lead) and the silences
// inside the track (the gaps). The clip: two seconds of 161 x 121 RGB24 at 15
// frames a second with 16-bit stereo sound at 22,050 Hz, one sound chunk a
// frame. Each iteration plays it once, in real time; the counters are the
// figures: the lead is taken once 100 ms have been heard and while 200 ms of
// the file are left.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/sound_clip.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr int kFrames = 30;
constexpr int64_t kTrack = kFrames * (kRate / 15);

IDirectSoundBuffer* g_primary = nullptr;

// Shows frames when their time comes on the clock, as the movie renderer does.
class VideoOnTheClock final : public D_CBaseRenderer {
 public:
  VideoOnTheClock() : D_CBaseRenderer(GUID_NULL, "Video on the clock") {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override { return mt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

IDirectSound* ManualDevice() {
  setenv("ZARVO_AUDIO", "manual", 1);
  IDirectSound* d = nullptr;
  if (CreateDirectSoundObject(&d) != DS_OK) return nullptr;
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
  if (d->Initialize(nullptr) != DS_OK || d->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY) != DS_OK ||
      d->CreateSoundBuffer(&desc, &g_primary, nullptr) != DS_OK || g_primary->SetFormat(&f) != DS_OK) {
    d->Release();
    return nullptr;
  }
  return d;
}

std::string TempAvi(const std::vector<uint8_t>& bytes) {
  char path[] = "/tmp/movie_sound_benchXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok ? path : std::string();
}

// One play of the file; false when the graph could not be made or run.
bool PlayOnce(const std::string& path, RampHearing* out, bool* completed) {
  IGraphBuilder* graph = nullptr;
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                       reinterpret_cast<void**>(&graph)) != S_OK)
    return false;
  auto* video = new VideoOnTheClock();
  video->AddRef();
  graph->AddFilter(video, u"Video");
  video->Release();
  const std::u16string wide(path.begin(), path.end());
  IMediaSeeking* audio = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  bool ok = graph->RenderFile(wide.c_str(), nullptr) == S_OK;
  if (ok) {
    audio = AudioRendererSeeking(graph);
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ok = audio && control && events;
  }
  if (ok) {
    RealTimeSink sink(kRate, [&] {
      REFERENCE_TIME t = 0;
      audio->GetCurrentPosition(&t);
      return t;
    });
    ok = control->Run() == S_OK;
    // Completion, or the track's time and a second and a half more.
    int32_t code = 0;
    for (int waited = 0; ok && waited < 35; ++waited)
      if (events->WaitForCompletion(100, &code) == S_OK) break;
    *completed = code == EC_COMPLETE;
    sink.Stop();
    *out = HearRamp(sink.Capture(), sink.Ticks(), kRate);
  }
  if (audio) audio->Release();
  if (control) control->Release();
  if (events) events->Release();
  graph->Release();
  return ok;
}

void BM_MovieSoundLeadAndGaps(benchmark::State& state) {
  InitPerfCounter();
  IDirectSound* device = ManualDevice();
  const std::string path = TempAvi(RampSoundClip(kFrames, 161, 121, 15, kRate));
  if (!device || path.empty()) {
    state.SkipWithError("no manual sound device or no temporary file");
    return;
  }
  SetAudioRendererDevice(device);
  std::vector<double> leads;
  double gaps = 0, gapMs = 0, gapMaxMs = 0, breaks = 0, completions = 0;
  for (auto _ : state) {
    RampHearing h;
    bool completed = false;
    if (!PlayOnce(path, &h, &completed)) {
      state.SkipWithError("the movie did not play");
      break;
    }
    for (const RampHearing::Lead& l : h.leads)
      if (l.played >= kRate / 10 && kTrack - l.played > kRate / 5) leads.push_back(l.ms);
    for (const RampHearing::Gap& g : h.gaps) {
      gaps += 1;
      gapMs += g.frames * 1000.0 / kRate;
      gapMaxMs = std::max(gapMaxMs, g.frames * 1000.0 / kRate);
    }
    // Steps of the ramp heard that are not +1: frames lost or repeated.
    for (size_t i = 0; i < h.heard.size(); ++i) breaks += h.heard[i] != (i ? h.heard[i - 1] + 1 : 0);
    breaks += h.heard.empty() || h.heard.back() != kTrack - 1;
    completions += completed;
  }
  SetAudioRendererDevice(nullptr);
  g_primary->Release();
  device->Release();
  std::remove(path.c_str());
  if (leads.empty()) return;
  std::sort(leads.begin(), leads.end());
  const double plays = static_cast<double>(state.iterations());
  state.counters["lead_min_ms"] = leads.front();
  state.counters["lead_median_ms"] = leads[leads.size() / 2];
  state.counters["lead_max_ms"] = leads.back();
  state.counters["gaps_per_play"] = gaps / plays;
  state.counters["gap_ms_per_play"] = gapMs / plays;
  state.counters["gap_max_ms"] = gapMaxMs;
  state.counters["ramp_breaks_per_play"] = breaks / plays;
  state.counters["completed_plays"] = completions;
}

BENCHMARK(BM_MovieSoundLeadAndGaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
