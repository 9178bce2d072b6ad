// Effects: the player's aura, explosions, bursts and the boss glow.
#pragma once
#include "kind_table.h"

void FC_AURA_m(ObjRecord* r);
void FC_EXP_m(ObjRecord* r);
void FC_HAJ_m(ObjRecord* r);
void FC_HAT_m(ObjRecord* r);
void FC_ENW_m(ObjRecord* r);
void FC_AURA_draw(ObjRecord* r);
void FC_EXP_draw(ObjRecord* r);
void FC_HAJ_draw(ObjRecord* r);
void FC_HAT_draw(ObjRecord* r);
void FC_ENW_draw(ObjRecord* r);
void register_effects(KindTable* t);
