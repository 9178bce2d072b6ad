// Emitters: orbs a boss places that fly in, fire on their own and fade.
#pragma once
#include "kind_table.h"

void EG_COM_look(ObjRecord* r);
void EG_1A_m(ObjRecord* r);
void EG_1C_m(ObjRecord* r);
void register_emitters(KindTable* t);
