// The frame facts of the full-game runs, read from a run's frames and calls.
// f counts the frames of game state 3 from its scene 0.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_run.h"
#include "stage/stage_data.h"

namespace e2e {

// The first call of that name (and scene, when given) at or after a frame; nullptr when none.
inline const CallObs* FindCall(const RunResult& r, const std::string& what, int scene = -1, int from = 0) {
  for (const CallObs& c : r.calls)
    if (c.frame >= from && c.what == what && (scene < 0 || c.scene == scene)) return &c;
  return nullptr;
}

inline std::vector<const CallObs*> Calls(const RunResult& r, const std::string& what) {
  std::vector<const CallObs*> out;
  for (const CallObs& c : r.calls)
    if (c.what == what) out.push_back(&c);
  return out;
}

inline int F(const RunResult& r, int frame) { return frame - r.stage_start; }

inline bool HasLine(const RunResult& r, int frame, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, "%06d ", frame);
  return std::find(r.lines.begin(), r.lines.end(), head + text) != r.lines.end();
}

// The first frame at or after `from` for which the test holds; -1 when none.
template <class Test>
int FirstFrame(const RunResult& r, int from, Test test) {
  for (int i = std::max(from, 0); i < static_cast<int>(r.frames.size()); ++i)
    if (test(r.frames[i])) return i;
  return -1;
}

inline bool Reached(const RunResult& r, int scene) {
  for (const FrameObs& o : r.frames)
    if (o.state == 3 && o.scene == scene) return true;
  return false;
}

}  // namespace e2e

// The run ends as the game ends, not on a quit tag of a fault, and no pool fills.
inline void CheckRunEnd(const RunResult& r) {
  if (r.stop.empty()) {
    EXPECT_EQ(r.exit_tag, kExitTag) << "the run ended on an unexpected quit tag";
  } else {
    EXPECT_EQ(r.exit_tag, "INITA___") << "a quit tag before the harness stopped (" << r.stop << ")";
  }
  ASSERT_FALSE(r.peaks.empty());
  for (const PoolPeak& p : r.peaks) EXPECT_LT(p.peak, p.size) << "pool " << p.name;
}

// Frames of 16, 17 and 17 ms, 60.00 frames a second, no slow frame.
inline void CheckPacing(const RunResult& r) {
  int wrong = 0, first_wrong = -1;
  for (size_t i = 1; i < r.frames.size(); ++i) {
    const FrameObs& a = r.frames[i - 1];
    const FrameObs& b = r.frames[i];
    if (a.state != 3 || b.state != 3) continue;
    const int want = a.frame_count % 3 == 0 ? 16 : 17;
    if (b.last_frame_ms - a.last_frame_ms != want) wrong += 1, first_wrong = first_wrong < 0 ? int(i) : first_wrong;
    if (b.frame_count % 30 == 1) {
      EXPECT_DOUBLE_EQ(b.fps, 60.0) << "frame " << i;
    }
    EXPECT_EQ(b.slow_frames, 0) << "frame " << i;
    if (b.slow_frames) break;
  }
  EXPECT_EQ(wrong, 0) << "frames of the stage off their 16/17/17 ms, the first " << first_wrong;
}

// Scenes 0 to 3 at f 0 to 3; the objects of scene 2; music and caption at f 3.
inline void CheckSetUp(const RunResult& r) {
  using namespace e2e;
  ASSERT_GE(r.stage_start, 0);
  const struct {
    const char* what;
    int f;
  } scenes[] = {{"reset_stage", 0}, {"load_stage_res", 1}, {"BG_BASE_n", 2}, {"SeedRandom", 3}};
  for (const auto& s : scenes) {
    const CallObs* c = FindCall(r, s.what);
    ASSERT_NE(c, nullptr) << s.what;
    EXPECT_EQ(F(r, c->frame), s.f) << s.what;
  }
  const struct {
    const char* what;
    double arg;
    int slot;
  } objects[] = {{"BG_BASE_n", 1, 0}, {"BG_BASE_n", 2, 1}, {"BG_SUB_n", 1, 2}, {"BG_SUB_n", 2, 3},
                 {"SK_TAC_n", 1, 0},  {"SK_TAC_n", 2, 1},  {"SK_KAW_n", 1, 2}, {"SK_KAW_n", 2, 3},
                 {"PL_MAIN_n", -1, -1}, {"FC_AURA_n", -1, 4}};
  int order = -1;
  for (const auto& o : objects) {
    bool found = false;
    for (size_t i = 0; i < r.calls.size(); ++i) {
      const CallObs& c = r.calls[i];
      if (c.what != o.what || F(r, c.frame) != 2) continue;
      if (o.arg >= 0 && (c.args.empty() || c.args[0] != o.arg)) continue;
      found = true;
      EXPECT_EQ(c.slot, o.slot) << o.what << " " << o.arg;
      EXPECT_GT(int(i), order) << o.what << " out of order";
      order = int(i);
    }
    EXPECT_TRUE(found) << o.what << " " << o.arg << " at f 2";
  }
  ASSERT_FALSE(r.music.empty());
  EXPECT_EQ(F(r, r.music[0].first), 3);
  EXPECT_EQ(r.music[0].second, 1);
  EXPECT_TRUE(HasLine(r, r.stage_start + 3, "caption n1s1"));
}

