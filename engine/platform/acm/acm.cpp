// The conversion calls: format checks, suggestion, streams with a PCM queue.
#include "platform/acm/acm.h"

#include <cstring>
#include <new>

#include "platform/os/bytes.h"
#include "platform/acm/acm_internal.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// Largest source block the decoders take: the converter feeds 2048 bytes at a
// time, and a block that never fits would convert to nothing.
constexpr uint32_t kMaxBlockAlign = 2048;
constexpr int kMaxCoef = 256;
constexpr int kMaxFormatBytes = 18 + 4 + 4 * kMaxCoef;

constexpr int16_t kMsAdpcmCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71}, stored bytes.
constexpr uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool RateOk(uint32_t rate) { return rate >= 100 && rate <= 200000; }

bool MpegRate(uint32_t rate) {
  for (uint32_t r : {44100u, 48000u, 32000u, 22050u, 24000u, 16000u, 11025u, 12000u, 8000u})
    if (r == rate) return true;
  return false;
}

}  // namespace

struct AcmStream {
  AcmSource source;
  WAVEFORMATEX output;
  std::unique_ptr<AcmCodec> codec;
  std::vector<uint8_t> queue;  // decoded PCM not yet given out
  size_t queueRead = 0;
};

void StoreWaveFormat(const WAVEFORMATEX& f, uint8_t out[18]) {
  Put16(out, f.wFormatTag);
  Put16(out + 2, f.nChannels);
  Put32(out + 4, f.nSamplesPerSec);
  Put32(out + 8, f.nAvgBytesPerSec);
  Put16(out + 12, f.nBlockAlign);
  Put16(out + 14, f.wBitsPerSample);
  Put16(out + 16, f.cbSize);
}

int LoadWaveFormat(const uint8_t* bytes, size_t size, WAVEFORMATEX* f) {
  if (!bytes || !f || size < 18) return -1;
  f->wFormatTag = Le16(bytes);
  f->nChannels = Le16(bytes + 2);
  f->nSamplesPerSec = Le32(bytes + 4);
  f->nAvgBytesPerSec = Le32(bytes + 8);
  f->nBlockAlign = Le16(bytes + 12);
  f->wBitsPerSample = Le16(bytes + 14);
  f->cbSize = Le16(bytes + 16);
  return 0;
}

void StoreMpegLayer3Format(const MPEGLAYER3WAVEFORMAT& f, uint8_t out[30]) {
  StoreWaveFormat(f.wfx, out);
  Put16(out + 18, f.wID);
  Put32(out + 20, f.fdwFlags);
  Put16(out + 24, f.nBlockSize);
  Put16(out + 26, f.nFramesPerBlock);
  Put16(out + 28, f.nCodecDelay);
}

