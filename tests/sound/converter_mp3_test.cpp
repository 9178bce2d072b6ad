// MP3 through the compression manager: header fields, the frame scan with its
// tags, length, content by measure, seeks and the pre-roll stream.
#include <gtest/gtest.h>

#include <cstring>

#include "core/syslib.h"
#include "sound/converter.h"
#include "sound/converter_support.h"
#include "sound/media_encode.h"

namespace {

constexpr int kAllButMp3 = 31 & ~kConvertMp3;

TEST(MpegHeader, BytesToFields) {
  struct Case {
    uint8_t b[4];
    int result;
    int layer = 0, version = 0, rate = 0, bitrate = 0, length = 0, samples = 0, channels = 0, padding = 0;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 0, 2, 0, 44100, 128, 417, 1152, 2, 0},
      {{0xFF, 0xFB, 0x92, 0xC4}, 0, 2, 0, 44100, 128, 418, 1152, 1, 1},
      {{0xFF, 0xF3, 0x48, 0xC4}, 0, 2, 1, 16000, 32, 144, 576, 1, 0},
      {{0xFF, 0xFD, 0x84, 0x04}, 0, 1, 0, 48000, 128, 384, 1152, 2, 0},
      {{0xFF, 0xF5, 0x80, 0x00}, 0, 1, 1, 22050, 64, 417, 1152, 2, 0},
      {{0xFF, 0xFF, 0x10, 0x00}, 0, 0, 0, 44100, 32, 32, 384, 2, 0},
      {{0xFF, 0xF7, 0x12, 0x00}, 0, 0, 1, 22050, 32, 72, 384, 2, 1},
      {{0xFF, 0xFA, 0xE8, 0x00}, 0, 2, 0, 32000, 320, 1440, 1152, 2, 0},
      // MPEG-2.5 and no sync: -2.
      {{0xFF, 0xE3, 0x48, 0xC4}, -2},
      {{0xFE, 0xFB, 0x90, 0x64}, -2},
      // Layer bits 00, bitrate index 0 and 15, rate index 3: -1.
      {{0xFF, 0xF9, 0x90, 0x64}, -1},
      {{0xFF, 0xFB, 0x00, 0x64}, -1},
      {{0xFF, 0xFB, 0xF0, 0x64}, -1},
      {{0xFF, 0xFB, 0x9C, 0x64}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(k.b[1]) << " " << int(k.b[2]));
    MpegFrameHeader h{};
    ASSERT_EQ(ParseMpegAudioHeader(k.b, &h), k.result);
    if (k.result != 0) continue;
    EXPECT_EQ(h.layer, k.layer);
    EXPECT_EQ(h.version, k.version);
    EXPECT_EQ(h.sampleRate, static_cast<uint32_t>(k.rate));
    EXPECT_EQ(h.bitrate, static_cast<uint32_t>(k.bitrate));
    EXPECT_EQ(h.frameLength, static_cast<uint32_t>(k.length));
    EXPECT_EQ(h.samplesPerFrame, static_cast<uint32_t>(k.samples));
    EXPECT_EQ(h.channels, k.channels);
    EXPECT_EQ(h.padding, k.padding);
  }
}

// The middle of the output (away from the codec's delay and padding) keeps the
// sine's level and frequency.
void ExpectSines(const std::vector<int16_t>& all, int channels, int rate, const std::vector<double>& hz) {
  const size_t margin = static_cast<size_t>(2400 * channels);
  ASSERT_GT(all.size(), 3 * margin);
  std::vector<int16_t> mid(all.begin() + static_cast<long>(margin), all.end() - static_cast<long>(margin));
  for (int ch = 0; ch < channels; ++ch) {
    std::vector<int16_t> one = Channel(mid, channels, ch);
    EXPECT_NEAR(Rms(one), 11585, 11585 * 0.15) << "channel " << ch;
    EXPECT_NEAR(CrossingsPerSecond(one, rate), 2 * hz[static_cast<size_t>(ch)], 2 * hz[static_cast<size_t>(ch)] * 0.05)
        << "channel " << ch;
  }
}

