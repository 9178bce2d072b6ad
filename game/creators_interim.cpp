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