MMRESULT ParseAcmSource(const uint8_t* format, AcmSource* s) {
  std::memset(s, 0, sizeof *s);
  LoadWaveFormat(format, 18, &s->f);
  const WAVEFORMATEX& f = s->f;
  const uint8_t* extra = format + 18;
  const uint32_t ch = f.nChannels;
  if (ch < 1 || ch > 8 || !RateOk(f.nSamplesPerSec)) return ACMERR_NOTPOSSIBLE;
  s->bytesPerBlock = f.nBlockAlign;
  s->samplesPerBlock = 1;
  switch (f.wFormatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_EXTENSIBLE: {
      uint32_t bits = f.wBitsPerSample;
      if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // valid bits, channel mask, subformat
        if (f.cbSize < 22 || std::memcmp(extra + 6, kSubtypePcm, 16) != 0) return ACMERR_NOTPOSSIBLE;
        uint32_t valid = Le16(extra);
        if (valid > bits) return ACMERR_NOTPOSSIBLE;
      }
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return ACMERR_NOTPOSSIBLE;
      if (f.nBlockAlign != ch * bits / 8) return ACMERR_NOTPOSSIBLE;
      s->containerBits = static_cast<uint16_t>(bits);
      return MMSYSERR_NOERROR;
    }
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      if (f.wBitsPerSample != 8 || f.nBlockAlign != ch) return ACMERR_NOTPOSSIBLE;
      return MMSYSERR_NOERROR;
    case WAVE_FORMAT_ADPCM: {
      // Header of 7 bytes a channel, then two samples a byte.
      if (ch > 2 || f.wBitsPerSample != 4 || f.cbSize < 4) return ACMERR_NOTPOSSIBLE;
      if (f.nBlockAlign < 7 * ch || f.nBlockAlign > kMaxBlockAlign) return ACMERR_NOTPOSSIBLE;
      uint32_t most = 2 + (f.nBlockAlign - 7 * ch) * 2 / ch;
      uint32_t spb = Le16(extra);
      int numCoef = Le16(extra + 2);
      if (spb < 2 || spb > most) return ACMERR_NOTPOSSIBLE;
      if (numCoef < 7 || numCoef > kMaxCoef || f.cbSize < 4 + 4 * numCoef) return ACMERR_NOTPOSSIBLE;
      s->numCoef = numCoef;
      for (int i = 0; i < numCoef; ++i) {
        s->coef[i][0] = static_cast<int16_t>(Le16(extra + 4 + 4 * i));
        s->coef[i][1] = static_cast<int16_t>(Le16(extra + 6 + 4 * i));
      }
      // The first seven pairs are fixed by the format.
      for (int i = 0; i < 7; ++i)
        if (s->coef[i][0] != kMsAdpcmCoef[i][0] || s->coef[i][1] != kMsAdpcmCoef[i][1]) return ACMERR_NOTPOSSIBLE;
      s->samplesPerBlock = spb;
      return MMSYSERR_NOERROR;
    }
    case WAVE_FORMAT_IMA_ADPCM: {
      // Header of 4 bytes a channel, then 4-byte words a channel in turn.
      if (f.wBitsPerSample != 4 || f.cbSize < 2) return ACMERR_NOTPOSSIBLE;
      if (f.nBlockAlign <= 4 * ch || f.nBlockAlign % (4 * ch) != 0 || f.nBlockAlign > kMaxBlockAlign)
        return ACMERR_NOTPOSSIBLE;
      uint32_t most = (f.nBlockAlign / ch - 4) * 2 + 1;
      uint32_t spb = Le16(extra);
      if (spb < 1 || spb > most) return ACMERR_NOTPOSSIBLE;
      s->samplesPerBlock = spb;
      return MMSYSERR_NOERROR;
    }
    case WAVE_FORMAT_MPEGLAYER3:
      if (ch > 2 || f.cbSize < 12 || !MpegRate(f.nSamplesPerSec)) return ACMERR_NOTPOSSIBLE;
      s->bytesPerBlock = Le16(extra + 6);
      s->samplesPerBlock = f.nSamplesPerSec >= 32000 ? 1152 : 576;
      return MMSYSERR_NOERROR;
    default:
      return ACMERR_NOTPOSSIBLE;
  }
}

namespace {

WAVEFORMATEX SuggestedPcm(const WAVEFORMATEX& src) {
  WAVEFORMATEX out{};
  out.wFormatTag = WAVE_FORMAT_PCM;
  out.nChannels = src.nChannels;
  out.nSamplesPerSec = src.nSamplesPerSec;
  out.wBitsPerSample = 16;
  out.nBlockAlign = static_cast<uint16_t>(src.nChannels * 2);
  out.nAvgBytesPerSec = src.nSamplesPerSec * out.nBlockAlign;
  out.cbSize = 0;
  return out;
}

bool ValidStream(HACMSTREAM has) { return has != nullptr; }

}  // namespace

MMRESULT acmFormatSuggest(HACMDRIVER had, const uint8_t* pwfxSrc, uint8_t* pwfxDst, uint32_t cbwfxDst,
                          uint32_t fdwSuggest) {
  if (had || !pwfxSrc || !pwfxDst || cbwfxDst < 18) return MMSYSERR_INVALPARAM;
  if (fdwSuggest & ~ACM_FORMATSUGGESTF_WFORMATTAG) return MMSYSERR_INVALFLAG;
  if ((fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) && Le16(pwfxDst) != WAVE_FORMAT_PCM) return ACMERR_NOTPOSSIBLE;
  AcmSource s;
  MMRESULT r = ParseAcmSource(pwfxSrc, &s);
  if (r != MMSYSERR_NOERROR) return r;
  StoreWaveFormat(SuggestedPcm(s.f), pwfxDst);
  return MMSYSERR_NOERROR;
}

