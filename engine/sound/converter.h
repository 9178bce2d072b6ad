// The sound-format converter: an encoded sound behind a stream in, PCM out.
// Only the WAVE method (PCM and 32-bit float) is built; the other methods are
// skipped as if their bits were set in the disable mask.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "platform/dsound/dsound.h"

enum ConverterMethod : int { MethodWave = 0, MethodAcm = 1, MethodOgg = 2, MethodGraph = 3 };

constexpr int kConvertWave = 1, kConvertWaveAcm = 2, kConvertOgg = 4, kConvertMp3 = 8, kConvertGraph = 16;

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
  // WAVE method state.
  float* floatScratch;  // raw source bytes of float frames
  uint32_t floatScratchSize;
  WAVEFORMATEX source;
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
