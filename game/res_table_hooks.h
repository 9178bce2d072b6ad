// Test hooks of the resource seam.
#pragma once

// Loads of this file fail (nullptr: none fails).
void res_port_fail_file(const char* file);
// Sounds become numbered stand-ins too, so that tests see their handles.
void res_port_fake_sounds(bool on);
// Graphs stay stand-ins while the engine runs (a game run without its data).
void res_port_fake_graphs(bool on);
// Stand-in handles not yet destroyed.
int res_port_live_handles();
// Called with each sound handle played and its play mode (nullptr: none).
void res_port_play_hook(void (*hook)(int handle, int mode));
// Forgets every stand-in and switches the hooks off.
void res_port_reset();
