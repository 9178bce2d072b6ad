// Stream sounds: adding a source, play, stop, position, the loop start, the
// turning of a normal sound into a stream sound, and deletion.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "sound/sound_internal.h"
#include "zarvo.h"

namespace {

void LogLineWithPath(const char* format, const char* path) {
  char line[FILE_PATH_MAX + 160];
  snprintf(line, sizeof line, format, path);
  WriteLog(line);
}

void ResetStreamToStart(SoundRecord* r) {
  r->allDone = 0;
  r->sourcePos = 0;
  r->playPos = 0;
  r->wrapPending = 0;
  r->plays = 0;
  r->currentSource = 0;
  r->active = 0;
}

// Opens the source's converter over a MemStream on its own image.
int OpenOnImage(StreamSource* src, const SoundLoadSettings* s) {
  src->mem = OpenMemStream(src->image, static_cast<size_t>(src->imageSize));
  if (!src->mem) return -1;
  src->funcs = *GetMemStreamFuncs();
  src->stream = reinterpret_cast<StreamValue>(src->mem);
  if (OpenSoundConverter(&src->converter, &src->funcs, src->stream, s->converterMask, s->oggBytesPerSample,
                         s->olderDecoder) != 0) {
    CloseMemStream(src->mem);
    src->mem = nullptr;
    return -1;
  }
  return 0;
}

// The whole sound decoded and wrapped as a WAVE image (source type 0).
int DecodeToWaveImage(const SoundLoadSettings* s, const StreamFuncs* funcs, StreamValue stream, void** image,
                      int* size) {
  void* bytes = nullptr;
  int count = 0;
  if (ReadWholeStream(funcs, stream, &bytes, &count) != 0) return -1;
  MemStream* mem = OpenMemStream(bytes, static_cast<size_t>(count));
  SoundConverter temp;
  int result = -1;
  if (mem && OpenSoundConverter(&temp, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(mem), s->converterMask,
                                s->oggBytesPerSample, s->olderDecoder) == 0) {
    WAVEFORMATEX format{};
    void* pcm = nullptr;
    int pcmSize = 0;
    if (ConvertWholeSound(&temp, &format, &pcm, &pcmSize) == 0) {
      result = MakeWaveImage(image, size, &format, kWaveFormatBytes, pcm, pcmSize);
      TrackedFree(pcm);
    }
    CloseSoundConverter(&temp);
  }
  if (mem) CloseMemStream(mem);
  TrackedFree(bytes);
  return result;
}

void CloseSource(StreamSource* src, int ownsStream) {
  if (src->converter.opened) CloseSoundConverter(&src->converter);
  if (src->type == 3 && ownsStream && src->funcs.close) src->funcs.close(src->stream);
  if (src->mem) CloseMemStream(src->mem);
  if (src->image) TrackedFree(src->image);
  std::memset(src, 0, sizeof *src);
}

}  // namespace

int ReadWholeStream(const StreamFuncs* funcs, StreamValue stream, void** data, int* size) {
  *data = nullptr;
  *size = 0;
  if (funcs->seek(stream, 0, 2) != 0) return -1;
  int64_t length = funcs->tell(stream);
  if (length < 0 || length > INT_MAX || funcs->seek(stream, 0, 0) != 0) return -1;
  void* block = TrackedAlloc(length > 0 ? static_cast<size_t>(length) : 1, __FILE__, __LINE__);
  if (!block) {
    WriteLogF("ストリームの読み込みに必要なメモリの確保に失敗しました");
    return -1;
  }
  uint32_t got = length > 0 ? funcs->read(block, 1, static_cast<uint32_t>(length), stream) : 0;
  *data = block;
  *size = static_cast<int>(got);
  return 0;
}

