// Until the game exists: start the engine with its window (headless without a
// display), keep it up for a moment, end it, and say where the log went.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zarvo.h"

namespace {

constexpr int kShowMs = 3000;

// The engine writes its log into the folder it was started from.
std::string LogPath() {
  char folder[4096];
  std::string path = getcwd(folder, sizeof folder) ? folder : ".";
  if (path.back() != '/') path += '/';
  return path + "Log.txt";
}

}  // namespace

int main() {
  const std::string log = LogPath();
  SetWindowTitle("もぐロッカ Ver1.20b");
  ChangeWindowMode(1);
  if (InitEngine() != 0) {
    std::fprintf(stderr, "mogurokka: the engine did not start; log: %s\n", log.c_str());
    return 1;
  }
  // Escape or closing the window ends the wait early.
  const int start = GetTimeMs();
  while (PumpMessages() == 0 && !CheckKeyDown(KEY_ESCAPE) && GetTimeMs() - start < kShowMs) WaitMilliseconds(16);
  EndEngine();
  std::printf("mogurokka: the engine started and ended; the game is not built yet.\n");
  std::printf("mogurokka: log: %s\n", log.c_str());
  return 0;
}
