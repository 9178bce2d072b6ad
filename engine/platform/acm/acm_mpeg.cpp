// MPEG audio Layers I-III on libmpg123 in feed mode: every source byte is taken,
// every complete frame decoded at once (no read-ahead), the info frame decoded
// as audio and nothing trimmed, so the output is frames x samples per frame.
// Output is signed 16-bit at the format's rate and channels, by the "generic"
// decoder so that every processor gives the same samples.
#include <mpg123.h>

#include <mutex>

#include "platform/acm/acm_internal.h"

namespace {

class MpegCodec : public AcmCodec {
 public:
  ~MpegCodec() override {
    if (h_) mpg123_delete(h_);
  }

  bool Open(const AcmSource& s) {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    if (!ready) return false;
    int err = 0;
    h_ = mpg123_new("generic", &err);
    if (!h_) return false;
    const long flags = MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME | MPG123_QUIET;
    const int channels = s.f.nChannels == 1 ? MPG123_MONO : MPG123_STEREO;
    return mpg123_param(h_, MPG123_FLAGS, flags, 0) == MPG123_OK && mpg123_format_none(h_) == MPG123_OK &&
           mpg123_format(h_, static_cast<long>(s.f.nSamplesPerSec), channels, MPG123_ENC_SIGNED_16) == MPG123_OK &&
           mpg123_open_feed(h_) == MPG123_OK;
  }

  uint32_t Decode(const uint8_t* src, uint32_t length, std::vector<uint8_t>* out) override {
    if (mpg123_feed(h_, src, length) != MPG123_OK) return length;
    // Bounded: a frame is decoded or the decoder asks for more.
    for (int guard = 0; guard < 1 << 16; ++guard) {
      off_t num = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      int r = mpg123_decode_frame(h_, &num, &audio, &bytes);
      if (r == MPG123_NEW_FORMAT) continue;
      if (r != MPG123_OK) break;
      if (audio && bytes) out->insert(out->end(), audio, audio + bytes);
    }
    return length;
  }

 private:
  mpg123_handle* h_ = nullptr;
};

}  // namespace

std::unique_ptr<AcmCodec> MakeMpegCodec(const AcmSource& source) {
  auto codec = std::make_unique<MpegCodec>();
  if (!codec->Open(source)) return nullptr;
  return codec;
}
