// Object pools: finders, the update and draw passes, and the routines every
// object family shares.
#pragma once
#include "objrecord.h"

using ObjFn = void (*)(ObjRecord*);

void reset_pools();
// Zeroes one record; every creator starts with it.
void clear_obj(ObjRecord* r);

// Index of the first vacant record of a pool; when none is vacant, the pool's
// spare record (its count), after setting the pool's quit tag.
int vacant_en();
int vacant_eg();
int vacant_mt();
int vacant_et();
int vacant_at();
int vacant_fc();

bool update_all();
void draw_objects();
void draw_obj(ObjRecord* r);

void kill_obj(ObjRecord* r);
void set_obj_look(ObjRecord* r, uint8_t generic, int sprite, int blend_mode, double blend_value);
void init_menu_actor(ObjRecord* r, int draw_kind, double x, double y, int sprite, int blend_mode, double blend_value);
void erase_all_et();
void snap_base_pos(ObjRecord* r);
void wobble_step(ObjRecord* r);
bool is_off_field(const ObjRecord* r, double margin);
void clear_step_table(ScriptTable* t);

bool step_after(StepPair* p, int n);
bool step_goto_after(StepPair* p, int n, int s);
bool step_if(StepPair* p, bool c);
bool step_goto_if(StepPair* p, int s, bool c);
bool step_goto_after_if(StepPair* p, bool c, int n, int s);
