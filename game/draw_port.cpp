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
