// The high-score reader from untrusted bytes, and the check value of what it
// read against every salt the game can draw at the ends of its range.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t score = parse_record(data, size);
  if (size < 8 && score != 0) std::abort();
  for (int32_t salt : {30000000, 60000000}) {
    const int32_t check = record_check(score, salt);
    if (check <= -123456 || check >= 123456) std::abort();
    uint8_t out[kRecordBytes];
    encode_record(score, salt, out);
    if (parse_record(out, sizeof out) != score) std::abort();
  }
  return 0;
}
