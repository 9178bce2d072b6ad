// The compression-manager stand-in: suggestion and refused headers, the size
// metric, block-aligned conversion with its queue, size estimates and MPEG
// audio fed in chunks.
#include "platform/acm/acm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A stored format: the 18 bytes, then the extra bytes (cbSize = their count).
std::vector<uint8_t> Format(int tag, int channels, int rate, int block, int bits, const std::vector<uint8_t>& extra = {}) {
  WAVEFORMATEX f{static_cast<uint16_t>(tag), static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 0,
                 static_cast<uint16_t>(block), static_cast<uint16_t>(bits), static_cast<uint16_t>(extra.size())};
  std::vector<uint8_t> out(18);
  StoreWaveFormat(f, out.data());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::vector<uint8_t> MsAdpcmExtra(int samplesPerBlock, int numCoef = 7, int firstCoef = 256) {
  const int coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::vector<uint8_t> e;
  Put16(e, static_cast<uint32_t>(samplesPerBlock));
  Put16(e, static_cast<uint32_t>(numCoef));
  for (int i = 0; i < numCoef; ++i) {
    Put16(e, static_cast<uint16_t>(i == 0 ? firstCoef : coef[i % 7][0]));
    Put16(e, static_cast<uint16_t>(coef[i % 7][1]));
  }
  return e;
}

std::vector<uint8_t> ImaExtra(int samplesPerBlock) {
  std::vector<uint8_t> e;
  Put16(e, static_cast<uint32_t>(samplesPerBlock));
  return e;
}

std::vector<uint8_t> ExtensibleExtra(int validBits, bool pcm) {
  std::vector<uint8_t> e;
  Put16(e, static_cast<uint32_t>(validBits));
  Put16(e, 3);
  Put16(e, 0);
  const uint8_t guid[16] = {pcm ? uint8_t{1} : uint8_t{3}, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  e.insert(e.end(), guid, guid + 16);
  return e;
}

std::vector<uint8_t> Mp3Extra(int blockSize) {
  std::vector<uint8_t> e(12, 0);
  MPEGLAYER3WAVEFORMAT m{};
  m.wID = MPEGLAYER3_ID_MPEG;
  m.nBlockSize = static_cast<uint16_t>(blockSize);
  m.nFramesPerBlock = 1;
  m.nCodecDelay = 700;
  uint8_t all[30];
  StoreMpegLayer3Format(m, all);
  e.assign(all + 18, all + 30);
  return e;
}

MMRESULT Suggest(const std::vector<uint8_t>& src, WAVEFORMATEX* out) {
  uint8_t dst[18];
  StoreWaveFormat(WAVEFORMATEX{WAVE_FORMAT_PCM, 0, 0, 0, 0, 0, 0}, dst);
  MMRESULT r = acmFormatSuggest(nullptr, src.data(), dst, 18, ACM_FORMATSUGGESTF_WFORMATTAG);
  LoadWaveFormat(dst, 18, out);
  return r;
}

TEST(AcmSuggest, SixteenBitPcmAtTheSourceRateAndChannels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
  } cases[] = {
      {"ms adpcm", Format(WAVE_FORMAT_ADPCM, 2, 22050, 512, 4, MsAdpcmExtra(500))},
      {"ima adpcm", Format(WAVE_FORMAT_IMA_ADPCM, 2, 22050, 512, 4, ImaExtra(505))},
      {"a-law", Format(WAVE_FORMAT_ALAW, 2, 22050, 2, 8)},
      {"mu-law", Format(WAVE_FORMAT_MULAW, 2, 22050, 2, 8)},
      {"pcm 24", Format(WAVE_FORMAT_PCM, 2, 22050, 6, 24)},
      {"extensible 24", Format(WAVE_FORMAT_EXTENSIBLE, 2, 22050, 6, 24, ExtensibleExtra(24, true))},
      {"mpeg", Format(WAVE_FORMAT_MPEGLAYER3, 2, 22050, 1, 0, Mp3Extra(104))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WAVEFORMATEX out{};
    ASSERT_EQ(Suggest(k.format, &out), MMSYSERR_NOERROR);
    EXPECT_EQ(out.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(out.nChannels, 2);
    EXPECT_EQ(out.nSamplesPerSec, 22050u);
    EXPECT_EQ(out.wBitsPerSample, 16);
    EXPECT_EQ(out.nBlockAlign, 4);
    EXPECT_EQ(out.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(out.cbSize, 0);
  }
}

// Headers a decoder could not read safely, and tags without a codec.
TEST(AcmSuggest, RefusesUnknownTagsAndUnsafeHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
  } cases[] = {
      {"unknown tag", Format(0x0161, 2, 44100, 4, 16)},
      {"float", Format(WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 4, 32)},
      {"extensible float", Format(WAVE_FORMAT_EXTENSIBLE, 1, 44100, 4, 32, ExtensibleExtra(32, false))},
      {"extensible short", Format(WAVE_FORMAT_EXTENSIBLE, 1, 44100, 2, 16, std::vector<uint8_t>(10, 0))},
      {"extensible valid > bits", Format(WAVE_FORMAT_EXTENSIBLE, 1, 44100, 2, 16, ExtensibleExtra(24, true))},
      {"pcm 12 bits", Format(WAVE_FORMAT_PCM, 1, 44100, 2, 12)},
      {"pcm bad align", Format(WAVE_FORMAT_PCM, 2, 44100, 2, 16)},
      {"no channels", Format(WAVE_FORMAT_ALAW, 0, 8000, 0, 8)},
      {"rate 0", Format(WAVE_FORMAT_MULAW, 1, 0, 1, 8)},
      {"a-law align", Format(WAVE_FORMAT_ALAW, 1, 8000, 2, 8)},
      {"ms adpcm block < header", Format(WAVE_FORMAT_ADPCM, 2, 8000, 13, 4, MsAdpcmExtra(2))},
      {"ms adpcm block > 2048", Format(WAVE_FORMAT_ADPCM, 1, 8000, 4096, 4, MsAdpcmExtra(8180))},
      {"ms adpcm samples > block", Format(WAVE_FORMAT_ADPCM, 1, 8000, 256, 4, MsAdpcmExtra(501))},
      {"ms adpcm 6 coefficients", Format(WAVE_FORMAT_ADPCM, 1, 8000, 256, 4, MsAdpcmExtra(500, 6))},
      {"ms adpcm cut coefficients", [] {
         std::vector<uint8_t> f = Format(WAVE_FORMAT_ADPCM, 1, 8000, 256, 4, MsAdpcmExtra(500));
         f[16] = 20;  // cbSize short of 7 pairs
         return f;
       }()},
      {"ms adpcm odd coefficient", Format(WAVE_FORMAT_ADPCM, 1, 8000, 256, 4, MsAdpcmExtra(500, 7, 300))},
      {"ms adpcm 3 channels", Format(WAVE_FORMAT_ADPCM, 3, 8000, 256, 4, MsAdpcmExtra(80))},
      {"ms adpcm 3 bits", Format(WAVE_FORMAT_ADPCM, 1, 8000, 256, 3, MsAdpcmExtra(500))},
      {"ima block not words", Format(WAVE_FORMAT_IMA_ADPCM, 2, 8000, 514, 4, ImaExtra(505))},
      {"ima block = header", Format(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4, 4, ImaExtra(1))},
      {"ima samples > block", Format(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 256, 4, ImaExtra(506))},
      {"ima no extra", Format(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 256, 4)},
      {"mpeg 3 channels", Format(WAVE_FORMAT_MPEGLAYER3, 3, 44100, 1, 0, Mp3Extra(417))},
      {"mpeg odd rate", Format(WAVE_FORMAT_MPEGLAYER3, 2, 44000, 1, 0, Mp3Extra(417))},
      {"mpeg no extra", Format(WAVE_FORMAT_MPEGLAYER3, 2, 44100, 1, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WAVEFORMATEX out{};
    EXPECT_EQ(Suggest(k.format, &out), ACMERR_NOTPOSSIBLE);
    HACMSTREAM s = nullptr;
    uint8_t dst[18];
    StoreWaveFormat(WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, dst);
    EXPECT_NE(acmStreamOpen(&s, nullptr, k.format.data(), dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
    EXPECT_EQ(s, nullptr);
  }
}

TEST(AcmSuggest, ArgumentsAndMetric) {
  const std::vector<uint8_t> alaw = Format(WAVE_FORMAT_ALAW, 1, 8000, 1, 8);
  uint8_t dst[18] = {};
  EXPECT_EQ(acmFormatSuggest(nullptr, alaw.data(), dst, 16, ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmFormatSuggest(nullptr, alaw.data(), dst, 18, 0x00020000), MMSYSERR_INVALFLAG);
  dst[0] = 2;  // the tag asked for is not PCM
  EXPECT_EQ(acmFormatSuggest(nullptr, alaw.data(), dst, 18, ACM_FORMATSUGGESTF_WFORMATTAG), ACMERR_NOTPOSSIBLE);
  uint32_t size = 0;
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_NOERROR);
  EXPECT_GE(size, 30u);
  EXPECT_EQ(acmMetrics(nullptr, 51, &size), MMSYSERR_NOTSUPPORTED);
}

struct Stream {
  explicit Stream(const std::vector<uint8_t>& format) {
    WAVEFORMATEX out{};
    EXPECT_EQ(Suggest(format, &out), MMSYSERR_NOERROR);
    align = out.nBlockAlign;
    uint8_t dst[18];
    StoreWaveFormat(out, dst);
    result = acmStreamOpen(&s, nullptr, format.data(), dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  }
  ~Stream() {
    if (s) acmStreamClose(s, 0);
  }
  // One prepared, converted and unprepared header: {used, given}.
  std::pair<uint32_t, uint32_t> Convert(const uint8_t* src, uint32_t length, std::vector<uint8_t>* out, uint32_t room) {
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = const_cast<uint8_t*>(src);
    h.cbSrcLength = length;
    std::vector<uint8_t> dst(room ? room : 1);
    h.pbDst = dst.data();
    h.cbDstLength = room;
    EXPECT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    out->insert(out->end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
    return {h.cbSrcLengthUsed, h.cbDstLengthUsed};
  }
  HACMSTREAM s = nullptr;
  MMRESULT result;
  int align = 0;
};

// Whole blocks only; what the destination cannot hold waits for the next call.
TEST(AcmStream, WholeBlocksAndAShortDestinationLosesNothing) {
  const std::vector<uint8_t> fmt = Format(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 256, 4, ImaExtra(505));
  Stream st(fmt);
  ASSERT_EQ(st.result, MMSYSERR_NOERROR);
  std::vector<uint8_t> src(384, 0x17);
  std::vector<uint8_t> out;
  auto [used, given] = st.Convert(src.data(), 384, &out, 300);
  EXPECT_EQ(used, 256u);
  EXPECT_EQ(given, 300u);
  // Less than a block: nothing taken, the queue drains.
  std::tie(used, given) = st.Convert(src.data(), 128, &out, 2000);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(given, 505u * 2 - 300);
  std::tie(used, given) = st.Convert(src.data(), 0, &out, 2000);
  EXPECT_EQ(given, 0u);
  // While the queue fills the destination, no source is taken.
  std::vector<uint8_t> two(512, 0x17), more;
  std::tie(used, given) = st.Convert(two.data(), 512, &more, 100);
  EXPECT_EQ(used, 512u);
  std::tie(used, given) = st.Convert(two.data(), 256, &more, 100);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(given, 100u);
  while (st.Convert(two.data(), 0, &more, 100).second != 0) {
  }
  EXPECT_EQ(more.size(), 4u * 505);
  // The same block decoded in one go gives the same samples.
  Stream again(fmt);
  std::vector<uint8_t> whole;
  again.Convert(src.data(), 256, &whole, 2000);
  EXPECT_TRUE(whole == out);
  // Whole blocks in the size estimate, both ways.
  uint32_t bytes = 0;
  ASSERT_EQ(acmStreamSize(st.s, 256 * 3 + 255, &bytes, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(bytes, 3u * 505 * 2);
  ASSERT_EQ(acmStreamSize(st.s, 3 * 505 * 2 + 1, &bytes, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(bytes, 3u * 256);
  EXPECT_EQ(acmStreamSize(st.s, 255, &bytes, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
}

TEST(AcmStream, HeaderRules) {
  Stream st(Format(WAVE_FORMAT_MULAW, 1, 8000, 1, 8));
  ASSERT_EQ(st.result, MMSYSERR_NOERROR);
  uint8_t src[4] = {0xFF, 0x00, 0x80, 0x7E}, dst[8];
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src;
  h.cbSrcLength = 4;
  h.pbDst = dst;
  h.cbDstLength = 8;
  EXPECT_EQ(acmStreamConvert(st.s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(st.s, &h, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(st.s, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamConvert(st.s, &h, 0x100), MMSYSERR_INVALFLAG);
  ASSERT_EQ(acmStreamConvert(st.s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  EXPECT_EQ(h.cbDstLengthUsed, 8u);
  const int16_t want[4] = {0, -32124, 32124, -8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<int16_t>(dst[2 * i] | (dst[2 * i + 1] << 8)), want[i]);
  EXPECT_EQ(acmStreamUnprepareHeader(st.s, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(nullptr, 0), MMSYSERR_INVALHANDLE);
  // The destination must be what suggestion gives.
  const std::vector<uint8_t> alaw = Format(WAVE_FORMAT_ALAW, 1, 8000, 1, 8);
  uint8_t wrong[18];
  StoreWaveFormat(WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0}, wrong);
  HACMSTREAM s = nullptr;
  EXPECT_EQ(acmStreamOpen(&s, nullptr, alaw.data(), wrong, nullptr, 0, 0, 4), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmStreamOpen(&s, nullptr, alaw.data(), wrong, nullptr, 0, 0, 0x100), MMSYSERR_INVALFLAG);
}

// A predictor number past the coefficient table silences its block.
TEST(AcmStream, MsAdpcmPredictorOutsideTheTable) {
  Stream st(Format(WAVE_FORMAT_ADPCM, 1, 8000, 16, 4, MsAdpcmExtra(20)));
  ASSERT_EQ(st.result, MMSYSERR_NOERROR);
  std::vector<uint8_t> block(32, 0x77);
  block[0] = 7;   // first block: no such predictor
  block[16] = 0;  // second block: predictor 0
  block[17] = 16;
  block[18] = 0;
  std::vector<uint8_t> out;
  auto [used, given] = st.Convert(block.data(), 32, &out, 1000);
  EXPECT_EQ(used, 32u);
  ASSERT_EQ(given, 80u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_NE(std::count(out.begin() + 40, out.end(), 0), 40);
}

// A step index past the table in an IMA block header reads as the last entry.
TEST(AcmStream, ImaStepIndexClamped) {
  const std::vector<uint8_t> fmt = Format(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 36, 4, ImaExtra(65));
  std::vector<uint8_t> block(36, 0x3C);
  block[0] = 0;
  block[1] = 0;
  std::vector<uint8_t> clamped, last;
  block[2] = 200;
  Stream a(fmt);
  a.Convert(block.data(), 36, &clamped, 1000);
  block[2] = 88;
  Stream b(fmt);
  b.Convert(block.data(), 36, &last, 1000);
  ASSERT_EQ(clamped.size(), 130u);
  EXPECT_TRUE(clamped == last);
}

// MPEG audio fed 2048 bytes at a time: every byte taken, frames x samples out.
TEST(AcmStream, MpegInChunks) {
  std::ifstream f(std::string(ZARVO_FIXTURES) + "/sound/mp3-44k-mono-noinfo.mp3", std::ios::binary);
  std::vector<uint8_t> mp3{std::istreambuf_iterator<char>(f), {}};
  ASSERT_EQ(mp3.size(), 4388u);
  Stream st(Format(WAVE_FORMAT_MPEGLAYER3, 1, 44100, 1, 0, Mp3Extra(208)));
  ASSERT_EQ(st.result, MMSYSERR_NOERROR);
  std::vector<uint8_t> out;
  // Every byte of a chunk is taken whenever it is taken at all.
  for (size_t at = 0, calls = 0; at < mp3.size() && calls < 1000; ++calls) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(2048, mp3.size() - at));
    auto [used, given] = st.Convert(mp3.data() + at, n, &out, 1000);
    EXPECT_TRUE(used == n || used == 0);
    EXPECT_EQ(given, 1000u);
    at += used;
  }
  while (st.Convert(mp3.data(), 0, &out, 1000).second != 0) {
  }
  EXPECT_EQ(out.size(), 21u * 1152 * 2);
}

}  // namespace
