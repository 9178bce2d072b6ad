#include "states.h"

#include "draw_port.h"
#include "frame_draw.h"
#include "game_state.h"
#include "objects.h"
#include "res_table.h"
#include "res_table_load.h"
#include "texts.h"

namespace {

// Menu actors of the title: the four items, the cursor mark and the line below.
constexpr int kItemActor = 1;
constexpr int kCursorActor = 10;
constexpr int kLineActor = 11;
// The attract phase repeats every 300 frames; the menu opens after 350.
constexpr int kAttractFrames = 300;
constexpr int kMenuOpen = 350;

// Sound slots of the menus.
constexpr int kSoundMove = 4;
constexpr int kSoundBack = 5;
constexpr int kSoundCancel = 6;
constexpr int kSoundStart = 8;

void SetScene(StageState* s, int scene) {
  s->scene() = scene;
  s->scene_frames() = 0;
  s->sub_scene() = 0;
  s->subscene_frames() = 0;
}

// The exit scene of every handler.
void ExitState(StageState* s, GameStateId next) {
  reset_pools();
  s->set_game_state(next);
  s->state_frames() = 0;
  SetScene(s, 0);
}

void Request(int slot) { G().sounds[slot].request = 1; }

void FadeIn(StageState* s) {
  s->fade += 5.5;
  if (s->fade > 255.0) s->fade = 255.0;
}

bool Pressed(uint8_t bits) { return (G().input.pressed & bits) != 0; }
bool PressedDir(uint8_t bits) { return (G().input.pressed_dirs & bits) != 0; }

// Menu input once the menu is open; true when an item was decided.
bool MenuInput(StageState* s) {
  if (PressedDir(DIR_UP)) {
    if (s->menu_cursor != 1) Request(kSoundMove);
    if (s->menu_cursor > 1) s->menu_cursor -= 1;
  }
  if (PressedDir(DIR_DOWN)) {
    if (s->menu_cursor != 4) Request(kSoundMove);
    if (s->menu_cursor < 4) s->menu_cursor += 1;
  }
  if (!Pressed(BTN_ATTACK)) return false;
  switch (s->menu_cursor) {
    case 1:
    case 2:
      s->next_state = GameStateId::Stage;
      s->score = 0;
      s->start_score = 0;
      s->endless = s->menu_cursor == 2;
      s->replay = 0;
      Request(kSoundStart);
      return true;
    case 3:
      s->next_state = GameStateId::HiScore;
      Request(kSoundBack);
      return true;
    case 4:
      set_quit_tag("EXIT 終了");
      Request(kSoundBack);
      return false;
    default:
      return false;
  }
}

void TitleLooks(StageState* s) {
  GameState& g = G();
  for (int i = 1; i <= 4; ++i) g.act[kItemActor + i - 1].sprite = 530 + 2 * i + (s->menu_cursor == i ? 1 : 0);
  double alpha = 255.0;
  if (s->intro_count < kAttractFrames) {
    alpha = 0.0;
  } else if (s->intro_count < kMenuOpen) {
    alpha = 5.0 * s->intro_count - 1500.0;
  }
  for (int i = 0; i < 4; ++i) g.act[kItemActor + i].blend_value = alpha;
  ObjRecord& cursor = g.act[kCursorActor];
  cursor.blend_value = alpha;
  cursor.x = 180.0;
  cursor.y = 250.0 + 32.0 * (s->menu_cursor - 1);
}

void CountIntro(StageState* s) {
  if (s->intro_count >= kAttractFrames) {
    s->intro_count += 1;
    return;
  }
  s->intro_count += 1;
  if (s->intro_count >= kAttractFrames) s->intro_count = 0;
  const InputState& in = G().input;
  const uint8_t any = BTN_ATTACK | BTN_SLOW | BTN_BOMB | BTN_PAUSE;
  if ((in.pressed | in.held) & any) s->intro_count = kAttractFrames;
}

}  // namespace

