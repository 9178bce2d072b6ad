// The full-game run harness: the game library on the real engine (headless
// window, software renderer, null audio, virtual clock, scripted keys) in a
// fresh copy of the data folder, played by the autopilot. A run keeps a trace
// of one event per line, frame first, and what each frame looked like.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "autopilot.h"
#include "core/drawgate_hooks.h"
#include "core/log.h"
#include "core/log_support.h"
#include "core/system.h"
#include "d3d9/display.h"
#include "draw_port.h"
#include "game_files.h"
#include "game_trace.h"
#include "game_state.h"
#include "mainloop.h"
#include "objects.h"
#include "platform/gdi/capture.h"
#include "platform/gdi/present_hooks.h"
#include "platform/os/sanitize.h"
#include "platform/window/window.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "stage/boss.h"
#include "stage/stage_trace.h"
#include "texts.h"

// Sanitizer builds leave the pixels out unless pictures are asked for: the
// trace never reads them, and drawing is most of a run's time. The normal build
// draws one frame in kDrawnFrameStride: every scene still goes through the
// software renderer, and a stride prime to the game's animation periods sees
// each of their phases in turn.
constexpr bool kSanitizerRun = ZARVO_ASAN != 0;
constexpr uint64_t kDrawnFrameStride = 7;
inline bool StrideDrawn(uint64_t number) { return number % kDrawnFrameStride == 0; }
constexpr char kExitTag[] = "EXIT 終了";
constexpr int kFrameLimit = 300000;

// What one frame left behind, read after its drawing.
struct FrameObs {
  int32_t state = 0, scene = 0, counter = 0;
  int32_t f = -1;  // frame of game state 3, from its scene 0
  uint8_t event = 0, all_down = 0, present = 0, pause = 0, round_two = 0;
  int32_t boss_kind = 0, boss_state = -1, boss_step = -1, bar = 0, time_limit = 0;
  double bar_fill = 0;
  int32_t score = 0;
  int32_t last_frame_ms = 0, frame_count = 0;
  int32_t et_calls = 0;  // bullets the stage and bosses created in the frame
  int32_t kills = 0;     // small enemies that started dying in the frame
  uint8_t talking = 0;
  int32_t player_state = -1;
  int32_t slow_frames = 0;
  double fps = 0;
  int32_t staff11_mode = -1;
  const char* line0[2] = {};  // first dialogue line of each speaker
};

// A stage or boss call (from the stage's trace seam).
struct CallObs {
  int32_t frame, scene, counter;
  std::string what;
  std::vector<double> args;
  int32_t slot;
};

struct PoolPeak {
  const char* name;
  int size;
  int peak;
};

// A presented frame kept by the harness, with the rectangles its text covers
// (x1, y1, x2, y2; generous, as glyph widths are guessed from the bytes).
struct KeptPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // XRGB8888, rows top to bottom
  std::vector<std::array<int, 4>> text;
};

struct RunResult {
  std::vector<std::string> lines;
  std::vector<FrameObs> frames;
  std::vector<CallObs> calls;
  std::vector<std::pair<int, int>> music;  // frame, music slot 1..5
  std::vector<PoolPeak> peaks;
  std::string exit_tag;
  std::string stop;  // why the harness ended the run early; empty when it ran out
  bool record_before = false, record_after = false;
  std::vector<uint8_t> record_bytes_before, record_bytes_after;
  int32_t score_at_600 = -1;
  int stage_start = -1;  // frame of the stage's scene 0
  bool real_boss[5] = {};
  // With chosen frames: "<moment>_nearest" and "<moment>_bilinear".
  std::map<std::string, KeptPicture> pictures;
};

namespace e2e {

inline std::string Hex(const std::vector<uint8_t>& b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) std::snprintf(buf, sizeof buf, "%02x", c), s += buf;
  return s;
}

inline bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

inline bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary);
  // Inserting an empty buffer sets failbit; an empty file is copied all the same.
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  return static_cast<bool>(out.flush());
}

