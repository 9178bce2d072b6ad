// Sound handles: buffers, play, stop, volume, pan, frequency, position, length,
// the pause of every sound while the window is inactive, and deletion.
#include <cmath>
#include <cstring>

#include "core/base.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "sound/sound_internal.h"
#include "zarvo.h"

namespace {

int CreateSlotBuffer(SoundBufferSlot* slot, const DSBUFFERDESC* desc) {
  if (slot->created) return -1;
  if (SoundState().device->CreateSoundBuffer(desc, &slot->buffer, nullptr) != DS_OK) {
    slot->buffer = nullptr;
    return -1;
  }
  slot->created = 1;
  return 0;
}

int DuplicateSlotBuffer(SoundBufferSlot* slot, SoundBufferSlot* source) {
  if (slot->created || !source->created) return -1;
  if (SoundState().device->DuplicateSoundBuffer(source->buffer, &slot->buffer) != DS_OK) {
    slot->buffer = nullptr;
    return -1;
  }
  slot->created = 1;
  return 0;
}

int ReleaseSlotBuffer(SoundBufferSlot* slot) {
  if (!slot->created) return -1;
  slot->buffer->Release();
  slot->buffer = nullptr;
  slot->created = 0;
  return 0;
}

// 1: the next buffer is busy and from-start is 0; -1: failure; 0: ready to play.
int PrepareNextSoundBuffer(int fromStart, SoundRecord* r) {
  uint32_t p = 0;
  if (r->currentBuffer >= 0 && r->currentBuffer < r->bufferCount)
    GetSlotPosition(&r->slots[r->currentBuffer], &p, nullptr);
  int next = r->currentBuffer + 1;
  if (next >= r->bufferCount) next = 0;
  r->currentBuffer = next;
  SoundBufferSlot* slot = &r->slots[next];
  if (!slot->created) return -1;
  uint32_t status = 0;
  if (GetSlotStatus(slot, &status) != 0) return -1;
  if (status & DSBSTATUS_PLAYING) {
    if (fromStart == 0) return 1;
    StopSlot(slot);
  }
  SetSlotPosition(slot, fromStart == 1 ? 0 : p);
  SetSlotVolume(slot, r->volume);
  SetSlotPan(slot, r->pan);
  SetSlotFrequency(slot, r->frequency);
  return 0;
}

template <typename F>
void ForEachBuffer(SoundRecord* r, F f) {
  for (int i = 0; i < r->bufferCount; ++i) f(&r->slots[i]);
}

}  // namespace

int PlaySlot(SoundBufferSlot* slot, int loop) {
  if (!slot->created) return -1;
  slot->loop = loop;
  return slot->buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0) == DS_OK ? 0 : -1;
}

int StopSlot(SoundBufferSlot* slot) {
  if (!slot->created) return -1;
  slot->buffer->Stop();
  return 0;
}

int GetSlotStatus(SoundBufferSlot* slot, uint32_t* status) {
  if (!slot->created) return -1;
  return slot->buffer->GetStatus(status) == DS_OK ? 0 : -1;
}

int SetSlotVolume(SoundBufferSlot* slot, int volume) {
  if (!slot->created) return -1;
  slot->buffer->SetVolume(volume);
  return 0;
}

int SetSlotPan(SoundBufferSlot* slot, int pan) {
  if (!slot->created) return -1;
  slot->buffer->SetPan(pan);
  return 0;
}

int SetSlotFrequency(SoundBufferSlot* slot, int frequency) {
  if (!slot->created) return -1;
  slot->buffer->SetFrequency(static_cast<uint32_t>(frequency));
  return 0;
}

int LockSlot(SoundBufferSlot* slot, uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2,
             uint32_t* n2) {
  if (!slot->created) return -1;
  return slot->buffer->Lock(offset, bytes, p1, n1, p2, n2, 0) == DS_OK ? 0 : -1;
}

int UnlockSlot(SoundBufferSlot* slot, void* p1, uint32_t n1, void* p2, uint32_t n2) {
  if (!slot->created) return -1;
  return slot->buffer->Unlock(p1, n1, p2, n2) == DS_OK ? 0 : -1;
}

int GetSlotPosition(SoundBufferSlot* slot, uint32_t* play, uint32_t* write) {
  if (!slot->created) return -1;
  return slot->buffer->GetCurrentPosition(play, write) == DS_OK ? 0 : -1;
}

int SetSlotPosition(SoundBufferSlot* slot, uint32_t position) {
  if (!slot->created) return -1;
  slot->buffer->SetCurrentPosition(position);
  return 0;
}

void EnterSoundLock() { EnterCriticalSection(&GetHandleKindManager(KindSound)->lock); }
void LeaveSoundLock() { LeaveCriticalSection(&GetHandleKindManager(KindSound)->lock); }

