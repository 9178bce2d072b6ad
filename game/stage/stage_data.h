// The stage as constant data: one record per scene id, with its movement, its
// every-frame settings, its timed actions and spawns, and its exits.
#pragma once
#include <cstdint>
#include <span>

// The six small-enemy creators a spawn can call.
enum class SpawnCreator : uint8_t { ZA, ZB, ZC, TA, TC, TD };

// One timed enemy: fires when the scene counter is B + n. The creator takes the
// values it uses, in its own order (fire only the three small kinds; t1 the
// first phase of ZB and ZC or the second phase of TA; t2 the turning of ZB).
struct StageSpawn {
  int16_t n = 0;
  SpawnCreator creator = SpawnCreator::ZA;
  int8_t variant = 0;
  int8_t fire = 0;
  int16_t t1 = 0, t2 = 0;
  double x = 0, y = 0;
  double a = 0, b = 0, c = 0;
};

enum class ActionKind : uint8_t {
  EraseBullets,
  EventOn,
  EventOff,
  Boss,       // arg 0 to 4: boss A to E
  StopMusic,
  PlayMusic,  // arg: music slot
  Caption,    // arg: the music slot whose caption shows
  StaffLine,  // arg: line 0 to 11
};

struct StageAction {
  int16_t n = 0;
  ActionKind kind = ActionKind::EraseBullets;
  int8_t arg = 0;
};

enum class ExitCond : uint8_t { Always, FadeDone, Endless, NotEndless };

struct StageExit {
  int16_t next = 0;
  int16_t k = -1;  // minimum after B; -1 none
  ExitCond cond = ExitCond::Always;
  uint8_t wait = 0;
};

// Scenes whose body is a fixed sequence rather than a timed list.
enum class SceneBody : uint8_t { Timed, Reset, Load, Create, Init, Save, Title };

enum class RoundTwo : uint8_t { Keep, Clear, SetIfEndless };

struct StageScene {
  int16_t id = 0;
  SceneBody body = SceneBody::Timed;
  bool moves = true;
  int16_t base = 0;
  double scroll_step = 0, scroll_limit = 0;
  bool has_brightness = false;
  double bright_step = 0, bright_limit = 0;
  // Every-frame settings.
  int8_t opponent = -1;  // -1 leaves opponent_set alone
  RoundTwo round_two = RoundTwo::Keep;
  bool fade_in = false;  // fade up by 3.5 to 255 and score 0
  int16_t first_action = 0, action_count = 0;
  int16_t first_spawn = 0, spawn_count = 0;
  int16_t continuation = -1;  // scene whose timed list and exit follow
  StageExit exits[2] = {};
  int8_t exit_count = 1;
};

// The record of a scene id; nullptr for an id without one.
const StageScene* find_scene(int id);
std::span<const StageScene> stage_scenes();
std::span<const StageSpawn> scene_spawns(const StageScene& s);
std::span<const StageAction> scene_actions(const StageScene& s);
