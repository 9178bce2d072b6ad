#include "draw_port.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "game_trace.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

bool attached = false;
bool pixels = true;
int blend_mode = 0;
int blend_value = 255;

struct FontSpec {
  int size, thick, type;
};
constexpr int kFontCount = 9;
constexpr FontSpec kFontSpecs[kFontCount] = {
    {12, 1, 0}, {13, 3, 3}, {16, 4, 2}, {18, 4, 2}, {20, 5, 3}, {21, 5, 3}, {24, 6, 3}, {32, 9, 3}, {48, 11, 3},
};
int font_handles[kFontCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

int Pack(int r, int g, int b) { return static_cast<int>(PackScreenColor(r, g, b)); }

}  // namespace

void port_attach_engine(bool on) { attached = on; }
bool port_engine_attached() { return attached; }
void port_draw_pixels(bool on) { pixels = on; }

void port_create_fonts() {
  for (int f = 0; f < kFontCount; ++f) {
    const FontSpec& s = kFontSpecs[f];
    font_handles[f] = attached ? CreateFontToHandle("ＭＳ ゴシック", s.size, s.thick, s.type, -1, -1, 0, -1) : -1;
    if (trace_enabled()) trace_event("CreateFontToHandle", Format("%d %d %d", s.size, s.thick, s.type));
  }
}

int port_font_handle(int font_size) {
  for (int f = 0; f < kFontCount; ++f)
    if (kFontSpecs[f].size == font_size) return font_handles[f];
  return -1;
}

void port_clear() {
  if (trace_enabled()) trace_event("ClearDrawingTarget", "");
  if (attached && pixels) ClearDrawingTarget(nullptr);
}

void port_set_clip(int x1, int y1, int x2, int y2) {
  if (trace_enabled()) trace_event("SetDrawingClip", Format("%d %d %d %d", x1, y1, x2, y2));
  if (attached) SetDrawingClip(x1, y1, x2, y2);
}

void port_set_filter(int mode) {
  if (trace_enabled()) trace_event("SetDrawingFilter", Format("%d", mode));
  if (attached) SetDrawingFilter(mode);
}

void port_set_blend(int mode, int value) {
  blend_mode = mode;
  blend_value = value;
  if (attached) SetDrawingBlend(mode, value);
}

void port_set_brightness(int r, int g, int b) {
  if (trace_enabled()) trace_event("SetDrawingBrightness", Format("%d %d %d", r, g, b));
  if (attached) SetDrawingBrightness(r, g, b);
}

void port_blit_rotated(int sprite, int x, int y, double scale, double angle_deg, int graph, int transparent) {
  if (trace_enabled())
    trace_event("BlitGraphRotated", Format("sprite=%d x=%d y=%d scale=%g angle=%g blend=%d/%d graph=%d trans=%d", sprite,
                                           x, y, scale, angle_deg, blend_mode, blend_value, graph, transparent));
  if (attached && pixels) BlitGraphRotated(x, y, scale, angle_deg * kPi / 180.0, graph, transparent, 0);
}

void port_blit_rotated_rad(int sprite, int x, int y, double scale, double angle_rad, int graph, int transparent) {
  if (trace_enabled())
    trace_event("BlitGraphRotated", Format("sprite=%d x=%d y=%d scale=%g rad=%g blend=%d/%d graph=%d trans=%d", sprite, x,
                                           y, scale, angle_rad, blend_mode, blend_value, graph, transparent));
  if (attached && pixels) BlitGraphRotated(x, y, scale, angle_rad, graph, transparent, 0);
}

void port_blit(int sprite, int x, int y, int graph, int transparent) {
  if (trace_enabled())
    trace_event("BlitGraph", Format("sprite=%d x=%d y=%d blend=%d/%d graph=%d trans=%d", sprite, x, y, blend_mode,
                                    blend_value, graph, transparent));
  if (attached && pixels) BlitGraph(x, y, graph, transparent);
}

void port_blit_stretched(int sprite, int x1, int y1, int x2, int y2, int graph, int transparent) {
  if (trace_enabled())
    trace_event("BlitGraphStretched", Format("sprite=%d %d %d %d %d blend=%d/%d graph=%d trans=%d", sprite, x1, y1, x2,
                                             y2, blend_mode, blend_value, graph, transparent));
  if (attached && pixels) BlitGraphStretched(x1, y1, x2, y2, graph, transparent);
}

void port_fill_box(int x1, int y1, int x2, int y2, int r, int g, int b) {
  if (trace_enabled())
    trace_event("DrawRectangle",
                Format("%d %d %d %d colour=%d,%d,%d blend=%d/%d", x1, y1, x2, y2, r, g, b, blend_mode, blend_value));
  if (attached && pixels) DrawRectangle(x1, y1, x2, y2, PackScreenColor(r, g, b), 1);
}

void port_draw_text(int x, int y, const char* text, int font_size, int r, int g, int b, int er, int eg, int eb) {
  if (trace_enabled())
    trace_event("DrawFontText", Format("x=%d y=%d font%d colour=%d,%d,%d edge=%d,%d,%d blend=%d/%d ", x, y, font_size, r,
                                       g, b, er, eg, eb, blend_mode, blend_value) +
                                    (text ? text : ""));
  if (attached && pixels && text) DrawFontText(x, y, text, Pack(r, g, b), port_font_handle(font_size), er | eg | eb ? Pack(er, eg, eb) : 0, 0);
}

void port_draw_text_format(int x, int y, int font_size, int r, int g, int b, const char* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (trace_enabled())
    trace_event("DrawFontTextFormat", Format("x=%d y=%d font%d colour=%d,%d,%d blend=%d/%d ", x, y, font_size, r, g, b,
                                             blend_mode, blend_value) +
                                          text);
  if (attached && pixels) DrawFontTextFormat(x, y, Pack(r, g, b), port_font_handle(font_size), "%s", text);
}
