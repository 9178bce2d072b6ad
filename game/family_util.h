// Small shared steps of the object families: the sound request, and the
// creators' common fields.
#pragma once
#include <string>

#include "game_state.h"
#include "game_trace.h"
#include "objects.h"

// Asks the main loop to play a sound slot once at the end of the frame.
inline void request_se_slot(int slot) {
  GameState& g = G();
  if (slot < 0 || slot >= kSoundSlotCount) return;
  g.sounds[slot].request = 1;
  if (trace_enabled()) trace_event("sound", std::to_string(slot));
}

namespace fam {

// The graph of a sprite entry; -1 for an index outside the table.
inline int graph_of(int sprite) { return sprite >= 0 && sprite < kSpriteCount ? G().sprites[sprite].graph : -1; }

// Plays the sound slot once at the end of the frame.
inline void request_sound(int slot) { request_se_slot(slot); }

// The fields every creator sets: claimed, alive, the kind, the slot the finder
// found, no kill request, both step pairs at 0.
inline void claim(ObjRecord* r, int kind) {
  r->vacant = 0;
  r->alive = 1;
  r->kind = kind;
  r->kill = 0;
  r->slot = G().last_found;
  r->state = {0, 0};
  r->step = {0, 0};
}

// A creator that rejected an argument: the quit tag, and the record removed so
// that no update reads the bad value.
inline void reject(ObjRecord* r, const char* tag) {
  set_quit_tag(tag);
  kill_obj(r);
}

}  // namespace fam
