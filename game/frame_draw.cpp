#include "frame_draw.h"

#include <cmath>
#include <cstring>

#include "draw_port.h"
#include "gmath.h"
#include "objects.h"
#include "states.h"
#include "texts.h"

namespace {

int Graph(int sprite) { return sprite >= 0 && sprite < kSpriteCount ? G().sprites[sprite].graph : -1; }

void Blit(int sprite, int x, int y, int transparent) { port_blit(sprite, x, y, Graph(sprite), transparent); }

// A number twice: a dark copy as shadow, then the text one pixel up and two left.
void ShadowedNumber(int x, int y, int font_size, int value) {
  port_draw_text_format(x, y, font_size, 64, 32, 32, "%04d", value);
  port_draw_text_format(x - 2, y - 1, font_size, 236, 255, 224, "%04d", value);
}

void DrawBossBar(BossState& b) {
  GameState& g = G();
  const int bar = b.current_bar;
  int sprite;
  if (bar >= 1 && bar <= 8) {
    sprite = 522 + bar;
  } else if (bar == 9) {
    sprite = 523;
  } else {
    set_quit_tag("L2_draw_skn");
    return;
  }
  g.pg.work_value = b.shown_hp / b.bar_hp[bar] * 385.0;
  // A bar without hit points has no length (its ratio is not a number).
  const double len = g.pg.work_value * b.bar_fill / 100.0;
  const int w = std::isfinite(len) && std::fabs(len) < 1e6 ? round_half_away(len) : 0;
  port_set_blend(1, 192);
  port_blit_stretched(sprite, 20, 10, 20 + w, 24, Graph(sprite), 0);
  port_set_blend(0, 255);
  port_draw_text(5, 30, b.caption ? b.caption : "", 13, 255, 224, 192, 0, 0, 0);
}

void DrawPauseMenu(const StageState& s) {
  port_set_blend(1, 192);
  port_fill_box(0, 0, 640, 480, 1, 1, 1);
  port_set_blend(0, 255);
  port_draw_text(155, 200, kTextPauseTitle, 32, 235, 235, 192, 32, 16, 16);
  if (s.pause_page == 0) {
    port_draw_text(70, 260, kTextPauseResume, 20, 192, 235, 192, 20, 16, 16);
    port_draw_text(70, 290, kTextPauseToTitle, 20, 192, 235, 192, 20, 16, 16);
  } else if (s.pause_page == 1) {
    port_draw_text(70, 260, kTextPauseResume, 20, 192, 235, 192, 20, 16, 16);
    port_draw_text(70, 290, kTextPauseToTitle, 20, 255, 0, 0, 20, 16, 16);
    port_draw_text(70, 320, kTextPauseConfirm, 20, 255, 0, 0, 20, 16, 16);
  }
}

void DrawCaption(StageState& s) {
  GameState& g = G();
  const char* text = s.caption_text ? s.caption_text : "";
  const double n = static_cast<double>(std::strlen(text));
  g.pg.work_value = 410.0 - 8.0 * n;
  port_draw_text(round_half_away(g.pg.work_value), round_half_away(s.caption_y), text, 16, 236, 255, 200, 0, 0, 0);
  if (s.caption_timer > 280) s.caption_y += 0.5;
  if (s.caption_y > 580.0) s.caption_on = 0;
  s.caption_timer += 1;
}

}  // namespace

bool draw_frame() {
  GameState& g = G();
  StageState& s = g.stage;
  port_clear();
  draw_objects();
  if (s.hud_on) L2_draw_skn();
  if (s.overlay_on) L2_draw_oth();
  if (s.fade < 254.0) {
    port_set_blend(1, static_cast<int>(255.0 - s.fade));
    port_fill_box(0, 0, 640, 480, 1, 1, 1);
  }
  port_set_blend(0, 255);
  port_draw_text_format(550, 460, 16, 160, 160, 160, kTextFps, g.timing.fps);
  if (s.slow_frames >= 5000) port_draw_text(10, 456, kTextRecordInvalid, 24, 160, 160, 160, 0, 0, 0);
  return true;
}

void L2_draw_skn() {
  GameState& g = G();
  StageState& s = g.stage;
  port_set_clip(0, 0, 640, 480);
  port_set_filter(0);
  port_set_blend(0, 255);
  Blit(g.pg.no_hit_timer != 0 ? 145 : 144, 438, 64, 1);
  Blit(507, 420, 0, 1);
  ShadowedNumber(566, 136, 20, s.score);
  if (g.pg.life_gauge > 9999.0) g.pg.life_gauge = 9999.0;
  ShadowedNumber(480, 76, 32, static_cast<int>(g.pg.life_gauge));
  if (s.boss.present && s.boss.current_bar != 10) DrawBossBar(s.boss);
  if (s.pause) DrawPauseMenu(s);
  if (s.caption_on) DrawCaption(s);
  if (!s.pause) {
    for (StaffLine& l : g.staff)
      if (l.alive) staff_roll_draw(&l);
  }
}

void L2_draw_oth() {
  StageState& s = G().stage;
  port_set_clip(0, 0, 640, 480);
  port_set_filter(1);
  switch (s.overlay_kind) {
    case 10: act_draw_mn(&G().act[0]); break;
    case 11: title_overlay(); break;
    case 12: hiscore_overlay(&s); break;
    default: set_quit_tag("L2_draw_oth"); break;
  }
}

void act_draw_mn(ObjRecord* r) {
  if (!r->alive) return;
  port_set_blend(r->blend_mode, round_half_away(r->blend_value));
  const int x = round_half_away(r->x), y = round_half_away(r->y);
  if (r->actor_draw == 1) {
    port_blit(r->sprite, x, y, Graph(r->sprite), r->transparent);
  } else if (r->actor_draw == 2) {
    port_blit_rotated_rad(r->sprite, x, y, r->scale, r->spin + r->angle, Graph(r->sprite), r->transparent);
  } else {
    set_quit_tag("act_draw_mn");
  }
}

bool staff_roll_add(int line, const char* text1, const char* text2, const char* text3) {
  if (line < 0 || line >= kStaffLineCount) return false;
  StaffLine& l = G().staff[line];
  l.alive = 1;
  l.x = 30.0;
  l.y = -10.0;
  l.text[0] = text1 ? text1 : "";
  l.text[1] = text2 ? text2 : "";
  l.text[2] = text3 ? text3 : "";
  l.mode = 0;
  return true;
}

void staff_roll_draw(StaffLine* l) {
  const int x = static_cast<int>(l->x), y = static_cast<int>(l->y);
  const int shadow[3][2] = {{x, y}, {x + 17, y + 30}, {x + 17, y + 60}};
  for (int i = 0; i < 3; ++i) {
    const char* t = l->text[i] ? l->text[i] : "";
    port_draw_text_format(shadow[i][0], shadow[i][1], 20, 64, 32, 32, "%s", t);
    port_draw_text_format(shadow[i][0] - 2, shadow[i][1] - 1, 20, 236, 255, 224, "%s", t);
  }
  if (l->y > 200.0 && l->y < 215.0) {
    l->y += l->mode == 1 ? 0.001 : 0.05;
  } else if (l->y > 160.0 && l->y < 250.0) {
    l->y += 1.0;
  } else {
    l->y += 2.0;
  }
  if (l->y > 480.0) l->alive = 0;
}
