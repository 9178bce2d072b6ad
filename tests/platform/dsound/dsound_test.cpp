// The device stand-in on the manual output: exact copies, volume, pan and
// frequency, duplicates, cursors, locks, formats and failure injection; the SDL
// output refused without a device, its sound library quiet on the terminal.
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/dsound/dsound_hooks.h"
#include "platform/dsound/dsound_support.h"
#include "platform/os/os.h"

namespace {

using Mixer = ManualDevice;

TEST_F(Mixer, VolumeZeroPanZeroAndEqualRatesCopyExactly) {
  struct Case {
    int mixChannels, bufChannels;
  } cases[] = {{2, 2}, {2, 1}, {1, 1}};
  for (const Case& c : cases) {
    SetMix(44100, c.mixChannels, 16);
    IDirectSoundBuffer* b = Ramp(1000, 44100, c.bufChannels);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Render(1000);
    ASSERT_EQ(out.size(), 1000u * c.mixChannels);
    for (int i = 0; i < 1000; ++i)
      for (int ch = 0; ch < c.mixChannels; ++ch)
        ASSERT_EQ(out[i * c.mixChannels + ch], i) << "frame " << i << " mix " << c.mixChannels << " buf "
                                                  << c.bufChannels;
    uint32_t status = 1;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);  // it reached its end
  }
}

// A constant buffer of 10000 read back at a volume and pan: levels 10^(dB/20).
TEST_F(Mixer, VolumeAndPanAttenuate) {
  struct Case {
    int volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 1.0, 1.0},          {-600, 0, 0.501, 0.501}, {-2000, 0, 0.1, 0.1},     {-10000, 0, 0.0, 0.0},
      {0, 10000, 0.0, 1.0},      {0, -10000, 1.0, 0.0},   {0, 600, 0.501, 1.0},     {-600, -600, 0.501, 0.251},
  };
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = Ramp(64, 44100, 2, 0x80E2, 10000);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Render(8);
    EXPECT_NEAR(out[0], 10000 * c.left, 10) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], 10000 * c.right, 10) << c.volume << " " << c.pan;
    b->Stop();
  }
}

TEST_F(Mixer, FrequencySetsTheStepThroughTheData) {
  // Half the mix rate: every frame twice; twice the mix rate: every other frame.
  IDirectSoundBuffer* slow = Ramp(100, 22050, 1);
  ASSERT_EQ(slow->Play(0, 0, 0), DS_OK);
  std::vector<int16_t> out = Render(50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(out[2 * i], i / 2) << i;
  slow->Stop();
  IDirectSoundBuffer* fast = Ramp(100, 44100, 1);
  ASSERT_EQ(fast->SetFrequency(88200), DS_OK);
  ASSERT_EQ(fast->Play(0, 0, 0), DS_OK);
  out = Render(50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(out[2 * i], 2 * i) << i;
  uint32_t f = 0;
  ASSERT_EQ(fast->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  ASSERT_EQ(fast->GetFrequency(&f), DS_OK);
  EXPECT_EQ(f, 44100u);
  // 1.5 times: the 32.32 phase takes frames 0, 1, 3, 4, 6 ...
  fast->Stop();
  ASSERT_EQ(fast->SetCurrentPosition(0), DS_OK);
  ASSERT_EQ(fast->SetFrequency(66150), DS_OK);
  ASSERT_EQ(fast->Play(0, 0, 0), DS_OK);
  out = Render(6);
  const int want[6] = {0, 1, 3, 4, 6, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2 * i], want[i]) << i;
}

// A mono mix hears the mean of the two sides; the write cursor of a playing
// buffer leads its play cursor by 10 ms of its data.
TEST_F(Mixer, MonoMixAndTheWriteCursor) {
  SetMix(44100, 1, 16);
  IDirectSoundBuffer* b = Ramp(1000, 44100, 2, 0x80E2, 300);
  ASSERT_EQ(b->SetPan(-10000), DS_OK);  // right side silent
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Render(4)[3], 150);
  uint32_t play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 16u);
  EXPECT_EQ(write, 16u + 441 * 4);
  Render(800);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(write, (804u * 4 + 441 * 4) % 4000);  // wraps
  b->Stop();
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(write, play);
}

