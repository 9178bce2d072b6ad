// The raw AVI splitter's parser and its pins.
#include <gtest/gtest.h>

#include "platform/dshow/avi_writer.h"
#include "platform/dshow/dshow_avi.h"
#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/dshow_support.h"

namespace {

AviRead Over(const std::vector<uint8_t>& bytes) {
  return [&bytes](int64_t pos, int32_t n, uint8_t* out) {
    if (pos < 0 || pos >= static_cast<int64_t>(bytes.size()) || n <= 0) return 0;
    const int32_t m = static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(bytes.size()) - pos));
    std::memcpy(out, bytes.data() + pos, static_cast<size_t>(m));
    return m;
  };
}

AviVideo Frames(uint32_t compression, int bits, int w, int h, size_t frameBytes, int count) {
  AviVideo v;
  v.compression = compression;
  v.bitCount = bits;
  v.width = w;
  v.height = h;
  for (int i = 0; i < count; ++i) v.frames.emplace_back(frameBytes, static_cast<uint8_t>(i));
  return v;
}

TEST(AviParse, VideoLayoutsGiveTheirSubtypes) {
  struct Case {
    const char* name;
    uint32_t compression;
    int bits;
    size_t bytes;
    GUID subtype;
    bool delivered;
  } cases[] = {
      {"RGB24", 0, 24, 48, MEDIASUBTYPE_RGB24, true},
      {"RGB32", 0, 32, 64, MEDIASUBTYPE_RGB32, true},
      {"YUY2", MakeFourCC('Y', 'U', 'Y', '2'), 16, 32, MEDIASUBTYPE_YUY2, true},
      {"UYVY", MakeFourCC('U', 'Y', 'V', 'Y'), 16, 32, MEDIASUBTYPE_UYVY, true},
      {"YVYU", MakeFourCC('Y', 'V', 'Y', 'U'), 16, 32, MEDIASUBTYPE_YVYU, true},
      {"YV12", MakeFourCC('Y', 'V', '1', '2'), 12, 24, MEDIASUBTYPE_YV12, true},
      {"NV12", MakeFourCC('N', 'V', '1', '2'), 12, 24, MEDIASUBTYPE_NV12, true},
      {"8-bit palette", 0, 8, 16, GUID_NULL, false},
      {"compressed", MakeFourCC('M', 'J', 'P', 'G'), 24, 10, GUID_NULL, false},
  };
  for (const Case& c : cases) {
    const AviVideo v = Frames(c.compression, c.bits, 4, 4, c.bytes, 3);
    const std::vector<uint8_t> file = AviWriter::Write(&v, nullptr);
    AviLayout layout;
    ASSERT_EQ(ParseAvi(Over(file), static_cast<int64_t>(file.size()), &layout), S_OK) << c.name;
    ASSERT_EQ(layout.streams.size(), c.delivered ? 1u : 0u) << c.name;
    if (!c.delivered) continue;
    const AviStream& s = layout.streams[0];
    EXPECT_TRUE(s.type.subtype == c.subtype) << c.name;
    EXPECT_TRUE(s.type.formattype == FORMAT_VideoInfo);
    EXPECT_EQ(s.maxChunk, c.bytes);
    EXPECT_EQ(layout.duration, 3 * UNITS / 10) << c.name;
  }
}

TEST(AviParse, PcmTracksTheSoundBuffersRefuseRefuseTheFile) {
  struct Case {
    const char* name;
    uint16_t channels;
    uint32_t rate;
    uint16_t align, bits;
    HRESULT result;
  } cases[] = {
      {"valid", 2, 22050, 4, 16, S_OK},
      {"0 channels", 0, 22050, 4, 16, VFW_E_INVALID_FILE_FORMAT},
      {"9 channels", 9, 22050, 18, 16, VFW_E_INVALID_FILE_FORMAT},
      {"rate 0", 2, 0, 4, 16, VFW_E_INVALID_FILE_FORMAT},
      {"rate past 200000", 1, 200001, 2, 16, VFW_E_INVALID_FILE_FORMAT},
      {"block align 0", 2, 22050, 0, 16, VFW_E_INVALID_FILE_FORMAT},
      {"block align not derived", 2, 22050, 6, 16, VFW_E_INVALID_FILE_FORMAT},
      {"12 bits", 1, 22050, 2, 12, VFW_E_INVALID_FILE_FORMAT},
  };
  const AviVideo v = Frames(0, 32, 2, 2, 16, 2);
  for (const Case& c : cases) {
    AviAudio a;
    a.channels = c.channels;
    a.rate = c.rate;
    a.blockAlign = c.align;
    a.bits = c.bits;
    a.chunks = {std::vector<uint8_t>(400, 1), std::vector<uint8_t>(400, 2)};
    const std::vector<uint8_t> file = AviWriter::Write(&v, &a);
    AviLayout layout;
    EXPECT_EQ(ParseAvi(Over(file), static_cast<int64_t>(file.size()), &layout), c.result) << c.name;
    if (c.result == S_OK) {
      ASSERT_EQ(layout.streams.size(), 2u);
      EXPECT_FALSE(layout.streams[1].video);
      EXPECT_EQ(layout.streams[1].bytesPerSecond, 4u * 22050u);
    }
  }
}

