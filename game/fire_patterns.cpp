// The fire patterns of the small enemies, by attack kind.
#include "creators.h"
#include "enemy_bullets.h"
#include "family_util.h"
#include "game_state.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

void Str(const ObjRecord* e, double heading, double speed) {
  GameState& g = G();
  const int i = vacant_et();
  ET_STR_n(&g.et[i], 2, e->colour, e->x, e->y, heading, speed);
}

bool AtFireFrame(const ObjRecord* e, int c) {
  return c == e->fire_frame1 || c == e->fire_frame2 || c == e->fire_frame3;
}

// Kinds 1 to 3 fire once, 10 to 40 frames after the enemy appeared.
void PickFireFrames(ObjRecord* e) {
  const int first = RandomUpTo(30);
  const int unused2 = RandomUpTo(30);
  const int unused3 = RandomUpTo(30);
  (void)unused2;
  (void)unused3;
  e->fire_frame1 = 10 + first;
  e->fire_frame2 = 9999999;
  e->fire_frame3 = 9999999;
}

// Returns whether the pattern fired.
bool Fire(ObjRecord* e) {
  GameState& g = G();
  const int c = e->attack_count;
  const double aim = angle_to(e->x, e->y, g.player.x, g.player.y);
  switch (e->attack_kind) {
    case 1:
    case 2:
    case 3: {
      if (c == 0) PickFireFrames(e);
      if (!AtFireFrame(e, c)) return false;
      if (e->attack_kind == 1) {
        const int i = vacant_et();
        ET_GEN_n(&g.et[i], e->colour, e->x, e->y, aim, 2.0);
        return true;
      }
      if (e->attack_kind == 2) {
        if (e->size_class != 1 && e->size_class != 2) return false;
        for (int k = -1; k <= 1; ++k) Str(e, aim + 10.0 * k, 2.7);
        if (e->size_class == 2)
          for (int k = -1; k <= 1; ++k) Str(e, aim + 10.0 * k, 2.1);
        return true;
      }
      if (e->size_class != 1 && e->size_class != 2) {
        set_quit_tag("123fff");
        return false;
      }
      for (int i = 0; i < 24; ++i) {
        const double h = 15.0 * i + g.pg.work_value;
        Str(e, h, 2.5);
        if (e->size_class == 2) Str(e, h, 2.0);
      }
      return true;
    }
    case 11: {
      if (!(c > 30 && c % 50 == 10)) return false;
      if (e->size_class != 1 && e->size_class != 2) {
        set_quit_tag("中ザコA用 円発射");
        return false;
      }
      const int n = e->size_class == 1 ? 24 : 48;
      for (int i = 0; i < n; ++i) Str(e, i * 360.0 / n + g.pg.work_value, 2.5);
      return true;
    }
    case 12: {
      if (e->size_class != 1 && e->size_class != 2) {
        set_quit_tag("中ザコB用 ５way");
        return false;
      }
      const int p = e->size_class == 1 ? 60 : 30;
      if (!(c > 60 && c % p == 10)) return false;
      for (int k = -2; k <= 2; ++k) Str(e, aim + 15.0 * k, 2.7);
      return true;
    }
    case 13: {
      if (e->size_class != 1 && e->size_class != 2) {
        set_quit_tag("中ザコC用 ばらまき");
        return false;
      }
      const int p = e->size_class == 1 ? 15 : 7;
      if (!(c > 120 && c % p == 2)) return false;
      const double cd = c;
      const double headings[8] = {cd, cd + 90, cd + 180, cd + 270, 360 - cd, 450 - cd, 540 - cd, 630 - cd};
      for (double h : headings) Str(e, h, 2.7);
      return true;
    }
    default:
      set_quit_tag("EN_COM_ETamd");
      return false;
  }
}

}  // namespace

void EN_COM_ETamd(ObjRecord* e) {
  if (Fire(e)) request_se_slot(19);
  e->attack_count += 1;
}
