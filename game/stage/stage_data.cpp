// The stage's scenes and every spawn row, built at compile time from the wave
// patterns into flat constant tables. Within a scene, rows are listed wave by
// wave; rows on the same frame fire in list order.
#include "stage_data.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "res_table.h"
#include "texts.h"

namespace {

constexpr double Lx(double i) { return 210.0 + 23.0 * i; }
constexpr double Ly(double j) { return 240.0 + 26.0 * j; }
constexpr double kTop = -32.0;

constexpr int kSceneCount = 69;
constexpr int kMaxSpawns = 1500;
constexpr int kMaxActions = 64;

using C = SpawnCreator;

// Lanes taken in turn from one step to the next; a fixed lane repeats itself.
struct InTurn {
  double l0, l1;
  constexpr double At(int k) const { return k % 2 ? l1 : l0; }
};
constexpr InTurn One(double l) { return {l, l}; }

struct Table {
  std::array<StageScene, kSceneCount> scenes{};
  int nscenes = 0;
  std::array<StageSpawn, kMaxSpawns> spawns{};
  int nspawns = 0;
  std::array<StageAction, kMaxActions> actions{};
  int nactions = 0;

  constexpr StageScene& Cur() { return scenes[nscenes - 1]; }
  constexpr void Add(const StageSpawn& s) {
    spawns[nspawns++] = s;
    Cur().spawn_count++;
  }
  constexpr void Act(int n, ActionKind kind, int arg = 0) {
    actions[nactions++] = {static_cast<int16_t>(n), kind, static_cast<int8_t>(arg)};
    Cur().action_count++;
  }
  // Starts a scene with its movement and its one exit.
  constexpr StageScene& Scene(int id, int base, double ss, double sl, double bs, double bl, int next, int k,
                              bool wait = false, bool has_bright = true) {
    StageScene& s = scenes[nscenes++];
    s.id = static_cast<int16_t>(id);
    s.base = static_cast<int16_t>(base);
    s.scroll_step = ss;
    s.scroll_limit = sl;
    s.has_brightness = has_bright;
    s.bright_step = bs;
    s.bright_limit = bl;
    s.first_spawn = static_cast<int16_t>(nspawns);
    s.first_action = static_cast<int16_t>(nactions);
    s.exits[0] = {static_cast<int16_t>(next), static_cast<int16_t>(k), ExitCond::Always, wait};
    return s;
  }
  constexpr StageScene& Scroll(int id, int base, double ss, double sl, int next, int k, bool wait = false) {
    return Scene(id, base, ss, sl, 0, 0, next, k, wait, false);
  }
  constexpr StageScene& Fixed(int id, SceneBody body, int next) {
    StageScene& s = Scene(id, 0, 0, 0, 0, 0, next, -1);
    s.body = body;
    s.moves = false;
    s.has_brightness = false;
    return s;
  }
};

// Creator rows.
constexpr StageSpawn Za(int n, int v, int fire, double lane, double phase, double swing, double amp) {
  StageSpawn s;
  s.n = static_cast<int16_t>(n);
  s.creator = C::ZA;
  s.variant = static_cast<int8_t>(v);
  s.fire = static_cast<int8_t>(fire);
  s.x = Lx(lane);
  s.y = kTop;
  s.a = phase;
  s.b = swing;
  s.c = amp;
  return s;
}

constexpr StageSpawn Zb(int n, int v, int fire, int t1, int t2, double x, double y, double heading, double speed,
                        double turn) {
  StageSpawn s;
  s.n = static_cast<int16_t>(n);
  s.creator = C::ZB;
  s.variant = static_cast<int8_t>(v);
  s.fire = static_cast<int8_t>(fire);
  s.t1 = static_cast<int16_t>(t1);
  s.t2 = static_cast<int16_t>(t2);
  s.x = x;
  s.y = y;
  s.a = heading;
  s.b = speed;
  s.c = turn;
  return s;
}

// Straight frames and speed of EN_ZC_n by variant.
constexpr int kZcStraight[4] = {50, 55, 50, 55};
constexpr double kZcSpeed[4] = {2.2, 2.3, 2.3, 2.2};

constexpr StageSpawn Zc(int n, int v, int fire, double lane, double heading, int straight = 0) {
  StageSpawn s;
  s.n = static_cast<int16_t>(n);
  s.creator = C::ZC;
  s.variant = static_cast<int8_t>(v);
  s.fire = static_cast<int8_t>(fire);
  s.t1 = static_cast<int16_t>(straight ? straight : kZcStraight[v - 1]);
  s.x = Lx(lane);
  s.y = kTop;
  s.a = heading;
  s.b = kZcSpeed[v - 1];
  s.c = -0.03;
  return s;
}

constexpr StageSpawn Ta(int n, int v, int second, double lane, double speed = 1.9, double accel = -0.03) {
  StageSpawn s;
  s.n = static_cast<int16_t>(n);
  s.creator = C::TA;
  s.variant = static_cast<int8_t>(v);
  s.t1 = static_cast<int16_t>(second);
  s.x = Lx(lane);
  s.y = kTop;
  s.a = 90.0;
  s.b = speed;
  s.c = accel;
  return s;
}

// EN_TC_n or EN_TD_n.
constexpr StageSpawn Mid(C c, int n, int v, double lane) {
  StageSpawn s;
  s.n = static_cast<int16_t>(n);
  s.creator = c;
  s.variant = static_cast<int8_t>(v);
  s.x = Lx(lane);
  s.y = kTop;
  s.a = 90.0;
  s.b = 1.9;
  s.c = -0.03;
  return s;
}

// Patterns. A side s is +1 (right) or -1 (left).

// Eight EN_ZA_n; phase < 0 alternates 0 and 180.
constexpr void Column(Table& t, int s, int fire, int n0, double amp, double phase = -1, double swing = 2.3) {
  constexpr int kN[8] = {0, 30, 60, 90, 120, 150, 170, 190};
  constexpr int kLane[8] = {5, 2, 7, 1, 6, 3, 5, 2};
  for (int i = 0; i < 8; ++i)
    t.Add(Za(n0 + kN[i], i % 4 + 1, fire, s * kLane[i], phase < 0 ? (i % 2 ? 180.0 : 0.0) : phase, swing, amp));
}

// The column and its copy 15 frames later.
constexpr void ColumnAndCopy(Table& t, int s, int fire, int copy_s, int copy_fire) {
  Column(t, s, fire, 0, 60);
  Column(t, copy_s, copy_fire, 15, 60);
}

// The two copies of the wide column (at 15, and at 25 with phase 90).
constexpr void WideCopies(Table& t, int s, int fire) {
  Column(t, s, fire, 15, 120);
  Column(t, s, fire, 25, 120, 90.0);
}

constexpr void WideColumn(Table& t, int s, int fire, int copies_fire) {
  Column(t, s, fire, 0, 120);
  WideCopies(t, s, copies_fire);
}

// EN_ZB_n from the top, heading 90, one step every spacing frames up to last;
// at each step one spawn per lane, in the order given.
constexpr void TopStream(Table& t, int n0, int spacing, int last, double speed, double turn, int fire,
                         std::initializer_list<InTurn> lanes) {
  for (int n = n0, k = 0; n <= last; n += spacing, ++k) {
    const int v = k % 4 + 1;
    for (const InTurn& l : lanes) t.Add(Zb(n, v, fire, v <= 2 ? 30 : 35, 200, Lx(l.At(k)), kTop, 90.0, speed, turn));
  }
}

// Steering entries: headings from the left and the right, speeds and straight
// frames by position along the row.
constexpr double kSteerLeft[6] = {-3, 3, -5, 5, -3, 3};
constexpr double kSteerRight[6] = {177, 183, 175, 185, 177, 183};
constexpr double kSteerSpeed[6] = {1.3, 1.5, 1.3, 1.5, 1.3, 1.5};
constexpr int kSteerStraight[6] = {120, 120, 125, 125, 120, 120};

constexpr StageSpawn Steer(int n, int i, int s, int fire, double row) {
  return Zb(n, i % 4 + 1, fire, kSteerStraight[i], 200, Lx(11 * s), Ly(row), s > 0 ? kSteerRight[i] : kSteerLeft[i],
            kSteerSpeed[i], s * (i < 4 ? 0.4 : 0.45));
}

// One row of a side entry from lane 11 s, variants 1, 2, 3, 4, 1, 2 along it.
constexpr void SideRow(Table& t, int s, double row, const int (&times)[6], int fire, bool steering) {
  for (int i = 0; i < 6; ++i) {
    if (steering) {
      t.Add(Steer(times[i], i, s, fire, row));
    } else {
      t.Add(Zb(times[i], i % 4 + 1, fire, 120, 300, Lx(11 * s), Ly(row), s > 0 ? 180.0 : 0.0, 1.3, s * 0.4));
    }
  }
}

// Side entry with steering: every 50 frames on rows -4, -5, -6 in turn.
constexpr void SteerEntry(Table& t, int s, int fire) {
  constexpr double kRow[6] = {-4, -5, -6, -4, -5, -6};
  for (int i = 0; i < 6; ++i) t.Add(Steer(50 * i, i, s, fire, kRow[i]));
}

constexpr int kRowA[6] = {0, 30, 60, 90, 150, 200};
constexpr int kRowB[6] = {20, 50, 80, 110, 170, 220};

// The side entry of scene 112 (plain, from the left) or 113 (steering, right).
constexpr void SideEntry11x(Table& t, int s) {
  SideRow(t, s, -4, kRowA, 0, s > 0);
  SideRow(t, s, -3, kRowB, 1, s > 0);
}

struct FanLook {
  double speed = 1.5;
  int straight = 0;  // 0: 30 or 35 by variant
  int turning = 200;
  double turn_early = 0.4, turn_late = 0.45;
  bool late_headings = true;  // steps 4 on take the second heading set
  bool mirrored = false;
};

constexpr void FanStep(Table& t, int n, int k, double lane, int s, int fire, const FanLook& f) {
  constexpr double kHeading[2][4] = {{87, 93, 91, 89}, {87, 93, 92, 88}};
  const int v = k % 4 + 1;
  const bool late = f.late_headings && k >= 4;
  double h = kHeading[late][k % 4];
  if (f.mirrored) h = 180.0 - h;
  const int straight = f.straight ? f.straight : (v <= 2 ? 30 : 35);
  t.Add(Zb(n, v, fire, straight, f.turning, Lx(lane), kTop, h, f.speed, s * (late ? f.turn_late : f.turn_early)));
}

// A fan on one side, every 30 frames from n0 up to n0 + 210; each step one
// spawn per lane sequence, in the order given.
constexpr void Fan(Table& t, int n0, int s, int fire, const FanLook& f, std::initializer_list<InTurn> lanes) {
  for (int k = 0; k < 8; ++k)
    for (const InTurn& l : lanes) FanStep(t, n0 + 30 * k, k, s * l.At(k), s, fire, f);
}

// Fans on both sides at once, the left one first at each step.
constexpr void TwinFans(Table& t, const FanLook& f) {
  for (int k = 0; k < 8; ++k) {
    FanStep(t, 30 * k, k, -InTurn{8, 7}.At(k), -1, 0, f);
    FanStep(t, 30 * k, k, InTurn{8, 7}.At(k), 1, 0, f);
  }
}

// A mirrored pair of mid-size enemies: lane -i with variant 2, then i with 3.
constexpr void Pair(Table& t, C c, int n, double i) {
  t.Add(Mid(c, n, 2, -i));
  t.Add(Mid(c, n, 3, i));
}

constexpr void Trio(Table& t) {
  t.Add(Mid(C::TC, 0, 1, 0));
  Pair(t, C::TD, 70, 4);
  Pair(t, C::TC, 140, 7);
}

constexpr void MusicScene(Table& t, int stop_n, int slot) {
  t.Act(stop_n, ActionKind::StopMusic);
  t.Act(120, ActionKind::PlayMusic, slot);
  t.Act(120, ActionKind::Caption, slot);
  t.Act(120, ActionKind::EventOff);
}

constexpr void BossScene(Table& t, int event_n, int boss_n, int boss) {
  t.Act(10, ActionKind::EraseBullets);
  t.Act(event_n, ActionKind::EventOn);
  t.Act(boss_n, ActionKind::Boss, boss);
}

// Waves of the first block.
constexpr void Waves20(Table& t) { ColumnAndCopy(t, 1, 0, 1, 1); }
constexpr void Waves25Za(Table& t) { ColumnAndCopy(t, -1, 0, -1, 1); }

constexpr void Waves60(Table& t, int s) {
  TopStream(t, 0, 40, 280, 1.5, -s * 0.4, 0, {One(-s * 7)});
  TopStream(t, 15, 40, 295, 1.5, -s * 0.4, 0, {One(-s * 4)});
  SideRow(t, s, -4, {0, 50, 100, 150, 200, 250}, 0, false);
  SideRow(t, s, -3, {20, 70, 120, 170, 220, 270}, 0, false);
}

constexpr void Waves61(Table& t) {
  constexpr double kLane[16] = {0, 5, 3, -5, -3, -3, 7, 3, -7, -2, 3, 2, -3, -3, 0, 3};
  constexpr double kHeading[16] = {100, 100, 80, 80, 110, 110, 90, 90, 90, 90, 90, 90, 100, 100, 80, 80};
  for (int i = 0; i < 16; ++i) t.Add(Zc(20 * i, (i % 8) / 2 + 1, 0, kLane[i], kHeading[i]));
}

constexpr void Waves62(Table& t) {
  t.Add(Ta(0, 3, 360, -5, 2.3, -0.04));
  t.Add(Ta(0, 4, 360, 5, 2.3, -0.04));
}

constexpr void Waves65(Table& t) {
  constexpr double kLane[7] = {-6, 6, -2, 2, 7, -7, 0};
  for (int k = 0; k < 7; ++k) {
    const double phase = k % 2 ? 180.0 : 0.0;
    t.Add(Za(30 * k, k % 4 + 1, 0, kLane[k], phase, 3.5, 80));
    t.Add(Za(30 * k + 15, k % 4 + 1, 0, kLane[k], phase, 3.5, 80));
  }
}

constexpr void Waves67(Table& t) {
  constexpr int kN[12] = {0, 15, 30, 45, 60, 75, 90, 105, 120, 130, 140, 150};
  FanLook f;
  f.late_headings = false;
  for (int k = 0; k < 12; ++k) {
    FanStep(t, kN[k], k, -InTurn{8, 7}.At(k), -1, 0, f);
    FanStep(t, kN[k], k, InTurn{8, 7}.At(k), 1, 0, f);
  }
}

constexpr void Waves69(Table& t) {
  constexpr int kN[14] = {0, 30, 60, 90, 120, 150, 180, 210, 230, 260, 290, 320, 350, 380};
  constexpr int kVariant[14] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 2, 3};
  constexpr double kPhase[14] = {0, 180, 0, 180, 0, 180, 0, 0, 180, 0, 180, 0, 180, 0};
  constexpr double kLane[14][2] = {{-6, -1}, {6, 1}, {-2, -2}, {2, 2},  {7, 3},   {-7, -3}, {0, 4},
                                   {-6, -4}, {6, 5}, {-2, -5}, {2, 6}, {7, -6}, {-7, 7},  {0, -7}};
  for (int k = 0; k < 14; ++k) {
    t.Add(Za(kN[k], kVariant[k], 0, kLane[k][0], kPhase[k], 3.5, 80));
    t.Add(Za(kN[k] + 15, kVariant[k], 0, kLane[k][1], kPhase[k], 3.5, 80));
  }
}

