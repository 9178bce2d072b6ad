// The codecs behind the conversion streams.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/acm/acm.h"

// A source format checked as safe to decode.
struct AcmSource {
  WAVEFORMATEX f;
  uint32_t samplesPerBlock;  // per channel; 1 for PCM and G.711, per frame for MPEG (estimate)
  uint32_t bytesPerBlock;    // block align; MPEG: the format's block size
  uint16_t containerBits;    // PCM and EXTENSIBLE: bits per stored sample
  int numCoef;               // MS ADPCM
  int16_t coef[256][2];
};

// 0, or ACMERR_NOTPOSSIBLE for a tag without a codec or a header unsafe to decode.
// The bytes hold 18 + cbSize bytes.
MMRESULT ParseAcmSource(const uint8_t* format, AcmSource* out);

class AcmCodec {
 public:
  virtual ~AcmCodec() = default;
  // Decodes from the source and appends 16-bit PCM; returns the source bytes
  // taken (whole blocks for block codecs, everything for MPEG).
  virtual uint32_t Decode(const uint8_t* src, uint32_t length, std::vector<uint8_t>* out) = 0;
};

std::unique_ptr<AcmCodec> MakeBlockCodec(const AcmSource& source);
// Null when the decoder cannot be set up.
std::unique_ptr<AcmCodec> MakeMpegCodec(const AcmSource& source);
