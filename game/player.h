// The player, its shots and the bullet eraser, with the weapon kinds that
// nothing creates (their entries do nothing).
#pragma once
#include "family_util.h"
#include "game_trace.h"
#include "objects.h"

void PL_MAIN_m(ObjRecord* r);
void MT_SHOT_m(ObjRecord* r);
void MT_DEL_ET_m(ObjRecord* r);
void MT_DEL_ET_draw(ObjRecord* r);

// Puts the shot kinds' updates and draws into the tables indexed by kind.
void register_player_kinds(ObjFn* update, ObjFn* draw);