// Third block.
constexpr void Waves11x(Table& t, double swing, double amp, bool seventh) {
  constexpr int kN[6] = {0, 20, 40, 80, 100, 120};
  constexpr double kLane[6] = {3, 6, -3, -6, 0, 5};
  constexpr double kEcho[6] = {2, -2, 3, -3, 4, -4};
  for (int i = 0; i < 6; ++i) t.Add(Za(kN[i], i % 4 + 1, 0, kLane[i], i % 2 ? 180.0 : 0.0, swing, amp));
  if (seventh) t.Add(Za(140, 3, 0, -5, 0.0, swing, amp));
  for (int i = 0; i < 6; ++i) t.Add(Za(kN[i] + 15, i % 4 + 1, 1, kEcho[i], i % 2 ? 180.0 : 0.0, swing, amp));
}

// Scene 112 (s = 1) and its mirror 113.
constexpr void Waves112(Table& t, int s) {
  FanLook f;
  f.mirrored = s < 0;
  Fan(t, 0, s, 0, f, {InTurn{8, 7}});
  Fan(t, 15, s, 1, f, {InTurn{6, 5}});
  SideEntry11x(t, -s);
}

constexpr void Waves118(Table& t, int s) {
  TopStream(t, 0, 40, 280, 1.5, -s * 0.4, 0, {One(-s * 7)});
  if (s > 0) {
    constexpr double kLane[6] = {2, 3, 7, 5, 3, 5};
    constexpr double kHeading[6] = {100, 80, 110, 110, 70, 90};
    for (int i = 0; i < 6; ++i) t.Add(Zc(40 * i, i % 4 + 1, 0, kLane[i], kHeading[i]));
    t.Add(Ta(120, 2, 520, 0));
  } else {
    constexpr double kLane[6] = {-2, -3, -7, -5, -3, -5};
    constexpr int kVariant[6] = {1, 2, 3, 4, 1, 3};
    constexpr double kHeading[6] = {100, 80, 90, 110, 70, 90};
    for (int i = 0; i < 6; ++i) t.Add(Zc(40 * i, kVariant[i], 0, kLane[i], kHeading[i], i == 5 ? 55 : 0));
    t.Add(Ta(120, 2, 520, -4));
    t.Add(Ta(120, 2, 520, 4));
  }
}

