// Sound effects and music, synthesised; WAV and MP3 output.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
#include "paint.h"
#include "res_table.h"

namespace assetgen {

namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

enum Wave { kSine, kSquare, kSaw, kTriangle, kNoise };

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// A float mix buffer that voices are added into.
struct Bus {
  std::vector<float> s;
  explicit Bus(size_t n) : s(n, 0.0f) {}

  // One voice: frequency sliding exponentially from f0 to f1, attack then an
  // exponential decay (`decay` per second), cut at `dur` seconds.
  void Voice(float start, float dur, Wave w, float f0, float f1, float amp, float attack, float decay,
             float duty = 0.5f, float lowpass = 1.0f, uint32_t seed = 1) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(dur * kRate);
    float phase = 0.0f, lp = 0.0f;
    uint32_t noise = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n && first + i < s.size(); i++) {
      const float t = i / kRate, u = dur > 0 ? t / dur : 0.0f;
      const float f = f0 * std::pow(f1 / f0, u);
      phase += f / kRate;
      phase -= std::floor(phase);
      float v;
      switch (w) {
        case kSine: v = std::sin(2 * kPi * phase); break;
        case kSquare: v = phase < duty ? 0.7f : -0.7f; break;
        case kSaw: v = 2.0f * phase - 1.0f; break;
        case kTriangle: v = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
        default:
          noise = noise * 1664525u + 1013904223u;
          v = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
          break;
      }
      lp += lowpass * (v - lp);
      const float env = (attack > 0 && t < attack ? t / attack : 1.0f) * std::exp(-decay * t);
      // A short fade at the cut avoids a click.
      const float tail = std::min(1.0f, (dur - t) * 200.0f);
      s[first + i] += lp * amp * env * tail;
    }
  }

  // Scales the mix down so that its peak stays below full scale.
  void Limit(float peak_wanted) {
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak > peak_wanted)
      for (float& v : s) v *= peak_wanted / peak;
  }

  Pcm ToPcm() const {
    Pcm out(s.size());
    for (size_t i = 0; i < s.size(); i++)
      out[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
    return out;
  }
};

// Drums.
void Kick(Bus& m, float t, float amp) { m.Voice(t, 0.25f, kSine, 120.0f, 42.0f, amp, 0.002f, 14.0f); }
void Snare(Bus& m, float t, float amp, uint32_t seed) {
  m.Voice(t, 0.2f, kNoise, 1.0f, 1.0f, amp, 0.001f, 22.0f, 0.5f, 0.6f, seed);
  m.Voice(t, 0.12f, kTriangle, 190.0f, 160.0f, amp * 0.6f, 0.001f, 25.0f);
}
void Hat(Bus& m, float t, float amp, uint32_t seed) {
  m.Voice(t, 0.05f, kNoise, 1.0f, 1.0f, amp, 0.001f, 60.0f, 0.5f, 1.0f, seed);
}
void Crash(Bus& m, float t, float amp) { m.Voice(t, 1.6f, kNoise, 1.0f, 1.0f, amp, 0.0f, 2.2f, 0.5f, 0.9f, 99); }

struct Song {
  int root;  // MIDI note of the key (minor)
  float bpm;
  int chords[4];  // scale degrees
  uint32_t seed;
};
const Song kSongs[kBgmCount] = {
    {57, 150.0f, {0, 5, 2, 6}, 1}, {62, 165.0f, {0, 3, 6, 2}, 2}, {52, 140.0f, {0, 5, 3, 4}, 3},
    {60, 170.0f, {0, 6, 5, 4}, 4}, {54, 160.0f, {0, 5, 6, 4}, 5},
};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

int ScaleNote(int root, int degree) {
  const int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
  return root + 12 * oct + kMinor[((degree % 7) + 7) % 7];
}

