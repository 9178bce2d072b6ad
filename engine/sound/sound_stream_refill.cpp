// The stream refill: each pass writes the next PCM of a playing stream sound
// behind the data already in its one-second buffer, counts the play position,
// handles the end of a source and, after the last data, writes silence until
// the end has been played.
#include <atomic>
#include <cstring>

#include "sound/sound_hooks.h"
#include "sound/sound_internal.h"

namespace {

std::atomic<uint64_t> g_refillPasses{0};

int RoundDown(int64_t bytes, uint32_t block) { return static_cast<int>(bytes / block * block); }

int PlayCursor(SoundBufferSlot* slot) {
  uint32_t play = 0;
  if (GetSlotPosition(slot, &play, nullptr) != 0) return -1;
  return static_cast<int>(play);
}

// Buffer offset of the next byte the lock would take.
int NextByte(const StreamLockCursor* lock) {
  return lock->left[0] > 0 ? static_cast<int>(lock->offset + lock->used[0]) : static_cast<int>(lock->used[1]);
}

bool LockAt(SoundBufferSlot* slot, int offset, int bytes, StreamLockCursor* lock) {
  std::memset(lock, 0, sizeof *lock);
  if (bytes <= 0) return false;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (LockSlot(slot, static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), &p1, &n1, &p2, &n2) != 0)
    return false;
  lock->offset = static_cast<uint32_t>(offset);
  lock->p[0] = static_cast<uint8_t*>(p1);
  lock->p[1] = static_cast<uint8_t*>(p2);
  lock->size[0] = lock->left[0] = p1 ? n1 : 0;
  lock->size[1] = lock->left[1] = p2 ? n2 : 0;
  return true;
}

void Unlock(SoundBufferSlot* slot, StreamLockCursor* lock) {
  UnlockSlot(slot, lock->p[0], lock->size[0], lock->p[1], lock->size[1]);
}

// Step 9 of a pass: W wraps, S follows it.
void WrapAndSafe(SoundRecord* r) {
  const StreamSizes z = GetStreamSizes(r->format.nAvgBytesPerSec, r->format.nBlockAlign);
  if (r->writePos >= r->streamBufferSize) r->writePos -= r->streamBufferSize;
  r->safePos = r->writePos - z.safeSpan;
  if (r->safePos < 0) r->safePos += r->streamBufferSize;
}

}  // namespace

StreamSizes GetStreamSizes(uint32_t avgBytes, uint32_t blockAlign) {
  const uint32_t k = blockAlign ? blockAlign : 1;
  const uint32_t a = avgBytes & 0xFFFFFF;
  StreamSizes z;
  z.buffer = static_cast<int>((a + k - 1) / k * k);
  z.firstFill = RoundDown(static_cast<uint32_t>(avgBytes * 192u) >> 8, k);
  z.chunk = RoundDown(avgBytes / 8, k);
  const uint32_t span = static_cast<uint32_t>(static_cast<uint64_t>(avgBytes) * 3 / 4);
  z.safeSpan = static_cast<int>((span + k - 1) / k * k);
  return z;
}

int StreamTopUpBytes(uint32_t avgBytes, uint32_t blockAlign, int ahead512) {
  const uint32_t k = blockAlign ? blockAlign : 1;
  return RoundDown(static_cast<int64_t>(192 - ahead512) * avgBytes / 512, k);
}

bool InStreamWindow(int cursor, int safe, int write) {
  if (safe <= write) return safe <= cursor && cursor <= write;
  return cursor >= safe || cursor <= write;
}

bool StreamEndPlayed(int a, int d, int c) {
  // Nothing was left to play when the end was written.
  if (a == d) return true;
  return (a < d && (c < a || c > d)) || (a > d && d < c && c < a);
}

StreamPlayStep StepStreamPlayPosition(int playPos, int last, int cursor, int size, bool wrapPending, int wrap,
                                      int loopBack) {
  if (cursor == last) return {playPos, false};
  // The cursor standing on the jump has passed it, going round or not.
  const bool passed = wrapPending && ((last < cursor && last < wrap && wrap <= cursor) ||
                                      (last > cursor && (wrap > last || wrap <= cursor)));
  if (passed) return {loopBack + (cursor >= wrap ? cursor - wrap : size - wrap + cursor), true};
  return {playPos + (cursor >= last ? cursor - last : size - last + cursor), false};
}