constexpr void Waves120(Table& t) {
  TwinFans(t, FanLook{});
  FanLook slow;
  slow.speed = 1.3;
  slow.straight = 10;
  slow.turning = 150;
  slow.turn_early = slow.turn_late = 0.3;
  TwinFans(t, slow);
}

// Fourth block, small enemies only (the endless block repeats them).
constexpr void Small21x(Table& t, int id) {
  switch (id) {
    case 210: WideColumn(t, 1, 0, 1); break;
    case 211: WideColumn(t, -1, 0, 0); break;
    case 212:
      Fan(t, 0, 1, 1, FanLook{}, {InTurn{8, 7}, InTurn{2, 3}});
      SteerEntry(t, -1, 1);
      break;
    case 213: {
      FanLook f;
      f.mirrored = true;
      Fan(t, 0, -1, 1, f, {InTurn{8, 7}, InTurn{3, 2}});
      SteerEntry(t, 1, 1);
      break;
    }
    case 214:
    case 215: {
      const int s = id == 214 ? -1 : 1;
      TopStream(t, 0, 30, 210, 1.7, s * 0.5, 1, {One(s * 7), InTurn{s * 2.0, s * 3.0}});
      for (int k = 0; k < 4; ++k)
        t.Add(Zb(50 + 50 * k, k + 1, 1, k < 2 ? 20 : 25, 200, Lx(s * 5), kTop, 90.0, 1.7, s * 0.6));
      break;
    }
    case 216:
    case 218: WideCopies(t, 1, 1); break;
    case 217:
    case 219: WideCopies(t, -1, 1); break;
    default: break;
  }
}

