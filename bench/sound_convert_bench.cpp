// Decoding 10 s of 44100 Hz stereo (sines, made by the encoders at start):
// MP3 at 128 kbit/s and Ogg Vorbis at quality 0.3 through the converter (reads
// of 22048 bytes, a refill's chunk) beside the libraries used directly (libmpg123
// fed the whole file with the converter's decoder and flags; ov_read into 4096
// bytes). Bytes processed = PCM bytes out.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/syslib.h"
#include "sound/converter.h"
#include "sound/media_encode.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;

const std::vector<uint8_t>& Mp3() {
  static const std::vector<uint8_t> bytes =
      EncodeMp3(SinePcm(kRate * kSeconds, kRate, {440, 660}), kRate, 2, 128).bytes;
  return bytes;
}

const std::vector<uint8_t>& Ogg() {
  static const std::vector<uint8_t> bytes =
      JoinPages(EncodeOggPages(SinePcm(kRate * kSeconds, kRate, {440, 660}), kRate, 2));
  return bytes;
}

int64_t ThroughConverter(const std::vector<uint8_t>& file, int mask) {
  LoadAcmDll();
  MemStream* stream = OpenMemStream(file.data(), file.size());
  SoundConverter c;
  int64_t total = 0;
  if (OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), mask, 2, 0) == 0) {
    std::vector<uint8_t> out(22048);
    int n;
    while ((n = ReadSoundConverter(&c, out.data(), static_cast<int>(out.size()))) > 0) total += n;
    CloseSoundConverter(&c);
  }
  CloseMemStream(stream);
  return total;
}

void BM_Mp3ThroughConverter(benchmark::State& state) {
  const std::vector<uint8_t>& file = Mp3();
  int64_t bytes = 0;
  for (auto _ : state) bytes += ThroughConverter(file, 31 & ~kConvertMp3);
  state.SetBytesProcessed(bytes);
}

void BM_Mp3DirectMpg123(benchmark::State& state) {
  const std::vector<uint8_t>& file = Mp3();
  mpg123_init();
  int64_t bytes = 0;
  for (auto _ : state) {
    mpg123_handle* h = mpg123_new("generic", nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
    mpg123_format_none(h);
    mpg123_format(h, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    mpg123_feed(h, file.data(), file.size());
    for (;;) {
      off_t num;
      unsigned char* audio;
      size_t done;
      int r = mpg123_decode_frame(h, &num, &audio, &done);
      if (r == MPG123_NEW_FORMAT) continue;
      if (r != MPG123_OK) break;
      bytes += static_cast<int64_t>(done);
    }
    mpg123_delete(h);
  }
  state.SetBytesProcessed(bytes);
}

void BM_VorbisThroughConverter(benchmark::State& state) {
  const std::vector<uint8_t>& file = Ogg();
  int64_t bytes = 0;
  for (auto _ : state) bytes += ThroughConverter(file, 31 & ~kConvertOgg);
  state.SetBytesProcessed(bytes);
}

struct Mem {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

void BM_VorbisDirectOvRead(benchmark::State& state) {
  const std::vector<uint8_t>& file = Ogg();
  ov_callbacks cb{};
  cb.read_func = [](void* p, size_t size, size_t count, void* s) -> size_t {
    Mem* m = static_cast<Mem*>(s);
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(p, m->bytes->data() + m->at, n);
    m->at += n;
    return n / size;
  };
  cb.seek_func = [](void* s, ogg_int64_t off, int whence) -> int {
    Mem* m = static_cast<Mem*>(s);
    int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->bytes->size());
    if (base + off < 0 || base + off > static_cast<int64_t>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(base + off);
    return 0;
  };
  cb.tell_func = [](void* s) -> long { return static_cast<long>(static_cast<Mem*>(s)->at); };
  int64_t bytes = 0;
  std::vector<char> out(4096);
  for (auto _ : state) {
    Mem m{&file, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) break;
    int section;
    long n;
    while ((n = ov_read(&vf, out.data(), 4096, 0, 2, 1, &section)) > 0 || n == OV_HOLE)
      if (n > 0) bytes += n;
    ov_clear(&vf);
  }
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_Mp3ThroughConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3DirectMpg123)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisThroughConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisDirectOvRead)->Unit(benchmark::kMillisecond);

}  // namespace
