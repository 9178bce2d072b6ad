// The device object, its buffers and the mixer.
#include "platform/dsound/dsound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dsound/dsound_hooks.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/os/os.h"

namespace {

std::mutex g_mix;
std::vector<DsBufferCore*> g_buffers;  // secondary buffers, under g_mix
WAVEFORMATEX g_mixFormat{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
std::atomic<uint64_t> g_framesMixed{0};
std::vector<int32_t> g_acc;  // under g_mix
std::atomic<bool> g_mixTiming{false};
std::atomic<uint64_t> g_mixCpuNs{0};

std::mutex g_ctl;  // faults, profile, device flag
int g_faultNth[static_cast<int>(DsOp::Count)];
int g_faultSeen[static_cast<int>(DsOp::Count)];
DSCAPS g_caps = DefaultDsCaps();
int g_listMissing = 0;
std::atomic<int> g_formatPauseMs{0};
int g_deviceInUse = 0;

bool Fault(DsOp op) {
  std::lock_guard<std::mutex> hold(g_ctl);
  int i = static_cast<int>(op);
  if (g_faultNth[i] <= 0) return false;
  if (++g_faultSeen[i] < g_faultNth[i]) return false;
  g_faultNth[i] = 0;
  g_faultSeen[i] = 0;
  return true;
}

bool ValidPcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 8) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32)
    return false;
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

// One sample as a 16-bit value (the top 16 bits of wider samples).
inline int32_t Sample16(const uint8_t* p, int bits) {
  switch (bits) {
    case 8:
      return (static_cast<int32_t>(p[0]) - 128) * 256;
    case 16:
      return static_cast<int16_t>(p[0] | (p[1] << 8));
    case 24:
      return static_cast<int16_t>(p[1] | (p[2] << 8));
    default:
      return static_cast<int16_t>(p[2] | (p[3] << 8));
  }
}

// Q16 gain of an attenuation in hundredths of a decibel: 10^(v/2000).
int32_t Gain(int32_t hundredthsDb) {
  if (hundredthsDb <= DSBVOLUME_MIN) return 0;
  if (hundredthsDb >= 0) return 65536;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

// Q16 gains of 0..65536 on 16-bit samples: the products stay within 32 bits.
inline int16_t Sample16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

#if defined(__SSE2__)
// (v x g) >> 16 for a gain g of 0..65536, in 16-bit lanes: with gs = g mod 65536
// taken as signed, v x g = v x gs + (g >= 32768 ? v x 65536 : 0), and the high
// half of v x gs is (v x gs) >> 16. The result fits 16 bits, so the wrapping add
// is exact.
struct Gain16 {
  __m128i low, whole;  // gs per lane; all ones where v is added
  Gain16(int32_t left, int32_t right) {
    low = _mm_setr_epi16(static_cast<int16_t>(left), static_cast<int16_t>(right), static_cast<int16_t>(left),
                         static_cast<int16_t>(right), static_cast<int16_t>(left), static_cast<int16_t>(right),
                         static_cast<int16_t>(left), static_cast<int16_t>(right));
    const int16_t l = left >= 32768 ? -1 : 0, r = right >= 32768 ? -1 : 0;
    whole = _mm_setr_epi16(l, r, l, r, l, r, l, r);
  }
  __m128i Apply(__m128i v) const { return _mm_add_epi16(_mm_mulhi_epi16(v, low), _mm_and_si128(v, whole)); }
};

// Adds eight interleaved 16-bit samples to four frames of the accumulator.
inline void AddInterleaved(int32_t* acc, __m128i lr) {
  const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(lr, lr), 16);
  const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(lr, lr), 16);
  __m128i* a = reinterpret_cast<__m128i*>(acc);
  _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), lo));
  _mm_storeu_si128(a + 1, _mm_add_epi32(_mm_loadu_si128(a + 1), hi));
}
#endif

void MixRunMono16(const uint8_t* p, int32_t* acc, int n, int32_t gl, int32_t gr) {
  int i = 0;
#if defined(__SSE2__)
  const Gain16 left(gl, gl), right(gr, gr);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    const __m128i l = left.Apply(v), r = right.Apply(v);
    AddInterleaved(acc + 2 * i, _mm_unpacklo_epi16(l, r));
    AddInterleaved(acc + 2 * i + 8, _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; i < n; ++i) {
    const int32_t v = Sample16(p + 2 * i);
    acc[2 * i] += (v * gl) >> 16;
    acc[2 * i + 1] += (v * gr) >> 16;
  }
}