// Voices of signed data at the mix rate, at volumes and pans, mono and stereo,
// once and looping, started inside their data and rendered in uneven pieces
// across their ends: every sample is the sum of (v x gain) >> 16 per voice with
// gain = 65536 x 10^(hundredths of dB / 2000) rounded, saturated to 16 bits.
TEST_F(Mixer, VoicesAtTheMixRateSumExactly) {
  struct Voice {
    int frames, channels, volume, pan, start;
    bool looping;
  };
  const Voice voices[] = {
      {37, 1, -300, 0, 5, true},   {53, 2, -1200, 700, 0, true}, {29, 1, 0, -2500, 11, false},
      {41, 2, 0, 0, 40, false},    {23, 1, -10000, 0, 0, true},  {31, 1, -50, 10000, 3, true},
  };
  auto gain = [](int db) {
    return db <= DSBVOLUME_MIN ? 0 : static_cast<int64_t>(std::lround(65536.0 * std::pow(10.0, db / 2000.0)));
  };
  constexpr int kFrames = 211;
  std::vector<int64_t> want(2 * kFrames, 0);
  uint32_t seed = 12345;
  for (const Voice& v : voices) {
    IDirectSoundBuffer* b = Ramp(v.frames, 44100, v.channels);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* data = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 2; ++i) {
      seed = seed * 1103515245u + 12345u;
      data[i] = static_cast<int16_t>(seed >> 16);
    }
    const std::vector<int16_t> copy(data, data + n1 / 2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->SetVolume(v.volume), DS_OK);
    ASSERT_EQ(b->SetPan(v.pan), DS_OK);
    ASSERT_EQ(b->SetCurrentPosition(static_cast<uint32_t>(v.start * 2 * v.channels)), DS_OK);
    ASSERT_EQ(b->Play(0, 0, v.looping ? DSBPLAY_LOOPING : 0), DS_OK);
    const int64_t gl = gain(v.volume + (v.pan > 0 ? -v.pan : 0)), gr = gain(v.volume + (v.pan < 0 ? v.pan : 0));
    for (int i = 0, at = v.start; i < kFrames; ++i, ++at) {
      if (at == v.frames) {
        if (!v.looping) break;
        at = 0;
      }
      const int16_t l = copy[static_cast<size_t>(at) * v.channels];
      const int16_t r = copy[static_cast<size_t>(at) * v.channels + v.channels - 1];
      want[2 * i] += (l * gl) >> 16;
      want[2 * i + 1] += (r * gr) >> 16;
    }
  }
  std::vector<int16_t> out;
  for (int piece : {1, 7, 30, 64, 109}) {
    const std::vector<int16_t> part = Render(piece);
    out.insert(out.end(), part.begin(), part.end());
  }
  ASSERT_EQ(out.size(), want.size());
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], std::clamp<int64_t>(want[i], -32768, 32767)) << "sample " << i;
}

