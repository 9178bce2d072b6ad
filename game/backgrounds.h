// The scrolling backgrounds: a base layer and a sub layer of two records each.
#pragma once
#include "kind_table.h"

void BG_BASE_m(ObjRecord* r);
void BG_SUB_m(ObjRecord* r);
void BG_draw(ObjRecord* r);
void register_backgrounds(KindTable* t);