// The loop section: four bars of drums, bass, arpeggio and lead, from `at`.
void LoopSection(Bus& m, const Song& song, float at) {
  const float eighth = 30.0f / song.bpm;
  int prev = 7;
  for (int bar = 0; bar < 4; bar++) {
    const int d = song.chords[bar];
    for (int e = 0; e < 8; e++) {
      const float t = at + (bar * 8 + e) * eighth;
      const uint32_t k = static_cast<uint32_t>(bar * 8 + e);
      if (e == 0 || e == 4 || (e == 5 && bar % 2)) Kick(m, t, 0.55f);
      if (e == 2 || e == 6) Snare(m, t, 0.3f, k + song.seed * 100);
      Hat(m, t + eighth * 0.5f, 0.08f, k + 7);
      m.Voice(t, eighth * 0.9f, kSaw, MidiHz(ScaleNote(song.root - 24, d)), MidiHz(ScaleNote(song.root - 24, d)), 0.2f,
              0.005f, 3.0f, 0.5f, 0.25f);
      static const int arp[4] = {0, 2, 4, 7};
      const float an = static_cast<float>(ScaleNote(song.root + 12, d + arp[e % 4]));
      m.Voice(t, eighth * 0.7f, kSquare, MidiHz(an), MidiHz(an), 0.05f, 0.003f, 6.0f, 0.5f, 0.5f);
      // Lead: a walk over the scale that leans on chord tones; now and then a rest.
      if (Rand01(song.seed, k, 1) < 0.2f && e % 2) continue;
      const int step = static_cast<int>(Rand01(song.seed, k, 2) * 5.0f) - 2;
      prev = std::clamp(prev + step, 4, 13);
      if (e % 4 == 0) prev = d + 7 + (prev > d + 9 ? 2 : 0);
      const float ln = static_cast<float>(ScaleNote(song.root, prev));
      m.Voice(t, eighth * 0.95f, kSquare, MidiHz(ln), MidiHz(ln), 0.13f, 0.004f, 1.5f, 0.25f, 0.6f);
    }
  }
}

// The intro: soft held chords up to the loop point.
void Intro(Bus& m, const Song& song, float until) {
  const float chord_len = 120.0f / song.bpm * 2.0f;
  for (int i = 0; i * chord_len < until; i++) {
    const float t = i * chord_len, dur = std::min(chord_len + 0.1f, until - t);
    const int d = song.chords[i % 4];
    for (int v = 0; v < 3; v++) {
      const float f = MidiHz(static_cast<float>(ScaleNote(song.root, d + 2 * v)));
      m.Voice(t, dur, kTriangle, f, f, 0.045f, 0.4f, 0.2f);
    }
  }
}

}  // namespace

Pcm SynthTrack(int bgm) {
  const Song& song = kSongs[bgm];
  const int64_t loop = loop_sample(kBgmFiles[bgm].loop_ms);
  const float loop_len = 4 * 8 * 30.0f / song.bpm;
  Bus m(static_cast<size_t>(loop) + static_cast<size_t>(loop_len * kRate));
  Intro(m, song, static_cast<float>(loop) / kRate);
  // The marker: a crash and a kick from the loop-point sample itself.
  const float at = static_cast<float>(loop) / kRate;
  Crash(m, at, 0.45f);
  LoopSection(m, song, at);
  m.Limit(0.9f);
  return m.ToPcm();
}

