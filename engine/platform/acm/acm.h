// Stand-in for the audio compression calls the sound converter makes: format
// suggestion, conversion streams, block-aligned conversion and a size estimate.
// Codecs: MPEG audio Layers I-III (tag 0x55) on libmpg123; MS ADPCM (0x02), IMA
// ADPCM (0x11), A-law (0x06), mu-law (0x07), PCM (0x01) and EXTENSIBLE (0xFFFE)
// with a PCM subformat by our own decoders. Every output is 16-bit PCM at the
// source's channels and rate.
//
// Formats are passed as bytes in their stored little-endian layout: the 18-byte
// WAVEFORMATEX fields followed by cbSize extra bytes. Use StoreWaveFormat,
// LoadWaveFormat and StoreMpegLayer3Format to move between records and bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dsound/dsound.h"

using MMRESULT = uint32_t;
struct AcmStream;
using HACMSTREAM = AcmStream*;
using HACMDRIVER = void*;
using HACMOBJ = void*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x1;
constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x4;
constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
constexpr uint32_t ACM_STREAMCONVERTF_START = 0x10;
constexpr uint32_t ACM_STREAMCONVERTF_END = 0x20;
constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x0;
constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x1;
constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

constexpr uint16_t MPEGLAYER3_ID_MPEG = 1;
constexpr int kMpegLayer3FormatBytes = 30;

struct ACMSTREAMHEADER {
  uint32_t cbStruct;  // sizeof(ACMSTREAMHEADER)
  uint32_t fdwStatus;
  uintptr_t dwUser;
  uint8_t* pbSrc;
  uint32_t cbSrcLength;
  uint32_t cbSrcLengthUsed;
  uintptr_t dwSrcUser;
  uint8_t* pbDst;
  uint32_t cbDstLength;
  uint32_t cbDstLengthUsed;
  uintptr_t dwDstUser;
  uintptr_t dwReservedDriver[10];
};

struct MPEGLAYER3WAVEFORMAT {
  WAVEFORMATEX wfx;
  uint16_t wID;
  uint32_t fdwFlags;
  uint16_t nBlockSize;
  uint16_t nFramesPerBlock;
  uint16_t nCodecDelay;
};

// Writes the 18 format bytes; reads them back (cbSize as stored). Load: 0, or -1
// when fewer than 18 bytes are given.
void StoreWaveFormat(const WAVEFORMATEX& f, uint8_t out[18]);
int LoadWaveFormat(const uint8_t* bytes, size_t size, WAVEFORMATEX* f);
// Writes the 30 bytes of an MPEG Layer 3 format, field by field.
void StoreMpegLayer3Format(const MPEGLAYER3WAVEFORMAT& f, uint8_t out[30]);

// The eight calls. pwfxSrc and pwfxDst are formats in their stored layout.
MMRESULT acmFormatSuggest(HACMDRIVER had, const uint8_t* pwfxSrc, uint8_t* pwfxDst, uint32_t cbwfxDst,
                          uint32_t fdwSuggest);
MMRESULT acmMetrics(HACMOBJ hao, uint32_t uMetric, void* pMetric);
MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const uint8_t* pwfxSrc, const uint8_t* pwfxDst,
                       const void* pwfltr, uintptr_t dwCallback, uintptr_t dwInstance, uint32_t fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwPrepare);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwUnprepare);
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert);
MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes, uint32_t fdwSize);
