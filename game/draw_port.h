// The draw calls of the object pass. They go to the game trace; the engine's
// draw settings and rotated draw take their place once the engine has them.
#pragma once

void port_set_clip(int x1, int y1, int x2, int y2);
void port_set_filter(int mode);
void port_set_blend(int mode, int value);
// Rotated sprite draw at a screen position; the angle in degrees. The sprite
// index only names the draw in the trace.
void port_blit_rotated(int sprite, int x, int y, double scale, double angle_deg, int graph, int transparent);
// The same draw with the angle handed to the engine as it is, in radians.
void port_blit_rotated_rad(int sprite, int x, int y, double scale, double angle_rad, int graph, int transparent);
// Unscaled sprite draw with its top-left corner at a screen position.
void port_blit(int sprite, int x, int y, int graph, int transparent);
void port_set_brightness(int r, int g, int b);
// A line of text in the font of the given size; colours as 8-bit channels.
void port_draw_text(int x, int y, const char* text, int font_size, int r, int g, int b, int er, int eg, int eb);