// Scene 10 from f 77: the erase at f 287, event mode at f 297, boss A at f 327
// in EN 0 with its glow in FC 5.
inline void CheckSceneTen(const RunResult& r) {
  using namespace e2e;
  const CallObs* to10 = nullptr;
  for (const CallObs* c : Calls(r, "exit"))
    if (c->args[1] == 10) to10 = c;
  ASSERT_NE(to10, nullptr);
  EXPECT_EQ(F(r, to10->frame) + 1, 77);
  const CallObs* erase = FindCall(r, "erase_all_et", 10);
  const CallObs* event = FindCall(r, "event_on", 10);
  const CallObs* boss = FindCall(r, "EN_BSA_n", 10);
  const CallObs* glow = FindCall(r, "FC_ENW_n", 10);
  ASSERT_TRUE(erase && event && boss && glow);
  EXPECT_EQ(F(r, erase->frame), 287);
  EXPECT_EQ(F(r, event->frame), 297);
  EXPECT_EQ(F(r, boss->frame), 327);
  EXPECT_EQ(boss->slot, 0);
  EXPECT_EQ(F(r, glow->frame), 327);
  EXPECT_EQ(glow->slot, 5);
  ASSERT_EQ(glow->args.size(), 2u);
  EXPECT_EQ(glow->args[0], 6);
  EXPECT_EQ(glow->args[1], 0);
}

// Boss A: time limit 6000 at f 525, fill 100 at f 526, page 0 at f 531, page k
// every 20 frames with slow held (every 502 without input), then the intro's end.
inline void CheckBossAIntro(const RunResult& r, bool slow_held) {
  using namespace e2e;
  const int s = r.stage_start;
  ASSERT_GE(s, 0);
  const int limit = FirstFrame(r, s, [](const FrameObs& o) { return o.boss_kind == EN_BSA && o.time_limit == 6000; });
  EXPECT_EQ(limit - s, 525);
  const int fill = FirstFrame(r, s, [](const FrameObs& o) { return o.boss_kind == EN_BSA && o.bar_fill >= 100.0; });
  EXPECT_EQ(fill - s, 526);
  const int page_len = slow_held ? 20 : 502;
  static const int speakers[6] = {2, 1, 2, 1, 2, 1};
  int from = s;
  for (int k = 0; k < 6; ++k) {
    const char* line = kBossAIntro[k][0];
    const int sp = speakers[k] - 1;
    const int at = FirstFrame(r, from, [&](const FrameObs& o) { return o.line0[sp] == line && (o.talking >> sp & 1); });
    EXPECT_EQ(at - s, 531 + page_len * k) << "page " << k;
    if (at < 0) return;
    from = at;
  }
  const int end = FirstFrame(r, s, [](const FrameObs& o) { return o.boss_kind == EN_BSA && o.boss_state == 1; });
  EXPECT_EQ(end - s, 531 + page_len * 6) << "the intro's end";
  ASSERT_GT(end, 0);
  EXPECT_EQ(r.frames[end].event, 0);
  EXPECT_EQ(r.frames[end - 1].event, 1);
}

// Every scene change the run made: without the wait flag after B + K + 2
// frames; with it, in the first frame from counter B + K + 1 on that finds all
// enemies down.
inline void CheckSceneLengths(const RunResult& r) {
  using namespace e2e;
  int checked = 0;
  for (const CallObs* c : Calls(r, "exit")) {
    const int from = int(c->args[0]), counter = int(c->args[2]);
    const StageScene* sc = find_scene(from);
    ASSERT_NE(sc, nullptr) << from;
    const StageScene* ex = sc->continuation >= 0 ? find_scene(sc->continuation) : sc;
    const StageExit& e = ex->exits[0];
    if (e.k < 0) continue;
    const int first = ex->base + e.k + 1;
    checked += 1;
    if (!e.wait) {
      EXPECT_EQ(counter, first) << "scene " << from;
      continue;
    }
    EXPECT_GE(counter, first) << "scene " << from;
    EXPECT_EQ(r.frames[c->frame - 1].all_down, 1) << "scene " << from;
    for (int j = 1; j <= counter - first; ++j)
      EXPECT_EQ(r.frames[c->frame - 1 - j].all_down, 0) << "scene " << from << " held " << j << " frames too long";
  }
  EXPECT_GT(checked, 0);
  const struct {
    int scene, frames;
  } named[] = {{20, 352}, {27, 192}, {601, 5232}};
  for (const auto& n : named) {
    for (const CallObs* c : Calls(r, "exit")) {
      if (c->args[0] == n.scene) {
        EXPECT_EQ(c->args[2] + 1, n.frames) << "scene " << n.scene;
      }
    }
  }
}