Pcm SynthTitle() {
  Bus m(static_cast<size_t>(5.0f * kRate));
  const int up[8] = {60, 64, 67, 72, 76, 79, 84, 88};
  for (int i = 0; i < 8; i++) {
    const float f = MidiHz(static_cast<float>(up[i]));
    m.Voice(i * 0.12f, 0.3f, kSquare, f, f, 0.12f, 0.003f, 4.0f, 0.25f, 0.6f);
  }
  const int chords[3][3] = {{65, 69, 72}, {67, 71, 74}, {60, 64, 67}};
  const float at[3] = {1.0f, 1.6f, 2.2f}, len[3] = {0.6f, 0.6f, 2.8f};
  for (int c = 0; c < 3; c++) {
    for (int v = 0; v < 3; v++) {
      const float f = MidiHz(static_cast<float>(chords[c][v]));
      m.Voice(at[c], len[c], kSaw, f, f, 0.07f, 0.01f, c == 2 ? 0.8f : 1.5f, 0.5f, 0.35f);
      m.Voice(at[c], len[c], kSquare, f * 2, f * 2, 0.03f, 0.01f, 1.0f, 0.5f, 0.5f);
    }
    Kick(m, at[c], 0.5f);
    m.Voice(at[c], len[c], kSaw, MidiHz(static_cast<float>(chords[c][0] - 24)),
            MidiHz(static_cast<float>(chords[c][0] - 24)), 0.2f, 0.005f, 1.0f, 0.5f, 0.2f);
  }
  Crash(m, 2.2f, 0.35f);
  m.Limit(0.9f);
  return m.ToPcm();
}

Pcm SynthEffect(const std::string& name) {
  Bus m(static_cast<size_t>(1.2f * kRate));
  float len = 0.3f;
  auto notes = [&](std::initializer_list<int> ns, float step, Wave w, float amp) {
    int i = 0;
    for (int n : ns) {
      const float f = MidiHz(static_cast<float>(n));
      m.Voice(step * i++, step * 1.6f, w, f, f, amp, 0.002f, 8.0f, 0.5f, 0.7f);
    }
    len = step * (i + 1.6f);
  };
  const uint32_t seed = Hash(static_cast<uint32_t>(name[0]), static_cast<uint32_t>(name[1]),
                             static_cast<uint32_t>(name[2]));
  if (name == "at1") notes({84, 88, 91, 96}, 0.05f, kSquare, 0.3f);
  else if (name == "at2") notes({79, 83, 86, 91}, 0.05f, kSquare, 0.3f);
  else if (name == "at3") notes({72, 79, 84}, 0.06f, kTriangle, 0.45f);
  else if (name == "ks1") { m.Voice(0, 0.04f, kSquare, 2000, 1800, 0.25f, 0.001f, 30); len = 0.05f; }
  else if (name == "cs1") { m.Voice(0, 0.07f, kSquare, 880, 880, 0.3f, 0.001f, 20, 0.5f, 0.8f); len = 0.08f; }
  else if (name == "cs2") notes({76, 83}, 0.07f, kSquare, 0.3f);
  else if (name == "cs3") notes({76, 69}, 0.07f, kSquare, 0.3f);
  else if (name == "cs4") { m.Voice(0, 0.4f, kSine, 1320, 1320, 0.5f, 0.001f, 9); len = 0.4f; }
  else if (name == "cs5") { m.Voice(0, 0.6f, kSquare, 300, 1600, 0.3f, 0.005f, 2, 0.3f, 0.7f); len = 0.6f; }
  else if (name == "dm1") {
    m.Voice(0, 0.4f, kNoise, 1, 1, 0.45f, 0.001f, 8, 0.5f, 0.4f, seed);
    m.Voice(0, 0.4f, kSquare, 300, 80, 0.3f, 0.001f, 6);
    len = 0.4f;
  } else if (name[0] == 'e' && name[1] == 'g') {
    const int k = name[2] - '1';
    const float f0 = 200.0f + 90.0f * k, f1 = k % 2 ? f0 * 0.4f : f0 * 3.0f;
    len = 0.25f + 0.05f * k;
    m.Voice(0, len, k < 3 ? kSaw : kSquare, f0, f1, 0.3f, 0.01f, 3, 0.4f, 0.5f);
    m.Voice(0, len, kNoise, 1, 1, 0.08f, 0.05f, 4, 0.5f, 0.3f, seed);
  } else if (name == "ek1") { m.Voice(0, 0.5f, kSine, 2400, 2300, 0.35f, 0.001f, 10); m.Voice(0, 0.5f, kSine, 3390, 3300, 0.2f, 0.001f, 12); len = 0.5f; }
  else if (name == "em1") { m.Voice(0, 0.08f, kSquare, 1200, 600, 0.25f, 0.001f, 15); len = 0.08f; }
  else if (name == "em2") { m.Voice(0, 0.1f, kTriangle, 600, 1500, 0.35f, 0.001f, 12); len = 0.1f; }
  else if (name[0] == 'e' && name[1] == 't') {
    const int k = name[2] - '1';
    len = 0.12f + 0.03f * k;
    m.Voice(0, len, kSquare, 900.0f + 150.0f * k, 260.0f + 40.0f * k, 0.25f, 0.001f, 10, 0.5f - 0.08f * k, 0.8f);
  } else if (name == "ex1") {
    m.Voice(0, 0.45f, kNoise, 1, 1, 0.6f, 0.001f, 7, 0.5f, 0.35f, seed);
    m.Voice(0, 0.3f, kSine, 110, 50, 0.4f, 0.001f, 9);
    len = 0.45f;
  } else if (name == "ex2") {
    m.Voice(0, 1.2f, kNoise, 1, 1, 0.7f, 0.002f, 3, 0.5f, 0.25f, seed);
    m.Voice(0, 0.8f, kSine, 90, 35, 0.6f, 0.002f, 4);
    len = 1.2f;
  } else if (name == "ht1") {
    m.Voice(0, 0.06f, kNoise, 1, 1, 0.4f, 0.0005f, 50, 0.5f, 0.9f, seed);
    m.Voice(0, 0.08f, kSine, 220, 140, 0.35f, 0.0005f, 30);
    len = 0.08f;
  } else if (name == "mb1" || name == "mb2") {
    len = name == "mb1" ? 0.9f : 1.1f;
    m.Voice(0, len, kNoise, 1, 1, 0.45f, 0.2f, 2, 0.5f, 0.15f, seed);
    m.Voice(0, len, kSaw, name == "mb1" ? 120.0f : 90.0f, 600, 0.15f, 0.1f, 2, 0.5f, 0.3f);
  } else if (name == "mh1") { m.Voice(0, 0.5f, kSquare, 800, 90, 0.35f, 0.001f, 3, 0.5f, 0.7f); len = 0.5f; }
  else if (name == "mt1") { m.Voice(0, 0.05f, kTriangle, 1400, 900, 0.25f, 0.001f, 25); len = 0.05f; }
  else { m.Voice(0, 0.1f, kSine, 1000, 1000, 0.2f, 0.001f, 10); len = 0.1f; }
  m.s.resize(static_cast<size_t>(std::min(len, 1.2f) * kRate) + 1);
  m.Limit(0.9f);
  return m.ToPcm();
}