int FillStreamLockFromSource(StreamLockCursor* lock, SoundConverter* converter, int bytes) {
  int delivered = 0;
  for (int i = 0; i < 2; ++i) {
    while (delivered < bytes && lock->left[i] > 0) {
      uint32_t n = static_cast<uint32_t>(bytes - delivered);
      if (n > lock->left[i]) n = lock->left[i];
      int got = ReadSoundConverter(converter, lock->p[i] + lock->used[i], static_cast<int>(n));
      if (got <= 0) return delivered;
      lock->used[i] += static_cast<uint32_t>(got);
      lock->left[i] -= static_cast<uint32_t>(got);
      delivered += got;
    }
    if (lock->left[i] > 0) break;
  }
  return delivered;
}

void WriteStreamSilence(SoundRecord* r, StreamLockCursor* lock, int bytes) {
  const int value = r->format.wBitsPerSample == 8 ? 128 : 0;
  for (int i = 0; i < 2 && bytes > 0; ++i) {
    uint32_t n = lock->left[i] < static_cast<uint32_t>(bytes) ? lock->left[i] : static_cast<uint32_t>(bytes);
    if (n == 0) continue;
    std::memset(lock->p[i] + lock->used[i], value, n);
    lock->used[i] += n;
    lock->left[i] -= n;
    bytes -= static_cast<int>(n);
  }
}

int HandleStreamSourceEnd(SoundRecord* r, StreamLockCursor* lock, int cursor) {
  StreamSource* src = &r->sources[r->currentSource];
  const int k = r->format.nBlockAlign;
  r->plays += 1;
  if (src->loopCount == 255) {
    if (r->wrapPending) return 0;
    r->sourcePos = src->loopStart * k;
    r->loopBackPos = r->sourcePos;
    r->wrapPending = 1;
    r->wrapPos = NextByte(lock);
    SeekSoundConverter(&src->converter, src->loopStart);
    return 0;
  }
  if (r->plays <= static_cast<int8_t>(src->loopCount)) {
    r->sourcePos = 0;
    SeekSoundConverter(&src->converter, 0);
    return 0;
  }
  if (r->currentSource == r->sourceCount - 1 && r->streamPlayMode == 3 && r->wrapPending) return 0;
  r->plays = 0;
  r->currentSource += 1;
  if (r->currentSource < r->sourceCount) {
    r->sourcePos = 0;
    SeekSoundConverter(&r->sources[r->currentSource].converter, 0);
    return 0;
  }
  r->allDone = 1;
  if (r->streamPlayMode == 3) {
    r->currentSource = 0;
    r->loopBackPos = 0;
    r->wrapPending = 1;
    r->wrapPos = NextByte(lock);
    r->sourcePos = 0;
    SeekSoundConverter(&r->sources[0].converter, 0);
    return 0;
  }
  r->endWritten = 1;
  r->dataEndPos = NextByte(lock);
  r->endCursor = cursor;
  const int room = static_cast<int>(lock->left[0] + lock->left[1]);
  const int chunk = GetStreamSizes(r->format.nAvgBytesPerSec, r->format.nBlockAlign).chunk;
  WriteStreamSilence(r, lock, chunk < room ? chunk : room);
  return -1;
}

int UpdateStreamPlayPosition(Handle handle, int cursor, int async) {
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle, async);
  SoundBufferSlot* slot = nullptr;
  if (!r || ClaimStreamBuffer(handle, r, &slot, 0) != 0) {
    LeaveSoundLock();
    return -1;
  }
  if (!r->active) {
    LeaveSoundLock();
    return 0;
  }
  const int c = cursor >= 0 ? cursor : PlayCursor(slot);
  if (c < 0) {
    LeaveSoundLock();
    return -1;
  }
  const StreamPlayStep step = StepStreamPlayPosition(r->playPos, r->lastCursor, c, r->streamBufferSize,
                                                     r->wrapPending != 0, r->wrapPos, r->loopBackPos);
  r->playPos = step.playPos;
  if (step.wrapCleared) r->wrapPending = 0;
  r->lastCursor = c;
  LeaveSoundLock();
  return 0;
}

