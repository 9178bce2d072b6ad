// The converter's common part (read, seek, whole conversion) and its WAVE method.
#include "sound/converter.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"

// The converter's common part (open, read, seek, whole conversion) and its
// WAVE method.
#include "sound/converter.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "sound/converter_internal.h"

namespace converter {

int64_t StreamSize(SoundConverter* c) {
  if (c->funcs.seek(c->stream, 0, 2) != 0) return -1;
  return Tell(c);
}

namespace {

bool ReadHeader(SoundConverter* c, char id[4], uint32_t* size) {
  uint8_t h[8];
  if (Read(c, h, 8) != 8) return false;
  std::memcpy(id, h, 4);
  *size = Le32(h + 4);
  return true;
}

bool Is(const char id[4], const char* want) { return std::memcmp(id, want, 4) == 0; }

}  // namespace

int ParseRiffWave(SoundConverter* c) {
  char id[4];
  uint32_t size = 0;
  if (!ReadHeader(c, id, &size) || !Is(id, "RIFF")) return -1;
  uint8_t wave[4];
  if (Read(c, wave, 4) != 4 || std::memcmp(wave, "WAVE", 4) != 0) return -1;
  if (!ReadHeader(c, id, &size)) return -1;
  if (Is(id, "bext")) {
    if (Seek(c, Tell(c) + size) != 0 || !ReadHeader(c, id, &size)) return -1;
  }
  if (!Is(id, "fmt ")) return -1;
  c->formatPos = Tell(c);
  c->formatSize = size;
  if (Seek(c, c->formatPos + size) != 0) return -1;
  for (;;) {
    if (!ReadHeader(c, id, &size)) return -1;
    if (Is(id, "data")) break;
    if (Seek(c, Tell(c) + size + (size & 1)) != 0) return -1;
  }
  c->dataStart = Tell(c);
  c->dataSize = size;
  // A data chunk that runs past the stream is cut at its end.
  int64_t end = StreamSize(c);
  if (end < c->dataStart) return -1;
  if (static_cast<int64_t>(c->dataSize) > end - c->dataStart) c->dataSize = static_cast<uint32_t>(end - c->dataStart);
  return Seek(c, c->dataStart) == 0 ? 0 : -1;
}

}  // namespace converter

using namespace converter;

