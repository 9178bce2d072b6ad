#include "dialogue_objects.h"

#include <cmath>

#include "creators.h"
#include "draw_port.h"
#include "family_util.h"
#include "gmath.h"

namespace {

bool ValidSpeaker(int speaker) { return speaker == 1 || speaker == 2; }

void Create(ObjRecord* r, int kind, int speaker) {
  clear_obj(r);
  fam::claim(r, kind);
  r->param = speaker;
  r->owner = 0;
  r->layer = 1;
  r->visible = 1;
  r->generic_draw = 0;
  r->blend_mode = 1;
  r->scale = 1.0;
  r->transparent = 1;
  r->angle = r->spin = r->spin_rate = 0.0;
}

// The portrait's place and slide before it first comes on stage.
void PortraitStart(ObjRecord* r) {
  if (r->param == 1) {
    r->base_x = 50.0;
    r->base_y = 270.0;
    r->heading = -10.0;
  } else {
    r->base_x = 360.0;
    r->base_y = 270.0;
    r->heading = 190.0;
  }
  r->speed = 5.0;
}

// The portrait's picture for its speaker, expression and set. `coming` is the
// step that brings it to the front, `going` the one that sends it back; their
// quit tags differ.
void ChoosePicture(ObjRecord* r, bool coming) {
  StageState& s = G().stage;
  TalkState& t = s.talk;
  int picture = -1;
  if (r->param == 1) {
    const int e = t.expression(1);
    if (e >= 1 && e <= 4)
      picture = 139 + e;
    else
      set_quit_tag("SK_TAC_m1");
  } else if (r->param == 2) {
    static const char* const kComing[4] = {"SK_TAC_m11", "SK_TAC_m12", "SK_TAC_m13", "SK_TAC_m14"};
    static const char* const kGoing[4] = {"SK_TAC_m 21", "SK_TAC_m 22", "SK_TAC_m 23", "SK_TAC_m 24"};
    const int set = s.opponent_set;
    const int e = t.expression(2);
    if (set < 1 || set > 4) {
      set_quit_tag(coming ? "SK_TAC_m2ss" : "SK_TAC_mss");
    } else if (e < 1 || e > 4) {
      set_quit_tag(coming ? kComing[set - 1] : kGoing[set - 1]);
    } else {
      static constexpr int kFirst[4] = {490, 494, 498, 499};
      picture = kFirst[set - 1] + (set <= 2 ? e - 1 : 0);
    }
  } else {
    set_quit_tag("SK_TAC_m3");
  }
  if (picture >= 0) set_obj_look(r, 0, picture, 1, 128.0);
}

void Slide(ObjRecord* r) {
  if (r->state.timer >= 10) return;
  const double rad = r->heading * kPi / 180.0;
  r->base_x += std::cos(rad) * r->speed;
  r->base_y += std::sin(rad) * r->speed;
}

}  // namespace

void SK_KAW_n(ObjRecord* r, int speaker) {
  Create(r, SK_KAW, speaker);
  r->x = 210.0;
  r->y = 385.0;
  r->blend_value = 100.0;
  if (!ValidSpeaker(speaker)) {
    fam::reject(r, "SK_KAW_n");
    return;
  }
  r->sprite = speaker == 1 ? 485 : 484;
}

void SK_TAC_n(ObjRecord* r, int speaker) {
  Create(r, SK_TAC, speaker);
  r->x = r->y = 0.0;
  r->blend_value = 128.0;
  if (!ValidSpeaker(speaker)) {
    fam::reject(r, "SK_TAC_n2");
    return;
  }
  r->sprite = speaker == 1 ? 140 : 488;
  PortraitStart(r);
}