void MixRunStereo16(const uint8_t* p, int32_t* acc, int n, int32_t gl, int32_t gr) {
  int i = 0;
#if defined(__SSE2__)
  const Gain16 gain(gl, gr);
  for (; i + 4 <= n; i += 4)
    AddInterleaved(acc + 2 * i, gain.Apply(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i))));
#endif
  for (; i < n; ++i) {
    acc[2 * i] += (Sample16(p + 4 * i) * gl) >> 16;
    acc[2 * i + 1] += (Sample16(p + 4 * i + 2) * gr) >> 16;
  }
}

// At the end of the data a looping buffer goes on from its start (false); any
// other stops, rewound (true).
inline bool StopAtEnd(DsBufferCore* b) {
  if (b->looping) return false;
  b->playing = 0;
  b->cursor = 0;
  b->phase = 0;
  return true;
}

void MixBuffer(DsBufferCore* b, int32_t* acc, int frames, int outChannels, uint32_t outRate) {
  const WAVEFORMATEX& f = b->format;
  const uint32_t block = f.nBlockAlign;
  const uint32_t total = b->bytes / block;
  if (total == 0) {
    b->playing = 0;
    return;
  }
  const int32_t gl = Gain(b->volume + (b->pan > 0 ? -b->pan : 0));
  const int32_t gr = Gain(b->volume + (b->pan < 0 ? b->pan : 0));
  const uint32_t rate = b->frequency ? b->frequency : f.nSamplesPerSec;
  const uint64_t step = (static_cast<uint64_t>(rate) << 32) / outRate;
  const int bits = f.wBitsPerSample;
  const int bytesPer = bits / 8;
  const uint8_t* data = b->data->data();
  uint64_t pos = b->cursor / block;
  uint32_t phase = b->phase;
  // A cursor set into a part frame at the end stands past the last whole frame.
  if (pos >= total) {
    if (StopAtEnd(b)) return;
    pos %= total;
  }
  // 16-bit voices at the mix rate into stereo: whole runs up to the buffer's end
  // with the same sums as the general loop below.
  if (bits == 16 && step == (uint64_t{1} << 32) && outChannels == 2 && f.nChannels <= 2) {
    int i = 0;
    while (i < frames) {
      const int run = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames - i), total - pos));
      if (f.nChannels == 2)
        MixRunStereo16(data + pos * block, acc + 2 * i, run, gl, gr);
      else
        MixRunMono16(data + pos * block, acc + 2 * i, run, gl, gr);
      i += run;
      pos += static_cast<uint64_t>(run);
      if (pos >= total) {
        if (StopAtEnd(b)) return;
        pos = 0;
      }
    }
    b->cursor = static_cast<uint32_t>(pos * block);
    b->phase = phase;
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const uint8_t* p = data + pos * block;
    int32_t l = Sample16(p, bits);
    int32_t r = f.nChannels > 1 ? Sample16(p + bytesPer, bits) : l;
    l = static_cast<int32_t>((static_cast<int64_t>(l) * gl) >> 16);
    r = static_cast<int32_t>((static_cast<int64_t>(r) * gr) >> 16);
    if (outChannels == 2) {
      acc[2 * i] += l;
      acc[2 * i + 1] += r;
    } else {
      acc[i] += (l + r) >> 1;
    }
    uint64_t next = static_cast<uint64_t>(phase) + step;
    pos += next >> 32;
    phase = static_cast<uint32_t>(next);
    if (pos >= total) {
      if (StopAtEnd(b)) return;
      pos %= total;
    }
  }
  b->cursor = static_cast<uint32_t>(pos * block);
  b->phase = phase;
}

DsBufferCore* CoreOf(IDirectSoundBuffer* b) { return b ? b->core : nullptr; }

}  // namespace

std::mutex& DsMixLock() { return g_mix; }

void DsSetMixFormatLocked(const WAVEFORMATEX& format) { g_mixFormat = format; }

WAVEFORMATEX GetDsMixFormatUnlocked() { return g_mixFormat; }

