// Until the game exists: start the engine with its window (headless without a
// display), show it for a moment, end it, and say where the log went.
#include <cstdio>
#include <cstring>
#include <string>

#include "zarvo.h"

namespace {

constexpr int kShowMs = 3000;

std::string LogPath() {
  std::string folder = CodePageToUtf8(932, GetLogFolder());
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Log.txt";
}

}  // namespace

int main() {
  SetWindowTitle("もぐロッカ Ver1.20b");
  ChangeWindowMode(1);
  if (InitEngine() != 0) {
    std::fprintf(stderr, "mogurokka: the engine did not start; log: %s\n", LogPath().c_str());
    return 1;
  }
  const std::string log = LogPath();
  const bool headless = std::strcmp(GetWindowBackendName(), "headless") == 0;
  if (!headless) {
    // Escape or closing the window ends the wait early.
    const int start = GetTimeMs();
    while (PumpMessages() == 0 && !CheckKeyDown(DIK_ESCAPE) && GetTimeMs() - start < kShowMs) WaitMilliseconds(16);
  }
  EndEngine();
  std::printf("mogurokka: the engine started and ended (%s window); the game is not built yet.\n",
              headless ? "headless" : "SDL");
  std::printf("mogurokka: log: %s\n", log.c_str());
  return 0;
}
