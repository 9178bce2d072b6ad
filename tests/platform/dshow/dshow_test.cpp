// The media graph's object model without running it: media types, object
// creation, connection and rendering through the registry.
#include <gtest/gtest.h>

#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/dshow_support.h"
#include "sound/media_encode.h"

namespace {

std::vector<uint8_t> Mp3(int rate, int channels, int kbps, int frames) {
  std::vector<double> hz = {440.0, 660.0};
  hz.resize(static_cast<size_t>(channels));
  return EncodeMp3(SinePcm(frames, rate, hz), rate, channels, kbps).bytes;
}

D_CMediaType Type(const GUID& major, const GUID& sub, const GUID& format, std::vector<uint8_t> block = {}) {
  D_CMediaType t;
  t.majortype = major;
  t.subtype = sub;
  t.formattype = format;
  if (!block.empty()) t.SetFormat(block.data(), static_cast<uint32_t>(block.size()));
  return t;
}

TEST(MediaType, OwnsItsFormatBlock) {
  D_CMediaType a = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, {1, 2, 3});
  D_CMediaType b = a;
  ASSERT_NE(a.pbFormat, b.pbFormat);
  a.pbFormat[0] = 9;
  EXPECT_EQ(b.pbFormat[0], 1);
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  AM_MEDIA_TYPE* c = CreateMediaType(a);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->pbFormat, a.pbFormat);
  EXPECT_TRUE(*c == a);
  DeleteMediaType(c);
}

TEST(MediaType, PartialMatchTakesNullFieldsAsWildcards) {
  const D_CMediaType offered = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, {1, 2});
  struct Case {
    D_CMediaType pattern;
    bool matches;
  } cases[] = {
      {Type(GUID_NULL, GUID_NULL, GUID_NULL), true},
      {Type(MEDIATYPE_Audio, GUID_NULL, GUID_NULL), true},
      {Type(MEDIATYPE_Video, GUID_NULL, GUID_NULL), false},
      {Type(MEDIATYPE_Audio, MEDIASUBTYPE_RGB24, GUID_NULL), false},
      {Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, {1, 2}), true},
      {Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, {1, 3}), false},
      {Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_VideoInfo), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].pattern.MatchesPartial(offered), cases[i].matches) << i;
}

TEST(CoCreate, MakesTheGraphAndTheNullRenderer) {
  struct Case {
    GUID clsid, iid;
    HRESULT result;
  } cases[] = {
      {CLSID_FilterGraph, IID_IGraphBuilder, S_OK},
      {CLSID_FilterGraph, IID_IMediaControl, S_OK},
      {CLSID_FilterGraph, IID_IBasicAudio, S_OK},
      {CLSID_FilterGraph, IID_IPin, E_NOINTERFACE},
      {CLSID_NullRenderer, IID_IBaseFilter, S_OK},
      {CLSID_NullRenderer, IID_IMediaSeeking, S_OK},
      {MEDIATYPE_Audio, IID_IUnknown, static_cast<HRESULT>(0x80040154u)},
  };
  for (const Case& c : cases) {
    dshow::IUnknown* u = nullptr;
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC, c.iid, reinterpret_cast<void**>(&u)), c.result);
    EXPECT_EQ(u != nullptr, c.result == S_OK);
    if (u) {
      EXPECT_EQ(u->Release(), 0u);
    }
  }
  dshow::IUnknown* u = nullptr;
  EXPECT_LT(CoCreateInstance(CLSID_FilterGraph, &u, CLSCTX_INPROC, IID_IGraphBuilder, reinterpret_cast<void**>(&u)), 0);
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
  }
  void TearDown() override {
    if (source) source->Release();
    if (graph) {
      EXPECT_EQ(graph->Release(), 0u);
    }
    source = nullptr;
    graph = nullptr;
    ResetMediaRegistryHooks();
  }
  IPin* AddSource(const std::vector<uint8_t>& bytes, const GUID& subtype = MEDIASUBTYPE_MPEG1Audio) {
    source = MakeBytesSource(bytes, subtype);
    EXPECT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    return FirstPin(source, PINDIR_OUTPUT);
  }
  IGraphBuilder* graph = nullptr;
  IBaseFilter* source = nullptr;
};