TEST(AviParse, DamagedFilesEndCleanly) {
  const AviVideo v = Frames(0, 24, 4, 4, 48, 4);
  const std::vector<uint8_t> file = AviWriter::Write(&v, nullptr);
  AviLayout layout;
  EXPECT_EQ(ParseAvi(Over(file), 11, &layout), VFW_E_INVALID_FILE_FORMAT);
  std::vector<uint8_t> notRiff = file;
  notRiff[0] = 'X';
  EXPECT_EQ(ParseAvi(Over(notRiff), static_cast<int64_t>(notRiff.size()), &layout), VFW_E_INVALID_FILE_FORMAT);
  // Cut inside the movie list: the chunks that are whole remain.
  const std::vector<uint8_t> cut(file.begin(), file.end() - 30);
  ASSERT_EQ(ParseAvi(Over(cut), static_cast<int64_t>(cut.size()), &layout), S_OK);
  int chunks = 0;
  AviChunk ch{};
  for (int64_t pos = layout.moviStart; NextAviChunk(Over(cut), layout, pos, &ch); pos = ch.next) ++chunks;
  EXPECT_EQ(chunks, 3);
}

TEST(AviParse, TimesIn64Bits) {
  EXPECT_EQ(AviUnitsToTime(3, 1, 10), 3000000);
  EXPECT_EQ(AviUnitsToTime(0xFFFFFFFFull, 0xFFFFFFFFu, 1), INT64_MAX);
  EXPECT_EQ(AviUnitsToTime(5, 1, 0), 0);
}

TEST(AviSplitter, RenderFileConnectsEachStream) {
  const AviVideo v = Frames(0, 24, 4, 4, 48, 3);
  AviAudio a;
  a.chunks = {std::vector<uint8_t>(1600, 1)};
  const std::string path = WriteTempFile(AviWriter::Write(&v, &a), ".avi");
  ASSERT_FALSE(path.empty());
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  KeepingRenderer* video = MakeKeepingRenderer(MEDIATYPE_Video);
  graph->AddFilter(video, u"Video");
  std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(graph->RenderFile(wide.c_str(), nullptr), S_OK);
  EXPECT_EQ(CountFilters(graph, CLSID_AviSplitter), 1);
  EXPECT_EQ(CountFilters(graph, CLSID_AudioRenderer), 1);
  IPin* in = FirstPin(video, PINDIR_INPUT);
  IPin* up = nullptr;
  EXPECT_EQ(in->ConnectedTo(&up), S_OK);
  if (up) up->Release();
  in->Release();
  IMediaSeeking* seek = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek)), S_OK);
  REFERENCE_TIME d = 0;
  EXPECT_EQ(seek->GetDuration(&d), S_OK);
  EXPECT_EQ(d, 3 * UNITS / 10);
  seek->Release();
  video->Release();
  EXPECT_EQ(graph->Release(), 0u);
  std::remove(path.c_str());

  // Not a file the registry knows.
  const std::string text = WriteTempFile(std::vector<uint8_t>(100, 'x'), ".txt");
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  std::u16string wideText(text.begin(), text.end());
  EXPECT_LT(graph->RenderFile(wideText.c_str(), nullptr), 0);
  EXPECT_LT(graph->RenderFile(u"/no/such/file.avi", nullptr), 0);
  graph->Release();
  std::remove(text.c_str());
}

}  // namespace