SoundRecord* GetSoundRecord(Handle handle, int ownLoad) {
  if (!SoundState().device) return nullptr;
  return reinterpret_cast<SoundRecord*>(CheckHandle(KindSound, handle, ownLoad));
}

int InitSoundRecord(HandleHead* record) {
  SoundRecord* r = reinterpret_cast<SoundRecord*>(record);
  r->volume = 0;
  r->pan = 0;
  r->frequency = 0;
  r->sourceCount = 0;
  r->shareSource = -1;
  r->bufferOwner = -1;
  return 0;
}

int DeleteSoundRecord(HandleHead* record) {
  SoundRecord* r = reinterpret_cast<SoundRecord*>(record);
  if (r->streamFlag || r->sourceCount || r->sources[0].converter.opened) return DeleteStreamRecord(r);
  if (r->slots[0].created) StopSoundHandle(r->head.handle);
  for (int i = 0; i < kSoundBufferSlots; ++i)
    if (r->slots[i].created) ReleaseSlotBuffer(&r->slots[i]);
  if (r->pcmRefs) {
    if (--*r->pcmRefs == 0) {
      TrackedFree(r->pcm);
      TrackedFree(r->pcmRefs);
    }
  } else if (r->pcm) {
    TrackedFree(r->pcm);
  }
  r->pcm = nullptr;
  r->pcmRefs = nullptr;
  return 0;
}

int CreateSoundBuffers(const WAVEFORMATEX* format, int dataBytes, int streamFlag, int bufferCount, Handle handle,
                       int async) {
  SoundRecord* r = GetSoundRecord(handle, async);
  if (!r || !format) return -1;
  WAVEFORMATEX f = *format;
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.lpwfxFormat = &f;
  if (streamFlag == 1) {
    desc.dwFlags = 0x180E2;
    uint32_t block = f.nBlockAlign ? f.nBlockAlign : 1;
    desc.dwBufferBytes = (f.nAvgBytesPerSec + block - 1) / block * block;
    if (CreateSlotBuffer(&r->slots[0], &desc) != 0)
      ExitOnFatalError("ストリーム風サウンドバッファの作成に失敗しました");
    r->bufferCount = 1;
  } else if (bufferCount > 0) {
    desc.dwBufferBytes = static_cast<uint32_t>(dataBytes);
    desc.dwFlags = 0x80E2;
    if (CreateSlotBuffer(&r->slots[0], &desc) != 0) {
      desc.dwFlags = 0xC2;
      if (CreateSlotBuffer(&r->slots[0], &desc) != 0) {
        WriteLog("DirectSoundBuffer の作成に失敗しました\n");
        return -1;
      }
    }
    int count = 1;
    for (; count < bufferCount && count < kSoundBufferSlots; ++count)
      if (DuplicateSlotBuffer(&r->slots[count], &r->slots[0]) != 0) break;
    r->bufferCount = count;
  } else {
    r->bufferCount = 0;
  }
  r->streamFlag = streamFlag;
  if (streamFlag == 1) {
    // The sound thread walks the stream list under the sound lock.
    EnterSoundLock();
    LinkHandleNode(&SoundState().streamHead, &r->streamNode, handle, r);
    LeaveSoundLock();
  }
  return 0;
}

int PlaySoundHandle(Handle handle, int playMode, int fromStart) {
  if (!SoundState().device) return -1;
  if (!GetAlwaysRun()) WaitWhileInactive();
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return PlayStreamSound(handle, playMode, fromStart);
  int ready = PrepareNextSoundBuffer(fromStart, r);
  if (ready == 1) return 0;
  if (ready != 0) return -1;
  if (PlaySlot(&r->slots[r->currentBuffer], playMode == 3) != 0) return -1;
  if (playMode == 0) WaitWhileSoundPlays(handle);
  return 0;
}

void WaitWhileSoundPlays(Handle handle) {
  int quitting = PumpMessagesUnlocked();
  while (quitting == 0 && CheckSoundPlaying(handle) == 1) {
    Sleep(1);
    quitting = PumpMessagesUnlocked();
  }
}

int StopSoundHandle(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return StopStreamSound(handle);
  for (int i = 0; i < r->bufferCount; ++i) {
    r->pauseTaken[i] = 0;
    r->wasPlaying[i] = 0;
    uint32_t status = 0;
    if (GetSlotStatus(&r->slots[i], &status) != 0) return -1;
    if (status & DSBSTATUS_PLAYING) StopSlot(&r->slots[i]);
  }
  return 0;
}

int CheckSoundPlaying(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return IsStreamSoundPlaying(handle);
  for (int i = 0; i < r->bufferCount; ++i) {
    uint32_t status = 0;
    if (GetSlotStatus(&r->slots[i], &status) == 0 && (status & DSBSTATUS_PLAYING)) return 1;
  }
  return 0;
}

