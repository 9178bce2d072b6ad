#include "game_trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool enabled = false;
std::vector<std::string> lines;
}  // namespace

void trace_enable(bool on) { enabled = on; }
bool trace_enabled() { return enabled; }
void trace_clear() { lines.clear(); }
const std::vector<std::string>& trace_lines() { return lines; }

void trace_event(const char* what, const std::string& text) {
  if (!enabled) return;
  lines.push_back(std::string(what) + " " + text);
}

void trace_create(const char* fmt, ...) {
  if (!trace_enabled()) return;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  trace_event("create", buf);
}