MMRESULT acmMetrics(HACMOBJ hao, uint32_t uMetric, void* pMetric) {
  if (!pMetric) return MMSYSERR_INVALPARAM;
  if (uMetric != ACM_METRIC_MAX_SIZE_FORMAT || hao) return MMSYSERR_NOTSUPPORTED;
  uint32_t value = kMaxFormatBytes;
  std::memcpy(pMetric, &value, sizeof value);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const uint8_t* pwfxSrc, const uint8_t* pwfxDst,
                       const void* pwfltr, uintptr_t dwCallback, uintptr_t, uint32_t fdwOpen) {
  if (phas) *phas = nullptr;
  if (had || !pwfxSrc || !pwfxDst || pwfltr || dwCallback) return MMSYSERR_INVALPARAM;
  if (fdwOpen & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) return MMSYSERR_INVALFLAG;
  AcmSource s;
  MMRESULT r = ParseAcmSource(pwfxSrc, &s);
  if (r != MMSYSERR_NOERROR) return r;
  WAVEFORMATEX want = SuggestedPcm(s.f), dst;
  LoadWaveFormat(pwfxDst, 18, &dst);
  if (dst.wFormatTag != want.wFormatTag || dst.nChannels != want.nChannels ||
      dst.nSamplesPerSec != want.nSamplesPerSec || dst.wBitsPerSample != 16 || dst.nBlockAlign != want.nBlockAlign)
    return ACMERR_NOTPOSSIBLE;
  if (fdwOpen & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
  if (!phas) return MMSYSERR_INVALPARAM;
  AcmStream* stream = new (std::nothrow) AcmStream;
  if (!stream) return MMSYSERR_NOMEM;
  stream->source = s;
  stream->output = want;
  stream->codec = s.f.wFormatTag == WAVE_FORMAT_MPEGLAYER3 ? MakeMpegCodec(s) : MakeBlockCodec(s);
  if (!stream->codec) {
    delete stream;
    return ACMERR_NOTPOSSIBLE;
  }
  *phas = stream;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose) {
  if (!ValidStream(has)) return MMSYSERR_INVALHANDLE;
  if (fdwClose) return MMSYSERR_INVALFLAG;
  delete has;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwPrepare) {
  if (!ValidStream(has)) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || fdwPrepare) return MMSYSERR_INVALPARAM;
  if ((pash->cbSrcLength && !pash->pbSrc) || !pash->pbDst) return MMSYSERR_INVALPARAM;
  if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return ACMERR_BUSY;
  pash->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwUnprepare) {
  if (!ValidStream(has)) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || fdwUnprepare) return MMSYSERR_INVALPARAM;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

// Takes the source (whole blocks of a block codec, every byte of MPEG), queues
// the PCM and gives as much of the queue as the destination holds: a short
// destination loses nothing. While the queue alone fills the destination no
// source is taken, so the queue stays within a destination and one source's
// worth. An empty source drains the queue.
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert) {
  if (!ValidStream(has)) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (fdwConvert & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
    return MMSYSERR_INVALFLAG;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  AcmStream* s = has;
  if (s->queueRead > 0 && s->queueRead * 2 >= s->queue.size()) {
    s->queue.erase(s->queue.begin(), s->queue.begin() + static_cast<long>(s->queueRead));
    s->queueRead = 0;
  }
  // Whole output frames only.
  const uint32_t room = pash->cbDstLength - pash->cbDstLength % s->output.nBlockAlign;
  pash->cbSrcLengthUsed = 0;
  if (pash->cbSrcLength && s->queue.size() - s->queueRead < room)
    pash->cbSrcLengthUsed = s->codec->Decode(pash->pbSrc, pash->cbSrcLength, &s->queue);
  size_t have = s->queue.size() - s->queueRead;
  uint32_t give = have < room ? static_cast<uint32_t>(have) : room;
  if (give) std::memcpy(pash->pbDst, s->queue.data() + s->queueRead, give);
  s->queueRead += give;
  pash->cbDstLengthUsed = give;
  pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes, uint32_t fdwSize) {
  if (!ValidStream(has)) return MMSYSERR_INVALHANDLE;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  const AcmSource& src = has->source;
  uint64_t blockOut = static_cast<uint64_t>(src.samplesPerBlock) * has->output.nBlockAlign;
  uint64_t blockIn = src.bytesPerBlock;
  if (blockIn == 0 || blockOut == 0) return ACMERR_NOTPOSSIBLE;
  uint64_t out;
  if (fdwSize == ACM_STREAMSIZEF_SOURCE) {
    out = cbInput / blockIn * blockOut;
  } else if (fdwSize == ACM_STREAMSIZEF_DESTINATION) {
    out = cbInput / blockOut * blockIn;
  } else {
    return MMSYSERR_INVALFLAG;
  }
  if (out == 0 || out > 0xFFFFFFFFull) return ACMERR_NOTPOSSIBLE;
  *pdwOutputBytes = static_cast<uint32_t>(out);
  return MMSYSERR_NOERROR;
}
