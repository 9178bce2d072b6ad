// Enemy bullets: five kinds with one look table, one spawn ease, one fade when
// erased, one removal at the field edge and one hit test against the player;
// and the fire patterns of the small enemies.
#pragma once
#include "objects.h"

void ET_GEN_m(ObjRecord* r);
void ET_STR_m(ObjRecord* r);
void ET_ACC_m(ObjRecord* r);
void ET_RDR_m(ObjRecord* r);
void ET_CRV_m(ObjRecord* r);
void ET_NX_common_hm(ObjRecord* r);
void EN_COM_ETamd(ObjRecord* enemy);

void register_bullet_kinds(ObjFn* update, ObjFn* draw);
