// The draw calls of the object pass. They go to the game trace; the engine's
// draw settings and rotated draw take their place once the engine has them.
#pragma once

void port_set_clip(int x1, int y1, int x2, int y2);
void port_set_filter(int mode);
void port_set_blend(int mode, int value);
// Rotated sprite draw at a screen position; the angle in degrees. The sprite
// index only names the draw in the trace.
void port_blit_rotated(int sprite, int x, int y, double scale, double angle_deg, int graph, int transparent);