void SK_KAW_m(ObjRecord* r) {
  TalkState& t = G().stage.talk;
  const bool talking = t.talking(r->param) != 0;
  StepPair* st = &r->state;
  switch (st->value) {
    case 0:
      r->visible = 0;
      step_goto_if(st, 1, t.event_mode && talking);
      break;
    case 1:
      r->visible = 1;
      r->blend_value = 0.0;
      r->blend_step = 10.0;
      r->scale = 0.1;
      r->scale_step = 0.05;
      r->fparam[0] = 0.0;
      r->fparam[1] = 5.0;
      step_goto_if(st, 2, true);
      break;
    case 2:
      add_clamp_max(&r->blend_value, r->blend_step, 192.0);
      add_clamp_max(&r->scale, r->scale_step, 1.0);
      add_clamp_max(&r->fparam[0], r->fparam[1], 255.0);
      step_goto_if(st, 3, !talking);
      break;
    case 3:
      r->blend_step = -20.0;
      r->fparam[1] = -20.0;
      step_goto_if(st, 4, true);
      break;
    case 4: {
      const bool closed = add_clamp_min(&r->blend_value, r->blend_step, 0.0);
      step_goto_if(st, 5, closed);
      add_clamp_min(&r->fparam[0], r->fparam[1], 0.0);
      break;
    }
    case 5:
      r->visible = 0;
      step_goto_if(st, 1, talking);
      break;
    default:
      break;
  }
  if (!t.event_mode) *st = {0, 0};
}

void SK_TAC_m(ObjRecord* r) {
  TalkState& t = G().stage.talk;
  const bool shown = t.portrait_shown(r->param) != 0;
  const bool front = t.highlight(r->param) != 0;
  StepPair* st = &r->state;
  switch (st->value) {
    case 0:
      r->visible = 0;
      if (t.event_mode && shown) {
        PortraitStart(r);
        step_goto_if(st, 1, true);
      } else {
        step_goto_if(st, 1, false);
      }
      break;
    case 1:
      step_goto_if(st, 2, true);
      r->visible = 1;
      ChoosePicture(r, true);
      r->speed = 5.0;
      r->blend_step = 10.0;
      break;
    case 2:
      Slide(r);
      add_clamp_max(&r->blend_value, r->blend_step, 244.0);
      step_goto_if(st, 3, !front);
      break;
    case 3:
      step_goto_if(st, 4, true);
      ChoosePicture(r, false);
      r->speed = -5.0;
      r->blend_step = -10.0;
      break;
    case 4:
      Slide(r);
      add_clamp_min(&r->blend_value, r->blend_step, 128.0);
      step_goto_if(st, 1, front);
      break;
    default:
      break;
  }
  if (!t.event_mode) *st = {0, 0};
  r->x = r->base_x;
  r->y = r->base_y;
}

void SK_KAW_draw(ObjRecord* r) {
  static constexpr int kColour[2][6] = {{224, 192, 160, 10, 32, 32}, {160, 224, 192, 32, 10, 32}};
  TalkState& t = G().stage.talk;
  port_set_blend(1, static_cast<int>(r->blend_value));
  port_blit_rotated(r->sprite, round_half_away(r->x), round_half_away(r->y), r->scale, 0.0, fam::graph_of(r->sprite),
                    1);
  port_set_blend(1, static_cast<int>(r->fparam[0]));
  const int* c = kColour[t.Index(r->param)];
  for (int n = 0; n < 3; ++n)
    port_draw_text(26, 340 + 30 * n, t.line(r->param, n), 21, c[0], c[1], c[2], c[3], c[4], c[5]);
}

void SK_TAC_draw(ObjRecord* r) {
  port_set_blend(1, static_cast<int>(r->blend_value));
  port_blit_rotated(r->sprite, round_half_away(r->x), round_half_away(r->y), 1.0, 0.0, fam::graph_of(r->sprite), 1);
}

void register_dialogue_objects(KindTable* t) {
  t->update[SK_TAC] = SK_TAC_m;
  t->update[SK_KAW] = SK_KAW_m;
  t->draw[SK_TAC] = SK_TAC_draw;
  t->draw[SK_KAW] = SK_KAW_draw;
}
