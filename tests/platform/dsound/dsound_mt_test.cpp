// The outputs that run on their own threads: the null output renders elapsed
// real time, and SDL2's disk driver writes a played ramp to its file.
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "platform/dsound/dsound_hooks.h"
#include "platform/dsound/dsound_support.h"
#include "wait_support.h"

namespace {

class ThreadOutput : public ManualDevice {
 protected:
  void SetUp() override {}  // each test picks its output first
  void Start(const char* output) {
    setenv("ZARVO_AUDIO", output, 1);
    ClearDsFaults();
    ASSERT_EQ(CreateDirectSoundObject(&device_), DS_OK);
    ASSERT_EQ(device_->Initialize(nullptr), DS_OK);
    ASSERT_STREQ(GetDsOutputName(), output);
    ASSERT_EQ(device_->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
    SetMix(44100, 2, 16);
  }
};

TEST_F(ThreadOutput, NullOutputConsumesRealTime) {
  Start("null");
  IDirectSoundBuffer* b = Ramp(441, 44100, 2);  // 10 ms
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  uint32_t status = 1;
  ASSERT_TRUE(WaitUntil("the output to mix", [&] {
    b->GetStatus(&status);
    return status == 0;
  }));
  EXPECT_GE(GetDsFramesMixed(), 441u);
}

TEST_F(ThreadOutput, SdlDiskDriverWritesTheRampToItsFile) {
  std::string folder = MakeTempFolder();
  std::string file = folder + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Start("sdl");
  const int frames = 4000;
  IDirectSoundBuffer* b = Ramp(frames, 44100, 2);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  uint32_t status = 1;
  ASSERT_TRUE(WaitUntil("the output to mix", [&] {
    b->GetStatus(&status);
    return status == 0;
  }));
  // The driver writes what the mixer gave once its next buffer is asked for.
  const uint64_t done = GetDsFramesMixed();
  ASSERT_TRUE(WaitUntil("the output to mix", [&] { return GetDsFramesMixed() > done + 4096; }));
  primary_->Release();
  primary_ = nullptr;
  device_->Release();
  device_ = nullptr;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  size_t at = 0;
  while (at + 1 < s.size() && !(s[at] == 1 && s[at + 1] == 1)) at += 2;
  ASSERT_LT(at + 2 * (frames - 1), s.size()) << "the ramp is not in the file";
  for (int i = 1; i < frames; ++i) {
    ASSERT_EQ(s[at + 2 * (i - 1)], i) << i;
    ASSERT_EQ(s[at + 2 * (i - 1) + 1], i) << i;
  }
  RemoveFolder(folder);
}

}  // namespace
