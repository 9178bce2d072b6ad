// The game's draw calls. Each goes to the game trace when it is on, and to the
// engine once start-up has attached it (tests without an engine only trace).
#pragma once
#include <cstdint>

// The engine is running: calls reach it (start-up on, the end of the program off).
void port_attach_engine(bool on);
bool port_engine_attached();
// Off: clears, blits, boxes and text leave the engine out while the draw states
// still reach it (the sanitizer builds' full-game runs, which need no pictures).
void port_draw_pixels(bool on);

// Makes the game's nine fonts, sizes 12, 13, 16, 18, 20, 21, 24, 32 and 48
// (results are not checked: a failed font is -1).
void port_create_fonts();
// The font of that size; -1 for a size the game has not made.
int port_font_handle(int font_size);

void port_clear();
void port_set_clip(int x1, int y1, int x2, int y2);
void port_set_filter(int mode);
void port_set_blend(int mode, int value);
void port_set_brightness(int r, int g, int b);
// Rotated sprite draw at a screen position; the angle in degrees. The sprite
// index only names the draw in the trace.
void port_blit_rotated(int sprite, int x, int y, double scale, double angle_deg, int graph, int transparent);
// The same draw with the angle handed to the engine as it is, in radians.
void port_blit_rotated_rad(int sprite, int x, int y, double scale, double angle_rad, int graph, int transparent);
// Unscaled sprite draw with its top-left corner at a screen position.
void port_blit(int sprite, int x, int y, int graph, int transparent);
void port_blit_stretched(int sprite, int x1, int y1, int x2, int y2, int graph, int transparent);
// A filled box; colours as 8-bit channels.
void port_fill_box(int x1, int y1, int x2, int y2, int r, int g, int b);
// A line of text in the font of the given size; colours as 8-bit channels
// (an edge colour of 0, 0, 0 is none given).
void port_draw_text(int x, int y, const char* text, int font_size, int r, int g, int b, int er, int eg, int eb);
// printf-style text without an edge (at most 2047 bytes).
void port_draw_text_format(int x, int y, int font_size, int r, int g, int b, const char* format, ...)
    __attribute__((format(printf, 7, 8)));
