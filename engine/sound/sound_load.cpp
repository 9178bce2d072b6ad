// Loading a sound file into a sound handle: the whole sound decoded to PCM in
// its buffers, or a stream sound (keep modes 2 and 3, long sounds, refused
// buffers).
#include <cstdio>
#include <cstring>

#include "core/asyncload.h"
#include "core/file.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/os/bytes.h"
#include "sound/converter.h"
#include "sound/sound_internal.h"
#include "zarvo.h"

namespace {

int FillBuffers(SoundRecord* r) {
  for (int i = 0; i < r->bufferCount; ++i) {
    IDirectSoundBuffer* b = r->slots[i].buffer;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b->Lock(0, static_cast<uint32_t>(r->pcmSize), &p1, &n1, &p2, &n2, 0) != DS_OK) {
      WriteLogF("サウンドデータの転送に失敗しました_1");
      return -1;
    }
    const uint8_t* src = static_cast<const uint8_t*>(r->pcm);
    if (p1) std::memcpy(p1, src, n1);
    if (p2) std::memcpy(p2, src + n1, n2);
    if (b->Unlock(p1, n1, p2, n2) != DS_OK) {
      WriteLogF("サウンドデータの転送に失敗しました_2");
      return -1;
    }
  }
  return 0;
}

}  // namespace

int SetSoundKeepMode(int mode) {
  if (static_cast<unsigned>(mode) > 3) return -1;
  SoundState().settings.keepMode = mode == 1 ? 0 : mode;
  return 0;
}

void GetSoundLoadSettings(SoundLoadSettings* out) {
  if (out) *out = SoundState().settings;
}

Handle LoadSoundFile(const char* path, int bufferCount, Handle shareHandle) {
  SoundLoadSettings settings = SoundState().settings;
  return LoadSoundWithSettings(&settings, path, bufferCount, shareHandle, GetAsyncLoadFlag(), 0);
}

