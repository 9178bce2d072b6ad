// The dialogue scene's portraits and windows, one of each per speaker.
#pragma once
#include "kind_table.h"

void SK_TAC_m(ObjRecord* r);
void SK_KAW_m(ObjRecord* r);
void SK_TAC_draw(ObjRecord* r);
void SK_KAW_draw(ObjRecord* r);
void register_dialogue_objects(KindTable* t);
