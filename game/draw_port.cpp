#include "draw_port.h"

#include <cstdarg>
#include <cstdio>

#include "game_trace.h"

namespace {
int blend_mode = 0;
int blend_value = 255;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
}  // namespace

void port_set_clip(int x1, int y1, int x2, int y2) {
  if (trace_enabled()) trace_event("SetDrawingClip", Format("%d %d %d %d", x1, y1, x2, y2));
}

void port_set_filter(int mode) {
  if (trace_enabled()) trace_event("SetDrawingFilter", Format("%d", mode));
}

void port_set_blend(int mode, int value) {
  blend_mode = mode;
  blend_value = value;
}

void port_blit_rotated(int sprite, int x, int y, double scale, double angle_deg, int graph, int transparent) {
  if (!trace_enabled()) return;
  trace_event("BlitGraphRotated", Format("sprite=%d x=%d y=%d scale=%g angle=%g blend=%d/%d graph=%d trans=%d", sprite,
                                         x, y, scale, angle_deg, blend_mode, blend_value, graph, transparent));
}

void port_blit_rotated_rad(int sprite, int x, int y, double scale, double angle_rad, int graph, int transparent) {
  if (!trace_enabled()) return;
  trace_event("BlitGraphRotated", Format("sprite=%d x=%d y=%d scale=%g rad=%g blend=%d/%d graph=%d trans=%d", sprite, x,
                                         y, scale, angle_rad, blend_mode, blend_value, graph, transparent));
}

void port_blit(int sprite, int x, int y, int graph, int transparent) {
  if (!trace_enabled()) return;
  trace_event("BlitGraph", Format("sprite=%d x=%d y=%d blend=%d/%d graph=%d trans=%d", sprite, x, y, blend_mode,
                                  blend_value, graph, transparent));
}

void port_set_brightness(int r, int g, int b) {
  if (trace_enabled()) trace_event("SetDrawingBrightness", Format("%d %d %d", r, g, b));
}

void port_draw_text(int x, int y, const char* text, int font_size, int r, int g, int b, int er, int eg, int eb) {
  if (!trace_enabled()) return;
  trace_event("DrawFontText", Format("x=%d y=%d font%d colour=%d,%d,%d edge=%d,%d,%d blend=%d/%d ", x, y, font_size, r,
                                     g, b, er, eg, eb, blend_mode, blend_value) +
                                  (text ? text : ""));
}
