// The configuration reader from untrusted bytes: any length gives flags of 0
// or 1 and button numbers of 0 to 8.
#include <cstdint>
#include <cstdlib>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameConfig c;
  parse_config(data, size, &c);
  if (c.window_mode > 1 || c.vsync_wait > 1 || c.reserved_flag > 1 || c.colour32 > 1) std::abort();
  for (int32_t b : c.buttons)
    if (b < 0 || b > 8) std::abort();
  return 0;
}