// Code-page-932 bytes as \xNN, so that the trace stays ASCII.
inline std::string Escaped(const std::string& text) {
  std::string out;
  char buf[8];
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Frames the engine draws when the harness chooses them; every other frame
// runs the game's draw pass with the engine's draw calls off.
struct ChosenFrames {
  std::set<uint64_t> drawn, nearest;
};

inline ChosenFrames& Chosen() {
  static ChosenFrames c;
  return c;
}

inline bool ChosenDrawn(uint64_t number) { return Chosen().drawn.count(number) != 0; }
inline bool ChosenNearest(uint64_t number) { return Chosen().nearest.count(number) != 0; }

// Rectangles of the text lines in the game trace: a byte is half the font size
// wide, with room for the edge.
inline void TextRects(const std::vector<std::string>& lines, std::vector<std::array<int, 4>>* out) {
  for (const std::string& l : lines) {
    if (l.rfind("DrawFontText", 0) != 0) continue;
    int x = 0, y = 0, size = 0, n = 0;
    if (std::sscanf(l.c_str(), "%*s x=%d y=%d font%d%n", &x, &y, &size, &n) != 3) continue;
    const size_t blend = l.find(" blend=", static_cast<size_t>(n));
    const size_t text = blend == std::string::npos ? std::string::npos : l.find(' ', blend + 1);
    if (text == std::string::npos) continue;
    const int bytes = static_cast<int>(l.size() - text - 1);
    out->push_back({x - 3, y - 3, x + bytes * (size + 1) / 2 + 4, y + size + 4});
  }
}

inline const char* MusicName(int index) {
  static const char* const names[5] = {"n1s1", "n1b1", "n1s2", "n1b2", "n1b3"};
  return index >= 0 && index < 5 ? names[index] : "?";
}

inline std::string CaptionName(const char* text) {
  if (!text) return "none";
  for (int i = 0; i < 5; ++i)
    if (text == kTextBgmCaption[i]) return MusicName(i);
  return "?";
}

// Calls counted per scene rather than written one per line.
inline bool Counted(const std::string& what) {
  return what.rfind("ET_", 0) == 0 || what.rfind("EG_", 0) == 0 || what == "FC_HAT_n" || what == "FC_HAJ_n" ||
         what == "AT_LIFE_n";
}

class Recorder {
 public:
  Recorder(RunKind kind, RunResult* out) : kind_(kind), pilot_(kind), out_(out) {}

  // The harness ends the run after the first frame for which this holds.
  void StopWhen(std::function<bool(const FrameObs&)> test, std::string why) {
    stop_when_ = std::move(test);
    stop_why_ = std::move(why);
  }

  // Optional: PNG frames for a person to look at.
  void SetPictureFolder(const std::string& dir) { png_dir_ = dir; }

  // The engine draws only the frame after each moment worth a look, with the
  // nearest filter forced, and the frame after that as the game sets it; both
  // are kept in the result (and written as PNGs named with the prefix).
  void KeepChosenFrames(const std::string& png_prefix) {
    chosen_ = true;
    png_prefix_ = png_prefix;
    Chosen() = {};
    SetDrawnFrames(ChosenDrawn);
    SetNearestFrames(ChosenNearest);
  }

  void Frame() {
    GameState& g = G();
    StageState& s = g.stage;
    if (capture_next_[0]) WritePicture();
    if (chosen_) KeepFrames();
    FrameObs o;
    o.state = static_cast<int>(s.game_state());
    o.scene = s.scene();
    o.counter = s.scene_frames();
    o.f = s.game_state() == GameStateId::Stage && out_->stage_start >= 0 ? frame_ - out_->stage_start : -1;
    o.event = s.talk.event_mode;
    o.all_down = all_enemies_down();
    o.present = s.boss.present;
    o.pause = s.pause;
    o.round_two = s.round_two;
    o.bar = s.boss.current_bar;
    o.time_limit = s.boss.time_limit;
    o.bar_fill = s.boss.bar_fill;
    o.score = s.score;
    o.last_frame_ms = g.timing.last_frame_ms;
    o.frame_count = g.timing.frame_count;
    o.et_calls = et_calls_;
    o.talking = s.talk.talking_[0] | s.talk.talking_[1] << 1;
    o.player_state = g.player.alive ? g.player.state.value : -1;
    o.slow_frames = s.slow_frames;
    o.fps = g.timing.fps;
    o.staff11_mode = g.staff[11].alive ? g.staff[11].mode : -1;
    o.line0[0] = s.talk.lines_[0][0];
    o.line0[1] = s.talk.lines_[1][0];
    if (const ObjRecord* b = FindBoss()) {
      o.boss_kind = b->kind;
      o.boss_state = b->state.value;
      o.boss_step = b->step.value;
    }
    CountKills(&o);
    Changes(o);
    out_->frames.push_back(o);
    Peaks();
    Pictures(o);
    Stops(o);
    pilot_.Step();
    PaceVirtualClock();
    et_calls_ = 0;
    frame_ += 1;
    if (frame_ > kFrameLimit) set_quit_tag("e2e: frame limit");
  }

  void Call(const StageEvent& e) {
    const std::string what = e.what;
    if (what == "reset_stage") out_->stage_start = frame_;
    if (what.rfind("ET_", 0) == 0) et_calls_ += 1;
    if (Counted(what)) {
      counts_[what] += 1;
      return;
    }
    CallObs c{frame_, e.scene, e.counter, what, std::vector<double>(e.args, e.args + e.argc), e.slot};
    if (what == "exit") {
      Line("exit %g -> %g at %g score %d", e.args[0], e.args[1], e.args[2], G().stage.score);
      Summary();
      if (e.args[0] == 600) out_->score_at_600 = G().stage.score;
      if (e.args[1] == 310 && ++loops_ == 3 && kind_ == RunKind::Endless) {
        Line("leave after two loops");
        pilot_.Leave();
      }
    } else if (what == "play_bgm" || what == "show_bgm_caption") {
      // Seen through the sound seam and the caption.
    } else {
      std::string text = what;
      char buf[32];
      for (double a : c.args) std::snprintf(buf, sizeof buf, " %.9g", a), text += buf;
      if (e.slot >= 0) std::snprintf(buf, sizeof buf, " @%d", e.slot), text += buf;
      Line("%s", text.c_str());
    }
    for (int b = 0; b < 5; ++b) {
      const std::string name = std::string("EN_BS") + kBossLetters[b] + "_n";
      if (what == name && !out_->real_boss[b]) {
        char why[64];
        std::snprintf(why, sizeof why, "boss %c is interim", kBossLetters[b]);
        Stop(why);
      }
    }
    out_->calls.push_back(std::move(c));
  }

  void Played(int handle, int mode) {
    GameState& g = G();
    for (int i = 0; i < 5; ++i) {
      if (g.bgm[i].handle != handle) continue;
      // The title's music shares the first slot.
      if (g.stage.game_state() != GameStateId::Stage) return;
      Line("music %d %s mode %d", i + 1, MusicName(i), mode);
      out_->music.push_back({frame_, i + 1});
      return;
    }
    for (int i = 0; i < kSoundSlotCount; ++i) {
      if (g.sounds[i].handle == handle && handle != 0) {
        sounds_[i] += 1;
        return;
      }
    }
  }

  // The lines after the run.
  void Finish() {
    frame_ -= 1;
    Summary();
    out_->exit_tag = G().exit_tag;
    Line("end quit %s", out_->stop.empty() ? Escaped(out_->exit_tag).c_str() : "(harness stop)");
    for (const PoolPeak& p : out_->peaks) Line("peak %s %d of %d", p.name, p.peak, p.size);
  }

  int frame() const { return frame_; }

 private:
  void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    char head[16];
    std::snprintf(head, sizeof head, "%06d ", frame_);
    out_->lines.push_back(head + std::string(buf));
  }

  // Per-scene counts of the sounds served and the bulk calls.
  void Summary() {
    std::string text;
    char buf[48];
    for (const auto& [slot, n] : sounds_) std::snprintf(buf, sizeof buf, " %d:%d", slot, n), text += buf;
    if (!text.empty()) Line("sounds%s", text.c_str());
    text.clear();
    for (const auto& [what, n] : counts_) std::snprintf(buf, sizeof buf, " %s:%d", what.c_str(), n), text += buf;
    if (!text.empty()) Line("calls%s", text.c_str());
    sounds_.clear();
    counts_.clear();
  }

  void CountKills(FrameObs* o) {
    const GameState& g = G();
    for (int i = 0; i < kEnCount; ++i) {
      const ObjRecord& e = g.en[i];
      const bool dying = e.alive && e.kind >= EN_ZA && e.kind <= EN_TD && e.state.value == 99;
      if (dying && !dying_[i]) o->kills += 1;
      dying_[i] = dying;
    }
  }

  void Changes(const FrameObs& o) {
    const FrameObs p = out_->frames.empty() ? FrameObs{} : out_->frames.back();
    if (o.state != p.state) Line("state %d", o.state);
    if (o.event != p.event) Line("event %d", o.event);
    if (o.pause != p.pause) Line("pause %d", o.pause);
    if (o.present != p.present) Line("boss present %d", o.present);
    if (o.boss_kind != p.boss_kind || o.boss_state != p.boss_state) Line("boss kind %d state %d", o.boss_kind, o.boss_state);
    if (o.present && o.bar != p.bar) Line("bar %d", o.bar);
    if ((o.boss_state == 0 || o.boss_state == 99) && o.boss_step != p.boss_step && o.boss_step >= 10 &&
        o.boss_step < 50)
      Line("page step %d", o.boss_step);
    if (o.round_two != p.round_two) Line("round_two %d", o.round_two);
    StageState& s = G().stage;
    if (s.caption_on && (s.caption_text != caption_ || s.caption_timer < caption_timer_))
      Line("caption %s", CaptionName(s.caption_text).c_str());
    caption_ = s.caption_on ? s.caption_text : nullptr;
    caption_timer_ = s.caption_timer;
  }

  void Peaks() {
    GameState& g = G();
    if (out_->peaks.empty()) {
      out_->peaks = {{"EN", kEnCount, 0}, {"EG", kEgCount, 0}, {"MT", kMtCount, 0}, {"ET", kEtCount, 0},
                     {"AT", kAtCount, 0}, {"FC", kFcCount, 0}, {"BG", kBgCount, 0}, {"SP", kSpCount, 0}};
    }
    const ObjRecord* pools[8] = {g.en, g.eg, g.mt, g.et, g.at, g.fc, g.bg, g.sp};
    for (int k = 0; k < 8; ++k) {
      int used = 0;
      for (int i = 0; i < out_->peaks[k].size; ++i) used += !pools[k][i].vacant;
      if (used > out_->peaks[k].peak) out_->peaks[k].peak = used;
    }
  }

  // One picture per moment worth a look, taken from the next presented frame.
  void Pictures(const FrameObs& o) {
    if (png_dir_.empty() && !chosen_) return;
    const char* name = nullptr;
    const int boss = o.boss_kind;
    if (o.state == 1 && o.scene == 3 && G().stage.intro_count == 350) name = "title";
    if (o.state == 3 && o.scene == 24 && o.counter == 250) name = "wave";
    const ObjRecord* b = FindBoss();
    if (boss == EN_BSA && o.boss_state == 0 && o.boss_step == 14 && b && b->step.timer == 19) name = "dialogue";
    if (o.state == 3 && o.scene == 601 && o.counter == 4700) name = "staff";
    if (boss && o.boss_state == 2 && b && b->state.timer == 240 && !shot_[boss]) {
      shot_[boss] = true;
      static const char* const names[] = {"boss_a", "boss_b", "boss_c", "boss_d", "boss_e"};
      const int index = boss == EN_BSA ? 0 : boss == EN_BSB ? 1 : boss == EN_BSC ? 2 : boss == EN_BSD ? 3 : 4;
      name = names[index];
    }
    if (kind_ == RunKind::Endless && !busiest_ && o.round_two && boss == EN_BSE && o.et_calls == 192) {
      busiest_ = true;
      name = "busiest";
    }
    if (!name) return;
    if (!chosen_) {
      if (kind_ != RunKind::Endless || std::strcmp(name, "busiest") != 0)
        std::snprintf(capture_next_, sizeof capture_next_, "%s", name);
      return;
    }
    // The next frame nearest, the one after as set; each read back once the
    // present after its drawing has happened.
    const uint64_t next = DrawnFrameNumber() + 1;
    Chosen().drawn.insert({next, next + 1});
    Chosen().nearest.insert(next);
    keep_[frame_ + 2] = std::string(name) + "_nearest";
    keep_[frame_ + 3] = std::string(name) + "_bilinear";
    text_at_[frame_ + 1] = std::string(name) + "_nearest";
    text_at_[frame_ + 2] = std::string(name) + "_bilinear";
    trace_enable(true);
  }

  void KeepFrames() {
    if (auto t = text_at_.find(frame_); t != text_at_.end()) {
      TextRects(trace_lines(), &out_->pictures[t->second].text);
      text_at_.erase(t);
    }
    trace_clear();
    if (text_at_.empty()) trace_enable(false);
    auto k = keep_.find(frame_);
    if (k == keep_.end()) return;
    const PresentedFrame& p = GetLastPresentedFrame();
    KeptPicture& kept = out_->pictures[k->second];
    kept.width = p.width;
    kept.height = p.height;
    kept.pixels = p.pixels;
    if (!png_dir_.empty() && p.width > 0) {
      const std::string path = png_dir_ + "/" + png_prefix_ + k->second + ".png";
      WriteXrgbPng(path.c_str(), p.pixels.data(), p.width, p.height);
    }
    keep_.erase(k);
  }

  void WritePicture() {
    const PresentedFrame& p = GetLastPresentedFrame();
    const std::string path = png_dir_ + "/" + capture_next_ + ".png";
    if (p.width > 0) WriteXrgbPng(path.c_str(), p.pixels.data(), p.width, p.height);
    capture_next_[0] = 0;
  }

  void Stops(const FrameObs& o) {
    if (stop_when_ && stop_when_(o)) Stop(stop_why_);
    if (!stop_.empty() && out_->stop.empty()) {
      out_->stop = stop_;
      Line("stop %s", stop_.c_str());
      G().quit_flag = 1;
    }
  }

  void Stop(const std::string& why) {
    if (stop_.empty()) stop_ = why;
  }

  RunKind kind_;
  Autopilot pilot_;
  RunResult* out_;
  int frame_ = 0;
  int et_calls_ = 0;
  int loops_ = 0;
  std::map<int, int> sounds_;
  std::map<std::string, int> counts_;
  bool dying_[kEnCount] = {};
  const char* caption_ = nullptr;
  int caption_timer_ = 0;
  std::string png_dir_;
  char capture_next_[32] = {};
  bool shot_[kKindCount] = {};
  bool busiest_ = false;
  bool chosen_ = false;
  std::string png_prefix_;
  std::map<int, std::string> keep_, text_at_;
  std::string stop_;
  std::function<bool(const FrameObs&)> stop_when_;
  std::string stop_why_;
};