void DsMixLocked(uint8_t* out, int frames) {
  if (frames <= 0) return;
  const bool timed = g_mixTiming.load(std::memory_order_relaxed);
  const uint64_t t0 = timed ? ThreadCpuNs() : 0;
  const int ch = g_mixFormat.nChannels;
  g_acc.assign(static_cast<size_t>(frames) * ch, 0);
  for (DsBufferCore* b : g_buffers)
    if (b->playing) MixBuffer(b, g_acc.data(), frames, ch, g_mixFormat.nSamplesPerSec);
  const size_t n = g_acc.size();
  if (g_mixFormat.wBitsPerSample == 16) {
    size_t i = 0;
#if defined(__SSE2__)
    // The saturating pack is the clamp; x86 stores little-endian.
    for (; i + 8 <= n; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g_acc.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g_acc.data() + i + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < n; ++i) {
      int32_t v = std::clamp(g_acc[i], -32768, 32767);
      out[2 * i] = static_cast<uint8_t>(v & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      int32_t v = std::clamp(g_acc[i], -32768, 32767);
      out[i] = static_cast<uint8_t>((v >> 8) + 128);
    }
  }
  g_framesMixed.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
  if (timed) g_mixCpuNs.fetch_add(ThreadCpuNs() - t0, std::memory_order_relaxed);
}

void SetDsMixTiming(bool on) { g_mixTiming = on; }
uint64_t GetDsMixCpuNs() { return g_mixCpuNs.load(); }

// ---- test controls ----

void SetDsFault(DsOp op, int nth) {
  std::lock_guard<std::mutex> hold(g_ctl);
  g_faultNth[static_cast<int>(op)] = nth;
  g_faultSeen[static_cast<int>(op)] = 0;
}

void ClearDsFaults() {
  std::lock_guard<std::mutex> hold(g_ctl);
  for (int i = 0; i < static_cast<int>(DsOp::Count); ++i) g_faultNth[i] = g_faultSeen[i] = 0;
  g_listMissing = 0;
  g_caps = DefaultDsCaps();
  g_formatPauseMs = 0;
}

void SetDsFormatSwitchPauseMs(int ms) { g_formatPauseMs = ms; }

DSCAPS DefaultDsCaps() {
  DSCAPS c{};
  c.dwSize = sizeof(DSCAPS);
  c.dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
              DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
              DSCAPS_SECONDARY16BIT;
  c.dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
  c.dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
  c.dwPrimaryBuffers = 1;
  return c;
}

void SetDsCapsProfile(const DSCAPS& caps) {
  std::lock_guard<std::mutex> hold(g_ctl);
  g_caps = caps;
}

void SetDsDeviceListMissing(int what) {
  std::lock_guard<std::mutex> hold(g_ctl);
  g_listMissing = what;
}

WAVEFORMATEX GetDsMixFormat() {
  std::lock_guard<std::mutex> hold(g_mix);
  return g_mixFormat;
}

int GetDsBufferCount() {
  std::lock_guard<std::mutex> hold(g_mix);
  return static_cast<int>(g_buffers.size());
}

uint64_t GetDsFramesMixed() { return g_framesMixed.load(); }

void DsMixInto(uint8_t* out, int frames) {
  std::lock_guard<std::mutex> hold(g_mix);
  DsMixLocked(out, frames);
}

// ---- device ----

static_assert(sizeof(DSCAPS) == 96, "DSCAPS holds 24 words");

HRESULT CreateDirectSoundObject(IDirectSound** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (Fault(DsOp::Create)) return DSERR_GENERIC;
  *out = new (std::nothrow) IDirectSound();
  return *out ? DS_OK : DSERR_OUTOFMEMORY;
}

uint32_t IDirectSound::AddRef() { return ++refs; }

uint32_t IDirectSound::Release() {
  uint32_t left = --refs;
  if (left == 0) {
    if (initialized) {
      DsStopOutput();
      std::lock_guard<std::mutex> hold(g_ctl);
      g_deviceInUse = 0;
    }
    delete this;
  }
  return left;
}

HRESULT IDirectSound::Initialize(const GUID*) {
  if (initialized) return DSERR_ALREADYINITIALIZED;
  if (Fault(DsOp::Initialize)) return DSERR_GENERIC;
  {
    std::lock_guard<std::mutex> hold(g_ctl);
    if (g_deviceInUse) return DSERR_GENERIC;
    g_deviceInUse = 1;
  }
  {
    std::lock_guard<std::mutex> hold(g_mix);
    g_mixFormat = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  }
  if (DsStartOutput() != 0) {
    std::lock_guard<std::mutex> hold(g_ctl);
    g_deviceInUse = 0;
    return DSERR_NODRIVER;
  }
  initialized = 1;
  return DS_OK;
}

HRESULT IDirectSound::SetCooperativeLevel(void* window, uint32_t lvl) {
  if (!initialized) return DSERR_UNINITIALIZED;
  if (Fault(DsOp::SetCooperativeLevel)) return DSERR_GENERIC;
  if (!window || lvl < 1 || lvl > 3) return DSERR_INVALIDPARAM;
  level = lvl;
  return DS_OK;
}

HRESULT IDirectSound::GetCaps(DSCAPS* caps) {
  if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
  if (!initialized) return DSERR_UNINITIALIZED;
  if (Fault(DsOp::GetCaps)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_ctl);
  *caps = g_caps;
  caps->dwSize = sizeof(DSCAPS);
  return DS_OK;
}

namespace {

// A buffer object on a new core with these flags; null when memory runs out.
IDirectSoundBuffer* NewBuffer(uint32_t flags) {
  auto* core = new (std::nothrow) DsBufferCore();
  auto* b = new (std::nothrow) IDirectSoundBuffer();
  if (!core || !b) {
    delete core;
    delete b;
    return nullptr;
  }
  core->flags = flags;
  b->core = core;
  return b;
}

// Frees a buffer object not handed out; returns hr.
HRESULT Discard(IDirectSoundBuffer* b, HRESULT hr) {
  delete b->core;
  delete b;
  return hr;
}

// Hands out a secondary buffer; the mixer sees it from now on.
HRESULT HandOut(IDirectSoundBuffer* b, IDirectSoundBuffer** out) {
  {
    std::lock_guard<std::mutex> hold(g_mix);
    g_buffers.push_back(b->core);
  }
  *out = b;
  return DS_OK;
}

}  // namespace

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (!desc || outer) return DSERR_INVALIDPARAM;
  if (!initialized) return DSERR_UNINITIALIZED;
  if (!level) return DSERR_PRIOLEVELNEEDED;
  if (Fault(DsOp::CreateSoundBuffer)) return DSERR_GENERIC;
  IDirectSoundBuffer* b = NewBuffer(desc->dwFlags);
  if (!b) return DSERR_OUTOFMEMORY;
  DsBufferCore* core = b->core;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return Discard(b, DSERR_INVALIDPARAM);
    core->primary = 1;
    *out = b;
    return DS_OK;
  }
  if (!desc->lpwfxFormat || !ValidPcm(*desc->lpwfxFormat))
    return Discard(b, desc->lpwfxFormat ? DSERR_BADFORMAT : DSERR_INVALIDPARAM);
  if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFFu) return Discard(b, DSERR_INVALIDPARAM);
  core->format = *desc->lpwfxFormat;
  core->format.cbSize = 0;
  core->bytes = desc->dwBufferBytes;
  try {
    core->data = std::make_shared<std::vector<uint8_t>>(core->bytes, core->format.wBitsPerSample == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return Discard(b, DSERR_OUTOFMEMORY);
  }
  return HandOut(b, out);
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  DsBufferCore* src = CoreOf(source);
  if (!src || src->primary) return DSERR_INVALIDCALL;
  if (!initialized) return DSERR_UNINITIALIZED;
  if (Fault(DsOp::DuplicateSoundBuffer)) return DSERR_GENERIC;
  IDirectSoundBuffer* b = NewBuffer(src->flags);
  if (!b) return DSERR_OUTOFMEMORY;
  DsBufferCore* core = b->core;
  core->format = src->format;
  core->bytes = src->bytes;
  core->data = src->data;
  return HandOut(b, out);
}

