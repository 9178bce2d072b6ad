// Life pick-ups: items that drift in from an edge and refill the life gauge.
#pragma once
#include "kind_table.h"

void AT_LIFE_m(ObjRecord* r);
void AT_LIFE_draw(ObjRecord* r);
void register_pickups(KindTable* t);
