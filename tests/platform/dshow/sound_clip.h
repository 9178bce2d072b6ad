// A movie with a sound track whose every sample says where it stands, and the
// manual sound output driven at the pace of real time (as the null output
// renders), keeping what comes out; for the tests and the benchmark of movie
// sound.
#pragma once
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/avi_writer.h"
#include "platform/dshow/dshow_registry.h"
#include "platform/dsound/dsound_hooks.h"

// The seeking interface of the graph's audio renderer (a reference), or null.
inline IMediaSeeking* AudioRendererSeeking(IGraphBuilder* graph) {
  IMediaSeeking* audio = nullptr;
  IEnumFilters* e = nullptr;
  if (graph->EnumFilters(&e) != S_OK) return nullptr;
  IBaseFilter* f = nullptr;
  ULONG got = 0;
  while (e->Next(1, &f, &got) == S_OK && got == 1) {
    GUID clsid = GUID_NULL;
    f->GetClassID(&clsid);
    if (clsid == CLSID_AudioRenderer && !audio) f->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&audio));
    f->Release();
  }
  e->Release();
  return audio;
}

// Stereo 16-bit frame k of the track: left 1 + k % 16384, right 1 + k / 16384;
// never silent. The index of a frame heard, or -1 for silence.
inline int64_t RampIndex(int16_t left, int16_t right) {
  if (left == 0 && right == 0) return -1;
  return static_cast<int64_t>(right - 1) * 16384 + (left - 1);
}

// frames of RGB24 video at fps (frame i: blue i, green across, red down) and
// the ramp track at rate, one sound chunk after each frame.
inline void RampSoundClipParts(int frames, int width, int height, uint32_t fps, uint32_t rate, AviVideo* v,
                               AviAudio* a) {
  v->width = width;
  v->height = height;
  v->rate = fps;
  a->channels = 2;
  a->rate = rate;
  a->blockAlign = 4;
  const int pitch = (width * 3 + 3) & ~3;
  const uint32_t perChunk = rate / fps;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> f(static_cast<size_t>(pitch * height), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &f[static_cast<size_t>(y * pitch + x * 3)];
        p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(x * 255 / width), p[2] = static_cast<uint8_t>(y * 2);
      }
    v->frames.push_back(std::move(f));
    std::vector<uint8_t> chunk;
    for (uint32_t k = static_cast<uint32_t>(i) * perChunk; k < static_cast<uint32_t>(i + 1) * perChunk; ++k) {
      const uint32_t l = 1 + k % 16384, r = 1 + k / 16384;
      chunk.push_back(static_cast<uint8_t>(l)), chunk.push_back(static_cast<uint8_t>(l >> 8));
      chunk.push_back(static_cast<uint8_t>(r)), chunk.push_back(static_cast<uint8_t>(r >> 8));
    }
    a->chunks.push_back(std::move(chunk));
  }
}

inline std::vector<uint8_t> RampSoundClip(int frames, int width, int height, uint32_t fps, uint32_t rate) {
  AviVideo v;
  AviAudio a;
  RampSoundClipParts(frames, width, height, fps, rate, &v, &a);
  return AviWriter::Write(&v, &a);
}

// Renders the manual output (stereo 16-bit mix at rate) every 10 ms of real
// time with the frames due since the start, as the null output does; before
// each render it reads probe (a position in 100 ns units, say).
class RealTimeSink {
 public:
  struct Tick {
    size_t frames;  // the capture's length after the render
    int64_t probe;  // read before it
  };
  RealTimeSink(uint32_t rate, std::function<int64_t()> probe) : rate_(rate), probe_(std::move(probe)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~RealTimeSink() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Holds the output while on; then what came due meanwhile is rendered at once.
  void Stall(bool on) { stalled_ = on; }
  size_t Frames() {
    std::lock_guard<std::mutex> l(m_);
    return capture_.size() / 2;
  }
  std::vector<int16_t> Capture() {
    std::lock_guard<std::mutex> l(m_);
    return capture_;
  }
  std::vector<Tick> Ticks() {
    std::lock_guard<std::mutex> l(m_);
    return ticks_;
  }

 private:
  static uint64_t Ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  }
  void Run() {
    const uint64_t start = Ns();
    uint64_t done = 0;
    std::vector<uint8_t> bytes;
    while (!stop_) {
      const timespec pause{0, 10000000};
      nanosleep(&pause, nullptr);
      const uint64_t due = (Ns() - start) * rate_ / 1000000000ull;
      if (stalled_ || due <= done) continue;
      // After a stall of more than a second it skips ahead rather than
      // catching up, as the null output does.
      if (due - done > rate_) done = due - rate_ / 10;
      const int64_t probe = probe_ ? probe_() : 0;
      bytes.clear();
      DsManualRender(static_cast<int>(due - done), &bytes);
      done = due;
      std::lock_guard<std::mutex> l(m_);
      const size_t at = capture_.size();
      capture_.resize(at + bytes.size() / 2);
      std::memcpy(capture_.data() + at, bytes.data(), bytes.size() / 2 * 2);
      ticks_.push_back(Tick{capture_.size() / 2, probe});
    }
  }
  const uint32_t rate_;
  std::function<int64_t()> probe_;
  std::mutex m_;
  std::vector<int16_t> capture_;  // stereo
  std::vector<Tick> ticks_;
  std::atomic<bool> stop_{false}, stalled_{false};
  std::thread thread_;  // last: it reads the members above
};

// What a capture of the ramp track holds.
struct RampHearing {
  std::vector<int64_t> heard;  // the indices heard, silence left out
  struct Gap {
    size_t at, frames;  // in the capture
  };
  // Silences from the first frame heard to the first time the track's last
  // frame heard comes out.
  std::vector<Gap> gaps;
  struct Lead {
    size_t at;       // the capture's length after the tick
    int64_t played;  // frames of the track heard by then
    double ms;       // the probe (the end written, 100 ns) less what was heard
  };
  std::vector<Lead> leads;  // one per tick with sound heard before it
};

inline RampHearing HearRamp(const std::vector<int16_t>& capture, const std::vector<RealTimeSink::Tick>& ticks,
                            uint32_t rate) {
  RampHearing h;
  const size_t n = capture.size() / 2;
  size_t first = n, last = 0;
  int64_t top = -1;
  for (size_t i = 0; i < n; ++i) {
    const int64_t k = RampIndex(capture[2 * i], capture[2 * i + 1]);
    if (k < 0) continue;
    first = std::min(first, i);
    if (k > top) top = k, last = i;
    h.heard.push_back(k);
  }
  for (size_t i = first; i < last;) {
    if (RampIndex(capture[2 * i], capture[2 * i + 1]) >= 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < last && RampIndex(capture[2 * j], capture[2 * j + 1]) < 0) ++j;
    h.gaps.push_back(RampHearing::Gap{i, j - i});
    i = j;
  }
  // The lead at each tick: the end written before the render, less the track
  // heard once it is rendered.
  size_t scanned = 0;
  int64_t played = -1;
  for (const RealTimeSink::Tick& t : ticks) {
    for (; scanned < t.frames && scanned < n; ++scanned) {
      const int64_t k = RampIndex(capture[2 * scanned], capture[2 * scanned + 1]);
      if (k >= 0) played = k + 1;
    }
    if (played > 0) h.leads.push_back(RampHearing::Lead{t.frames, played, t.probe / 10000.0 - played * 1000.0 / rate});
  }
  return h;
}