// Files made by lame and twolame (fixtures README): output = scanned frames x
// samples per frame, the same count read as the length says.
TEST(ConverterMp3, CommittedFiles) {
  struct Case {
    const char* name;
    int rate, channels, frames, samplesPerFrame, dataStart, dataEnd;
    std::vector<double> hz;
  } cases[] = {
      {"mp3-44k-mono-noinfo.mp3", 44100, 1, 21, 1152, 0, 4388, {440}},
      {"mp3-44k-mono-id3v1.mp3", 44100, 1, 22, 1152, 0, 4596, {440}},
      {"mp3-48k-stereo-id3v2.mp3", 48000, 2, 23, 1152, 129, 6753, {440, 660}},
      {"mp3-22k-stereo.mp3", 22050, 2, 22, 576, 0, 2299, {440, 660}},
      {"mp2-48k-stereo.mp2", 48000, 2, 21, 1152, 0, 8064, {440, 660}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConverterOn o(ReadFixture(k.name), kAllButMp3);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.c.method, MethodAcm);
    EXPECT_EQ(o.c.dataStart, k.dataStart);
    EXPECT_EQ(o.c.dataStart + o.c.dataSize, k.dataEnd);
    EXPECT_EQ(static_cast<int>(o.c.output.nSamplesPerSec), k.rate);
    EXPECT_EQ(o.c.output.nChannels, k.channels);
    EXPECT_EQ(o.c.output.wBitsPerSample, 16);
    EXPECT_EQ(o.c.bufferSize, o.c.output.nAvgBytesPerSec * 4 / 3 / o.c.output.nBlockAlign * o.c.output.nBlockAlign);
    const int64_t length = static_cast<int64_t>(k.frames) * k.samplesPerFrame * k.channels * 2;
    EXPECT_EQ(GetSoundConverterLength(&o.c), length);
    std::vector<int16_t> all = o.ReadAll16(22048);
    EXPECT_EQ(static_cast<int64_t>(all.size()) * 2, length);
    ExpectSines(all, k.channels, k.rate, k.hz);
  }
}

// MPEG-2.5 headers are no frame sync to the scan: no frame, no open.
// The compression manager refuses MPEG-2.5; the media-graph method takes it.
TEST(ConverterMp3, Mpeg25IsRefusedThenTakenByTheGraph) {
  EXPECT_EQ(ConverterOn(ReadFixture("mp3-8k-mpeg25.mp3"), kAllButMp3).result, -1);
  ConverterOn all(ReadFixture("mp3-8k-mpeg25.mp3"));
  ASSERT_EQ(all.result, 0);
  EXPECT_EQ(all.c.method, MethodGraph);
  EXPECT_EQ(all.c.output.nSamplesPerSec, 8000u);
}

// Encoded at test time: a low bitrate gives more PCM per 2048-byte chunk than
// the output buffer holds; none of it is lost.
TEST(ConverterMp3, EncodedNowLengthAndContent) {
  struct Case {
    int rate, channels, kbps, samplesPerFrame, seconds;
  } cases[] = {{16000, 2, 8, 576, 3}, {44100, 2, 128, 1152, 1}, {24000, 1, 32, 576, 1}, {32000, 1, 320, 1152, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rate << " Hz " << k.kbps << " kbit/s");
    std::vector<double> hz = k.channels == 2 ? std::vector<double>{440, 660} : std::vector<double>{440};
    EncodedMp3 mp3 = EncodeMp3(SinePcm(k.seconds * k.rate, k.rate, hz), k.rate, k.channels, k.kbps);
    ASSERT_GT(mp3.frames, 0);
    ConverterOn o(mp3.bytes, kAllButMp3);
    ASSERT_EQ(o.result, 0);
    const int64_t length = static_cast<int64_t>(mp3.frames) * k.samplesPerFrame * k.channels * 2;
    EXPECT_EQ(GetSoundConverterLength(&o.c), length);
    std::vector<int16_t> all = o.ReadAll16(22048);
    EXPECT_EQ(static_cast<int64_t>(all.size()) * 2, length);
    if (k.kbps >= 32) ExpectSines(all, k.channels, k.rate, hz);
  }
}

