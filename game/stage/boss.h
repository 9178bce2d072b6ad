// The stage handler and the bosses' creators and scripts.
#pragma once
#include "objrecord.h"
#include "stage_state.h"

void STG1_scene_m(StageState* s);

void EN_BSA_n(ObjRecord* r);
void EN_BSB_n(ObjRecord* r);
void EN_BSC_n(ObjRecord* r);
void EN_BSD_n(ObjRecord* r);
void EN_BSE_n(ObjRecord* r);

void EN_BSA_m(ObjRecord* r);
void EN_BSB_m(ObjRecord* r);
void EN_BSB2_m(ObjRecord* r);
void EN_BSC_m(ObjRecord* r);
void EN_BSC2_m(ObjRecord* r);
void EN_BSD_m(ObjRecord* r);
void EN_BSE_m(ObjRecord* r);
void EN_BSE2_m(ObjRecord* r);