int SetSoundVolume255(int volume, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (volume > 255) volume = 255;
  int v;
  if (volume <= 0) {
    v = -10000;
  } else {
    v = DoubleToInt(Log10D(volume / 255.0) * 10.0 * 100.0);
    if (v < -10000) v = -10000;
  }
  ForEachBuffer(r, [&](SoundBufferSlot* s) { SetSlotVolume(s, v); });
  r->volume = v;
  return 0;
}

int SetSoundVolumeRaw(int volume, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  int v = volume - 10000;
  if (v > 0) v = 0;
  if (v < -10000) v = -10000;
  ForEachBuffer(r, [&](SoundBufferSlot* s) { SetSlotVolume(s, v); });
  r->volume = v;
  return 0;
}

int GetSoundVolumeRaw(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r || r->bufferCount <= 0) return -1;
  int32_t v = 0;
  if (r->slots[r->currentBuffer].buffer->GetVolume(&v) != DS_OK) return -1;
  return v + 10000;
}

int SetSoundPan(int pan, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (pan < -10000) pan = -10000;
  if (pan > 10000) pan = 10000;
  ForEachBuffer(r, [&](SoundBufferSlot* s) { SetSlotPan(s, pan); });
  r->pan = pan;
  return 0;
}

int GetSoundPan(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r || r->bufferCount <= 0) return -1;
  int32_t pan = 0;
  if (r->slots[r->currentBuffer].buffer->GetPan(&pan) != DS_OK) return -1;
  return pan;
}

int SetSoundFrequency(int frequency, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (frequency == -1) frequency = 0;
  ForEachBuffer(r, [&](SoundBufferSlot* s) { SetSlotFrequency(s, frequency); });
  r->frequency = frequency;
  return 0;
}

int GetSoundFrequency(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r || r->bufferCount <= 0) return -1;
  uint32_t f = 0;
  if (r->slots[r->currentBuffer].buffer->GetFrequency(&f) != DS_OK) return -1;
  return static_cast<int>(f);
}

int SetSoundPosition(int bytePosition, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return SetStreamSoundPosition(bytePosition, handle);
  if (r->bufferCount <= 0) return -1;
  return SetSlotPosition(&r->slots[r->currentBuffer], static_cast<uint32_t>(bytePosition));
}

int GetSoundPosition(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return GetStreamSoundPosition(handle);
  uint32_t p = 0;
  if (r->bufferCount <= 0 || GetSlotPosition(&r->slots[r->currentBuffer], &p, nullptr) != 0) return 0;
  return static_cast<int>(p);
}

int GetSoundTimeMs(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return GetStreamSoundTimeMs(handle);
  if (r->format.nBlockAlign == 0) return -1;
  int p = GetSoundPosition(handle);
  return static_cast<int>(SamplesToMs(p / r->format.nBlockAlign, static_cast<int>(r->format.nSamplesPerSec)));
}

int GetSoundLengthSamples(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return r->totalSamples;
  if (r->format.nBlockAlign == 0) return 0;
  return r->pcmSize / r->format.nBlockAlign;
}

int GetSoundLengthMs(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  return static_cast<int>(SamplesToMs(GetSoundLengthSamples(handle), static_cast<int>(r->format.nSamplesPerSec)));
}

int64_t MsToSamples(int rate, int64_t ms) { return static_cast<int64_t>(rate) * ms / 1000; }

int64_t SamplesToMs(int64_t samples, int rate) { return rate > 0 ? samples * 1000 / rate : 0; }

void SetSoundHandlesPaused(int flag) {
  if (!SoundState().device) return;
  HandleKindManager* kind = GetHandleKindManager(KindSound);
  if (!kind || !kind->initialized) return;
  EnterCriticalSection(&kind->lock);
  for (HandleNode* n = kind->listHead.next; n && n != &kind->listTail; n = n->next) {
    SoundRecord* r = static_cast<SoundRecord*>(n->record);
    if (!r) continue;
    for (int i = 0; i < kSoundBufferSlots; ++i) {
      SoundBufferSlot* s = &r->slots[i];
      if (!s->created) continue;
      if (flag) {
        if (r->pauseTaken[i]) continue;
        uint32_t status = 0;
        if (GetSlotStatus(s, &status) != 0) continue;
        r->pauseTaken[i] = 1;
        if (status & DSBSTATUS_PLAYING) {
          r->wasPlaying[i] = 1;
          StopSlot(s);
        } else {
          r->wasPlaying[i] = 0;
        }
      } else {
        if (r->pauseTaken[i] && r->wasPlaying[i]) PlaySlot(s, s->loop);
        r->pauseTaken[i] = 0;
      }
    }
  }
  LeaveCriticalSection(&kind->lock);
}
