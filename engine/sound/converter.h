// The sound-format converter: an encoded sound behind a stream in, PCM out.
// Methods, tried in order unless their bit is set in the disable mask: WAVE PCM
// or float, WAVE through the compression manager, Ogg Vorbis, MP3 through the
// compression manager, PCM decoded by a media graph.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "platform/acm/acm.h"
#include "platform/dsound/dsound.h"

enum ConverterMethod : int { MethodWave = 0, MethodAcm = 1, MethodOgg = 2, MethodGraph = 3 };

constexpr int kConvertWave = 1, kConvertWaveAcm = 2, kConvertOgg = 4, kConvertMp3 = 8, kConvertGraph = 16;

struct ConverterWaveState {
  float* floatScratch;  // raw source bytes of float frames; null for PCM
  uint32_t floatScratchSize;
  WAVEFORMATEX source;
};

struct ConverterAcmState {
  uint8_t* sourceFormat;  // stored layout: the format chunk, or the MP3 format
  HACMSTREAM main;
  HACMSTREAM preroll;
  uint8_t* encoded;  // the whole encoded data
  uint32_t encodedSize;
  uint32_t mainSourceOffset;
  int64_t totalSamples;  // -1 until known
  uint32_t prerollSourceOffset;
  int64_t prerollOutput;
  uint8_t* prerollScratch;  // the output buffer's size
};

struct ConverterOggState {
  int open;
  alignas(8) unsigned char file[1016];  // the library's OggVorbis_File
};

struct ConverterGraphState {
  uint8_t* pcm;  // tracked memory
  uint32_t capacity;
  uint32_t bytes;
  uint32_t readOffset;
};

union ConverterMethodState {
  ConverterWaveState wave;
  ConverterAcmState acm;
  ConverterOggState ogg;
  ConverterGraphState graph;
  unsigned char raw[1024];
};

struct SoundConverter {
  int opened;
  int endReached;
  int method;
  StreamFuncs funcs;
  StreamValue stream;
  int64_t formatPos;
  uint32_t formatSize;
  int64_t dataStart;
  uint32_t dataSize;
  WAVEFORMATEX output;
  ConverterMethodState state;
  // Output buffer.
  uint8_t* buffer;
  uint32_t bufferSize;
  uint32_t valid;
  uint32_t readOffset;
  int64_t outputPos;
  int64_t loopStart;
  int oggBytesPerSample;
  int olderDecoder;
};

// Four MPEG audio header bytes.
struct MpegFrameHeader {
  uint8_t layer;    // 0 Layer I, 1 Layer II, 2 Layer III
  uint8_t version;  // 0 MPEG-1, 1 MPEG-2
  uint8_t bitrateIndex;
  uint8_t rateIndex;
  uint8_t padding;
  uint8_t channels;
  uint32_t sampleRate;
  uint32_t bitrate;  // kbit/s
  uint32_t frameLength;
  uint32_t samplesPerFrame;
};
// 0; -2 when the bytes are no frame sync; -1 for a reserved layer, bitrate or rate.
int ParseMpegAudioHeader(const uint8_t bytes[4], MpegFrameHeader* out);

int OpenSoundConverter(SoundConverter* c, const StreamFuncs* funcs, StreamValue stream, int disableMask,
                       int oggBytesPerSample, int olderDecoder);
int GetSoundConverterFormat(const SoundConverter* c, WAVEFORMATEX* out);
int64_t GetSoundConverterLength(const SoundConverter* c);
int ReadSoundConverter(SoundConverter* c, void* buffer, int bytes);
int SeekSoundConverter(SoundConverter* c, int64_t sample);
int SetSoundConverterLoopStart(SoundConverter* c, int64_t sample);
// PCM block in tracked memory, owned by the caller; *bytes is what was read.
int ConvertWholeSound(SoundConverter* c, WAVEFORMATEX* format, void** pcm, int* bytes);
int CloseSoundConverter(SoundConverter* c);