// Staff line k at scene-601 counter 80 + 400k, line 11 at rest (mode 1), then
// scene 602 and the title.
inline void CheckStaffRoll(const RunResult& r) {
  using namespace e2e;
  const std::vector<const CallObs*> lines = Calls(r, "staff_roll_add");
  ASSERT_EQ(lines.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(lines[k]->args[0], k);
    EXPECT_EQ(lines[k]->scene, 601);
    EXPECT_EQ(lines[k]->counter, 80 + 400 * k) << "line " << k;
  }
  const int f11 = lines[11]->frame;
  EXPECT_EQ(r.frames[f11].staff11_mode, 1);
  EXPECT_EQ(r.frames[f11 - 1].staff11_mode, -1);
  const CallObs* title = FindCall(r, "title", 602);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(r.frames[title->frame - 1].scene, 602);
  EXPECT_EQ(r.frames[title->frame].state, 1);
}

// Scene 600 saves the score: "rec.hsd" holds exactly that record.
inline void CheckRecordSaved(const RunResult& r) {
  using namespace e2e;
  const CallObs* save = FindCall(r, "save_record", 600);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->args[0], r.score_at_600);
  ASSERT_TRUE(r.record_after);
  ASSERT_EQ(r.record_bytes_after.size(), kRecordBytes);
  const std::vector<uint8_t>& b = r.record_bytes_after;
  const int32_t salt = int32_t(b[8] | b[9] << 8 | b[10] << 16 | uint32_t(b[11]) << 24);
  EXPECT_GE(salt, 30000000);
  EXPECT_LT(salt, 60000000);
  uint8_t want[kRecordBytes];
  encode_record(r.score_at_600, salt, want);
  EXPECT_EQ(b, std::vector<uint8_t>(want, want + kRecordBytes));
}

// Music: 1; boss B 2; 3 (scene 51); boss C 4; 1 (101); boss D 5; 3 (201);
// boss E 2; 1 (301).
inline void CheckMusicOrder(const RunResult& r) {
  const struct {
    int slot, scene;
    bool boss_intro;
  } want[] = {{1, 3, false},  {2, 50, true}, {3, 51, false},  {4, 100, true}, {1, 101, false},
              {5, 200, true}, {3, 201, false}, {2, 300, true}, {1, 301, false}};
  ASSERT_EQ(r.music.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto [frame, slot] = r.music[i];
    const FrameObs& o = r.frames[frame];
    EXPECT_EQ(slot, want[i].slot) << "music " << i;
    if (i == 0) continue;
    EXPECT_EQ(o.scene, want[i].scene) << "music " << i;
    if (want[i].boss_intro) {
      EXPECT_EQ(o.boss_state, 1) << "music " << i;
      EXPECT_EQ(r.frames[frame - 1].boss_state, 0) << "music " << i;
    } else {
      EXPECT_EQ(o.counter - 1, find_scene(o.scene)->base + 120) << "music " << i;
    }
  }
}

// Score at scene 600: small kills (at most 779), 100 for each bar of bosses A
// to D, and boss E's whole seconds left on each bar it lost.
inline void CheckScoreWithBossEBonus(const RunResult& r) {
  ASSERT_GE(r.score_at_600, 0);
  int kills = 0, bonus = 0;
  for (size_t i = 1; i < r.frames.size(); ++i) {
    const FrameObs& o = r.frames[i];
    const FrameObs& p = r.frames[i - 1];
    if (o.state == 3 && o.scene < 600) kills += o.kills;
    if (o.boss_kind == EN_BSE && p.boss_kind == EN_BSE && o.bar != p.bar) {
      const int left = p.event ? p.time_limit : std::max(p.time_limit - 1, 0);
      bonus += left / 60;
    }
  }
  EXPECT_LE(kills, 779);
  EXPECT_EQ(r.score_at_600, kills + 1800 + bonus) << "kills " << kills << ", boss E bonus " << bonus;
}