void state_boot() {
  GameState& g = G();
  StageState* s = &g.stage;
  ObjRecord& logo = g.act[0];
  switch (s->scene()) {
    case 0:
      SetScene(s, 1);
      reset_stage(s);
      s->overlay_on = 1;
      s->overlay_kind = 10;
      break;
    case 1:
      load_boot_res();
      SetScene(s, 2);
      break;
    case 2:
      s->fade = 255.0;
      init_menu_actor(&logo, 2, 320.0, 240.0, 14, 1, 0.0);
      logo.blend_step = 2.0;
      SetScene(s, 3);
      break;
    case 3: {
      logo.blend_value += logo.blend_step;
      bool ended = false;
      if (logo.blend_value >= 255.0) {
        logo.blend_value = 255.0;
        ended = true;
      }
      if (Pressed(BTN_ATTACK)) ended = true;
      if (ended) SetScene(s, 4);
      break;
    }
    case 4:
      load_all_res();
      if (after_3_frames(s)) ExitState(s, GameStateId::Title);
      break;
    default:
      break;
  }
}

void state_title() {
  GameState& g = G();
  StageState* s = &g.stage;
  switch (s->scene()) {
    case 0:
      SetScene(s, 1);
      reset_stage(s);
      s->replay = 0;
      s->overlay_on = 1;
      s->overlay_kind = 11;
      s->intro_count = 0;
      break;
    case 1:
      load_title_res();
      SetScene(s, 2);
      break;
    case 2: {
      ObjRecord* a = g.act;
      init_menu_actor(&a[0], 1, 0.0, 0.0, 540, 0, 255.0);
      for (int i = 0; i < 4; ++i) init_menu_actor(&a[kItemActor + i], 1, 220.0, 250.0 + 32.0 * i, 532 + 2 * i, 1, 64.0);
      init_menu_actor(&a[kCursorActor], 1, 180.0, 250.0, 531, 1, 255.0);
      init_menu_actor(&a[kLineActor], 1, 160.0, 416.0, 570, 0, 255.0);
      s->menu_cursor = 1;
      s->intro_count = 0;
      load_sound_slot(&g.bgm[bgm_n1s1], -1, kTitleMusicFile);
      play_bgm(&g.bgm[bgm_n1s1]);
      SetScene(s, 3);
      break;
    }
    case 3: {
      FadeIn(s);
      const bool decided = s->intro_count > kMenuOpen && MenuInput(s);
      TitleLooks(s);
      CountIntro(s);
      if (decided) SetScene(s, 4);
      break;
    }
    case 4:
      ExitState(s, s->next_state);
      break;
    default:
      break;
  }
}

void state_hiscore() {
  StageState* s = &G().stage;
  switch (s->scene()) {
    case 0:
      reset_stage(s);
      s->overlay_on = 1;
      s->overlay_kind = 12;
      SetScene(s, 1);
      break;
    case 1:
      SetScene(s, 2);
      break;
    case 2:
      SetScene(s, 3);
      break;
    case 3:
      FadeIn(s);
      if (Pressed(BTN_ATTACK | BTN_SLOW)) {
        s->next_state = GameStateId::Title;
        Request(kSoundCancel);
        SetScene(s, 4);
      }
      break;
    case 4:
      ExitState(s, s->next_state);
      break;
    default:
      break;
  }
}

void title_overlay() {
  GameState& g = G();
  const StageState& s = g.stage;
  for (ObjRecord& a : g.act) act_draw_mn(&a);
  const ObjRecord& item = g.act[kItemActor];
  if (s.intro_count <= kMenuOpen) {
    if (s.intro_count % 60 > 20) {
      port_set_blend(item.blend_mode, 255);
      port_draw_text(120, 390, kTextPressAnyKey, 12, 255, 224, 192, 32, 16, 16);
    }
  } else if (s.menu_cursor >= 1 && s.menu_cursor <= 4) {
    port_set_blend(item.blend_mode, static_cast<int>(item.blend_value));
    port_draw_text(120, 390, kTextTitleHelp[s.menu_cursor], 12, 255, 224, 192, 32, 16, 16);
  }
}

void hiscore_overlay(StageState* s) {
  port_draw_text(30, 30, kTextHiscoreTitle, 21, 255, 224, 192, 32, 16, 16);
  port_draw_text_format(50, 100, 21, 192, 255, 128, kTextHiscoreValue, s->high_score);
  port_draw_text(50, 320, kTextHiscoreBack, 21, 255, 224, 192, 32, 16, 16);
}
