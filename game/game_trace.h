// The game trace: off unless switched on; tests read what the game did from it
// (draws and their settings, quit tags; later creations, requests and stage events).
#pragma once
#include <string>
#include <vector>

void trace_enable(bool on);
bool trace_enabled();
void trace_clear();
const std::vector<std::string>& trace_lines();
// One line "<what> <text>" when the trace is on.
void trace_event(const char* what, const std::string& text);
// "create <text>" in the game trace.
void trace_create(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
