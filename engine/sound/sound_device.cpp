// Start and end of the sound output, the sound thread, and the soft-sound and
// music calls that the rest of the engine makes (nothing creates those kinds).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/handle.h"
#include "core/log.h"
#include "core/sysinfo.h"
#include "core/winproc.h"
#include "platform/dshow/dshow_registry.h"
#include "sound/sound_hooks.h"
#include "sound/sound_internal.h"

namespace {

SoundSystemState g_sound;
int g_threadDisabled = 0;

void LogText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogText(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteLog(text);
}

// The sound thread keeps real time whatever clock the engine runs on.
void ReleaseDevice() {
  SetAudioRendererDevice(nullptr);
  g_sound.device->Release();
  g_sound.device = nullptr;
}

BOOL LogSoundDevice(GUID*, const char* description, const char* module, void*) {
  WriteLogF("モジュール名:%15s  ドライバ記述:%s ", module ? module : "", description ? description : "");
  return 1;
}

const char* OkNo(uint32_t flags, uint32_t bit) { return (flags & bit) ? "OK" : "NO"; }

void ListDevices() {
  IndentLog();
  DSCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof caps;
  if (g_sound.device->GetCaps(&caps) != DS_OK) {
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
  }
  WriteLog("DirectSound デバイスを列挙します\n");
  IndentLog();
  void* library = LoadDeviceListLibrary("DSOUND.DLL");
  if (!library) {
    OutdentLog();
    WriteLog("DSOUND.DLL のロードに失敗しました\n");
    OutdentLog();
    return;
  }
  DirectSoundEnumerateFunc enumerate = GetDeviceListFunction(library, "DirectSoundEnumerateA");
  if (!enumerate) {
    FreeDeviceListLibrary(library);
    OutdentLog();
    WriteLog("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
    OutdentLog();
    return;
  }
  enumerate(LogSoundDevice, nullptr);
  OutdentLog();
  LogText("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ", caps.dwMaxSecondarySampleRate / 1000.0,
          caps.dwMinSecondarySampleRate / 1000.0);
  LogText("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n", caps.dwTotalHwMemBytes / 1024.0,
          caps.dwFreeHwMemBytes / 1024.0);
  WriteLog("利用可能サンプリング精度\n");
  LogText(" プライマリ １６bit = %s  ８bit = %s ", OkNo(caps.dwFlags, 0x8), OkNo(caps.dwFlags, 0x4));
  LogText(" セカンダリ １６bit = %s  ８bit = %s \n", OkNo(caps.dwFlags, 0x800), OkNo(caps.dwFlags, 0x400));
  WriteLog("利用可能チャンネル\n");
  LogText(" プライマリ MONO = %s  STEREO = %s ", OkNo(caps.dwFlags, 0x1), OkNo(caps.dwFlags, 0x2));
  LogText(" セカンダリ MONO = %s  STEREO = %s \n", OkNo(caps.dwFlags, 0x100), OkNo(caps.dwFlags, 0x200));
  OutdentLog();
  FreeDeviceListLibrary(library);
}

void MakeSilenceBuffer() {
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = format.nBlockAlign * 100;
  desc.lpwfxFormat = &format;
  if (g_sound.device->CreateSoundBuffer(&desc, &g_sound.silence, nullptr) != DS_OK) {
    g_sound.silence = nullptr;
    WriteLog("無音バッファの作成に失敗しました");
    return;
  }
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (g_sound.silence->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) {
    WriteLog("無音バッファのロックに失敗しました");
    g_sound.silence->Release();
    g_sound.silence = nullptr;
    return;
  }
  if (p1) std::memset(p1, 0, n1);
  if (p2) std::memset(p2, 0, n2);
  g_sound.silence->Unlock(p1, n1, p2, n2);
  g_sound.silence->Play(0, 0, DSBPLAY_LOOPING);
}

int NoRecordCallback(HandleHead*) { return 0; }

int InitMusicRecord(HandleHead* record) {
  reinterpret_cast<MusicRecord*>(record)->volume = 255;
  return 0;
}

int DeleteMusicRecord(HandleHead*) { return 0; }
int DeleteSoftSoundRecord(HandleHead*) { return 0; }

void SoundThreadMain(void*) {
  while (g_sound.stopState.load() != 1) {
    if (!g_sound.started) break;
    HandleKindManager* sounds = GetHandleKindManager(KindSound);
    EnterCriticalSection(&sounds->lock);
    RefillAllStreamSounds();
    LeaveCriticalSection(&sounds->lock);
    HandleKindManager* soft = GetHandleKindManager(KindSoftSound);
    EnterCriticalSection(&soft->lock);
    // The soft-sound players would be refilled here; none exist.
    LeaveCriticalSection(&soft->lock);
    SleepRealMs(10);
  }
  g_sound.stopState = 2;
}

// A program that ends without ending the sound system: the thread stops
// before the state it walks goes.
void StopThreadAtExit() {
  if (!g_sound.thread) return;
  g_sound.stopState = 1;
  JoinOsThread(g_sound.thread);
  g_sound.thread = nullptr;
}

}  // namespace

SoundSystemState& SoundState() { return g_sound; }

void SetSoundThreadDisabled(int flag) { g_threadDisabled = flag; }
int HasSoundThread() { return g_sound.thread != nullptr; }

int InitSoundSystem() {
  if (g_sound.started || g_sound.device) return -1;
  WriteLog("DirectSound の初期化を行います\n");
  WriteLog("DirectSound インターフェースの取得を行います....  ");
  if (CreateDirectSoundObject(&g_sound.device) != DS_OK) {
    g_sound.device = nullptr;
    WriteLog("DirectSoundインターフェースの作成に失敗しました\n");
    return -1;
  }
  WriteLog("成功\n");
  WriteLog("引き続きインターフェースの初期化処理...  ");
  HRESULT hr = g_sound.device->Initialize(nullptr);
  if (hr != DS_OK) {
    WriteLog("初期化に失敗しました\n");
    LogText("エラーコード %x", static_cast<unsigned>(hr));
    ReleaseDevice();
    return -1;
  }
  WriteLog("成功\n");
  SetAudioRendererDevice(g_sound.device);  // movie sound plays through this device
  if (g_sound.device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY) != DS_OK) {
    WriteLog("DirectSoundの協調レベルの設定に失敗しました\n");
    ReleaseDevice();
    return -1;
  }
  DSBUFFERDESC primaryDesc{};
  primaryDesc.dwSize = 36;
  primaryDesc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (g_sound.device->CreateSoundBuffer(&primaryDesc, &g_sound.primary, nullptr) != DS_OK) {
    g_sound.primary = nullptr;
    WriteLog("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    ReleaseDevice();
    return -1;
  }
  // A failed read leaves the capabilities zero rather than undefined.
  DSCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof caps;
  if (g_sound.device->GetCaps(&caps) != DS_OK) {
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = (caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
  format.wBitsPerSample = (caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
  format.nSamplesPerSec = caps.dwMaxSecondarySampleRate < 44100 ? caps.dwMaxSecondarySampleRate : 44100;
  format.nBlockAlign = static_cast<uint16_t>(format.wBitsPerSample / 8 * format.nChannels);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  if (g_sound.primary->SetFormat(&format) != DS_OK)
    WriteLog("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
  MakeSilenceBuffer();
  g_sound.settings = SoundLoadSettings{0, 0, 2, 0};
  ListDevices();
  InitHandleKind(KindSound, sizeof(SoundRecord), 32768, InitSoundRecord, DeleteSoundRecord, "サウンド");
  InitHandleKind(KindSoftSound, sizeof(SoftSoundRecord), 8192, NoRecordCallback, DeleteSoftSoundRecord,
                 "ソフトサウンド");
  InitHandleKind(KindMusic, sizeof(MusicRecord), 256, InitMusicRecord, DeleteMusicRecord, "ミュージック");
  InitHandleList(&g_sound.streamHead, &g_sound.streamTail);
  InitHandleList(&g_sound.playerHead, &g_sound.playerTail);
  g_sound.started = 1;
  g_sound.currentMidi = -1;
  g_sound.stopState = 0;
  if (GetSystemProcessorCount() > 1 && !g_threadDisabled) {
    static const bool registered = (std::atexit(StopThreadAtExit), true);
    (void)registered;
    g_sound.thread = CreateOsThread(SoundThreadMain, nullptr, true);
    if (g_sound.thread) {
      SetOsThreadPriority(g_sound.thread, THREAD_PRIORITY_TIME_CRITICAL);
      ResumeOsThread(g_sound.thread);
    }
  }
  WriteLog("DirectSound の初期化は正常に終了しました\n");
  return 0;
}

int TermSoundSystem() {
  if (!g_sound.started || !g_sound.device) return -1;
  if (g_sound.thread) {
    g_sound.stopState = 1;
    int quitting = PumpMessagesUnlocked();
    while (quitting == 0 && g_sound.stopState.load() == 1) {
      Sleep(2);
      quitting = PumpMessagesUnlocked();
    }
    // The pump may report quitting first: the thread still ends within a pass.
    JoinOsThread(g_sound.thread);
    g_sound.thread = nullptr;
  }
  EndWaveCapture();
  DeleteAllHandles(KindSound, nullptr);
  g_sound.currentMidi = -1;
  DeleteAllHandles(KindSoftSound, nullptr);
  DeleteAllHandles(KindMusic, nullptr);
  EndHandleKind(KindSound);
  EndHandleKind(KindSoftSound);
  EndHandleKind(KindMusic);
  if (g_sound.primary) {
    g_sound.primary->Stop();
    g_sound.primary->Release();
    g_sound.primary = nullptr;
  }
  if (g_sound.silence) {
    g_sound.silence->Stop();
    g_sound.silence->Release();
    g_sound.silence = nullptr;
  }
  ReleaseDevice();
  WriteLog("DirectSound の終了処理は正常に終了しました\n");
  g_sound.started = 0;
  return 0;
}

// ---- soft sounds and music ----

int SetSoftSoundPlayersPaused(int) {
  if (!g_sound.started || !g_sound.device) return -1;
  HandleKindManager* soft = GetHandleKindManager(KindSoftSound);
  EnterCriticalSection(&soft->lock);
  LeaveCriticalSection(&soft->lock);
  return 0;
}

int RefillAllSoftSoundPlayers() { return g_sound.device ? 0 : -1; }

int PollMusicPlayback() {
  if (!g_sound.device) return -1;
  HandleKindManager* music = GetHandleKindManager(KindMusic);
  if (!music || !music->initialized) return -1;
  return 0;
}

int HandleMciMusicEnd() { return 0; }
int StopCurrentMusic() { return 0; }
int EndWaveCapture() { return -1; }
