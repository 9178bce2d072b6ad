// The compression-manager method of the converter: compressed WAVE and MP3.
// The whole encoded data is held in memory; a main stream decodes it and a
// pre-roll stream decodes ahead toward the loop start, so that looping back
// swaps streams instead of decoding from the beginning.
#include <cstring>

#include "core/memory.h"
#include "core/syslib.h"
#include "sound/converter_internal.h"

namespace converter {

namespace {

constexpr uint32_t kChunk = 2048;           // source bytes a conversion takes at most
constexpr int64_t kPrerollShortfall = 10240;  // the pre-roll stream stops this short of the loop start
constexpr uint32_t kMaxFormatChunk = 65536;

constexpr uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

bool AcmPresent() { return IsSysLibLoaded(SYSLIB_MSACM32) != 0; }

// One block-aligned conversion; false when the header could not be prepared.
bool Convert(HACMSTREAM s, uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t dstLength, uint32_t* used,
             uint32_t* produced) {
  ACMSTREAMHEADER h;
  std::memset(&h, 0, sizeof h);
  h.cbStruct = sizeof h;
  h.pbSrc = src;
  h.cbSrcLength = srcLength;
  h.pbDst = dst;
  h.cbDstLength = dstLength;
  *used = *produced = 0;
  if (acmStreamPrepareHeader(s, &h, 0) != MMSYSERR_NOERROR) return false;
  if (acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN) == MMSYSERR_NOERROR) {
    *used = h.cbSrcLengthUsed;
    *produced = h.cbDstLengthUsed;
  }
  acmStreamUnprepareHeader(s, &h, 0);
  return true;
}

HACMSTREAM OpenStream(SoundConverter* c) {
  uint8_t out[18];
  StoreWaveFormat(c->output, out);
  HACMSTREAM s = nullptr;
  if (acmStreamOpen(&s, nullptr, c->state.acm.sourceFormat, out, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
      MMSYSERR_NOERROR)
    return nullptr;
  return s;
}

// Steps shared by both sources once the source format is set: the suggested
// output, the encoded data in memory, two streams, the pre-roll scratch.
int FinishOpen(SoundConverter* c, bool mp3) {
  ConverterAcmState& a = c->state.acm;
  uint8_t out[18];
  StoreWaveFormat(WAVEFORMATEX{WAVE_FORMAT_PCM, 0, 0, 0, 0, 0, 0}, out);
  if (acmFormatSuggest(nullptr, a.sourceFormat, out, 18, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) return -1;
  LoadWaveFormat(out, 18, &c->output);
  c->output.cbSize = 0;
  if (c->output.wFormatTag != WAVE_FORMAT_PCM || c->output.nBlockAlign == 0 || c->output.nAvgBytesPerSec == 0)
    return -1;
  a.encodedSize = c->dataSize;
  a.encoded = static_cast<uint8_t*>(TrackedAlloc(a.encodedSize ? a.encodedSize : 1, __FILE__, __LINE__));
  if (!a.encoded) return -1;
  if (Seek(c, c->dataStart) != 0 || Read(c, a.encoded, a.encodedSize) != a.encodedSize) return -1;
  if (Seek(c, c->dataStart) != 0) return -1;
  a.main = OpenStream(c);
  a.preroll = OpenStream(c);
  if (!a.main || !a.preroll) return -1;
  const uint64_t avg = c->output.nAvgBytesPerSec;
  c->bufferSize = static_cast<uint32_t>(mp3 ? avg * 4 / 3 : avg);
  // Whole output frames.
  c->bufferSize -= c->bufferSize % c->output.nBlockAlign;
  a.prerollScratch = static_cast<uint8_t*>(TrackedAlloc(c->bufferSize, __FILE__, __LINE__));
  return a.prerollScratch ? 0 : -1;
}

int Fail(SoundConverter* c) {
  CloseAcm(c);
  return -1;
}

}  // namespace

int OpenWaveAcm(SoundConverter* c) {
  if (!AcmPresent() || ParseRiffWave(c) != 0) return -1;
  ConverterAcmState& a = c->state.acm;
  a.totalSamples = -1;
  if (c->formatSize > kMaxFormatChunk) return -1;
  const uint32_t size = c->formatSize < 18 ? 18 : c->formatSize;
  a.sourceFormat = static_cast<uint8_t*>(TrackedAlloc(size, __FILE__, __LINE__));
  if (!a.sourceFormat) return -1;
  std::memset(a.sourceFormat, 0, size);
  if (Seek(c, c->formatPos) != 0 || Read(c, a.sourceFormat, c->formatSize) != c->formatSize) return Fail(c);
  WAVEFORMATEX f;
  LoadWaveFormat(a.sourceFormat, 18, &f);
  if (c->formatSize < 18) {
    // A chunk without the extra-size field; PCM takes its bits from the block align.
    f.cbSize = 0;
    if (f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels) f.wBitsPerSample = static_cast<uint16_t>(f.nBlockAlign / f.nChannels * 8);
  }
  // The extra bytes a decoder may read are the ones the chunk holds.
  if (f.cbSize > size - 18) f.cbSize = static_cast<uint16_t>(size - 18);
  StoreWaveFormat(f, a.sourceFormat);
  if (FinishOpen(c, false) != 0) return Fail(c);
  return 0;
}

int OpenMp3Acm(SoundConverter* c) {
  if (!AcmPresent()) return -1;
  ConverterAcmState& a = c->state.acm;
  a.totalSamples = -1;
  const int64_t length = StreamSize(c);
  if (length <= 128 || Seek(c, 0) != 0) return -1;
  int64_t audioStart = 0;
  uint8_t id3[10];
  if (Read(c, id3, 10) == 10 && std::memcmp(id3, "ID3", 3) == 0) {
    audioStart = ((id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F)) + 10;
    if (id3[3] == 4 && (id3[5] & 0x10)) audioStart += 10;
  }
  int64_t tail = 0;
  uint8_t tag[3];
  if (Seek(c, length - 128) == 0 && Read(c, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0) tail = 128;
  const int64_t end = length - tail;

  // Frame scan.
  if (Seek(c, audioStart) != 0) return -1;
  int64_t first = -1, next = -1, dataEnd = -1;
  int64_t total = 0;
  for (;;) {
    uint8_t h[4];
    if (Read(c, h, 1) != 1) break;
    if (h[0] != 0xFF) continue;
    if (Read(c, h + 1, 1) != 1) break;
    if ((h[1] & 0xF0) != 0xF0) continue;
    if (Read(c, h + 2, 2) != 2) break;
    MpegFrameHeader fh;
    if (ParseMpegAudioHeader(h, &fh) != 0 || fh.frameLength == 0) return -1;
    const int64_t start = Tell(c) - 4;
    if (first < 0) first = start;
    total += fh.samplesPerFrame;
    next = start + fh.frameLength;
    if (next >= end) {
      dataEnd = end;
      break;
    }
    if (Seek(c, next) != 0) break;
  }
  if (first < 0) return -1;
  if (dataEnd < 0) dataEnd = next;
  if (dataEnd <= first || dataEnd - first > 0x7FFFFFFF) return -1;

  // The source format from the first frame.
  uint8_t h[4];
  MpegFrameHeader fh;
  if (Seek(c, first) != 0 || Read(c, h, 4) != 4 || ParseMpegAudioHeader(h, &fh) != 0) return -1;
  uint32_t formatSize = 0;
  if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &formatSize) != MMSYSERR_NOERROR) formatSize = 30;
  if (formatSize < kMpegLayer3FormatBytes) formatSize = kMpegLayer3FormatBytes;
  a.sourceFormat = static_cast<uint8_t*>(TrackedAlloc(formatSize, __FILE__, __LINE__));
  if (!a.sourceFormat) return -1;
  std::memset(a.sourceFormat, 0, formatSize);
  MPEGLAYER3WAVEFORMAT m;
  m.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  m.wfx.nChannels = fh.channels;
  m.wfx.nSamplesPerSec = fh.sampleRate;
  m.wfx.nAvgBytesPerSec = fh.bitrate * 1000 / 8;
  m.wfx.nBlockAlign = 1;
  m.wfx.wBitsPerSample = 0;
  m.wfx.cbSize = 12;
  m.wID = MPEGLAYER3_ID_MPEG;
  m.fdwFlags = fh.padding;
  m.nBlockSize = static_cast<uint16_t>(fh.frameLength);
  m.nFramesPerBlock = 1;
  m.nCodecDelay = 700;
  StoreMpegLayer3Format(m, a.sourceFormat);

  c->dataStart = first;
  c->dataSize = static_cast<uint32_t>(dataEnd - first);
  // A last frame cut short is held only as far as the stream goes.
  if (c->dataStart + c->dataSize > length) c->dataSize = static_cast<uint32_t>(length - c->dataStart);
  if (FinishOpen(c, true) != 0) return Fail(c);
  a.totalSamples = total;
  return 0;
}

bool FillAcm(SoundConverter* c) {
  ConverterAcmState& a = c->state.acm;
  uint32_t used = 0, produced = 0;
  if (a.prerollOutput != c->loopStart) {
    if (a.prerollOutput > c->loopStart) {
      if (a.preroll) acmStreamClose(a.preroll, 0);
      a.preroll = OpenStream(c);
      a.prerollSourceOffset = 0;
      a.prerollOutput = 0;
    }
    if (a.preroll && c->loopStart - kPrerollShortfall > a.prerollOutput && a.prerollSourceOffset < a.encodedSize) {
      uint32_t left = a.encodedSize - a.prerollSourceOffset;
      int64_t room = c->loopStart - a.prerollOutput;
      uint32_t dst = room < c->bufferSize ? static_cast<uint32_t>(room) : c->bufferSize;
      if (!Convert(a.preroll, a.encoded + a.prerollSourceOffset, left < kChunk ? left : kChunk, a.prerollScratch, dst,
                   &used, &produced))
        return false;
      a.prerollSourceOffset += used;
      a.prerollOutput += produced;
    }
  }
  if (a.mainSourceOffset >= a.encodedSize) {
    // The source is spent: what the stream still holds comes out, then the end.
    if (!Convert(a.main, a.encoded + a.encodedSize, 0, c->buffer, c->bufferSize, &used, &produced) || produced == 0)
      return false;
    c->valid = produced;
    return true;
  }
  uint32_t left = a.encodedSize - a.mainSourceOffset;
  if (!Convert(a.main, a.encoded + a.mainSourceOffset, left < kChunk ? left : kChunk, c->buffer, c->bufferSize, &used,
               &produced))
    return false;
  c->valid = produced;
  a.mainSourceOffset += used;
  if (produced == 0) {
    a.mainSourceOffset = a.encodedSize;
    return false;
  }
  return true;
}

int SeekAcm(SoundConverter* c, int64_t target) {
  ConverterAcmState& a = c->state.acm;
  if (target >= c->outputPos && target - c->outputPos < c->valid) {
    const uint32_t skip = static_cast<uint32_t>(target - c->outputPos);
    c->readOffset += skip;
    c->valid -= skip;
    c->outputPos = target;
    return 0;
  }
  if (target < c->outputPos) {
    if (a.preroll && target >= a.prerollOutput) {
      // The pre-roll stream is nearer: it becomes the main stream.
      if (a.main) acmStreamClose(a.main, 0);
      a.main = a.preroll;
      a.mainSourceOffset = a.prerollSourceOffset;
      c->outputPos = a.prerollOutput;
      a.preroll = OpenStream(c);
      a.prerollSourceOffset = 0;
      a.prerollOutput = 0;
    } else {
      if (a.main) acmStreamClose(a.main, 0);
      a.main = OpenStream(c);
      a.mainSourceOffset = 0;
      c->outputPos = 0;
    }
    c->valid = c->readOffset = 0;
  }
  while (c->outputPos + c->valid < target) {
    c->outputPos += c->valid;
    c->valid = c->readOffset = 0;
    if (!FillAcm(c)) {
      c->valid = 0;
      c->endReached = 1;
      return 0;
    }
  }
  const uint32_t skip = static_cast<uint32_t>(target - c->outputPos);
  c->readOffset += skip;
  c->valid -= skip;
  c->outputPos = target;
  return 0;
}

int64_t AcmLength(const SoundConverter* c) {
  const ConverterAcmState& a = c->state.acm;
  if (a.totalSamples >= 0) return a.totalSamples * c->output.nBlockAlign;
  uint32_t out = 0;
  // No estimate (less than one whole block): nothing to convert.
  if (!a.main || acmStreamSize(a.main, a.encodedSize, &out, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) return 0;
  return out;
}

void CloseAcm(SoundConverter* c) {
  ConverterAcmState& a = c->state.acm;
  if (a.main) acmStreamClose(a.main, 0);
  if (a.preroll) acmStreamClose(a.preroll, 0);
  if (a.sourceFormat) TrackedFree(a.sourceFormat);
  if (a.encoded) TrackedFree(a.encoded);
  if (a.prerollScratch) TrackedFree(a.prerollScratch);
  std::memset(&a, 0, sizeof a);
}

}  // namespace converter

int ParseMpegAudioHeader(const uint8_t b[4], MpegFrameHeader* h) {
  if (b[0] != 0xFF || (b[1] & 0xF0) != 0xF0) return -2;
  MpegFrameHeader r{};
  r.version = (b[1] & 0x08) ? 0 : 1;
  int layer = 3 - ((b[1] >> 1) & 3);
  if (layer > 2) return -1;
  r.layer = static_cast<uint8_t>(layer);
  r.bitrateIndex = b[2] >> 4;
  if (r.bitrateIndex == 0 || r.bitrateIndex == 15) return -1;
  r.rateIndex = (b[2] >> 2) & 3;
  if (r.rateIndex == 3) return -1;
  r.padding = (b[2] >> 1) & 1;
  r.channels = (b[3] & 0xC0) == 0xC0 ? 1 : 2;
  r.bitrate = converter::kBitrates[r.version][r.layer][r.bitrateIndex];
  r.sampleRate = converter::kRates[r.version][r.rateIndex];
  if (r.layer == 0) {
    r.frameLength = (12000 * r.bitrate / r.sampleRate + r.padding) * 4;
    r.samplesPerFrame = 384;
  } else if (r.version == 1 && r.layer == 2) {
    r.frameLength = 72000 * r.bitrate / r.sampleRate + r.padding;
    r.samplesPerFrame = 576;
  } else {
    r.frameLength = 144000 * r.bitrate / r.sampleRate + r.padding;
    r.samplesPerFrame = 1152;
  }
  if (h) *h = r;
  return 0;
}
