// The creators of every object family. Each fills the record its caller took
// from the family's finder; the player's takes none.
#pragma once
#include "objrecord.h"

// Player and shots.
void PL_MAIN_n();
void MT_SHOT_n(ObjRecord* r, double x, double y, double heading);
void MT_DEL_ET_n(ObjRecord* r, int variant, double x, double y);

// Enemy bullets.
void ET_GEN_n(ObjRecord* r, int colour, double x, double y, double heading, double speed);
void ET_STR_n(ObjRecord* r, int size_class, int colour, double x, double y, double heading, double speed);
void ET_ACC_n(ObjRecord* r, int size_class, int colour, double x, double y, double heading, double speed,
              double rate1, double limit1, double rate2, double limit2);
void ET_RDR_n(ObjRecord* r, int size_class, int first_frames, int colour, double x, double y, double heading,
              double speed, double rate1, double new_heading, double rate2, double limit2);
void ET_CRV_n(ObjRecord* r, int first_frames, int colour, double x, double y, double heading, double speed,
              double speed_rate, double turn, double speed_limit);

// Small enemies.
void EN_ZA_n(ObjRecord* r, int variant, int fire, double x, double y, double swing_phase, double swing_speed,
             double swing_amp);
void EN_ZB_n(ObjRecord* r, int variant, int fire, int straight_frames, int turning_frames, double x, double y,
             double heading, double speed, double turn_rate);
void EN_ZC_n(ObjRecord* r, int variant, int fire, int straight_frames, double x, double y, double heading,
             double speed, double accel);
void EN_TA_n1(ObjRecord* r, int variant, int hover_frames, double x, double y, double heading, double speed,
              double accel);
void EN_TC_n(ObjRecord* r, int variant, double x, double y, double heading, double speed, double accel);
void EN_TD_n(ObjRecord* r, int variant, double x, double y, double heading, double speed, double accel);

// Emitters.
void EG_1A_n(ObjRecord* r, int owner, double x, double y, double heading, double speed, double drift);
void EG_1C_n(ObjRecord* r, int owner, int n, double x, double y, double heading, double speed, double drift);

// Pick-ups.
void AT_LIFE_n(ObjRecord* r);

// Effects.
void FC_AURA_n(ObjRecord* r);
void FC_EXP_n(ObjRecord* r, int sub_kind, int layer, double x, double y);
void FC_HAJ_n(ObjRecord* r, int look, int variant, double x, double y);
void FC_HAT_n(ObjRecord* r, int look, int variant, double x, double y);
void FC_ENW_n(ObjRecord* r, int variant, int boss_slot);

// Dialogue scene and backgrounds.
void SK_TAC_n(ObjRecord* r, int speaker);
void SK_KAW_n(ObjRecord* r, int speaker);
void BG_BASE_n(ObjRecord* r, int variant);
void BG_SUB_n(ObjRecord* r, int variant);