int AddSreamSound(const SoundLoadSettings* settings, const StreamFuncs* funcs, StreamValue stream, int loopCount,
                  Handle handle, int type, int* copied, Handle, int async) {
  SoundRecord* r = GetSoundRecord(handle, async);
  if (!r || !settings || !funcs) return -1;
  if (r->sourceCount > 0) {
    if (!r->streamFlag) {
      WriteLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
      return -1;
    }
    if (IsStreamSoundPlaying(handle) == 1) {
      WriteLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
      return -1;
    }
    if (r->sourceCount >= kStreamSources) {
      WriteLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
      return -1;
    }
  }
  StreamSource* src = &r->sources[r->sourceCount];
  std::memset(src, 0, sizeof *src);
  src->type = type;
  src->loopEnd = -1;
  funcs->seek(stream, 0, 0);
  int copiedFlag = 1;
  switch (type) {
    case 2:
      if (ReadWholeStream(funcs, stream, &src->image, &src->imageSize) != 0) {
        WriteLogF("音声データの読み込みに失敗しました");
        return -1;
      }
      if (OpenOnImage(src, settings) != 0) {
        CloseSource(src, 0);
        WriteLogF("音声データのオープンに失敗しました");
        return -1;
      }
      break;
    case 3:
      src->funcs = *funcs;
      src->stream = stream;
      if (OpenSoundConverter(&src->converter, funcs, stream, settings->converterMask, settings->oggBytesPerSample,
                             settings->olderDecoder) != 0) {
        std::memset(src, 0, sizeof *src);
        WriteLogF("音声データのオープンに失敗しました");
        return -1;
      }
      copiedFlag = 0;
      break;
    case 0:
      if (DecodeToWaveImage(settings, funcs, stream, &src->image, &src->imageSize) != 0) {
        CloseSource(src, 0);
        WriteLogF("音声データの変換に失敗しました");
        return -1;
      }
      if (OpenOnImage(src, settings) != 0) {
        CloseSource(src, 0);
        WriteLogF("音声データのオープンに失敗しました");
        return -1;
      }
      break;
    default:
      std::memset(src, 0, sizeof *src);
      return -1;
  }
  WAVEFORMATEX format{};
  GetSoundConverterFormat(&src->converter, &format);
  if (r->sourceCount == 0) {
    r->format = format;
    // A refused stream buffer ends the program.
    CreateSoundBuffers(&format, 0, 1, 1, handle, async);
    r->shareSource = -1;
    r->streamBufferSize = GetStreamSizes(format.nAvgBytesPerSec, format.nBlockAlign).buffer;
    r->frequency = static_cast<int>(format.nSamplesPerSec);
    r->sharerCount = 0;
    r->bufferOwner = -1;
    r->deletePending = 0;
  } else if (std::memcmp(&format, &r->format, sizeof format) != 0) {
    CloseSource(src, 0);
    WriteLogF("フォーマットの違う音声データは同時に使うことは出来ません");
    return -1;
  }
  src->loopCount = static_cast<uint8_t>(loopCount);
  r->sourceCount += 1;
  int64_t total = 0;
  for (int i = 0; i < r->sourceCount; ++i)
    total += GetSoundConverterLength(&r->sources[i].converter) / (r->format.nBlockAlign ? r->format.nBlockAlign : 1);
  r->totalSamples = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  if (copied) *copied = copiedFlag;
  return 0;
}

int AddStreamSoundFile(const SoundLoadSettings* settings, const char* path, int loopCount, Handle handle, int type,
                       Handle shareHandle, int async) {
  FileHandle file = FileOpen(path, 0, 0, 0);
  if (!file) {
    LogLineWithPath("右記のＷＡＶファイルのロードに失敗しました：%s \n", path);
    return -1;
  }
  int copied = 0;
  if (AddSreamSound(settings, GetFileStreamFuncs(), static_cast<StreamValue>(file), loopCount, handle, type, &copied,
                    shareHandle, async) != 0) {
    FileClose(file);
    LogLineWithPath("右記のＷＡＶファイルのセットアップに失敗しました：%s \n", path);
    return -1;
  }
  if (copied) FileClose(file);
  SoundRecord* r = GetSoundRecord(handle, async);
  r->ownsStream[r->sourceCount - 1] = 1;
  return 0;
}