constexpr void Mid21x(Table& t, int id) {
  switch (id) {
    case 210: Pair(t, C::TC, 140, 7); break;
    case 211: Pair(t, C::TD, 70, 2); break;
    case 212: Pair(t, C::TC, 140, 8); break;
    case 213:
    case 214: Pair(t, C::TD, 70, 4); break;
    case 215: Pair(t, C::TC, 50, 7); break;
    case 216:
    case 217: {
      const int s = id == 216 ? -1 : 1;
      for (int k = 0; k < 3; ++k) t.Add(Mid(C::TC, 40 * k, 1, s * (2 * k + 1)));
      break;
    }
    case 218:
      t.Add(Mid(C::TC, 40, 1, -1));
      t.Add(Mid(C::TC, 120, 1, -7));
      t.Add(Mid(C::TD, 60, 1, -3));
      t.Add(Mid(C::TD, 100, 1, -5));
      break;
    case 219:
      t.Add(Mid(C::TD, 20, 1, 1));
      t.Add(Mid(C::TD, 100, 1, 5));
      t.Add(Mid(C::TC, 40, 1, 3));
      t.Add(Mid(C::TC, 120, 1, 7));
      break;
    default: break;
  }
}

constexpr void Waves220(Table& t) {
  TwinFans(t, FanLook{});
  struct ZcPair {
    int n, v;
    double lane, right, left;
  };
  constexpr ZcPair kPairs[6] = {{0, 1, 2, 100, 100},   {40, 2, 3, 80, 80},    {80, 3, 7, 110, 90},
                                {120, 4, 5, 110, 110}, {160, 1, 3, 70, 70}, {200, 2, 5, 90, 90}};
  for (const ZcPair& p : kPairs) {
    t.Add(Zc(p.n, p.v, 1, -p.lane, p.left));
    t.Add(Zc(p.n, p.v, 1, p.lane, p.right));
  }
  Pair(t, C::TD, 70, 2);
  Pair(t, C::TC, 140, 5);
}