std::vector<uint8_t> Id3v2(int major, int flags, int size) {
  std::vector<uint8_t> t{'I', 'D', '3', static_cast<uint8_t>(major), 0, static_cast<uint8_t>(flags),
                         static_cast<uint8_t>((size >> 21) & 0x7F), static_cast<uint8_t>((size >> 14) & 0x7F),
                         static_cast<uint8_t>((size >> 7) & 0x7F), static_cast<uint8_t>(size & 0x7F)};
  t.resize(t.size() + static_cast<size_t>(size), 0);
  return t;
}

// Ten bytes after the tag's body: skipped as a footer only for version 4 with
// the footer flag; scanned otherwise, where they read as a broken frame header.
TEST(ConverterMp3, Id3v2FooterIsSkippedForVersion4) {
  struct Case {
    int major, flags, result;
  } cases[] = {{4, 0x10, 0}, {4, 0x00, -1}, {3, 0x10, -1}};
  const std::vector<uint8_t> mp3 = ReadFixture("mp3-44k-mono-noinfo.mp3");
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.major << " " << k.flags);
    const int size = 300;
    std::vector<uint8_t> file = Id3v2(k.major, k.flags, size);
    const uint8_t tenBytes[10] = {0xFF, 0xF1, 0x00, 0x00, '3', 'D', 'I', 4, 0, 0};
    file.insert(file.end(), tenBytes, tenBytes + 10);
    file.insert(file.end(), mp3.begin(), mp3.end());
    ConverterOn o(file, kAllButMp3);
    ASSERT_EQ(o.result, k.result);
    if (k.result == 0) {
      EXPECT_EQ(o.c.dataStart, 10 + size + 10);
      EXPECT_EQ(GetSoundConverterLength(&o.c), 21 * 1152 * 2);
    }
  }
}

TEST(ConverterMp3, ShortOrAbsent) {
  // 128 bytes or fewer are refused, a valid frame or not.
  std::vector<uint8_t> small = ReadFixture("mp3-44k-mono-noinfo.mp3");
  small.resize(128);
  EXPECT_EQ(ConverterOn(small, kAllButMp3).result, -1);
  // Without the compression library neither compressed method opens.
  LoadAcmDll();
  SetSysLibForcedAbsent(SYSLIB_MSACM32, 1);
  EXPECT_EQ(ConverterOn(ReadFixture("mp3-44k-mono-noinfo.mp3"), kAllButMp3).result, -1);
  EXPECT_EQ(ConverterOn(ReadFixture("alaw-mono.wav")).result, -1);
  SetSysLibForcedAbsent(SYSLIB_MSACM32, 0);
  EXPECT_EQ(ConverterOn(ReadFixture("alaw-mono.wav")).result, 0);
}

struct LoopMp3 {
  LoopMp3() : mp3(EncodeMp3(SinePcm(3 * 44100, 44100, {440, 661}), 44100, 2, 96)) {}
  EncodedMp3 mp3;
};

