// Where the mix goes: SDL2 audio, a null sink that renders elapsed real time
// every 10 ms on its own thread, or a manual sink that tests drive.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dsound/dsound_hooks.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/os/os.h"

namespace {

enum class Output { None, Sdl, Null, Manual };

Output g_output = Output::None;
SDL_AudioDeviceID g_sdlDevice = 0;
// The SDL device is opened once, at the format the engine gives its primary
// buffer; a mix at any other format reaches it through a converter (under
// DsMixLock), started afresh in the same hold of the lock as each format change.
constexpr int kSdlRate = 44100;
constexpr int kSdlChannels = 2;
// Mix frames (8 or 16 bits, one or two channels, any rate) to the device's
// 16-bit stereo at kSdlRate: each device frame lies between two mix frames and
// takes the straight line between them. The position between them is kept from
// one callback to the next, so a tone goes on without a seam.
struct Converter {
  uint32_t at = 0;  // past prev, in 1/kSdlRate of a mix frame
  int32_t prev[2] = {}, next[2] = {};
};
Converter g_converter;
std::vector<uint8_t> g_converterScratch;
std::thread* g_nullThread = nullptr;  // never a static object: none may be left joinable at exit
std::atomic<bool> g_nullStop{false};

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Real time, whatever clock the engine runs on.
void NullThreadMain() {
  std::vector<uint8_t> scratch;
  uint64_t start = MonotonicNs();
  uint64_t done = 0;
  uint32_t rate = 0;
  while (!g_nullStop.load()) {
    SleepRealMs(10);
    std::lock_guard<std::mutex> hold(DsMixLock());
    WAVEFORMATEX f = GetDsMixFormatUnlocked();
    if (f.nSamplesPerSec != rate) {
      rate = f.nSamplesPerSec;
      start = MonotonicNs();
      done = 0;
      continue;
    }
    uint64_t due = (MonotonicNs() - start) * rate / 1000000000ull;
    // After a long stall the sink skips ahead rather than catching up.
    if (due - done > rate) done = due - rate / 10;
    int frames = static_cast<int>(due - done);
    if (frames <= 0) continue;
    scratch.resize(static_cast<size_t>(frames) * f.nBlockAlign);
    DsMixLocked(scratch.data(), frames);
    done = due;
  }
}

bool IsSdlFormat(const WAVEFORMATEX& f) {
  return f.nSamplesPerSec == kSdlRate && f.nChannels == kSdlChannels && f.wBitsPerSample == 16;
}

void DropConverterLocked() { g_converter = Converter{}; }

// Mixes the mix frames that len bytes of device frames pass and converts them.
void ConvertedMixLocked(const WAVEFORMATEX& f, Uint8* stream, int len) {
  Converter& c = g_converter;
  const int frames = len / (kSdlChannels * 2);
  const uint32_t rate = f.nSamplesPerSec;
  const int mixFrames = static_cast<int>((c.at + static_cast<uint64_t>(frames) * rate) / kSdlRate);
  g_converterScratch.resize(static_cast<size_t>(mixFrames) * f.nBlockAlign);
  DsMixLocked(g_converterScratch.data(), mixFrames);
  const uint8_t* in = g_converterScratch.data();
  const int bytesPer = f.wBitsPerSample / 8;
  for (int i = 0; i < frames; ++i) {
    for (int ch = 0; ch < kSdlChannels; ++ch) {
      const int64_t v = int64_t{c.prev[ch]} * kSdlRate + int64_t{c.next[ch] - c.prev[ch]} * c.at;
      const int32_t s = static_cast<int32_t>((v + (v < 0 ? -kSdlRate / 2 : kSdlRate / 2)) / kSdlRate);
      stream[4 * i + 2 * ch] = static_cast<uint8_t>(s & 0xFF);
      stream[4 * i + 2 * ch + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    for (c.at += rate; c.at >= kSdlRate; c.at -= kSdlRate, in += f.nBlockAlign) {
      for (int ch = 0; ch < kSdlChannels; ++ch) {
        const uint8_t* p = in + (f.nChannels > 1 ? ch * bytesPer : 0);
        c.prev[ch] = c.next[ch];
        c.next[ch] = bytesPer == 1 ? (p[0] - 128) * 256 : static_cast<int16_t>(p[0] | (p[1] << 8));
      }
    }
  }
}

void SdlCallback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> hold(DsMixLock());
  WAVEFORMATEX f = GetDsMixFormatUnlocked();
  if (IsSdlFormat(f)) {
    DsMixLocked(stream, len / f.nBlockAlign);
  } else {
    ConvertedMixLocked(f, stream, len);
  }
}

// ALSA's library, which SDL's ALSA driver loads, prints its errors (no card, no
// default device) on standard error; its error handler sends them to the log.
// Our own reference keeps the library, and so the handler, in place after SDL
// unloads it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaStrerror = const char* (*)(int err);
AlsaStrerror g_alsaStrerror = nullptr;

void AlsaErrorToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char said[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(said, sizeof said, fmt, ap);
  va_end(ap);
  const char* why = err && g_alsaStrerror ? g_alsaStrerror(err) : nullptr;
  char text[768];
  std::snprintf(text, sizeof text, "ALSA lib %s:%d:(%s) %s%s%s\n", file ? file : "", line, function ? function : "",
                said, why ? ": " : "", why ? why : "");
  PlatformLog(text);
}

void RouteAlsaErrorsToLog() {
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return true;
    using SetHandler = int (*)(AlsaErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    g_alsaStrerror = reinterpret_cast<AlsaStrerror>(dlsym(lib, "snd_strerror"));
    if (set) set(AlsaErrorToLog);
    return true;
  }();
  (void)done;
}

void StopOutputAtExit();

bool OpenSdl() {
  static const bool registered = (std::atexit(StopOutputAtExit), true);
  (void)registered;
  RouteAlsaErrorsToLog();
  // Counted by SDL: each open pairs with the quit in CloseSdl.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kSdlRate;
  want.format = AUDIO_S16LSB;
  want.channels = kSdlChannels;
  want.samples = 1024;
  want.callback = SdlCallback;
  SDL_AudioSpec have{};
  g_sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_sdlDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_sdlDevice, 0);
  return true;
}

void CloseSdl() {
  if (g_sdlDevice) SDL_CloseAudioDevice(g_sdlDevice);
  g_sdlDevice = 0;
  {
    std::lock_guard<std::mutex> hold(DsMixLock());
    DropConverterLocked();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void StopNull() {
  g_nullStop = true;
  if (g_nullThread) {
    g_nullThread->join();
    delete g_nullThread;
    g_nullThread = nullptr;
  }
}

// A program that ends without ending the device: the output stops before the
// mixer's state goes.
void StopOutputAtExit() {
  if (g_output == Output::Null) StopNull();
  if (g_output == Output::Sdl && SDL_WasInit(SDL_INIT_AUDIO)) CloseSdl();
  g_output = Output::None;
}

void StartNull() {
  static const bool registered = (std::atexit(StopOutputAtExit), true);
  (void)registered;
  g_nullStop = false;
  g_nullThread = new std::thread(NullThreadMain);
}

}  // namespace

int DsStartOutput() {
  const char* want = std::getenv("ZARVO_AUDIO");
  std::string kind = want ? want : "";
  if (kind == "manual") {
    g_output = Output::Manual;
  } else if (kind == "null") {
    StartNull();
    g_output = Output::Null;
  } else if (kind == "sdl") {
    if (!OpenSdl()) return -1;
    g_output = Output::Sdl;
  } else if (OpenSdl()) {
    g_output = Output::Sdl;
  } else {
    StartNull();
    g_output = Output::Null;
  }
  return 0;
}

void DsStopOutput() {
  if (g_output == Output::Sdl) CloseSdl();
  if (g_output == Output::Null) StopNull();
  g_output = Output::None;
}

void DsOutputFormatChangedLocked() {
  // The SDL device keeps its format; its callback converts from the new one.
  if (g_output == Output::Sdl) DropConverterLocked();
}

const char* GetDsOutputName() {
  switch (g_output) {
    case Output::Sdl:
      return "sdl";
    case Output::Null:
      return "null";
    case Output::Manual:
      return "manual";
    default:
      return "";
  }
}

int DsManualRender(int frames, std::vector<uint8_t>* out) {
  if (g_output != Output::Manual || frames < 0 || !out) return -1;
  std::lock_guard<std::mutex> hold(DsMixLock());
  WAVEFORMATEX f = GetDsMixFormatUnlocked();
  size_t at = out->size();
  out->resize(at + static_cast<size_t>(frames) * f.nBlockAlign);
  DsMixLocked(out->data() + at, frames);
  return 0;
}