int AddStreamSoundMemory(const SoundLoadSettings* settings, const void* data, int size, int loopCount, Handle handle,
                         int type, Handle shareHandle, int async) {
  if (type == 3) type = 2;
  MemStream* mem = size >= 0 ? OpenMemStream(data, static_cast<size_t>(size)) : nullptr;
  if (!mem) {
    WriteLog("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
    return -1;
  }
  int copied = 0;
  if (AddSreamSound(settings, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(mem), loopCount, handle, type,
                    &copied, shareHandle, async) != 0) {
    CloseMemStream(mem);
    WriteLog("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
    return -1;
  }
  if (copied) CloseMemStream(mem);
  SoundRecord* r = GetSoundRecord(handle, async);
  r->ownsStream[r->sourceCount - 1] = 1;
  return 0;
}

int AddStreamSoundDefault(const StreamFuncs* funcs, StreamValue stream, int loopCount, Handle handle, int type,
                          int* copied, Handle shareHandle) {
  SoundLoadSettings settings = SoundState().settings;
  return AddSreamSound(&settings, funcs, stream, loopCount, handle, type, copied, shareHandle, 0);
}

int ClaimStreamBuffer(Handle handle, SoundRecord* r, SoundBufferSlot** slot, int) {
  if (!r || !r->slots[0].created) return -1;
  // Written once, before the refill can see the stream.
  if (r->bufferOwner != handle) r->bufferOwner = handle;
  if (slot) *slot = &r->slots[0];
  return 0;
}

int PlayStreamSound(Handle handle, int playMode, int fromStart) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle);
  SoundBufferSlot* slot = nullptr;
  if (!r || ClaimStreamBuffer(handle, r, &slot, 1) != 0) {
    LeaveSoundLock();
    return -1;
  }
  uint32_t status = 0;
  if (fromStart == 0 && GetSlotStatus(slot, &status) == 0 && (status & DSBSTATUS_PLAYING)) {
    LeaveSoundLock();
    return -1;
  }
  StopStreamSound(handle);
  if ((playMode & 2) != (r->streamPlayMode & 2) && r->allDone) ResetStreamToStart(r);
  if (fromStart == 1) {
    r->allDone = 0;
    if (r->playPos != 0) ResetStreamToStart(r);
  }
  r->streamPlayMode = playMode;
  // A first fill that failed is done again; failing now, nothing plays.
  if (r->active && r->writePos == kStreamNotFilled) r->active = 0;
  PrimeStreamSound(handle, 0);
  if (r->writePos == kStreamNotFilled) {
    r->active = 0;
    LeaveSoundLock();
    return -1;
  }
  SetSlotVolume(slot, r->volume);
  SetSlotPan(slot, r->pan);
  SetSlotFrequency(slot, r->frequency);
  const int played = PlaySlot(slot, 1);
  LeaveSoundLock();
  if (played != 0) return -1;
  if (playMode == 0) WaitWhileSoundPlays(handle);
  return 0;
}

int StopStreamSound(Handle handle) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle);
  SoundBufferSlot* slot = nullptr;
  uint32_t status = 0;
  if (!r || ClaimStreamBuffer(handle, r, &slot, 0) != 0) {
    LeaveSoundLock();
    return -1;
  }
  UpdateStreamPlayPosition(handle, -1, 0);
  if (GetSlotStatus(slot, &status) != 0) {
    LeaveSoundLock();
    return -1;
  }
  if (status & DSBSTATUS_PLAYING) StopSlot(slot);
  // Stopped while paused, it stays stopped when the pause ends.
  r->pauseTaken[0] = 0;
  r->wasPlaying[0] = 0;
  LeaveSoundLock();
  return 0;
}

int IsStreamSoundPlaying(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  SoundBufferSlot* slot = nullptr;
  uint32_t status = 0;
  if (!r || ClaimStreamBuffer(handle, r, &slot, 0) != 0 || GetSlotStatus(slot, &status) != 0) return 0;
  return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

int SetStreamSoundPosition(int bytePosition, Handle handle) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle);
  int result = -1;
  // A negative position is no place in the sound.
  if (r && r->format.nBlockAlign && bytePosition >= 0 && bytePosition / r->format.nBlockAlign <= r->totalSamples &&
      r->sourceCount <= 1) {
    r->plays = 0;
    r->wrapPending = 0;
    r->currentSource = 0;
    r->playPos = bytePosition;
    r->sourcePos = bytePosition;
    r->active = 0;
    result = 0;
  }
  LeaveSoundLock();
  return result;
}

int GetStreamSoundPosition(Handle handle) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle);
  int result = -1;
  if (r) {
    UpdateStreamPlayPosition(handle, -1, 0);
    result = r->playPos;
  }
  LeaveSoundLock();
  return result;
}

