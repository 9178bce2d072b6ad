// The sound module's records and state, shared by its sources.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/handle.h"
#include "platform/dsound/dsound.h"
#include "platform/os/os.h"
#include "sound/converter.h"
#include "sound/sound.h"

constexpr int kSoundBufferSlots = 10;

struct SoundBufferSlot {
  int created;
  IDirectSoundBuffer* buffer;
  int loop;  // loop flag of the last play
};

constexpr int kStreamSources = 3;
constexpr int kStreamNotFilled = -800;  // write position before the first fill

// One source of a stream sound: its data and the converter that decodes it.
struct StreamSource {
  uint8_t loopCount;  // 255: from the loop start for ever; c < 128: c more plays
  int type;           // 0 PCM as a WAVE image, 2 file bytes in memory, 3 the open file
  void* image;        // types 0 and 2, owned
  int imageSize;
  StreamFuncs funcs;
  StreamValue stream;
  MemStream* mem;  // over image; none for type 3
  int loopStart;   // samples
  int loopEnd;     // -1
  SoundConverter converter;
};

struct SoundRecord {
  HandleHead head;
  int pauseTaken[kSoundBufferSlots];
  int wasPlaying[kSoundBufferSlots];
  SoundBufferSlot slots[kSoundBufferSlots];
  WAVEFORMATEX format;
  int streamFlag;
  int streamPlayMode;
  Handle shareSource;
  int sharerCount;
  Handle bufferOwner;
  int deletePending;
  // Stream state; the refill reads and writes it under the kind-3 lock.
  int streamBufferSize;  // B
  int writePos;          // W; kStreamNotFilled until the first fill
  int safePos;           // S
  StreamSource sources[kStreamSources];
  uint8_t ownsStream[kStreamSources];
  int sourceCount;
  int currentSource;
  int plays;
  int sourcePos;     // bytes written from the current source
  int totalSamples;  // of a stream sound
  int playPos;       // bytes played since the start of the first source
  int lastCursor;
  uint8_t active;
  uint8_t endWritten;
  uint8_t wrapPending;
  uint8_t allDone;
  int loopBackPos;
  int dataEndPos;
  int endCursor;
  int wrapPos;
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

// The slot operations; -1 for an empty slot.
int PlaySlot(SoundBufferSlot* slot, int loop);
int StopSlot(SoundBufferSlot* slot);
int GetSlotStatus(SoundBufferSlot* slot, uint32_t* status);
int LockSlot(SoundBufferSlot* slot, uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
             uint32_t* n2);
int UnlockSlot(SoundBufferSlot* slot, void* p1, uint32_t n1, void* p2, uint32_t n2);
int SetSlotVolume(SoundBufferSlot* slot, int volume);
int SetSlotPan(SoundBufferSlot* slot, int pan);
int SetSlotFrequency(SoundBufferSlot* slot, int frequency);
int GetSlotPosition(SoundBufferSlot* slot, uint32_t* play, uint32_t* write);
int SetSlotPosition(SoundBufferSlot* slot, uint32_t position);

// The sound lock (the kind-3 lock); recursive.
void EnterSoundLock();
void LeaveSoundLock();

// ---- stream sounds ----
int AddSreamSound(const SoundLoadSettings* settings, const StreamFuncs* funcs, StreamValue stream, int loopCount,
                  Handle handle, int type, int* copied, Handle shareHandle, int async);
int AddStreamSoundFile(const SoundLoadSettings* settings, const char* path, int loopCount, Handle handle, int type,
                       Handle shareHandle, int async);
int AddStreamSoundMemory(const SoundLoadSettings* settings, const void* data, int size, int loopCount, Handle handle,
                         int type, Handle shareHandle, int async);
int AddStreamSoundDefault(const StreamFuncs* funcs, StreamValue stream, int loopCount, Handle handle, int type,
                          int* copied, Handle shareHandle);
int ClaimStreamBuffer(Handle handle, SoundRecord* record, SoundBufferSlot** slot, int force);
// Play mode 0: pumps messages until the sound has ended or the program quits.
void WaitWhileSoundPlays(Handle handle);
int PlayStreamSound(Handle handle, int playMode, int fromStart);
int StopStreamSound(Handle handle);
int IsStreamSoundPlaying(Handle handle);
int SetStreamSoundPosition(int bytePosition, Handle handle);
int GetStreamSoundPosition(Handle handle);
int GetStreamSoundTimeMs(Handle handle);
int SetSoundLoopStartSample(int sample, Handle handle);
int ConvertToStreamSound(Handle handle);
// The whole stream in tracked memory owned by the caller; 0 / -1.
int ReadWholeStream(const StreamFuncs* funcs, StreamValue stream, void** data, int* size);
// The stream part of DeleteSoundRecord.
int DeleteStreamRecord(SoundRecord* record);

// ---- the refill ----
struct StreamLockCursor {
  uint32_t offset;
  uint8_t* p[2];
  uint32_t size[2];
  uint32_t used[2];
  uint32_t left[2];
};

int RefillStreamSound(Handle handle, int async);
int PrimeStreamSound(Handle handle, int async);
int UpdateStreamPlayPosition(Handle handle, int cursor, int async);
int HandleStreamSourceEnd(SoundRecord* record, StreamLockCursor* lock, int cursor);
int FillStreamLockFromSource(StreamLockCursor* lock, SoundConverter* converter, int bytes);
void WriteStreamSilence(SoundRecord* record, StreamLockCursor* lock, int bytes);

// The refill's sizes for average bytes per second A and block align K.
struct StreamSizes {
  int buffer;     // B
  int firstFill;  // about 0.75 s
  int chunk;      // 1/8 s, also the end silence
  int safeSpan;   // 0.75 s, rounded up
};
StreamSizes GetStreamSizes(uint32_t avgBytes, uint32_t blockAlign);
// Bytes that top the data ahead up to 0.375 s; ahead512 is the data ahead in 1/512 s.
int StreamTopUpBytes(uint32_t avgBytes, uint32_t blockAlign, int ahead512);
// The cursor lies in the window from S to W, both ends included, round the buffer.
bool InStreamWindow(int cursor, int safe, int write);
// The end written at data-end d with the cursor at a has been played by cursor c.
bool StreamEndPlayed(int atEnd, int dataEnd, int cursor);
// The play position after the cursor moved from last to cursor in a buffer of
// size bytes, with a jump back to loopBack written at wrap (wrapPending: 1).
struct StreamPlayStep {
  int playPos;
  bool wrapCleared;
};
StreamPlayStep StepStreamPlayPosition(int playPos, int last, int cursor, int size, bool wrapPending, int wrap,
                                      int loopBack);
