// Stand-in for the sound device interfaces: a device object, its sound buffers
// and a mixer that renders every playing buffer into the primary format. The
// mixer's output goes to SDL2 audio, a real-time null sink or a manual sink
// driven by tests (ZARVO_AUDIO=sdl|null|manual; unset: SDL2 when it opens, else
// null). Buffers hold PCM of 8 to 32 bits, 1 to 8 channels, 100 to 200000 Hz.
#pragma once
#include <cstdint>

#include "platform/os/com.h"
#include "platform/os/os.h"

struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr int kWaveFormatBytes = 18;  // the field-by-field size in files

// dwSize carries 36, as callers fill it; only the fields matter here.
struct DSBUFFERDESC {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwBufferBytes;
  uint32_t dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  GUID guid3DAlgorithm;
};

struct DSCAPS {
  uint32_t dwSize;  // 96
  uint32_t dwFlags;
  uint32_t dwMinSecondarySampleRate;
  uint32_t dwMaxSecondarySampleRate;
  uint32_t dwPrimaryBuffers;
  uint32_t dwMaxHwMixingAllBuffers;
  uint32_t dwMaxHwMixingStaticBuffers;
  uint32_t dwMaxHwMixingStreamingBuffers;
  uint32_t dwFreeHwMixingAllBuffers;
  uint32_t dwFreeHwMixingStaticBuffers;
  uint32_t dwFreeHwMixingStreamingBuffers;
  uint32_t dwMaxHw3DAllBuffers;
  uint32_t dwMaxHw3DStaticBuffers;
  uint32_t dwMaxHw3DStreamingBuffers;
  uint32_t dwFreeHw3DAllBuffers;
  uint32_t dwFreeHw3DStaticBuffers;
  uint32_t dwFreeHw3DStreamingBuffers;
  uint32_t dwTotalHwMemBytes;
  uint32_t dwFreeHwMemBytes;
  uint32_t dwMaxContigFreeHwMemBytes;
  uint32_t dwUnlockTransferRateHwBuffers;
  uint32_t dwPlayCpuOverheadSwBuffers;
  uint32_t dwReserved1;
  uint32_t dwReserved2;
};

constexpr uint32_t DSCAPS_PRIMARYMONO = 0x1;
constexpr uint32_t DSCAPS_PRIMARYSTEREO = 0x2;
constexpr uint32_t DSCAPS_PRIMARY8BIT = 0x4;
constexpr uint32_t DSCAPS_PRIMARY16BIT = 0x8;
constexpr uint32_t DSCAPS_CONTINUOUSRATE = 0x10;
constexpr uint32_t DSCAPS_SECONDARYMONO = 0x100;
constexpr uint32_t DSCAPS_SECONDARYSTEREO = 0x200;
constexpr uint32_t DSCAPS_SECONDARY8BIT = 0x400;
constexpr uint32_t DSCAPS_SECONDARY16BIT = 0x800;

constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780082u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

struct DsBufferCore;
class IDirectSound;

class IDirectSoundBuffer {
 public:
  uint32_t AddRef();
  uint32_t Release();
  HRESULT GetCaps(uint32_t* flags, uint32_t* bytes);
  HRESULT GetFormat(WAVEFORMATEX* format);
  HRESULT SetFormat(const WAVEFORMATEX* format);  // primary buffer only
  HRESULT GetStatus(uint32_t* status);
  // Wraps at the end: the second region starts at byte 0.
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
               uint32_t flags);
  HRESULT Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2);
  HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
  HRESULT Stop();
  HRESULT GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor);
  HRESULT SetCurrentPosition(uint32_t position);
  HRESULT SetVolume(int32_t volume);
  HRESULT GetVolume(int32_t* volume);
  HRESULT SetPan(int32_t pan);
  HRESULT GetPan(int32_t* pan);
  HRESULT SetFrequency(uint32_t frequency);
  HRESULT GetFrequency(uint32_t* frequency);

  DsBufferCore* core;
};

class IDirectSound {
 public:
  uint32_t AddRef();
  uint32_t Release();
  HRESULT Initialize(const GUID* device);
  HRESULT SetCooperativeLevel(void* window, uint32_t level);
  HRESULT GetCaps(DSCAPS* caps);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer);
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out);

  uint32_t refs = 1;
  int initialized = 0;
  uint32_t level = 0;
};

// The class object's creation; one device is initialised at a time.
HRESULT CreateDirectSoundObject(IDirectSound** out);

// The device list, reached as a loadable library with one function.
using LPDSENUMCALLBACKA = BOOL (*)(GUID* guid, const char* description, const char* module, void* context);
using DirectSoundEnumerateFunc = HRESULT (*)(LPDSENUMCALLBACKA callback, void* context);
void* LoadDeviceListLibrary(const char* name);  // NULL: not there
DirectSoundEnumerateFunc GetDeviceListFunction(void* library, const char* name);
void FreeDeviceListLibrary(void* library);

// The desktop's window, as the cooperative level wants a window; never NULL.
void* GetDesktopWindow();