constexpr void Mid31x(Table& t, int id) {
  switch (id) {
    case 310:
    case 312:
    case 314: Trio(t); break;
    case 311:
    case 313:
    case 315:
      Pair(t, C::TD, 70, 2);
      Pair(t, C::TC, 140, 5);
      break;
    case 316:
    case 317: {
      const int s = id == 316 ? -1 : 1;
      for (int k = 0; k < 5; ++k) t.Add(Mid(C::TC, 20 * k, 1, s * (k + 1)));
      break;
    }
    case 318:
    case 319: {
      const int s = id == 318 ? 1 : -1;
      constexpr double kTc[4] = {1, -1, -3, -5};
      constexpr double kTd[3] = {0, -2, -4};
      for (int k = 0; k < 4; ++k) t.Add(Mid(C::TC, 40 * k, 1, s * kTc[k]));
      for (int k = 0; k < 3; ++k) t.Add(Mid(C::TD, 20 + 40 * k, 1, s * kTd[k]));
      break;
    }
    default: break;
  }
}

// Movement of scenes 210 to 219, repeated by 310 to 319.
struct Move21x {
  int base;
  double ss, sl;
  bool bright;
  double bl;
  int k;
};
constexpr Move21x kMove21x[10] = {
    {100, 0.01, 5, true, 224, 250},  {60, 0.01, 5, true, 192, 250},   {20, 0.01, 5, false, 0, 250},
    {20, 0.01, 5, false, 0, 250},    {60, 0.01, 7, true, 160, 230},   {30, 0.01, 7, true, 160, 230},
    {60, -0.01, 5, true, 160, 300},  {30, -0.01, 3, true, 160, 300},  {60, -0.01, 5, true, 160, 300},
    {30, -0.01, 3, true, 160, 300}};

