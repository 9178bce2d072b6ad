// The player, its shots and the bullet eraser, with the weapon kinds that
// nothing creates (their entries do nothing).
#pragma once
#include "objects.h"

void PL_MAIN_m(ObjRecord* r);
void MT_SHOT_m(ObjRecord* r);
void MT_DEL_ET_m(ObjRecord* r);
void MT_DEL_ET_draw(ObjRecord* r);

// Puts the shot kinds' updates and draws into the tables indexed by kind.
void register_player_kinds(ObjFn* update, ObjFn* draw);

// Asks the main loop to play a sound slot once at the end of the frame.
void request_se_slot(int slot);
// "create <text>" in the game trace.
void trace_create(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
