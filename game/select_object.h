// The three-item select object; nothing creates it.
#pragma once
#include "kind_table.h"

void SP_SEL_m(ObjRecord* r);
void SP_SEL_draw(ObjRecord* r);
void register_select_object(KindTable* t);
