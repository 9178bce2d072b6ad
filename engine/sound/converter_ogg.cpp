// The Ogg Vorbis method of the converter on libvorbisfile, reading through the
// converter's stream, and the PCM-buffer method that a media graph fills.
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "core/memory.h"
#include "sound/converter_graph.h"
#include "sound/converter_hooks.h"
#include "sound/converter_internal.h"

namespace converter {

namespace {

static_assert(sizeof(OggVorbis_File) <= sizeof(ConverterOggState::file));
static_assert(alignof(OggVorbis_File) <= 8);
static_assert(sizeof(ConverterMethodState) == 1024);

constexpr int kOggFill = 4096;
constexpr int kMaxHoles = 1 << 16;

OggVorbis_File* File(SoundConverter* c) { return reinterpret_cast<OggVorbis_File*>(c->state.ogg.file); }

size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
  if (!source) return static_cast<size_t>(-1);
  auto* c = static_cast<SoundConverter*>(source);
  if (size == 0 || count == 0) return 0;
  if (size > 0xFFFFFFFFu || count > 0xFFFFFFFFu / size) return static_cast<size_t>(-1);
  return c->funcs.read(ptr, static_cast<uint32_t>(size), static_cast<uint32_t>(count), c->stream);
}

// The offset stays 64-bit.
int OggSeek(void* source, ogg_int64_t offset, int origin) {
  if (!source) return -1;
  auto* c = static_cast<SoundConverter*>(source);
  return c->funcs.seek(c->stream, offset, origin);
}

int OggClose(void*) { return 0; }

long OggTell(void* source) {
  if (!source) return -1;
  auto* c = static_cast<SoundConverter*>(source);
  return static_cast<long>(c->funcs.tell(c->stream));
}

int (*g_graphOpener)(SoundConverter*) = nullptr;

}  // namespace

int OpenOgg(SoundConverter* c) {
  ConverterOggState& o = c->state.ogg;
  // One library release serves both values of the older-decoder flag.
  if (ov_open_callbacks(c, File(c), nullptr, 0, GetConverterOggCallbacks()) != 0) return -1;
  o.open = 1;
  const int bytes = c->oggBytesPerSample == 1 ? 1 : 2;
  vorbis_info* vi = ov_info(File(c), -1);
  const ogg_int64_t total = ov_pcm_total(File(c), -1);
  if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate < 100 || vi->rate > 200000 || total < 0) {
    CloseOgg(c);
    return -1;
  }
  c->output.wFormatTag = WAVE_FORMAT_PCM;
  c->output.nChannels = static_cast<uint16_t>(vi->channels);
  c->output.nSamplesPerSec = static_cast<uint32_t>(vi->rate);
  c->output.wBitsPerSample = static_cast<uint16_t>(8 * bytes);
  c->output.nBlockAlign = static_cast<uint16_t>(vi->channels * bytes);
  c->output.nAvgBytesPerSec = c->output.nBlockAlign * c->output.nSamplesPerSec;
  c->output.cbSize = 0;
  const int64_t size = total * c->output.nBlockAlign;
  if (size > 0xFFFFFFFFll) {
    CloseOgg(c);
    return -1;
  }
  c->dataSize = static_cast<uint32_t>(size);
  c->bufferSize = kOggFill;
  return 0;
}

// Holes in the data are skipped; any other failure ends the output.
bool FillOgg(SoundConverter* c) {
  const int bytes = c->output.wBitsPerSample / 8;
  for (int holes = 0; holes < kMaxHoles; ++holes) {
    int section = 0;
    long r = ov_read(File(c), reinterpret_cast<char*>(c->buffer), static_cast<int>(c->bufferSize), 0, bytes,
                     bytes == 1 ? 0 : 1, &section);
    if (r == OV_HOLE) continue;
    if (r <= 0) return false;
    c->valid = static_cast<uint32_t>(r);
    return true;
  }
  return false;
}

int SeekOgg(SoundConverter* c, int64_t sample) {
  ov_pcm_seek(File(c), sample);
  c->outputPos = sample * c->output.nBlockAlign;
  c->valid = c->readOffset = 0;
  return 0;
}

void CloseOgg(SoundConverter* c) {
  if (c->state.ogg.open) ov_clear(File(c));
  c->state.ogg.open = 0;
}

int OpenGraph(SoundConverter* c) { return g_graphOpener ? g_graphOpener(c) : OpenGraphMethod(c); }

bool FillGraph(SoundConverter* c) {
  ConverterGraphState& g = c->state.graph;
  if (!g.pcm || g.readOffset >= g.bytes) return false;
  uint32_t n = g.bytes - g.readOffset;
  if (n > c->bufferSize) n = c->bufferSize;
  std::memcpy(c->buffer, g.pcm + g.readOffset, n);
  g.readOffset += n;
  c->valid = n;
  return true;
}

int SeekGraph(SoundConverter* c, int64_t sample) {
  ConverterGraphState& g = c->state.graph;
  const int64_t target = sample * c->output.nBlockAlign;
  g.readOffset = target < 0 ? 0 : target > g.bytes ? g.bytes : static_cast<uint32_t>(target);
  c->outputPos = target;
  c->valid = c->readOffset = 0;
  return 0;
}

void CloseGraph(SoundConverter* c) {
  if (c->state.graph.pcm) TrackedFree(c->state.graph.pcm);
  c->state.graph.pcm = nullptr;
}

}  // namespace converter

void SetGraphMethodOpener(int (*open)(SoundConverter* c)) { converter::g_graphOpener = open; }

ov_callbacks GetConverterOggCallbacks() {
  return ov_callbacks{converter::OggRead, converter::OggSeek, converter::OggClose, converter::OggTell};
}
