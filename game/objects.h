// Object pools: finders, the update and draw passes, and the routines every
// object family shares.
#pragma once
#include "objrecord.h"

using ObjFn = void (*)(ObjRecord*);

void reset_pools();
// Zeroes one record; every creator starts with it.
void clear_obj(ObjRecord* r);

int _EN_F1();
int _EG_F1();
int _MT_F1();
int _ET_F1();
int _AT_F1();
int _FC_F1();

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
