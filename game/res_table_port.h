// The engine calls of the resource loaders. Every call is written to the game
// trace. Without an attached engine (tests) graphs are stand-ins: numbered
// handles with sizes from the sheet table and the cuts.
#pragma once

int port_load_graph(const char* file);
int port_cut_graph(int x, int y, int w, int h, int src);
int port_query_graph_size(int graph, int* w, int* h);
// Deletes any handle by the kind it carries.
int port_destroy_graph(int handle);
int port_load_sound(const char* file, int buffers, int share);
int port_set_sound_volume(int volume, int handle);
int port_set_sound_loop_ms(int ms, int handle);
int port_play_sound(int handle, int mode, int from_start);
int port_stop_sound(int handle);
