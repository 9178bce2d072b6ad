// The raw AVI splitter's file layout: headers, streams and the movie chunks.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dshow/dshow_base.h"

struct AviStream {
  bool video;          // else PCM audio
  int index;           // the stream number in chunk names
  uint32_t scale, rate;
  uint32_t length;     // in scale/rate units
  uint32_t maxChunk;   // the largest chunk of the stream in the movie list
  D_CMediaType type;   // the output pin's type
  uint32_t bytesPerSecond;  // audio: block align x rate
};

struct AviLayout {
  std::vector<AviStream> streams;  // only those the splitter delivers
  int64_t moviStart = 0, moviEnd = 0;
  REFERENCE_TIME duration = 0;
};

// Reads up to n bytes at a position; returns the count read.
using AviRead = std::function<int32_t(int64_t position, int32_t n, uint8_t* out)>;

// S_OK with the layout; VFW_E_INVALID_FILE_FORMAT for a file that is not an
// AVI, has no movie list, or has a PCM track the sound buffers would refuse
// (channels 1-8, 100-200000 Hz, 8/16/24/32 bits, block align derived from them).
// Video: RGB24, RGB32, YUY2, UYVY, YVYU, YV12, NV12; other streams are left out.
HRESULT ParseAvi(const AviRead& read, int64_t length, AviLayout* out);

// A chunk of the movie list: stream number and data place; false at the end.
struct AviChunk {
  int stream;  // -1 for a chunk of no stream
  int64_t dataPos;
  uint32_t size;
  int64_t next;
};
bool NextAviChunk(const AviRead& read, const AviLayout& layout, int64_t pos, AviChunk* out);

// The time of a count of scale/rate units, in 100 ns, saturated.
REFERENCE_TIME AviUnitsToTime(uint64_t units, uint32_t scale, uint32_t rate);