// ---- buffers ----

uint32_t IDirectSoundBuffer::AddRef() { return ++core->refs; }

uint32_t IDirectSoundBuffer::Release() {
  uint32_t left = --core->refs;
  if (left == 0) {
    {
      std::lock_guard<std::mutex> hold(g_mix);
      g_buffers.erase(std::remove(g_buffers.begin(), g_buffers.end(), core), g_buffers.end());
    }
    delete core;
    delete this;
  }
  return left;
}

HRESULT IDirectSoundBuffer::GetCaps(uint32_t* flags, uint32_t* bytes) {
  if (flags) *flags = core->flags;
  if (bytes) *bytes = core->bytes;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
  if (!format) return DSERR_INVALIDPARAM;
  if (core->primary) {
    *format = GetDsMixFormat();
  } else {
    *format = core->format;
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!core->primary) return DSERR_INVALIDCALL;
  if (Fault(DsOp::SetFormat)) return DSERR_GENERIC;
  if (!format || !ValidPcm(*format) || format->nChannels > 2 || format->wBitsPerSample > 16) return DSERR_BADFORMAT;
  WAVEFORMATEX f = *format;
  f.cbSize = 0;
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  {
    std::lock_guard<std::mutex> hold(g_mix);
    g_mixFormat = f;
    if (const int ms = g_formatPauseMs.load()) SleepRealMs(ms);
    DsOutputFormatChangedLocked();
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status) {
  if (!status) return DSERR_INVALIDPARAM;
  if (Fault(DsOp::GetStatus)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_mix);
  *status = 0;
  if (core->playing) *status = DSBSTATUS_PLAYING | (core->looping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2,
                                 uint32_t* bytes2, uint32_t flags) {
  if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
  *ptr1 = nullptr;
  *bytes1 = 0;
  if (ptr2) *ptr2 = nullptr;
  if (bytes2) *bytes2 = 0;
  if (core->primary) return DSERR_INVALIDCALL;
  if (Fault(DsOp::Lock)) return DSERR_GENERIC;
  if (flags & DSBLOCK_ENTIREBUFFER) {
    offset = 0;
    bytes = core->bytes;
  }
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    uint32_t play = 0;
    GetCurrentPosition(&play, &offset);
  }
  if (bytes == 0 || bytes > core->bytes || offset >= core->bytes) return DSERR_INVALIDPARAM;
  uint32_t first = std::min(bytes, core->bytes - offset);
  if (first < bytes && !(ptr2 && bytes2)) bytes = first;
  std::lock_guard<std::mutex> hold(g_mix);
  try {
    core->staging.resize(bytes);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  const uint8_t* base = core->data->data();
  std::memcpy(core->staging.data(), base + offset, first);
  std::memcpy(core->staging.data() + first, base, bytes - first);
  core->lockOffset = offset;
  core->lockFirst = first;
  core->lockBytes = bytes;
  core->locked = 1;
  *ptr1 = core->staging.data();
  *bytes1 = first;
  if (first < bytes) {
    *ptr2 = core->staging.data() + first;
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2) {
  if (core->primary) return DSERR_INVALIDCALL;
  if (Fault(DsOp::Unlock)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_mix);
  uint8_t* staging = core->staging.data();
  if (!core->locked || ptr1 != staging || bytes1 > core->lockFirst) return DSERR_INVALIDPARAM;
  if (ptr2 ? (ptr2 != staging + core->lockFirst || bytes2 > core->lockBytes - core->lockFirst) : bytes2 != 0)
    return DSERR_INVALIDPARAM;
  uint8_t* base = core->data->data();
  std::memcpy(base + core->lockOffset, staging, bytes1);
  if (ptr2) std::memcpy(base, ptr2, bytes2);
  core->locked = 0;
  std::vector<uint8_t>().swap(core->staging);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(uint32_t reserved, uint32_t, uint32_t flags) {
  if (reserved) return DSERR_INVALIDPARAM;
  if (Fault(DsOp::Play)) return DSERR_GENERIC;
  if (core->primary) return DS_OK;
  std::lock_guard<std::mutex> hold(g_mix);
  core->playing = 1;
  core->looping = (flags & DSBPLAY_LOOPING) ? 1 : 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  if (Fault(DsOp::Stop)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_mix);
  core->playing = 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) {
  if (core->primary) {
    if (playCursor) *playCursor = 0;
    if (writeCursor) *writeCursor = 0;
    return DS_OK;
  }
  if (Fault(DsOp::GetCurrentPosition)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_mix);
  // The write cursor leads a playing buffer by 10 ms of its data.
  uint32_t lead = core->playing ? core->format.nBlockAlign * std::max(1u, core->format.nSamplesPerSec / 100) : 0;
  if (playCursor) *playCursor = core->cursor;
  if (writeCursor) *writeCursor = static_cast<uint32_t>((static_cast<uint64_t>(core->cursor) + lead) % core->bytes);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t position) {
  if (core->primary) return DSERR_INVALIDCALL;
  if (Fault(DsOp::SetCurrentPosition)) return DSERR_GENERIC;
  if (position >= core->bytes) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(g_mix);
  core->cursor = position - position % core->format.nBlockAlign;
  core->phase = 0;
  return DS_OK;
}

namespace {

// A control the buffer was made with: the value checked, then set under the mixer lock.
template <class T>
HRESULT SetControl(DsBufferCore* core, uint32_t capability, bool inRange, DsOp op, T DsBufferCore::*field, T value) {
  if (!(core->flags & capability)) return DSERR_CONTROLUNAVAIL;
  if (!inRange) return DSERR_INVALIDPARAM;
  if (Fault(op)) return DSERR_GENERIC;
  std::lock_guard<std::mutex> hold(g_mix);
  core->*field = value;
  return DS_OK;
}

template <class T, class Read>
HRESULT GetControl(const DsBufferCore* core, uint32_t capability, T* out, Read read) {
  if (!out) return DSERR_INVALIDPARAM;
  if (!(core->flags & capability)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> hold(g_mix);
  *out = read(*core);
  return DS_OK;
}

}  // namespace

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume) {
  return SetControl(core, DSBCAPS_CTRLVOLUME, volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX, DsOp::SetVolume,
                    &DsBufferCore::volume, volume);
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume) {
  return GetControl(core, DSBCAPS_CTRLVOLUME, volume, [](const DsBufferCore& c) { return c.volume; });
}

HRESULT IDirectSoundBuffer::SetPan(int32_t pan) {
  return SetControl(core, DSBCAPS_CTRLPAN, pan >= DSBPAN_LEFT && pan <= DSBPAN_RIGHT, DsOp::SetPan,
                    &DsBufferCore::pan, pan);
}

HRESULT IDirectSoundBuffer::GetPan(int32_t* pan) {
  return GetControl(core, DSBCAPS_CTRLPAN, pan, [](const DsBufferCore& c) { return c.pan; });
}

HRESULT IDirectSoundBuffer::SetFrequency(uint32_t frequency) {
  const bool inRange = frequency == 0 || (frequency >= DSBFREQUENCY_MIN && frequency <= DSBFREQUENCY_MAX);
  return SetControl(core, DSBCAPS_CTRLFREQUENCY, inRange, DsOp::SetFrequency, &DsBufferCore::frequency, frequency);
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* frequency) {
  return GetControl(core, DSBCAPS_CTRLFREQUENCY, frequency,
                    [](const DsBufferCore& c) { return c.frequency ? c.frequency : c.format.nSamplesPerSec; });
}

// ---- the device list ----

namespace {

int g_listToken;

HRESULT EnumerateDevices(LPDSENUMCALLBACKA callback, void* context) {
  if (!callback) return DSERR_INVALIDPARAM;
  const char* name = GetDsOutputName();
  callback(nullptr, "Zarvo software mixer", name[0] ? name : "none", context);
  return DS_OK;
}

}  // namespace

void* LoadDeviceListLibrary(const char* name) {
  std::lock_guard<std::mutex> hold(g_ctl);
  if (g_listMissing == 1 || !name || strcasecmp(name, "DSOUND.DLL") != 0) return nullptr;
  return &g_listToken;
}

DirectSoundEnumerateFunc GetDeviceListFunction(void* library, const char* name) {
  std::lock_guard<std::mutex> hold(g_ctl);
  if (library != &g_listToken || g_listMissing == 2 || !name || strcmp(name, "DirectSoundEnumerateA") != 0)
    return nullptr;
  return EnumerateDevices;
}

void FreeDeviceListLibrary(void*) {}

void* GetDesktopWindow() {
  static int desktop;
  return &desktop;
}
