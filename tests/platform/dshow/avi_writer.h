// Writes small raw AVI files for tests: one video stream of uncompressed or
// YUV frames and an optional PCM stream, interleaved one chunk each per frame.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct AviVideo {
  uint32_t compression = 0;  // 0: BI_RGB, else a FourCC
  int bitCount = 24;
  int width = 4, height = 4;  // a negative height: top-down
  uint32_t scale = 1, rate = 10;
  int32_t lengthOverride = -1;  // the frame count the header claims (-1: the real one)
  std::vector<std::vector<uint8_t>> frames;
};

struct AviAudio {
  uint16_t tag = 1, channels = 1;
  uint32_t rate = 8000;
  uint16_t blockAlign = 2, bits = 16;
  std::vector<std::vector<uint8_t>> chunks;  // one per video frame (or alone)
};

class AviWriter {
 public:
  static std::vector<uint8_t> Write(const AviVideo* v, const AviAudio* a) {
    AviWriter w;
    w.Tag("RIFF");
    const size_t riff = w.Size();
    w.Tag("AVI ");
    w.Tag("LIST");
    const size_t hdrl = w.Size();
    w.Tag("hdrl");
    w.Tag("avih");
    w.U32(56);
    w.U32(v ? static_cast<uint32_t>(1000000ull * v->scale / v->rate) : 0);
    for (int i = 0; i < 3; ++i) w.U32(0);
    w.U32(v ? static_cast<uint32_t>(v->frames.size()) : 0);
    w.U32(0);
    w.U32((v ? 1 : 0) + (a ? 1 : 0));
    w.U32(0);
    w.U32(v ? static_cast<uint32_t>(v->width) : 0);
    w.U32(v ? static_cast<uint32_t>(v->height < 0 ? -v->height : v->height) : 0);
    for (int i = 0; i < 4; ++i) w.U32(0);
    if (v) {
      w.Tag("LIST");
      const size_t strl = w.Size();
      w.Tag("strl");
      w.Tag("strh");
      w.U32(56);
      w.Tag("vids");
      w.U32(v->compression);
      w.U32(0), w.U32(0), w.U32(0);
      w.U32(v->scale), w.U32(v->rate), w.U32(0);
      w.U32(v->lengthOverride >= 0 ? static_cast<uint32_t>(v->lengthOverride) : static_cast<uint32_t>(v->frames.size()));
      w.U32(0), w.U32(0), w.U32(0), w.U32(0), w.U32(0);
      w.Tag("strf");
      w.U32(40);
      w.U32(40);
      w.U32(static_cast<uint32_t>(v->width));
      w.U32(static_cast<uint32_t>(v->height));
      w.U16(1);
      w.U16(static_cast<uint16_t>(v->bitCount));
      w.U32(v->compression);
      w.U32(v->frames.empty() ? 0 : static_cast<uint32_t>(v->frames[0].size()));
      for (int i = 0; i < 4; ++i) w.U32(0);
      w.End(strl);
    }
    if (a) {
      w.Tag("LIST");
      const size_t strl = w.Size();
      w.Tag("strl");
      w.Tag("strh");
      w.U32(56);
      w.Tag("auds");
      w.U32(0);
      w.U32(0), w.U32(0), w.U32(0);
      w.U32(a->blockAlign), w.U32(a->blockAlign * a->rate), w.U32(0);
      size_t bytes = 0;
      for (const auto& c : a->chunks) bytes += c.size();
      w.U32(a->blockAlign ? static_cast<uint32_t>(bytes / a->blockAlign) : 0);
      w.U32(0), w.U32(0), w.U32(a->blockAlign), w.U32(0), w.U32(0);
      w.Tag("strf");
      w.U32(18);
      w.U16(a->tag), w.U16(a->channels);
      w.U32(a->rate), w.U32(a->blockAlign * a->rate);
      w.U16(a->blockAlign), w.U16(a->bits), w.U16(0);
      w.End(strl);
    }
    w.End(hdrl);
    w.Tag("LIST");
    const size_t movi = w.Size();
    w.Tag("movi");
    const size_t count = std::max(v ? v->frames.size() : 0, a ? a->chunks.size() : 0);
    for (size_t i = 0; i < count; ++i) {
      if (v && i < v->frames.size()) w.Chunk("00db", v->frames[i]);
      if (a && i < a->chunks.size()) w.Chunk(v ? "01wb" : "00wb", a->chunks[i]);
    }
    w.End(movi);
    w.End(riff);
    return w.out_;
  }

 private:
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(t[i]));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  // A size field to fill in later; the position after it.
  size_t Size() {
    U32(0);
    return out_.size();
  }
  void End(size_t after) {
    const uint32_t n = static_cast<uint32_t>(out_.size() - after);
    for (int i = 0; i < 4; ++i) out_[after - 4 + i] = static_cast<uint8_t>(n >> (8 * i));
  }
  void Chunk(const char* id, const std::vector<uint8_t>& data) {
    Tag(id);
    U32(static_cast<uint32_t>(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
    if (data.size() & 1) out_.push_back(0);
  }
  std::vector<uint8_t> out_;
};