TEST_F(GraphTest, RenderInsertsTheDecoderAndTheAudioRenderer) {
  IPin* out = AddSource(Mp3(44100, 2, 128, 44100 / 4));
  ASSERT_EQ(graph->Render(out), S_OK);
  EXPECT_EQ(CountFilters(graph, CLSID_MpegAudioDecoder), 1);
  EXPECT_EQ(CountFilters(graph, CLSID_AudioRenderer), 1);
  EXPECT_EQ(CountFilters(graph, CLSID_NullRenderer), 0);  // never inserted by itself
  IPin* down = nullptr;
  ASSERT_EQ(out->ConnectedTo(&down), S_OK);
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(down->ConnectionMediaType(&mt), S_OK);
  EXPECT_TRUE(mt.majortype == MEDIATYPE_Stream);
  FreeMediaType(mt);
  down->Release();
  out->Release();
}

TEST_F(GraphTest, DecoderOutputCarriesTheStreamFormat) {
  struct Case {
    int rate, channels;
  } cases[] = {{44100, 2}, {22050, 1}, {8000, 1}, {11025, 2}};  // 8000 and 11025: MPEG-2.5
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    IPin* out = AddSource(Mp3(c.rate, c.channels, c.rate < 16000 ? 16 : 64, c.rate / 2));
    KeepingRenderer* r = MakeKeepingRenderer();
    ASSERT_EQ(graph->AddFilter(r, u"Keep"), S_OK);
    IPin* in = FirstPin(r, PINDIR_INPUT);
    ASSERT_EQ(graph->Connect(out, in), S_OK) << c.rate;  // through the decoder
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(in->ConnectionMediaType(&mt), S_OK);
    ASSERT_TRUE(mt.formattype == FORMAT_WaveFormatEx);
    WAVEFORMATEX w{};
    std::memcpy(&w, mt.pbFormat, sizeof w);
    EXPECT_EQ(w.nSamplesPerSec, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(w.nChannels, c.channels);
    EXPECT_EQ(w.wBitsPerSample, 16);
    EXPECT_EQ(w.nBlockAlign, 2 * c.channels);
    FreeMediaType(mt);
    in->Release();
    out->Release();
    r->Release();
  }
}

TEST_F(GraphTest, RenderFailsWithoutARendererAndLeavesNothingBehind) {
  SetMediaRegistryDisabled(CLSID_AudioRenderer, true);
  IPin* out = AddSource(Mp3(44100, 2, 128, 44100 / 4));
  EXPECT_EQ(graph->Render(out), VFW_E_CANNOT_RENDER);
  EXPECT_EQ(CountFilters(graph, CLSID_MpegAudioDecoder), 0);
  IPin* down = nullptr;
  EXPECT_EQ(out->ConnectedTo(&down), VFW_E_NOT_CONNECTED);
  out->Release();
}

TEST_F(GraphTest, BytesWithoutAudioDoNotRender) {
  IPin* out = AddSource(std::vector<uint8_t>(20000, 0));
  EXPECT_LT(graph->Render(out), 0);
  out->Release();
}

TEST_F(GraphTest, FreeInputInTheGraphComesFirstAndItsFreeOutputIsAPartialRender) {
  // A filter already in the graph whose output goes nowhere: kept, partial.
  SetMediaRegistryDisabled(CLSID_AudioRenderer, true);
  IPin* out = AddSource(Mp3(44100, 2, 128, 44100 / 4));
  IBaseFilter* dec = CreateMpegAudioDecoder();
  ASSERT_EQ(graph->AddFilter(dec, u"Dec"), S_OK);
  EXPECT_EQ(graph->Render(out), VFW_S_PARTIAL_RENDER);
  EXPECT_EQ(CountFilters(graph, CLSID_MpegAudioDecoder), 1);
  dec->Release();
  out->Release();
}

TEST_F(GraphTest, ConnectRefusesPinsOfOneDirection) {
  IPin* out = AddSource(Mp3(44100, 2, 128, 44100 / 4));
  EXPECT_LT(graph->ConnectDirect(out, out, nullptr), 0);
  out->Release();
}

}  // namespace