Handle LoadSoundWithSettings(const SoundLoadSettings* settings, const char* path, int bufferCount, Handle shareHandle,
                             int, int pending) {
  if (!SoundState().device || !settings || !path) return -1;
  Handle handle = CreateHandle(KindSound, -1);
  if (handle == -1) return -1;
  char full[FILE_PATH_MAX];
  if (MakeFullPathCopy(path, full, nullptr) != 0 ||
      LoadSoundFileSync(settings, full, bufferCount, shareHandle, handle, pending) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int LoadSoundFileSync(const SoundLoadSettings* settings, const char* fullPath, int bufferCount, Handle shareHandle,
                      Handle handle, int pending) {
  if (bufferCount > 10) bufferCount = 10;
  if (settings->keepMode == 2 || settings->keepMode == 3) {
    if (AddStreamSoundFile(settings, fullPath, 0, handle, settings->keepMode, shareHandle, pending) != 0) return -1;
    PrimeStreamSound(handle, pending);
    return 0;
  }
  void* image = nullptr;
  int size = 0;
  if (ReadWholeFile(fullPath, &image, &size) != 0) {
    WriteLogF("右記の音声ファイルのロードに失敗しました_1：%s", fullPath);
    return -1;
  }
  int result = LoadSoundFromImage(settings, handle, image, size, bufferCount, -1, pending);
  if (result != 0) WriteLogF("右記の音声ファイルのロードに失敗しました_2：%s", fullPath);
  TrackedFree(image);
  return result;
}

int LoadSoundFromImage(const SoundLoadSettings* settings, Handle handle, const void* image, int imageSize,
                       int bufferCount, Handle shareHandle, int pending) {
  if (!SoundState().device || bufferCount > 10 || !settings || !image || imageSize < 0) return -1;
  SoundLoadSettings local = *settings;
  if (local.keepMode == 0) {
    MemStream* stream = OpenMemStream(image, static_cast<size_t>(imageSize));
    SoundConverter converter;
    if (!stream || OpenSoundConverter(&converter, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream),
                                      local.converterMask, local.oggBytesPerSample, local.olderDecoder) != 0) {
      if (stream) CloseMemStream(stream);
      WriteLogF("音声ファイルのＰＣＭへの変換に失敗しました");
      return -1;
    }
    WAVEFORMATEX format{};
    void* pcm = nullptr;
    int pcmSize = 0;
    int converted = ConvertWholeSound(&converter, &format, &pcm, &pcmSize);
    CloseSoundConverter(&converter);
    CloseMemStream(stream);
    if (converted != 0) {
      WriteLogF("音声ファイルを格納するメモリ領域の確保に失敗しました");
      return -1;
    }
    // Buffers hold at least one whole frame; an empty sound has none to play.
    if (pcmSize > 0 && static_cast<uint32_t>(pcmSize) / format.nAvgBytesPerSec <= 180 &&
        CreateSoundBuffers(&format, pcmSize, 0, bufferCount, handle, pending) == 0) {
      SoundRecord* r = GetSoundRecord(handle, pending);
      r->frequency = static_cast<int>(format.nSamplesPerSec);
      int* refs = static_cast<int*>(TrackedAlloc(sizeof(int), __FILE__, __LINE__));
      if (!refs) {
        WriteLogF("サウンドデータの参照数を保存するメモリ領域の確保に失敗しました");
        TrackedFree(pcm);
        return -1;
      }
      r->format = format;
      r->pcm = pcm;
      r->pcmSize = pcmSize;
      r->pcmRefs = refs;
      *refs = 1;
      return FillBuffers(r);
    }
    TrackedFree(pcm);
    local.keepMode = 2;
  }
  if (AddStreamSoundMemory(&local, image, imageSize, 0, handle, local.keepMode, shareHandle, pending) != 0) return -1;
  PrimeStreamSound(handle, pending);
  return 0;
}

int ReadWholeFile(const char* path, void** data, int* size) {
  *data = nullptr;
  *size = 0;
  FileHandle file = FileOpen(path, 0, 0, 0);
  if (!file) {
    WriteLogF("右記のファイルのオープンに失敗しました：%s", path);
    return -1;
  }
  FileSeek(file, 0, 2);
  int64_t length = FileTell(file);
  FileSeek(file, 0, 0);
  if (length < 0 || length > 0x7FFFFFFF) {
    FileClose(file);
    WriteLogF("右記のファイルのロードに必要なメモリの確保に失敗しました：%s", path);
    return -1;
  }
  void* block = TrackedAlloc(length > 0 ? static_cast<size_t>(length) : 1, __FILE__, __LINE__);
  if (!block) {
    FileClose(file);
    WriteLogF("右記のファイルのロードに必要なメモリの確保に失敗しました：%s", path);
    return -1;
  }
  uint32_t got = length > 0 ? FileRead(block, 1, static_cast<uint32_t>(length), file) : 0;
  FileClose(file);
  *data = block;
  *size = static_cast<int>(got);
  return 0;
}

int MakeWaveImage(void** image, int* size, const WAVEFORMATEX* format, int formatSize, const void* pcm, int pcmSize) {
  if (!image || !size || !format || formatSize < 16 || formatSize > kWaveFormatBytes || pcmSize < 0) return -1;
  int total = formatSize + pcmSize + 28;
  uint8_t* p = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(total), __FILE__, __LINE__));
  if (!p) {
    WriteLog("仮WAVEファイルイメージ用のメモリ確保に失敗しました\n");
    return -1;
  }
  uint8_t fmt[kWaveFormatBytes];
  fmt[0] = static_cast<uint8_t>(format->wFormatTag);
  fmt[1] = static_cast<uint8_t>(format->wFormatTag >> 8);
  fmt[2] = static_cast<uint8_t>(format->nChannels);
  fmt[3] = static_cast<uint8_t>(format->nChannels >> 8);
  PutLe32(fmt + 4, format->nSamplesPerSec);
  PutLe32(fmt + 8, format->nAvgBytesPerSec);
  fmt[12] = static_cast<uint8_t>(format->nBlockAlign);
  fmt[13] = static_cast<uint8_t>(format->nBlockAlign >> 8);
  fmt[14] = static_cast<uint8_t>(format->wBitsPerSample);
  fmt[15] = static_cast<uint8_t>(format->wBitsPerSample >> 8);
  fmt[16] = static_cast<uint8_t>(format->cbSize);
  fmt[17] = static_cast<uint8_t>(format->cbSize >> 8);
  std::memcpy(p, "RIFF", 4);
  PutLe32(p + 4, static_cast<uint32_t>(total - 8));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLe32(p + 16, static_cast<uint32_t>(formatSize));
  std::memcpy(p + 20, fmt, static_cast<size_t>(formatSize));
  std::memcpy(p + 20 + formatSize, "data", 4);
  PutLe32(p + 24 + formatSize, static_cast<uint32_t>(pcmSize));
  if (pcmSize) std::memcpy(p + 28 + formatSize, pcm, static_cast<size_t>(pcmSize));
  *image = p;
  *size = total;
  return 0;
}