std::vector<uint8_t> WavBytes(const Pcm& pcm) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(t[i]));
  };
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  tag("RIFF");
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(data);
  for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
  return out;
}

std::vector<uint8_t> Mp3Bytes(const Pcm& pcm) {
  lame_global_flags* gf = lame_init();
  if (!gf) return {};
  lame_set_num_channels(gf, 1);
  lame_set_in_samplerate(gf, kSampleRate);
  lame_set_out_samplerate(gf, kSampleRate);
  lame_set_mode(gf, MONO);
  lame_set_brate(gf, 128);
  lame_set_quality(gf, 5);
  lame_set_bWriteVbrTag(gf, 0);
  std::vector<uint8_t> out;
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return {};
  }
  std::vector<int16_t> samples(pcm.begin(), pcm.end());
  std::vector<unsigned char> buf(samples.size() * 5 / 4 + 7200 + 8192);
  const int n = lame_encode_buffer(gf, samples.data(), samples.data(), static_cast<int>(samples.size()), buf.data(),
                                   static_cast<int>(buf.size()));
  if (n >= 0) {
    out.assign(buf.begin(), buf.begin() + n);
    const int tail = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (tail >= 0) {
      out.insert(out.end(), buf.begin(), buf.begin() + tail);
    } else {
      out.clear();
    }
  }
  lame_close(gf);
  return out;
}

}  // namespace assetgen
