#include "sound/sound_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/log.h"
#include "core/services.h"
#include "core/syslib.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "sound/sound_service.h"

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> FmtBody(int tag, int channels, int rate, int bits, int size) {
  std::vector<uint8_t> b;
  int block = channels * bits / 8;
  Put16(b, static_cast<uint32_t>(tag));
  Put16(b, static_cast<uint32_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * block));
  Put16(b, static_cast<uint32_t>(block));
  Put16(b, static_cast<uint32_t>(bits));
  while (static_cast<int>(b.size()) < size) b.push_back(0);
  b.resize(static_cast<size_t>(size));
  return b;
}

std::vector<uint8_t> BuildWav(const std::vector<WavChunk>& chunks, bool padOdd) {
  std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
  for (const WavChunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    Put32(body, static_cast<uint32_t>(c.body.size()));
    body.insert(body.end(), c.body.begin(), c.body.end());
    if (padOdd && (c.body.size() & 1)) body.push_back(0);
  }
  std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> RampPcm16(int frames, int channels) {
  std::vector<uint8_t> v;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) Put16(v, static_cast<uint16_t>(static_cast<int16_t>(i)));
  return v;
}

std::vector<uint8_t> RampWav(int frames, int channels, int rate) {
  return BuildWav({{"fmt ", FmtBody(1, channels, rate, 16)}, {"data", RampPcm16(frames, channels)}});
}

std::vector<uint8_t> LeFloats(const std::vector<float>& values) {
  std::vector<uint8_t> v;
  for (float f : values) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(v, bits);
  }
  return v;
}

void RegisterRealSoundService() { RegisterSoundService(&kSoundServiceTable); }

void SoundEngine::SetUp() {
  EngineFixture::SetUp();
  setenv("ZARVO_AUDIO", output_, 1);
  ClearDsFaults();
  RegisterRealSoundService();
  LoadSysLibs();
  StartLog();
}

void SoundEngine::TearDown() {
  EngineFixture::TearDown();
  EXPECT_EQ(GetDsBufferCount(), 0);
}

std::string SoundEngine::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = folder_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<int16_t> SoundEngine::Render(int frames) const {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(DsManualRender(frames, &bytes), 0);
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

uint32_t SoundEngine::Cursor(Handle h, int slot) const {
  uint32_t play = 0;
  SoundRecord* r = GetSoundRecord(h);
  if (r && r->slots[slot].created) r->slots[slot].buffer->GetCurrentPosition(&play, nullptr);
  return play;
}