namespace {

// Checks a format chunk and completes it: PCM of 8, 16, 24 or 32 bits, or
// 32-bit float, 1 to 8 channels, 100 to 200000 Hz; block align and average
// bytes are derived, never taken from the file.
bool ParseFormat(const uint8_t* body, uint32_t size, WAVEFORMATEX* f) {
  if (size < 14) return false;
  f->wFormatTag = Le16(body);
  f->nChannels = Le16(body + 2);
  f->nSamplesPerSec = Le32(body + 4);
  uint16_t block = Le16(body + 12);
  f->wBitsPerSample = size >= 16 ? Le16(body + 14) : 0;
  f->cbSize = 0;
  if (f->nChannels < 1 || f->nChannels > 8) return false;
  if (f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  if (f->wFormatTag == WAVE_FORMAT_PCM) {
    // A chunk without the extra-size field takes its bits from the block align.
    if (size < 18) f->wBitsPerSample = static_cast<uint16_t>(block / f->nChannels * 8);
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16 && f->wBitsPerSample != 24 && f->wBitsPerSample != 32)
      return false;
  } else if (f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    if (f->wBitsPerSample != 32) return false;
  } else {
    return false;
  }
  f->nBlockAlign = static_cast<uint16_t>(f->nChannels * (f->wBitsPerSample / 8));
  f->nAvgBytesPerSec = f->nSamplesPerSec * f->nBlockAlign;
  return true;
}

int OpenWave(SoundConverter* c) {
  if (ParseRiffWave(c) != 0) return -1;
  uint8_t body[40] = {};
  uint32_t keep = c->formatSize < sizeof body ? c->formatSize : sizeof body;
  if (Seek(c, c->formatPos) != 0 || Read(c, body, keep) != keep) return -1;
  if (Seek(c, c->dataStart) != 0) return -1;
  WAVEFORMATEX src{};
  if (!ParseFormat(body, c->formatSize, &src)) return -1;
  ConverterWaveState& w = c->state.wave;
  w.source = src;
  if (src.wFormatTag == WAVE_FORMAT_PCM) {
    c->output = src;
  } else {
    c->output = WAVEFORMATEX{WAVE_FORMAT_PCM, src.nChannels, src.nSamplesPerSec, 0, 0, 16, 0};
    c->output.nBlockAlign = static_cast<uint16_t>(src.nChannels * 2);
    c->output.nAvgBytesPerSec = src.nSamplesPerSec * c->output.nBlockAlign;
    w.floatScratchSize = src.nAvgBytesPerSec;
    w.floatScratch = static_cast<float*>(TrackedAlloc(w.floatScratchSize, __FILE__, __LINE__));
    if (!w.floatScratch) return -1;
  }
  c->bufferSize = c->output.nAvgBytesPerSec;
  return 0;
}

int16_t FloatToS16(float x) {
  if (std::isnan(x)) return 0;
  float v = x * 32768.0f;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(v);
}

// false at the end: nothing left, or not one whole frame left to read.
bool FillWave(SoundConverter* c) {
  ConverterWaveState& w = c->state.wave;
  int64_t pos = Tell(c) - c->dataStart;
  if (pos < 0 || pos >= static_cast<int64_t>(c->dataSize)) return false;
  uint32_t left = c->dataSize - static_cast<uint32_t>(pos);
  const uint32_t block = w.source.nBlockAlign;
  if (w.source.wFormatTag == WAVE_FORMAT_PCM) {
    uint32_t want = left < c->bufferSize ? left : c->bufferSize;
    want -= want % block;
    if (want == 0) return false;
    uint32_t got = Read(c, c->buffer, want);
    got -= got % block;
    if (got == 0) return false;
    c->valid = got;
    return true;
  }
  uint32_t want = left < w.floatScratchSize ? left : w.floatScratchSize;
  want -= want % block;
  if (want == 0) return false;
  uint32_t got = Read(c, w.floatScratch, want);
  uint32_t frames = got / block;
  if (frames == 0) return false;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(w.floatScratch);
  uint8_t* out = c->buffer;
  for (uint32_t i = 0; i < frames * w.source.nChannels; ++i) {
    uint32_t bits = Le32(src + 4 * i);
    float x;
    std::memcpy(&x, &bits, 4);
    int16_t s = FloatToS16(x);
    out[2 * i] = static_cast<uint8_t>(s & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
  c->valid = frames * c->output.nBlockAlign;
  return true;
}

void CloseWave(SoundConverter* c) {
  ConverterWaveState& w = c->state.wave;
  if (w.floatScratch) TrackedFree(w.floatScratch);
  w.floatScratch = nullptr;
  w.floatScratchSize = 0;
}

void CloseMethod(SoundConverter* c) {
  switch (c->method) {
    case MethodWave:
      CloseWave(c);
      break;
    case MethodAcm:
      CloseAcm(c);
      break;
    case MethodOgg:
      CloseOgg(c);
      break;
    case MethodGraph:
      CloseGraph(c);
      break;
  }
  std::memset(&c->state, 0, sizeof c->state);
}

bool Fill(SoundConverter* c) {
  switch (c->method) {
    case MethodWave:
      return FillWave(c);
    case MethodAcm:
      return FillAcm(c);
    case MethodOgg:
      return FillOgg(c);
    case MethodGraph:
      return FillGraph(c);
  }
  return false;
}

struct MethodEntry {
  int bit;
  int method;
  int (*open)(SoundConverter*);
};

constexpr MethodEntry kMethods[] = {
    {kConvertWave, MethodWave, OpenWave}, {kConvertWaveAcm, MethodAcm, OpenWaveAcm}, {kConvertOgg, MethodOgg, OpenOgg},
    {kConvertMp3, MethodAcm, OpenMp3Acm}, {kConvertGraph, MethodGraph, OpenGraph},
};

}  // namespace

int OpenSoundConverter(SoundConverter* c, const StreamFuncs* funcs, StreamValue stream, int disableMask,
                       int oggBytesPerSample, int olderDecoder) {
  if (!c || !funcs) return -1;
  std::memset(c, 0, sizeof *c);
  c->funcs = *funcs;
  c->stream = stream;
  c->oggBytesPerSample = oggBytesPerSample;
  c->olderDecoder = olderDecoder;
  Seek(c, 0);
  bool opened = false;
  for (const MethodEntry& m : kMethods) {
    if (disableMask & m.bit) continue;
    std::memset(&c->state, 0, sizeof c->state);
    c->method = m.method;
    c->bufferSize = 0;
    if (m.open(c) == 0) {
      opened = true;
      break;
    }
    Seek(c, 0);
  }
  if (!opened) {
    std::memset(&c->state, 0, sizeof c->state);
    return -1;
  }
  c->opened = c->endReached = 0;
  c->buffer = c->bufferSize ? static_cast<uint8_t*>(TrackedAlloc(c->bufferSize, __FILE__, __LINE__)) : nullptr;
  if (!c->buffer) {
    CloseMethod(c);
    return -1;
  }
  c->valid = c->readOffset = 0;
  c->outputPos = 0;
  c->opened = 1;
  return 0;
}

int GetSoundConverterFormat(const SoundConverter* c, WAVEFORMATEX* out) {
  if (!c || !out) return -1;
  *out = c->output;
  return 0;
}

int64_t GetSoundConverterLength(const SoundConverter* c) {
  if (!c || !c->opened) return -1;
  switch (c->method) {
    case MethodWave: {
      const WAVEFORMATEX& src = c->state.wave.source;
      if (src.wFormatTag == WAVE_FORMAT_PCM) return c->dataSize;
      return static_cast<int64_t>(c->dataSize / src.nBlockAlign) * c->output.nBlockAlign;
    }
    case MethodAcm:
      return AcmLength(c);
    case MethodOgg:
      return c->dataSize;
    case MethodGraph:
      return c->state.graph.bytes;
  }
  return -1;
}

int ReadSoundConverter(SoundConverter* c, void* buffer, int bytes) {
  if (!c || !c->opened) return -1;
  if (c->endReached) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int delivered = 0;
  while (delivered < bytes) {
    if (c->valid == 0) {
      c->readOffset = 0;
      if (!Fill(c)) {
        c->valid = 0;
        c->endReached = 1;
        return delivered;
      }
    }
    uint32_t n = static_cast<uint32_t>(bytes - delivered);
    if (n > c->valid) n = c->valid;
    std::memcpy(out + delivered, c->buffer + c->readOffset, n);
    c->valid -= n;
    c->readOffset += n;
    c->outputPos += n;
    delivered += static_cast<int>(n);
  }
  return delivered;
}

int SeekSoundConverter(SoundConverter* c, int64_t sample) {
  if (!c || !c->opened || sample < 0) return -1;
  int64_t target = sample * c->output.nBlockAlign;
  int64_t d = target - c->outputPos;
  // Past the end, a target before the length is data again: seek to it.
  if (d > -16 && d < 16 && (!c->endReached || target >= GetSoundConverterLength(c))) return 0;
  // Cleared first: a seek that runs into the end sets it again.
  c->endReached = 0;
  switch (c->method) {
    case MethodWave: {
      int result = Seek(c, c->dataStart + sample * c->state.wave.source.nBlockAlign) == 0 ? 0 : -1;
      c->outputPos = target;
      c->valid = c->readOffset = 0;
      return result;
    }
    case MethodAcm:
      return SeekAcm(c, target);
    case MethodOgg:
      return SeekOgg(c, sample);
    case MethodGraph:
      return SeekGraph(c, sample);
  }
  return -1;
}

int SetSoundConverterLoopStart(SoundConverter* c, int64_t sample) {
  if (!c) return -1;
  c->loopStart = sample * c->output.nBlockAlign;
  return 0;
}

int ConvertWholeSound(SoundConverter* c, WAVEFORMATEX* format, void** pcm, int* bytes) {
  if (!c || !c->opened || !pcm || !bytes) return -1;
  int64_t length = GetSoundConverterLength(c);
  if (length < 0 || length > 0x7FFFFFFF) return -1;
  void* block = TrackedAlloc(length > 0 ? static_cast<size_t>(length) : 1, __FILE__, __LINE__);
  if (!block) return -1;
  SeekSoundConverter(c, 0);
  int got;
  if (c->method == MethodWave && c->state.wave.source.wFormatTag == WAVE_FORMAT_PCM) {
    // Straight from the stream; a short read gives what was read, whole frames.
    Seek(c, c->dataStart);
    uint32_t n = length > 0 ? Read(c, block, static_cast<uint32_t>(length)) : 0;
    got = static_cast<int>(n - n % c->output.nBlockAlign);
    // The output stands where the stream does: at the end.
    c->outputPos = n;
    c->valid = c->readOffset = 0;
    c->endReached = 1;
  } else {
    got = ReadSoundConverter(c, block, static_cast<int>(length));
    if (got < 0) got = 0;
  }
  if (format) *format = c->output;
  *pcm = block;
  *bytes = got;
  return 0;
}

int CloseSoundConverter(SoundConverter* c) {
  if (!c || !c->opened) return -1;
  TrackedFree(c->buffer);
  c->buffer = nullptr;
  CloseMethod(c);
  c->opened = 0;
  return 0;
}