inline Recorder*& Current() {
  static Recorder* r = nullptr;
  return r;
}

}  // namespace e2e

// Each run in its own process, in a fresh folder with a copy of the data.
class E2eRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int b = 0; b < 5; ++b) result_.real_boss[b] = BossIsReal(b);
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    ASSERT_NO_FATAL_FAILURE(EnterFreshFolder());
    reset_game();
    res_port_reset();
  }

  // A new temporary folder with a copy of the data, made the current one.
  void EnterFreshFolder() {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
    for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"})
      ASSERT_TRUE(e2e::CopyFile(data + name, folder_ + "/" + name)) << name;
    ASSERT_EQ(mkdir((folder_ + "/system").c_str(), 0755), 0);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }

  void TearDown() override {
    stage_set_sink(nullptr);
    set_frame_hook(nullptr);
    SetDrawnFrames(nullptr);
    SetNearestFrames(nullptr);
    trace_enable(false);
    port_draw_pixels(true);
    res_port_reset();
    EXPECT_EQ(chdir(home_.c_str()), 0);
    SetDisplayDevice(nullptr);
    ResetPresentationForTest();
    RemoveFolder(folder_);
  }

  // A run whose checks need the draw calls (a device's call log) draws every
  // frame, under the sanitizers too.
  bool draw_under_sanitizers_ = false;
  // Set: the engine draws only the chosen frames, kept in the result; the
  // text prefixes their PNG names.
  const char* keep_chosen_frames_ = nullptr;

  // A high-score file to start from.
  void PutRecord(int32_t score, int32_t salt) {
    uint8_t b[kRecordBytes];
    encode_record(score, salt, b);
    std::ofstream f("rec.hsd", std::ios::binary);
    f.write(reinterpret_cast<const char*>(b), sizeof b);
  }

  // Plays the whole game once.
  // Plays the whole game once, or until `stop_when` holds after a frame.
  const RunResult& Play(RunKind kind, std::function<bool(const FrameObs&)> stop_when = nullptr) {
    RunResult& r = result_;
    r.record_before = e2e::ReadFile("rec.hsd", &r.record_bytes_before);
    e2e::Recorder rec(kind, &r);
    if (stop_when) rec.StopWhen(std::move(stop_when), "far enough");
    const char* pictures = std::getenv("ZARVO_E2E_PNG_DIR");
    if (pictures) rec.SetPictureFolder(pictures);
    if (keep_chosen_frames_) rec.KeepChosenFrames(keep_chosen_frames_);
    const bool every_frame = pictures || draw_under_sanitizers_;
    port_draw_pixels(!kSanitizerRun || every_frame);
    if (!kSanitizerRun && !every_frame && !keep_chosen_frames_) SetDrawnFrames(StrideDrawn);
    e2e::Current() = &rec;
    stage_set_sink([](const StageEvent& e) { e2e::Current()->Call(e); });
    res_port_play_hook([](int handle, int mode) { e2e::Current()->Played(handle, mode); });
    set_frame_hook([] { e2e::Current()->Frame(); });
    EXPECT_EQ(game_main(), 0);
    set_frame_hook(nullptr);
    stage_set_sink(nullptr);
    rec.Finish();
    e2e::Current() = nullptr;
    r.record_after = e2e::ReadFile("rec.hsd", &r.record_bytes_after);
    r.lines.push_back("end rec.hsd " + (r.record_after ? e2e::Hex(r.record_bytes_after) : std::string("absent")));
    return r;
  }

  // The trace against tests/fixtures/game/<name>.trace; ZARVO_REWRITE_GOLDENS=1
  // writes it instead.
  void CheckGolden(const char* name) {
    const std::string path = std::string(ZARVO_FIXTURES) + "/game/" + name + ".trace";
    const std::vector<std::string>& actual = result_.lines;
    const char* rewrite = std::getenv("ZARVO_REWRITE_GOLDENS");
    if (rewrite && std::strcmp(rewrite, "1") == 0) {
      std::ofstream f(path);
      for (const std::string& l : actual) f << l << '\n';
      ASSERT_TRUE(static_cast<bool>(f)) << path;
      return;
    }
    std::vector<std::string> golden;
    {
      std::ifstream f(path);
      ASSERT_TRUE(static_cast<bool>(f)) << "no golden " << path << " (ZARVO_REWRITE_GOLDENS=1 writes it)";
      for (std::string l; std::getline(f, l);) golden.push_back(l);
    }
    const std::string keep = std::string(ZARVO_BINARY_DIR) + "/" + name + ".trace.actual";
    {
      std::ofstream f(keep);
      for (const std::string& l : actual) f << l << '\n';
    }
    const size_t n = actual.size();
    EXPECT_EQ(n, golden.size()) << "the whole run: diff " << path << " " << keep;
    for (size_t i = 0; i < n && i < golden.size(); ++i) {
      if (actual[i] != golden[i]) {
        ADD_FAILURE() << "line " << i + 1 << " differs\n  golden: " << golden[i] << "\n  actual: " << actual[i]
                      << "\n(diff " << path << " " << keep << ")";
        return;
      }
    }
    EXPECT_GE(golden.size(), n) << "the run goes on past the golden: diff " << path << " " << keep;
  }

  RunResult result_;
  std::string home_, folder_;
};
