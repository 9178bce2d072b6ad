// Block decoders: MS ADPCM, IMA ADPCM, A-law, mu-law and PCM of 8 to 32 bits.
// Each takes whole source blocks and gives 16-bit samples.
#include <algorithm>
#include <cstring>

#include "platform/acm/acm_internal.h"

namespace {

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

void Append(std::vector<uint8_t>* out, int16_t s) {
  out->push_back(static_cast<uint8_t>(s & 0xFF));
  out->push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
}

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

int16_t MulawSample(uint8_t u) {
  u = static_cast<uint8_t>(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

int16_t AlawSample(uint8_t a) {
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  int seg = (a & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    if (seg > 1) t <<= seg - 1;
  }
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

class BlockCodec : public AcmCodec {
 public:
  explicit BlockCodec(const AcmSource& s) : s_(s) {}
  uint32_t Decode(const uint8_t* src, uint32_t length, std::vector<uint8_t>* out) override {
    const uint32_t block = s_.bytesPerBlock;
    const uint32_t blocks = length / block;
    out->reserve(out->size() + static_cast<size_t>(blocks) * s_.samplesPerBlock * s_.f.nChannels * 2);
    for (uint32_t b = 0; b < blocks; ++b) DecodeBlock(src + static_cast<size_t>(b) * block, out);
    return blocks * block;
  }

 private:
  void DecodeBlock(const uint8_t* p, std::vector<uint8_t>* out) {
    switch (s_.f.wFormatTag) {
      case WAVE_FORMAT_ALAW:
        for (uint32_t i = 0; i < s_.bytesPerBlock; ++i) Append(out, AlawSample(p[i]));
        return;
      case WAVE_FORMAT_MULAW:
        for (uint32_t i = 0; i < s_.bytesPerBlock; ++i) Append(out, MulawSample(p[i]));
        return;
      case WAVE_FORMAT_ADPCM:
        MsAdpcm(p, out);
        return;
      case WAVE_FORMAT_IMA_ADPCM:
        ImaAdpcm(p, out);
        return;
      default:
        Pcm(p, out);
        return;
    }
  }

  // Stored samples of any container width to their top 16 bits.
  void Pcm(const uint8_t* p, std::vector<uint8_t>* out) {
    const uint32_t bytes = s_.containerBits / 8;
    for (uint32_t c = 0; c < s_.f.nChannels; ++c, p += bytes) {
      if (bytes == 1) {
        Append(out, static_cast<int16_t>((p[0] - 128) * 256));
      } else {
        Append(out, S16(p + bytes - 2));
      }
    }
  }

  void MsAdpcm(const uint8_t* p, std::vector<uint8_t>* out) {
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                       768, 614, 512, 409, 307, 230, 230, 230};
    const int ch = s_.f.nChannels;
    int pred[2], delta[2], s1[2], s2[2];
    bool silent = false;
    for (int c = 0; c < ch; ++c) {
      pred[c] = p[c];
      // A predictor outside the table makes the block silent.
      if (pred[c] >= s_.numCoef) silent = true;
      delta[c] = S16(p + ch + 2 * c);
      s1[c] = S16(p + 3 * ch + 2 * c);
      s2[c] = S16(p + 5 * ch + 2 * c);
    }
    const uint32_t spb = s_.samplesPerBlock;
    if (silent) {
      for (uint32_t i = 0; i < spb * ch; ++i) Append(out, 0);
      return;
    }
    for (int c = 0; c < ch; ++c) Append(out, static_cast<int16_t>(s2[c]));
    for (int c = 0; c < ch; ++c) Append(out, static_cast<int16_t>(s1[c]));
    const uint8_t* data = p + 7 * ch;
    const uint32_t nibbles = (spb - 2) * ch;
    for (uint32_t i = 0; i < nibbles; ++i) {
      const int c = static_cast<int>(i % ch);
      int n = (data[i / 2] >> ((i & 1) ? 0 : 4)) & 0x0F;
      int signedN = n >= 8 ? n - 16 : n;
      int64_t predicted =
          (static_cast<int64_t>(s1[c]) * s_.coef[pred[c]][0] + static_cast<int64_t>(s2[c]) * s_.coef[pred[c]][1]) >> 8;
      int16_t sample = Clamp16(predicted + static_cast<int64_t>(signedN) * delta[c]);
      s2[c] = s1[c];
      s1[c] = sample;
      int64_t d = (static_cast<int64_t>(kAdapt[n]) * delta[c]) >> 8;
      delta[c] = static_cast<int>(std::clamp<int64_t>(d, 16, 0x00FFFFFF));
      Append(out, sample);
    }
  }

  void ImaAdpcm(const uint8_t* p, std::vector<uint8_t>* out) {
    static constexpr int kIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr int kStep[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    const uint32_t ch = s_.f.nChannels;
    const uint32_t spb = s_.samplesPerBlock;
    // Decoded per channel, then interleaved.
    samples_.assign(static_cast<size_t>(spb) * ch, 0);
    for (uint32_t c = 0; c < ch; ++c) {
      int predictor = S16(p + 4 * c);
      int index = std::min<int>(p[4 * c + 2], 88);
      samples_[c] = static_cast<int16_t>(predictor);
      const uint8_t* data = p + 4 * ch;
      for (uint32_t i = 1; i < spb; ++i) {
        const uint32_t k = i - 1;  // nibble number within the channel
        const uint8_t byte = data[(k / 8) * 4 * ch + 4 * c + (k % 8) / 2];
        const int n = (k & 1) ? (byte >> 4) : (byte & 0x0F);
        const int step = kStep[index];
        int diff = step >> 3;
        if (n & 4) diff += step;
        if (n & 2) diff += step >> 1;
        if (n & 1) diff += step >> 2;
        predictor = Clamp16((n & 8) ? predictor - diff : predictor + diff);
        index = std::clamp(index + kIndex[n & 7], 0, 88);
        samples_[static_cast<size_t>(i) * ch + c] = static_cast<int16_t>(predictor);
      }
    }
    for (int16_t s : samples_) Append(out, s);
  }

  AcmSource s_;
  std::vector<int16_t> samples_;
};

}  // namespace

std::unique_ptr<AcmCodec> MakeBlockCodec(const AcmSource& source) { return std::make_unique<BlockCodec>(source); }