TEST_F(Mixer, SumsSaturate) {
  for (int i = 0; i < 2; ++i) Ramp(16, 44100, 1, 0x80E2, 30000)->Play(0, 0, 0);
  std::vector<int16_t> out = Render(4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
}

TEST_F(Mixer, EightBitMixAndEightBitData) {
  SetMix(22050, 1, 8);
  WAVEFORMATEX f = PcmFormat(22050, 1, 8);
  DSBUFFERDESC desc{36, 0x80E2, 8, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  buffers_.push_back(b);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(b->Lock(0, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  const uint8_t data[8] = {0, 1, 64, 127, 128, 129, 200, 255};
  std::memcpy(p1, data, 8);
  b->Unlock(p1, n1, p2, n2);
  b->Play(0, 0, 0);
  std::vector<uint8_t> out;
  ASSERT_EQ(DsManualRender(8, &out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(data, data + 8));
}

// Wider samples give their top 16 bits; channels past the second are not heard.
TEST_F(Mixer, WideSamplesAndManyChannels) {
  struct Case {
    int channels, bits;
  } cases[] = {{1, 24}, {2, 32}, {8, 16}, {6, 24}};
  for (const Case& c : cases) {
    WAVEFORMATEX f = PcmFormat(44100, c.channels, c.bits);
    DSBUFFERDESC desc{36, 0x80E2, 16u * f.nBlockAlign, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    buffers_.push_back(b);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    auto* bytes = static_cast<uint8_t*>(p1);
    const int width = c.bits / 8;
    for (int i = 0; i < 16; ++i)
      for (int ch = 0; ch < c.channels; ++ch) {
        uint8_t* s = bytes + (i * c.channels + ch) * width;
        const int value = ch == 0 ? i : ch == 1 ? -i : 30000;
        std::memset(s, 0x5A, static_cast<size_t>(width - 2));  // low bits dropped
        s[width - 2] = static_cast<uint8_t>(value & 0xFF);
        s[width - 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
      }
    b->Unlock(p1, n1, p2, n2);
    b->Play(0, 0, 0);
    std::vector<int16_t> out = Render(16);
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(out[2 * i], i) << c.channels << "x" << c.bits;
      ASSERT_EQ(out[2 * i + 1], c.channels == 1 ? i : -i) << c.channels << "x" << c.bits;
    }
  }
}

TEST_F(Mixer, DuplicatesShareDataButNotCursorOrControls) {
  IDirectSoundBuffer* a = Ramp(100, 44100, 1);
  IDirectSoundBuffer* d = nullptr;
  ASSERT_EQ(device_->DuplicateSoundBuffer(a, &d), DS_OK);
  buffers_.push_back(d);
  // Written through the original, heard through the duplicate.
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(a->Lock(0, 2, &p1, &n1, &p2, &n2, 0), DS_OK);
  *static_cast<int16_t*>(p1) = 1234;
  a->Unlock(p1, n1, p2, n2);
  ASSERT_EQ(a->SetVolume(-10000), DS_OK);
  ASSERT_EQ(d->Play(0, 0, 0), DS_OK);
  std::vector<int16_t> out = Render(10);
  EXPECT_EQ(out[0], 1234);
  EXPECT_EQ(out[2], 1);
  uint32_t pa = 9, pd = 0;
  a->GetCurrentPosition(&pa, nullptr);
  d->GetCurrentPosition(&pd, nullptr);
  EXPECT_EQ(pa, 0u);
  EXPECT_EQ(pd, 20u);
  int32_t v = 1;
  d->GetVolume(&v);
  EXPECT_EQ(v, 0);
}

TEST_F(Mixer, CursorMovesByFramesConsumedAndLoopsWrap) {
  IDirectSoundBuffer* b = Ramp(10, 44100, 2);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  std::vector<int16_t> out = Render(13);
  EXPECT_EQ(out[2 * 12], 2);
  uint32_t play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 3u * 4);
  // A once-only buffer stops at its end and its cursor returns to 0.
  b->Stop();
  ASSERT_EQ(b->SetCurrentPosition(8 * 4 + 3), DS_OK);  // aligned down to a frame
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 32u);
  b->Play(0, 0, 0);
  out = Render(5);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(out[4], 0);  // silence after the end
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(b->SetCurrentPosition(40), DSERR_INVALIDPARAM);
}

// A lock past the end goes on at byte 0; what is written reaches the data at unlock.
// A buffer whose size is not a whole number of frames: the part frame is never read.
TEST_F(Mixer, PartFrameAtTheEndIsNotRead) {
  WAVEFORMATEX f = PcmFormat(44100, 2, 16);
  DSBUFFERDESC desc{36, 0x80E2, 10, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  buffers_.push_back(b);
  for (uint32_t flags : {0u, DSBPLAY_LOOPING}) {
    ASSERT_EQ(b->SetCurrentPosition(9), DS_OK);
    ASSERT_EQ(b->Play(0, 0, flags), DS_OK);
    Render(5);
    uint32_t play = 99;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_LT(play, 8u);
    b->Stop();
  }
}

TEST_F(Mixer, LockWrapsAtTheEnd) {
  IDirectSoundBuffer* b = Ramp(10, 44100, 1);  // 20 bytes
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(b->Lock(16, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_EQ(n1, 4u);
  ASSERT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<int16_t*>(p1)[0], 8);  // the region's bytes as they stand
  EXPECT_EQ(static_cast<int16_t*>(p2)[0], 0);
  const int16_t tail[2] = {500, 600}, head[2] = {700, 800};
  std::memcpy(p1, tail, 4);
  std::memcpy(p2, head, 4);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM);  // nothing locked
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  std::vector<int16_t> out = Render(10);
  const int want[10] = {700, 800, 2, 3, 4, 5, 6, 7, 500, 600};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * i], want[i]) << i;
  // Without a second pointer the lock stops at the end.
  ASSERT_EQ(b->Lock(16, 8, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(b->Unlock(static_cast<uint8_t*>(p1) + 2, 2, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Unlock(p1, 8, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  EXPECT_EQ(b->Lock(0, 21, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(20, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(b->Unlock(p1, n1, p2, 0), DS_OK);
}

TEST_F(Mixer, BufferFormatsAccepted) {
  struct Case {
    uint16_t tag, channels;
    uint32_t rate;
    uint16_t bits;
    HRESULT want;
  } cases[] = {
      {1, 1, 100, 8, DS_OK},     {1, 8, 200000, 32, DS_OK},          {1, 2, 44100, 24, DS_OK},
      {1, 2, 44100, 12, DSERR_BADFORMAT}, {1, 0, 44100, 16, DSERR_BADFORMAT}, {1, 9, 44100, 16, DSERR_BADFORMAT},
      {1, 1, 99, 16, DSERR_BADFORMAT},    {1, 1, 200001, 16, DSERR_BADFORMAT}, {3, 1, 44100, 32, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f = PcmFormat(static_cast<int>(c.rate), c.channels, c.bits);
    f.wFormatTag = c.tag;
    DSBUFFERDESC desc{36, 0x80E2, 4096, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), c.want) << c.channels << " " << c.rate << " " << c.bits;
    if (b) buffers_.push_back(b);
  }
  // Controls the buffer was not made with are refused.
  IDirectSoundBuffer* plain = Ramp(8, 44100, 1, DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME);
  EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetVolume(-100), DS_OK);
  EXPECT_EQ(plain->SetVolume(1), DSERR_INVALIDPARAM);
}

TEST_F(Mixer, NthCallFailsOnce) {
  IDirectSoundBuffer* b = Ramp(8, 44100, 1);
  SetDsFault(DsOp::Play, 2);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_GENERIC);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  SetDsFault(DsOp::DuplicateSoundBuffer, 1);
  IDirectSoundBuffer* d = nullptr;
  EXPECT_EQ(device_->DuplicateSoundBuffer(b, &d), DSERR_GENERIC);
  EXPECT_EQ(d, nullptr);
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  SetDsFault(DsOp::GetCaps, 1);
  EXPECT_EQ(device_->GetCaps(&caps), DSERR_GENERIC);
  EXPECT_EQ(device_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, 200000u);
}

TEST(DsDevice, OneDeviceAtATimeAndTheDeviceList) {
  setenv("ZARVO_AUDIO", "manual", 1);
  IDirectSound* a = nullptr;
  IDirectSound* b = nullptr;
  ASSERT_EQ(CreateDirectSoundObject(&a), DS_OK);
  ASSERT_EQ(CreateDirectSoundObject(&b), DS_OK);
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  EXPECT_EQ(a->GetCaps(&caps), DSERR_UNINITIALIZED);
  ASSERT_EQ(a->Initialize(nullptr), DS_OK);
  EXPECT_EQ(a->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  EXPECT_NE(b->Initialize(nullptr), DS_OK);
  EXPECT_STREQ(GetDsOutputName(), "manual");
  void* lib = LoadDeviceListLibrary("DSOUND.DLL");
  ASSERT_NE(lib, nullptr);
  DirectSoundEnumerateFunc list = GetDeviceListFunction(lib, "DirectSoundEnumerateA");
  ASSERT_NE(list, nullptr);
  int seen = 0;
  list([](GUID*, const char*, const char* module, void* n) -> BOOL {
    EXPECT_STREQ(module, "manual");
    ++*static_cast<int*>(n);
    return 1;
  }, &seen);
  EXPECT_EQ(seen, 1);
  SetDsDeviceListMissing(2);
  EXPECT_EQ(GetDeviceListFunction(lib, "DirectSoundEnumerateA"), nullptr);
  SetDsDeviceListMissing(1);
  EXPECT_EQ(LoadDeviceListLibrary("DSOUND.DLL"), nullptr);
  a->Release();
  ASSERT_EQ(b->Initialize(nullptr), DS_OK);
  b->Release();
}

TEST(DsDevice, SdlOutputRefusedWithoutADevice) {
  setenv("ZARVO_AUDIO", "sdl", 1);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  IDirectSound* d = nullptr;
  ASSERT_EQ(CreateDirectSoundObject(&d), DS_OK);
  EXPECT_EQ(d->Initialize(nullptr), DSERR_NODRIVER);
  d->Release();
  // Unset, the same machine falls back to the null output.
  unsetenv("ZARVO_AUDIO");
  ASSERT_EQ(CreateDirectSoundObject(&d), DS_OK);
  EXPECT_EQ(d->Initialize(nullptr), DS_OK);
  EXPECT_STREQ(GetDsOutputName(), "null");
  d->Release();
}

bool HasSdlAudioDriver(const char* name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (std::strcmp(SDL_GetAudioDriver(i), name) == 0) return true;
  return false;
}

std::string TempFile(const char* stem) {
  std::string path = std::string("/tmp/") + stem + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return "";
  close(fd);
  return path;
}

// SDL's disk driver writes what its device plays to a file, and says so on
// standard error each time a device opens: the SDL output opens one device for
// the sound device's life, whatever the primary buffer's format, and a mix at
// another format (22050 Hz mono) reaches it converted.
TEST(DsDevice, SdlOutputOpensOneDeviceAndConvertsOtherMixFormats) {
  if (!HasSdlAudioDriver("disk")) GTEST_SKIP() << "no SDL disk audio here";
  const std::string file = TempFile("zarvo-disk");
  ASSERT_FALSE(file.empty());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("ZARVO_AUDIO", "sdl", 1);
  ::testing::internal::CaptureStderr();
  IDirectSound* d = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  IDirectSoundBuffer* tone = nullptr;
  ASSERT_EQ(CreateDirectSoundObject(&d), DS_OK);
  ASSERT_EQ(d->Initialize(nullptr), DS_OK);
  EXPECT_STREQ(GetDsOutputName(), "sdl");
  ASSERT_EQ(d->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  ASSERT_EQ(d->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  for (const WAVEFORMATEX& f : {PcmFormat(44100, 2, 16), PcmFormat(22050, 1, 16)})
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
  // A looping buffer that holds 1000 in every sample.
  WAVEFORMATEX f = PcmFormat(22050, 1, 16);
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 4096 * f.nBlockAlign;
  desc.lpwfxFormat = &f;
  ASSERT_EQ(d->CreateSoundBuffer(&desc, &tone, nullptr), DS_OK);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(tone->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  std::fill_n(static_cast<int16_t*>(p1), n1 / 2, int16_t{1000});
  ASSERT_EQ(tone->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(tone->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Half a second of the tone on the device, within a real-time deadline.
  constexpr int kWantFrames = 22050;
  int steady = 0;
  for (int waited_ms = 0; steady < kWantFrames && waited_ms < 60000; waited_ms += 50) {
    usleep(50000);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) continue;
    steady = 0;
    int16_t lr[2];
    while (std::fread(lr, sizeof lr, 1, in) == 1) steady += std::abs(lr[0] - 1000) <= 8 && std::abs(lr[1] - 1000) <= 8;
    std::fclose(in);
  }
  tone->Release();
  primary->Release();
  d->Release();
  const std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("ZARVO_AUDIO");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  std::remove(file.c_str());
  EXPECT_GE(steady, kWantFrames);
  size_t opened = 0;
  for (size_t at = said.find("disk i/o audio driver"); at != std::string::npos;
       at = said.find("disk i/o audio driver", at + 1))
    ++opened;
  EXPECT_EQ(opened, 1u) << said;
}

// SDL's ALSA driver on an ALSA configuration without a default device, as on a
// machine without a sound card: the library's complaints reach the log, not
// standard error, and the device is refused.
std::mutex g_logged_lock;
std::string g_logged;

int KeepLogLine(const char* text) {
  std::lock_guard<std::mutex> hold(g_logged_lock);
  g_logged += text;
  return -1;
}

TEST(DsDevice, SoundLibraryErrorsGoToTheLog) {
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!HasSdlAudioDriver("alsa") || !lib) GTEST_SKIP() << "no ALSA here";
  dlclose(lib);
  const std::string config = TempFile("zarvo-alsa");
  ASSERT_FALSE(config.empty());
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ZARVO_AUDIO", "sdl", 1);
  SetPlatformLogWriter(KeepLogLine);
  IDirectSound* d = nullptr;
  ASSERT_EQ(CreateDirectSoundObject(&d), DS_OK);
  ::testing::internal::CaptureStderr();
  const HRESULT hr = d->Initialize(nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  d->Release();
  SetPlatformLogWriter(nullptr);
  unsetenv("ZARVO_AUDIO");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("ALSA_CONFIG_PATH");
  std::remove(config.c_str());
  EXPECT_EQ(hr, DSERR_NODRIVER);
  EXPECT_EQ(said, "");
  std::lock_guard<std::mutex> hold(g_logged_lock);
  EXPECT_NE(g_logged.find("ALSA lib "), std::string::npos) << g_logged;
  EXPECT_NE(g_logged.find("Unknown PCM default\n"), std::string::npos) << g_logged;
}

}  // namespace
