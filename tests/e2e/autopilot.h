// The player of the full-game runs, shared by the end-to-end tests and the frame
// benchmark: after each frame it reads the world and scripts the next frame's
// keys, and it moves the virtual clock to the frame's target.
#pragma once
#include <cmath>
#include <cstdint>

#include "game_state.h"
#include "objects.h"
#include "res_table_hooks.h"
#include "stage/boss.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "zarvo.h"

enum class RunKind { Story, Endless, NoInput };

inline const char* const kBossLetters = "ABCDE";

// The frame wait then finds its target reached: frames take 16, 17 and 17 ms.
inline void PaceVirtualClock() {
  const FrameTiming& t = G().timing;
  const int target = t.frame_count % 3 == 0 ? 16 : 17;
  const int want = t.last_frame_ms + target;
  if (GetTimeMs() < want) SetVirtualClockNs(static_cast<uint64_t>(want) * 1000000ull);
}

// True when the boss leaves its intro: interim stills never do.
inline bool BossIsReal(int index) {
  static void (*const creators[5])(ObjRecord*) = {EN_BSA_n, EN_BSB_n, EN_BSC_n, EN_BSD_n, EN_BSE_n};
  reset_game();
  res_port_fake_sounds(true);
  GameState& g = G();
  g.stage.endless = 1;
  const int i = vacant_en();
  creators[index](&g.en[i]);
  bool real = false;
  for (int n = 0; n < 2000 && !real; ++n) {
    update_all();
    real = g.en[i].state.value > 0;
  }
  reset_game();
  res_port_reset();
  return real;
}

inline bool IsBossKind(int kind) {
  return kind == EN_BSA || kind == EN_BSB || kind == EN_BSC || kind == EN_BSD || kind == EN_BSE;
}

// The live boss record, or nullptr.
inline const ObjRecord* FindBoss() {
  const GameState& g = G();
  for (int i = 0; i < kEnCount; ++i)
    if (g.en[i].alive && IsBossKind(g.en[i].kind)) return &g.en[i];
  return nullptr;
}

class Autopilot {
 public:
  explicit Autopilot(RunKind kind) : kind_(kind) {}

  // From now on the player leaves: through the pause menu to the title, then
  // "exit" on the title menu.
  void Leave() { leave_ = true; }
  bool played() const { return played_; }

  // After a frame: the keys of the next one, and the gauge kept full.
  void Step() {
    GameState& g = G();
    StageState& s = g.stage;
    if (kind_ != RunKind::NoInput && s.game_state() == GameStateId::Stage && g.player.alive) g.pg.life_gauge = 3000.0;
    ScriptReleaseAllKeys();
    // A tap is one frame down and one frame up.
    if (tapped_) {
      tapped_ = false;
      return;
    }
    switch (s.game_state()) {
      case GameStateId::Title:
        Title(s);
        break;
      case GameStateId::Stage:
        played_ = true;
        Stage(g);
        break;
      default:
        break;
    }
  }

 private:
  void Tap(int key) {
    ScriptKey(key, 1);
    tapped_ = true;
  }

  void Title(StageState& s) {
    if (s.scene() != 3) return;
    // Any button opens the menu; it takes input once its fade-in is over.
    if (s.intro_count < 300) return Tap(DIK_Z);
    if (s.intro_count <= 350) return;
    const int want = played_ ? 4 : kind_ == RunKind::Endless ? 2 : 1;
    if (s.menu_cursor < want) return Tap(DIK_DOWN);
    Tap(DIK_Z);
  }

  void Stage(GameState& g) {
    StageState& s = g.stage;
    if (leave_) {
      // Pause, then "to the title", then its confirmation.
      Tap(s.pause ? DIK_X : DIK_V);
      return;
    }
    if (kind_ == RunKind::NoInput || s.pause) return;
    if (s.talk.event_mode) {
      ScriptKey(DIK_X, 1);
      return;
    }
    ScriptKey(DIK_Z, 1);
    if (!g.player.alive) return;
    double tx = 210.0;
    if (const ObjRecord* boss = FindBoss()) {
      tx = boss->x;
    } else {
      double lowest = -1e9;
      for (int i = 0; i < kEnCount; ++i) {
        const ObjRecord& e = g.en[i];
        if (!e.alive || e.hp <= 0.0 || e.y > 480.0 || e.x < 0.0 || e.x > 420.0) continue;
        if (e.y > lowest) lowest = e.y, tx = e.x;
      }
    }
    const double dx = tx - g.player.x, dy = 400.0 - g.player.y;
    if (dx > 4.0) ScriptKey(DIK_RIGHT, 1);
    if (dx < -4.0) ScriptKey(DIK_LEFT, 1);
    if (dy > 4.0) ScriptKey(DIK_DOWN, 1);
    if (dy < -4.0) ScriptKey(DIK_UP, 1);
  }

  RunKind kind_;
  bool tapped_ = false;
  bool played_ = false;
  bool leave_ = false;
};
