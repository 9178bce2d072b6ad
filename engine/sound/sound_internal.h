// The sound module's records and state, shared by its sources.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/handle.h"
#include "platform/dsound/dsound.h"
#include "platform/os/os.h"
#include "sound/sound.h"

constexpr int kSoundBufferSlots = 10;

struct SoundBufferSlot {
  int created;
  IDirectSoundBuffer* buffer;
  int loop;  // loop flag of the last play
};

struct SoundRecord {
  HandleHead head;
  int pauseTaken[kSoundBufferSlots];
  int wasPlaying[kSoundBufferSlots];
  SoundBufferSlot slots[kSoundBufferSlots];
  WAVEFORMATEX format;
  int streamFlag;
  int streamPlayMode;
  Handle bufferOwner;
  int sourceCount;
  int totalSamples;  // of a stream sound
  HandleNode streamNode;
  int pcmSize;
  void* pcm;
  int* pcmRefs;
  int bufferCount;
  int currentBuffer;
  int volume;
  int pan;
  int frequency;
};

struct SoftSoundRecord {
  HandleHead head;
  int type;
};

struct MusicRecord {
  HandleHead head;
  int playing;
  int started;
  int volume;
};

struct SoundSystemState {
  int started;
  IDirectSound* device;
  IDirectSoundBuffer* primary;
  IDirectSoundBuffer* silence;
  SoundLoadSettings settings;
  OsThread* thread;
  std::atomic<int> stopState;
  HandleNode streamHead, streamTail;
  HandleNode playerHead, playerTail;
  Handle currentMidi;
};

SoundSystemState& SoundState();

// Buffer making and the slot operations.
int CreateSoundBuffers(const WAVEFORMATEX* format, int dataBytes, int streamFlag, int bufferCount, Handle handle,
                       int async);
int InitSoundRecord(HandleHead* record);
int DeleteSoundRecord(HandleHead* record);
SoundRecord* GetSoundRecord(Handle handle, int ownLoad = 0);