constexpr void Block21x(Table& t, int first_id, bool endless) {
  for (int i = 0; i < 10; ++i) {
    const Move21x& m = kMove21x[i];
    const int id = first_id + i;
    if (m.bright) {
      t.Scene(id, m.base, m.ss, m.sl, -0.3, m.bl, id + 1, m.k);
    } else {
      t.Scroll(id, m.base, m.ss, m.sl, id + 1, m.k);
    }
    Small21x(t, 210 + i);
    if (endless) {
      Mid31x(t, id);
    } else {
      Mid21x(t, id);
    }
  }
}

constexpr void Boss(Table& t, int id, int opponent, int event_n, int boss_n, int boss, int next) {
  t.Scene(id, 200, -0.01, 2, id == 10 ? 0.3 : -0.3, id == 10 ? 255 : 160, next, 500, true).opponent =
      static_cast<int8_t>(opponent);
  BossScene(t, event_n, boss_n, boss);
}

constexpr Table MakeStage() {
  Table t;
  t.Fixed(0, SceneBody::Reset, 1);
  t.Fixed(1, SceneBody::Load, 2);
  t.Fixed(2, SceneBody::Create, 3);
  t.Fixed(3, SceneBody::Init, 4);
  {
    StageScene& s = t.Scene(4, 0, 0.01, 5, 0, 255, 10, -1);
    s.fade_in = true;
    s.exits[0].cond = ExitCond::FadeDone;
  }
  Boss(t, 10, 1, 20, 50, 0, 11);
  t.Scene(11, 100, 0.01, 5, -0.1, 160, 20, 50, true);

  t.Scene(20, 100, 0.01, 5, -0.3, 224, 21, 250);
  Waves20(t);
  t.Scene(21, 60, 0.01, 5, -0.3, 192, 22, 250);
  ColumnAndCopy(t, -1, 0, -1, 0);
  t.Scene(22, 60, 0.01, 7, -0.3, 160, 23, 210);
  TopStream(t, 0, 30, 210, 1.7, -0.5, 0, {One(-7), One(-5)});
  t.Scene(23, 30, 0.01, 7, -0.3, 160, 24, 210);
  TopStream(t, 0, 30, 210, 1.7, 0.5, 0, {One(7), One(5)});
  t.Scene(24, 100, 0.01, 7, -0.3, 160, 25, 280);
  Waves20(t);
  TopStream(t, 0, 40, 280, 1.5, -0.4, 0, {One(-7), One(-5)});
  t.Scene(25, 10, 0.01, 7, -0.3, 160, 26, 280);
  Waves25Za(t);
  TopStream(t, 0, 40, 280, 1.5, 0.4, 0, {One(7)});
  t.Scene(26, 60, -0.01, 5, -0.3, 160, 27, 160);
  Waves20(t);
  t.Add(Ta(0, 1, 520, -4));
  t.Scene(27, 30, -0.01, 3, -0.3, 160, 28, 160);
  Waves25Za(t);
  t.Add(Ta(0, 2, 520, 4));
  t.Scene(28, 10, -0.01, 3, -0.3, 160, 50, 210, true);
  ColumnAndCopy(t, 1, 0, -1, 1);

  Boss(t, 50, 2, 100, 200, 1, 51);
  t.Scene(51, 100, -0.01, 2, -0.3, 160, 60, 360, true);
  MusicScene(t, 30, bgm_n1s2);

  t.Scene(60, 30, 0.01, 5, -0.3, 160, 61, 300);
  Waves60(t, 1);
  t.Scene(61, 30, 0.01, 7, -0.3, 160, 62, 320);
  Waves61(t);
  t.Scene(62, 60, 0.01, 5, -0.3, 160, 63, 300);
  Waves62(t);
  t.Scene(63, 20, 0.01, 5, -0.3, 160, 64, 300);
  Waves60(t, -1);
  t.Scene(64, 60, -0.01, 5, -0.3, 160, 65, 200);
  t.Add(Mid(C::TD, 0, 1, 0));
  Pair(t, C::TD, 100, 4);
  t.Scene(65, 60, 0.01, 5, -0.3, 160, 66, 250);
  Waves65(t);
  t.Scene(66, 60, 0.01, 5, -0.3, 160, 67, 250);
  Waves62(t);
  t.Scene(67, 30, 0.01, 5, -0.3, 160, 68, 100);
  Waves67(t);
  t.Scene(68, 60, 0.01, 5, -0.3, 160, 69, 350);
  t.Add(Mid(C::TD, 0, 1, 0));
  Pair(t, C::TD, 100, 3);
  Pair(t, C::TD, 200, 6);
  t.Scene(69, 10, 0.01, 5, -0.3, 160, 100, 420, true);
  Waves69(t);

  Boss(t, 100, 3, 100, 200, 2, 101);
  t.Scene(101, 100, -0.01, 2, -0.3, 160, 110, 360, true);
  MusicScene(t, 30, bgm_n1s1);

  t.Scene(110, 100, 0.01, 5, -0.3, 224, 111, 130);
  Waves11x(t, 2.8, 80, false);
  t.Scene(111, 60, 0.01, 5, -0.3, 192, 112, 130);
  Waves11x(t, 2.5, 90, true);
  t.Scroll(112, 20, 0.01, 5, 113, 250);
  Waves112(t, 1);
  t.Scroll(113, 20, 0.01, 5, 114, 250);
  Waves112(t, -1);
  t.Scene(114, 60, 0.01, 7, -0.3, 160, 115, 220);
  ColumnAndCopy(t, -1, 1, -1, 1);
  SideEntry11x(t, -1);
  t.Scene(115, 30, 0.01, 7, -0.3, 160, 116, 220);
  ColumnAndCopy(t, 1, 1, 1, 1);
  SideEntry11x(t, 1);
  t.Scene(116, 60, -0.01, 5, -0.3, 160, 118, 280);
  Trio(t);
  t.Scene(118, 100, 0.01, 7, -0.3, 160, 119, 300);
  Waves118(t, 1);
  t.Scene(119, 10, 0.01, 7, -0.3, 160, 120, 330);
  Waves118(t, -1);
  t.Scroll(120, 30, 0.01, 5, 200, 250, true);
  Waves120(t);

  Boss(t, 200, 4, 100, 200, 3, 201);
  t.Scene(201, 100, -0.01, 2, -0.3, 160, 210, 240, true).round_two = RoundTwo::Clear;
  MusicScene(t, 30, bgm_n1s2);

  Block21x(t, 210, false);
  t.Scroll(220, 30, 0.01, 5, 300, 230, true);
  Waves220(t);

  Boss(t, 300, 2, 100, 200, 4, 301);
  {
    StageScene& s = t.Scene(301, 100, -0.01, 2, -0.3, 160, 310, 300, true);
    s.round_two = RoundTwo::SetIfEndless;
    s.exits[0].cond = ExitCond::Endless;
    s.exits[1] = {600, 300, ExitCond::NotEndless, 1};
    s.exit_count = 2;
  }
  MusicScene(t, 50, bgm_n1s1);

  Block21x(t, 310, true);
  {
    // Its own spawns, then scene 220's list and exit.
    StageScene& s = t.Scroll(320, 30, 0.01, 5, 300, 230, true);
    s.continuation = 220;
    s.exit_count = 0;
  }
  Trio(t);

  t.Scene(600, 30, -0.01, 3, -0.3, 160, 601, -1).body = SceneBody::Save;
  t.Scene(601, 30, -0.01, 3, -0.3, 160, 602, 5200);
  for (int k = 0; k < kStaffTextCount; ++k) t.Act(50 + 400 * k, ActionKind::StaffLine, k);
  t.Scene(602, 30, -0.01, 3, -0.3, 160, 0, -1).body = SceneBody::Title;
  return t;
}

