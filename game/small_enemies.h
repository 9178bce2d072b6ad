// The small enemies of the stage's waves: one movement law per kind, a fire
// pattern, death by player shots with a score point, and a fade-out.
#pragma once
#include "objects.h"

void EN_ZA_m(ObjRecord* r);
void EN_ZB_m(ObjRecord* r);
void EN_ZC_m(ObjRecord* r);
// Kinds 30 to 33.
void EN_TA_m(ObjRecord* r);

void register_enemy_kinds(ObjFn* update, ObjFn* draw);
