// The load routines of the resource tables: sprite sheets and their cuts, sound
// effects and the music slots.
#pragma once
#include "game_state.h"

bool load_sprite_file(SpriteEntry* entry, const char* file);
bool cut_sprite(SpriteEntry* entry, int sheet_index, int x, int y, int w, int h);
bool cut_anim_sprite(SpriteEntry* entry, int sheet_index, int x, int y, int w, int h, int next, int frames);
// Replaces the slot's sound; the load result is not tested.
bool load_sound_slot(BgmSlot* slot, int loop_ms, const char* file);
// Stops the five music slots and plays this one from its start: looping when it
// has a loop point, else once.
void play_bgm(BgmSlot* slot);
void stop_all_bgm();
// The eight game sheets with their cuts, then the sound effects.
void load_all_res();
// The two stage sheets with their cuts.
void load_stage_res();
// The boot logo and the title picture with its cuts into entry 14; false (with
// the quit tag) when the sheet cannot be loaded.
bool load_boot_res();
bool load_title_res();
