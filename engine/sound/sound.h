// Sound device, sound handles (kind 3) and their playback, and loading.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "platform/dsound/dsound.h"

struct SoundLoadSettings {
  int keepMode;        // 0 PCM in memory, 2 file bytes in memory, 3 from the open file
  int converterMask;   // methods the converter skips
  int oggBytesPerSample;
  int olderDecoder;
};

// ---- device ----
int InitSoundSystem();
int TermSoundSystem();
int RefillAllStreamSounds();

// ---- handles and playback ----
int PlaySoundHandle(Handle handle, int playMode, int fromStart);
int StopSoundHandle(Handle handle);
int CheckSoundPlaying(Handle handle);
int SetSoundVolume255(int volume, Handle handle);
int SetSoundVolumeRaw(int volume, Handle handle);
int GetSoundVolumeRaw(Handle handle);
int SetSoundPan(int pan, Handle handle);
int GetSoundPan(Handle handle);
int SetSoundFrequency(int frequency, Handle handle);
int GetSoundFrequency(Handle handle);
int SetSoundPosition(int bytePosition, Handle handle);
int GetSoundPosition(Handle handle);
int GetSoundTimeMs(Handle handle);
int GetSoundLengthSamples(Handle handle);
int GetSoundLengthMs(Handle handle);
void SetSoundHandlesPaused(int flag);
int SetSoundLoopStartMs(int ms, Handle handle);
int64_t MsToSamples(int rate, int64_t ms);
int64_t SamplesToMs(int64_t samples, int rate);

// ---- loading ----
int SetSoundKeepMode(int mode);
void GetSoundLoadSettings(SoundLoadSettings* out);
Handle LoadSoundFile(const char* path, int bufferCount, Handle shareHandle);
Handle LoadSoundWithSettings(const SoundLoadSettings* settings, const char* path, int bufferCount, Handle shareHandle,
                             int asyncLoad, int pending);
int LoadSoundFileSync(const SoundLoadSettings* settings, const char* fullPath, int bufferCount, Handle shareHandle,
                      Handle handle, int pending);
int LoadSoundFromImage(const SoundLoadSettings* settings, Handle handle, const void* image, int imageSize,
                       int bufferCount, Handle shareHandle, int pending);
int ReadWholeFile(const char* path, void** data, int* size);
int MakeWaveImage(void** image, int* size, const WAVEFORMATEX* format, int formatSize, const void* pcm, int pcmSize);

// ---- soft sounds and music (kinds 4 and 5; nothing creates them) ----
int SetSoftSoundPlayersPaused(int flag);
int RefillAllSoftSoundPlayers();
int PollMusicPlayback();
int HandleMciMusicEnd();
int StopCurrentMusic();
int EndWaveCapture();