constexpr Table kTable = MakeStage();
static_assert(kTable.nscenes == kSceneCount);

template <typename T, int N, size_t Cap>
constexpr std::array<T, N> Trim(const std::array<T, Cap>& a) {
  std::array<T, N> out{};
  for (int i = 0; i < N; ++i) out[i] = a[i];
  return out;
}

constexpr std::array<StageScene, kSceneCount> kScenes = kTable.scenes;
constexpr auto kSpawns = Trim<StageSpawn, kTable.nspawns>(kTable.spawns);
constexpr auto kActions = Trim<StageAction, kTable.nactions>(kTable.actions);

constexpr bool Ascending() {
  for (int i = 1; i < kSceneCount; ++i)
    if (kScenes[i - 1].id >= kScenes[i].id) return false;
  return true;
}
static_assert(Ascending(), "scene ids must ascend for the lookup");

}  // namespace

const StageScene* find_scene(int id) {
  const auto it =
      std::lower_bound(kScenes.begin(), kScenes.end(), id, [](const StageScene& s, int v) { return s.id < v; });
  return it != kScenes.end() && it->id == id ? &*it : nullptr;
}

std::span<const StageScene> stage_scenes() { return kScenes; }

std::span<const StageSpawn> scene_spawns(const StageScene& s) {
  return std::span<const StageSpawn>(kSpawns).subspan(s.first_spawn, s.spawn_count);
}

std::span<const StageAction> scene_actions(const StageScene& s) {
  return std::span<const StageAction>(kActions).subspan(s.first_action, s.action_count);
}