int GetStreamSoundTimeMs(Handle handle) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  SoundRecord* r = GetSoundRecord(handle);
  int result = -1;
  if (r && r->format.nBlockAlign) {
    UpdateStreamPlayPosition(handle, -1, 0);
    const int rate = static_cast<int>(r->format.nSamplesPerSec);
    int64_t ms = SamplesToMs(r->playPos / r->format.nBlockAlign, rate);
    int64_t length = SamplesToMs(r->totalSamples, rate);
    result = static_cast<int>(ms < length ? ms : length);
  }
  LeaveSoundLock();
  return result;
}

int SetSoundLoopStartMs(int ms, Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  int sample = -1;
  if (ms != -1) {
    int64_t s = MsToSamples(static_cast<int>(r->format.nSamplesPerSec), ms);
    sample = s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : static_cast<int>(s);
    // Another negative time is no sample; -1 would mean none.
    if (sample < 0) sample = INT_MIN;
  }
  SetSoundLoopStartSample(sample, handle);
  return 0;
}

int SetSoundLoopStartSample(int sample, Handle handle) {
  if (!GetSoundRecord(handle)) return -1;
  EnterSoundLock();
  int result = -1;
  if (sample >= -1 && sample < GetSoundLengthSamples(handle)) {
    SoundRecord* r = GetSoundRecord(handle);
    if (sample == -1) {
      r->sources[0].loopStart = 0;
      r->sources[0].loopCount = 0;
      result = 0;
    } else if (r->streamFlag || (ConvertToStreamSound(handle) == 0 && (r = GetSoundRecord(handle)) != nullptr)) {
      if (r->sourceCount > 1) {
        WriteLog(
            "二つ以上の音声ファイルから作成されたサウンドハンドルにループポイントを指定する事は出来ません\n");
      } else {
        r->sources[0].loopStart = sample;
        SetSoundConverterLoopStart(&r->sources[0].converter, sample);
        r->sources[0].loopCount = 255;
        result = 0;
      }
    }
  }
  LeaveSoundLock();
  return result;
}

int ConvertToStreamSound(Handle handle) {
  SoundRecord* r = GetSoundRecord(handle);
  if (!r) return -1;
  if (r->streamFlag) return 0;
  void* image = nullptr;
  int imageSize = 0;
  if (MakeWaveImage(&image, &imageSize, &r->format, kWaveFormatBytes, r->pcm, r->pcmSize) != 0) return -1;
  // A sound without buffers has no buffer volume to read: the stored one.
  int volume = GetSoundVolumeRaw(handle);
  if (volume < 0) volume = r->volume + 10000;
  const int position = GetSoundPosition(handle);
  const int frequency = r->frequency;
  const int pan = r->pan;
  StopSoundHandle(handle);
  DeleteHandle(handle);
  MemStream* mem = OpenMemStream(image, static_cast<size_t>(imageSize));
  int copied = 0;
  if (!mem || CreateHandle(KindSound, handle) != handle ||
      AddStreamSoundDefault(GetMemStreamFuncs(), reinterpret_cast<StreamValue>(mem), 0, handle, 0, &copied, -1) != 0) {
    WriteLog("ストリームサウンドハンドルの作成に失敗しました\n");
    // No empty record is left under the handle.
    DeleteHandle(handle);
    if (mem) CloseMemStream(mem);
    TrackedFree(image);
    return -1;
  }
  CloseMemStream(mem);
  TrackedFree(image);
  SetSoundVolumeRaw(volume, handle);
  SetSoundPosition(position, handle);
  SetSoundFrequency(frequency, handle);
  SetSoundPan(pan, handle);
  return 0;
}

int DeleteStreamRecord(SoundRecord* r) {
  if (r->slots[0].created) StopStreamSound(r->head.handle);
  EnterSoundLock();
  UnlinkHandleNode(&r->streamNode);
  LeaveSoundLock();
  // Every source, also one whose adding did not finish.
  for (int i = 0; i < kStreamSources; ++i) CloseSource(&r->sources[i], r->ownsStream[i]);
  r->sourceCount = 0;
  for (int i = 0; i < kSoundBufferSlots; ++i) {
    if (!r->slots[i].created) continue;
    r->slots[i].buffer->Release();
    r->slots[i].buffer = nullptr;
    r->slots[i].created = 0;
  }
  return 0;
}
