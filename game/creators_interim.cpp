// Interim creators of families not built yet: each claims its record with the
// family's kind and nothing else, so pools fill as they will. A family's own
// source replaces its lines here.
#include "creators.h"
#include "game_state.h"
#include "objects.h"

namespace {

void Claim(ObjRecord* r, int kind) {
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = kind;
  r->slot = G().last_found;
}

}  // namespace

void PL_MAIN_n() {}

void MT_SHOT_n(ObjRecord* r, double, double, double) { Claim(r, MT_SHOT); }

void MT_DEL_ET_n(ObjRecord* r, int, double, double) { Claim(r, MT_DEL_ET); }

void ET_GEN_n(ObjRecord* r, int, double, double, double, double) { Claim(r, ET_GEN); }

void ET_STR_n(ObjRecord* r, int, int, double, double, double, double) { Claim(r, ET_STR); }

void ET_ACC_n(ObjRecord* r, int, int, double, double, double, double, double, double, double, double) {
  Claim(r, ET_ACC);
}

void ET_RDR_n(ObjRecord* r, int, int, int, double, double, double, double, double, double, double, double) {
  Claim(r, ET_RDR);
}

void ET_CRV_n(ObjRecord* r, int, int, double, double, double, double, double, double, double) { Claim(r, ET_CRV); }

void EN_ZA_n(ObjRecord* r, int, int, double, double, double, double, double) { Claim(r, EN_ZA); }

void EN_ZB_n(ObjRecord* r, int, int, int, int, double, double, double, double, double) { Claim(r, EN_ZB); }

void EN_ZC_n(ObjRecord* r, int, int, int, double, double, double, double, double) { Claim(r, EN_ZC); }

void EN_TA_n1(ObjRecord* r, int, int, double, double, double, double, double) { Claim(r, EN_TA); }

void EN_TC_n(ObjRecord* r, int, double, double, double, double, double) { Claim(r, EN_TC); }

void EN_TD_n(ObjRecord* r, int, double, double, double, double, double) { Claim(r, EN_TD); }

void EG_1A_n(ObjRecord* r, int, double, double, double, double, double) { Claim(r, EG_1A); }

void EG_1C_n(ObjRecord* r, int, int, double, double, double, double, double) { Claim(r, EG_1C); }

void AT_LIFE_n(ObjRecord* r) { Claim(r, AT_LIFE); }

void FC_AURA_n(ObjRecord* r) { Claim(r, FC_AURA); }

void FC_EXP_n(ObjRecord* r, int, int, double, double) { Claim(r, FC_EXP); }

void FC_HAJ_n(ObjRecord* r, int, int, double, double) { Claim(r, FC_HAJ); }

void FC_HAT_n(ObjRecord* r, int, int, double, double) { Claim(r, FC_HAT); }

void FC_ENW_n(ObjRecord* r, int, int) { Claim(r, FC_ENW); }

void SK_TAC_n(ObjRecord* r, int) { Claim(r, SK_TAC); }

void SK_KAW_n(ObjRecord* r, int) { Claim(r, SK_KAW); }

void BG_BASE_n(ObjRecord* r, int) { Claim(r, BG_BASE); }

void BG_SUB_n(ObjRecord* r, int) { Claim(r, BG_SUB); }