int RefillStreamSound(Handle handle, int async) {
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle, async);
  SoundBufferSlot* slot = nullptr;
  if (!r) {
    LeaveSoundLock();
    return -1;
  }
  if (!r->streamFlag || ClaimStreamBuffer(handle, r, &slot, 0) != 0 || !r->active || r->sourceCount == 0) {
    LeaveSoundLock();
    return 0;
  }
  UpdateStreamPlayPosition(handle, -1, async);
  const StreamSizes z = GetStreamSizes(r->format.nAvgBytesPerSec, r->format.nBlockAlign);
  const int b = r->streamBufferSize;
  StreamLockCursor lock;
  if (r->endWritten) {
    int c = PlayCursor(slot);
    if (c < 0) {
      LeaveSoundLock();
      return -1;
    }
    if (StreamEndPlayed(r->endCursor, r->dataEndPos, c)) {
      StopSlot(slot);
      r->endWritten = 0;
      r->sourcePos = 0;
      r->playPos = 0;
      r->wrapPending = 0;
      r->plays = 0;
      r->currentSource = 0;
      r->active = 0;
      LeaveSoundLock();
      return 0;
    }
    c = PlayCursor(slot);
    if (c < 0 || !InStreamWindow(c, r->safePos, r->writePos) || !LockAt(slot, r->writePos, z.chunk, &lock)) {
      LeaveSoundLock();
      return -1;
    }
    WriteStreamSilence(r, &lock, z.chunk);
    Unlock(slot, &lock);
    r->writePos += z.chunk;
    WrapAndSafe(r);
    LeaveSoundLock();
    return 0;
  }
  uint32_t status = 0;
  if (GetSlotStatus(slot, &status) != 0) {
    LeaveSoundLock();
    return -1;
  }
  const bool first = r->writePos == kStreamNotFilled;
  int size, offset, c;
  if (!(status & DSBSTATUS_PLAYING)) {
    // A stopped or paused stream is left as it is.
    if (!first) {
      LeaveSoundLock();
      return 0;
    }
    size = z.firstFill;
    offset = 0;
    c = 0;
  } else {
    size = z.chunk;
    c = PlayCursor(slot);
    const int s = r->safePos, w = r->writePos;
    if (c < 0 || first || !InStreamWindow(c, s, w)) {
      LeaveSoundLock();
      return -1;
    }
    int wAhead = w;
    if (s > w) {
      wAhead = w + b;
      if (c < w) c += b;
    }
    const int t = static_cast<int>(static_cast<int64_t>(wAhead - c) * 512 / r->format.nAvgBytesPerSec);
    if (t < 192) size = StreamTopUpBytes(r->format.nAvgBytesPerSec, r->format.nBlockAlign, t);
    offset = w;
  }
  if (!LockAt(slot, offset, size, &lock)) {
    LeaveSoundLock();
    return -1;
  }
  int remaining = size;
  while (remaining > 0 && !r->endWritten) {
    const int current = r->currentSource;
    StreamSource* src = &r->sources[current];
    const int got = FillStreamLockFromSource(&lock, &src->converter, remaining);
    if (got == 0) {
      HandleStreamSourceEnd(r, &lock, c);
    } else {
      remaining -= got;
      r->sourcePos += got;
    }
    // One read a pass from a source; a move to the next source goes on.
    if (r->currentSource == current) break;
  }
  Unlock(slot, &lock);
  const int written = size - remaining;
  if (first) {
    r->writePos = written;
    r->safePos = 0;
    LeaveSoundLock();
    return 0;
  }
  r->writePos += written;
  WrapAndSafe(r);
  LeaveSoundLock();
  return 0;
}

int PrimeStreamSound(Handle handle, int async) {
  if (!SoundState().device || !SoundState().started) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle, async);
  SoundBufferSlot* slot = nullptr;
  if (!r || !r->streamFlag || (!async && IsStreamSoundPlaying(handle) == 1) ||
      ClaimStreamBuffer(handle, r, &slot, 0) != 0 || r->active || r->sourceCount == 0) {
    LeaveSoundLock();
    return 0;
  }
  SetSlotPosition(slot, 0);
  r->writePos = kStreamNotFilled;
  r->safePos = -1;
  r->lastCursor = 0;
  r->endWritten = 0;
  if (r->currentSource >= r->sourceCount) r->currentSource = 0;
  SeekSoundConverter(&r->sources[r->currentSource].converter, r->sourcePos / r->format.nBlockAlign);
  r->active = 1;
  RefillStreamSound(handle, async);
  LeaveSoundLock();
  return 0;
}

int RefillAllStreamSounds() {
  SoundSystemState& st = SoundState();
  if (!st.device) return -1;
  HandleKindManager* sounds = GetHandleKindManager(KindSound);
  if (!sounds || !sounds->initialized) return -1;
  EnterSoundLock();
  for (HandleNode* n = st.streamHead.next; n && n != &st.streamTail;) {
    HandleNode* next = n->next;
    SoundRecord* r = static_cast<SoundRecord*>(n->record);
    if (r && r->active) RefillStreamSound(n->handle, 0);
    n = next;
  }
  LeaveSoundLock();
  g_refillPasses.fetch_add(1);
  return 0;
}

uint64_t GetStreamRefillPasses() { return g_refillPasses.load(); }