// Seeks land where a straight read from the start does; going back without a
// loop start decodes again from the beginning.
TEST(ConverterMp3, SeeksMatchAStraightRead) {
  LoopMp3 m;
  ConverterOn ref(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(ref.result, 0);
  const std::vector<uint8_t> all = ref.ReadAll(22048);
  ConverterOn o(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(o.result, 0);
  std::vector<uint8_t> piece(4000);
  for (int64_t sample : {int64_t{70000}, int64_t{1000}, int64_t{1003}, int64_t{50000}, int64_t{0}, int64_t{120000}}) {
    SCOPED_TRACE(sample);
    ASSERT_EQ(SeekSoundConverter(&o.c, sample), 0);
    ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 4000), 4000);
    EXPECT_EQ(std::memcmp(piece.data(), all.data() + sample * 4, 4000), 0);
  }
  // A sample before the start is refused and changes nothing.
  EXPECT_EQ(SeekSoundConverter(&o.c, -2000), -1);
  ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 4000), 4000);
  EXPECT_EQ(std::memcmp(piece.data(), all.data() + 121000 * 4, 4000), 0);
  // Past the end: nothing, until a seek back.
  EXPECT_EQ(SeekSoundConverter(&o.c, static_cast<int64_t>(all.size())), 0);
  EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 4000), 0);
  EXPECT_EQ(SeekSoundConverter(&o.c, 10), 0);
  EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 4000), 4000);
}

// With a loop start the pre-roll stream decodes toward it while the main
// stream plays; looping back swaps the streams and gives the same samples.
TEST(ConverterMp3, LoopBackSwapsInThePrerollStream) {
  LoopMp3 m;
  ConverterOn ref(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(ref.result, 0);
  const std::vector<uint8_t> all = ref.ReadAll(22048);
  ConverterOn o(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(o.result, 0);
  const int64_t loopSample = 44100;
  SetSoundConverterLoopStart(&o.c, loopSample);
  o.ReadAll(22048);
  const ConverterAcmState& a = o.c.state.acm;
  // It stopped within 10240 bytes (and one chunk) of the loop start.
  EXPECT_LE(a.prerollOutput, loopSample * 4);
  EXPECT_GE(a.prerollOutput, loopSample * 4 - 10240 - 2048 * 48);
  HACMSTREAM preroll = a.preroll;
  ASSERT_EQ(SeekSoundConverter(&o.c, loopSample), 0);
  EXPECT_EQ(a.main, preroll);
  EXPECT_NE(a.preroll, preroll);
  EXPECT_EQ(a.prerollOutput, 0);
  std::vector<uint8_t> piece(all.size() - loopSample * 4);
  ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), static_cast<int>(piece.size())), static_cast<int>(piece.size()));
  EXPECT_EQ(std::memcmp(piece.data(), all.data() + loopSample * 4, piece.size()), 0);
  // A second pass loops the same way.
  EXPECT_EQ(ReadSoundConverter(&o.c, piece.data(), 1), 0);
  ASSERT_EQ(SeekSoundConverter(&o.c, loopSample), 0);
  ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 8000), 8000);
  EXPECT_EQ(std::memcmp(piece.data(), all.data() + loopSample * 4, 8000), 0);
}

// A loop start moved before what the pre-roll stream has made starts it again
// from the beginning; looping back still gives the same samples.
TEST(ConverterMp3, LoopStartMovedBackRestartsThePreroll) {
  LoopMp3 m;
  ConverterOn ref(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(ref.result, 0);
  const std::vector<uint8_t> all = ref.ReadAll(22048);
  ConverterOn o(m.mp3.bytes, kAllButMp3);
  ASSERT_EQ(o.result, 0);
  SetSoundConverterLoopStart(&o.c, 100000);
  std::vector<uint8_t> piece(22048 * 10);
  ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), static_cast<int>(piece.size())), static_cast<int>(piece.size()));
  const ConverterAcmState& a = o.c.state.acm;
  EXPECT_GT(a.prerollOutput, 20000 * 4);
  SetSoundConverterLoopStart(&o.c, 20000);
  o.ReadAll(22048);
  EXPECT_LE(a.prerollOutput, 20000 * 4);
  EXPECT_GT(a.prerollOutput, 0);
  HACMSTREAM preroll = a.preroll;
  ASSERT_EQ(SeekSoundConverter(&o.c, 20000), 0);
  EXPECT_EQ(a.main, preroll);
  ASSERT_EQ(ReadSoundConverter(&o.c, piece.data(), 40000), 40000);
  EXPECT_EQ(std::memcmp(piece.data(), all.data() + 20000 * 4, 40000), 0);
}

}  // namespace
