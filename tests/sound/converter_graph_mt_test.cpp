// The converter's media-graph method end to end: MP3 and MPEG-2.5 through the
// graph, its failures with their messages, buffer growth and the wait.
#include <gtest/gtest.h>
#include <time.h>

#include "core/window.h"
#include "platform/dshow/dshow_registry.h"
#include "platform/dshow/dshow_support.h"
#include "softrender/softrender_fixture.h"
#include "sound/converter_graph.h"
#include "sound/converter_support.h"
#include "sound/media_encode.h"

namespace {

constexpr int kGraphOnly = 31 & ~kConvertGraph;

std::vector<uint8_t> Mp3(int rate, int channels, int kbps, int frames) {
  std::vector<double> hz = {440.0, 660.0};
  hz.resize(static_cast<size_t>(channels));
  return EncodeMp3(SinePcm(frames, rate, hz), rate, channels, kbps).bytes;
}

uint64_t RealMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

TEST(GraphConversion, Mp3AndMpeg25DecodeLikeTheLibraryItself) {
  struct Case {
    int rate, channels, kbps;
  } cases[] = {{44100, 2, 128}, {8000, 1, 16}, {11025, 2, 24}};  // the last two: MPEG-2.5
  for (const Case& k : cases) {
    const std::vector<uint8_t> mp3 = Mp3(k.rate, k.channels, k.kbps, k.rate * 2);
    long rate = 0;
    int channels = 0;
    const std::vector<int16_t> direct = DecodeMpegDirect(mp3, &rate, &channels);
    ConverterOn on(mp3, kGraphOnly);
    ASSERT_EQ(on.result, 0) << k.rate;
    EXPECT_EQ(on.c.method, MethodGraph);
    WAVEFORMATEX w{};
    GetSoundConverterFormat(&on.c, &w);
    EXPECT_EQ(w.nSamplesPerSec, static_cast<uint32_t>(k.rate));
    EXPECT_EQ(w.nChannels, k.channels);
    EXPECT_EQ(w.wBitsPerSample, 16);
    EXPECT_EQ(w.nAvgBytesPerSec, static_cast<uint32_t>(k.rate * k.channels * 2));
    const std::vector<int16_t> got = on.ReadAll16();
    ASSERT_EQ(got.size(), direct.size()) << k.rate;
    for (int ch = 0; ch < k.channels; ++ch) {
      const double a = Rms(Channel(got, k.channels, ch)), b = Rms(Channel(direct, k.channels, ch));
      EXPECT_GT(b, 1000.0);
      EXPECT_NEAR(a, b, b * 0.01) << k.rate << " channel " << ch;
    }
  }
}

TEST(GraphConversion, FailuresLogTheirMessages) {
  const std::vector<uint8_t> mp3 = Mp3(22050, 1, 32, 22050);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool noAudioRenderer;
    const char* message;
  } cases[] = {
      {"no renderer", mp3, true, "既存レンダラーをNullレンダラーと交換する処理が失敗しました"},
      {"no audio", std::vector<uint8_t>(5000, 0), false, "グラフの構築に失敗しました"},
  };
  for (const Case& k : cases) {
    LogCapture log;
    SetMediaRegistryDisabled(CLSID_AudioRenderer, k.noAudioRenderer);
    {
      ConverterOn on(k.bytes, kGraphOnly);
      EXPECT_EQ(on.result, -1) << k.name;
      EXPECT_EQ(on.c.state.graph.pcm, nullptr);
    }
    EXPECT_EQ(log.Count(k.message), 1) << k.name;
    ResetMediaRegistryHooks();
  }
}

// A decoder that takes any stream and offers one set type, and a renderer that
// takes anything: connected types the method must refuse.
D_CMediaType g_offered;

class OfferingDecoder final : public D_CBaseFilter {
 public:
  OfferingDecoder() : D_CBaseFilter("Offering", GUID_NULL), in_(this), out_(this) {}
  int GetPinCount() override { return 2; }
  D_CBasePin* GetPin(int n) override { return n == 0 ? static_cast<D_CBasePin*>(&in_) : n == 1 ? &out_ : nullptr; }

 private:
  struct In final : D_CBasePin {
    explicit In(D_CBaseFilter* f) : D_CBasePin("In", f, u"In", PINDIR_INPUT) {}
    HRESULT CheckMediaType(const D_CMediaType* mt) override { return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE; }
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
  };
  struct Out final : D_CBaseOutputPin {
    explicit Out(D_CBaseFilter* f) : D_CBaseOutputPin("Out", f, u"Out") {}
    HRESULT CheckMediaType(const D_CMediaType* mt) override { return *mt == g_offered ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, D_CMediaType* mt) override {
      if (position != 0) return VFW_S_NO_MORE_ITEMS;
      return mt->Set(g_offered);
    }
  };
  In in_;
  Out out_;
};

class AnyRenderer final : public D_CBaseRenderer {
 public:
  AnyRenderer() : D_CBaseRenderer(GUID_NULL, "Any") {}
  HRESULT CheckMediaType(const D_CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

template <class T>
IBaseFilter* Make() {
  auto* f = new T();
  f->AddRef();
  return f;
}

TEST(GraphConversion, ConnectedTypesThatAreNotPcmFailWithTheirMessages) {
  const MediaRegistryEntry extra[] = {
      {ZarvoGuid(100), "Offering", 0x800000, Make<OfferingDecoder>, nullptr, GUID_NULL},
      {ZarvoGuid(101), "Any", 0x300000, Make<AnyRenderer>, nullptr, GUID_NULL},
  };
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  WAVEFORMATEX floats = pcm;
  floats.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  WAVEFORMATEX noChannels = pcm;
  noChannels.nChannels = 0;
  struct Case {
    GUID major, format;
    WAVEFORMATEX wave;
    const char* message;
  } cases[] = {
      {MEDIATYPE_Video, FORMAT_VideoInfo, pcm, "音声が含まれていないか、オーディオフォーマットの取得に失敗しました。"},
      {MEDIATYPE_Audio, FORMAT_VideoInfo, pcm, "サポート外のストリームフォーマットです。"},
      {MEDIATYPE_Audio, FORMAT_WaveFormatEx, floats, "サポート外のオーディオフォーマットです。"},
      // Would divide by zero working out the bits per sample.
      {MEDIATYPE_Audio, FORMAT_WaveFormatEx, noChannels, "サポート外のオーディオフォーマットです。"},
  };
  SetMediaRegistryExtra(extra, 2);
  for (const Case& k : cases) {
    g_offered.InitMediaType();
    g_offered.majortype = k.major;
    g_offered.subtype = MEDIASUBTYPE_PCM;
    g_offered.formattype = k.format;
    g_offered.SetFormat(&k.wave, sizeof k.wave);
    LogCapture log;
    ConverterOn on(std::vector<uint8_t>(4000, 0x55), kGraphOnly);
    EXPECT_EQ(on.result, -1) << k.message;
    EXPECT_EQ(log.Count(k.message), 1) << k.message;
  }
  ResetMediaRegistryHooks();
  g_offered.InitMediaType();
}

TEST(GraphConversion, StreamSizePast32BitsIsRefusedBeforeAnyAllocation) {
  LogCapture log;
  SetGraphStreamSizeForTest(0x100000000ll);
  ConverterOn on(Mp3(22050, 1, 32, 22050), kGraphOnly);
  SetGraphStreamSizeForTest(-1);
  EXPECT_EQ(on.result, -1);
  EXPECT_EQ(log.Count("MP3変換用"), 0);  // refused at the copy, without a message
}

TEST(GraphConversion, OutputPastTenTimesTheInputGrowsIn1MbSteps) {
  // 8 kbit/s mono at 8 kHz: 16 times as much PCM as MP3.
  const std::vector<uint8_t> mp3 = Mp3(8000, 1, 8, 8000 * 200);
  ConverterOn on(mp3, kGraphOnly);
  ASSERT_EQ(on.result, 0);
  const ConverterGraphState& g = on.c.state.graph;
  const uint64_t start = 10ull * mp3.size();
  ASSERT_GT(g.bytes, start + 1048576);
  EXPECT_EQ((g.capacity - start) % 1048576, 0u);
  EXPECT_GE(g.capacity, g.bytes);
  EXPECT_LT(g.capacity - g.bytes, 1048576u);
  long rate = 0;
  int channels = 0;
  EXPECT_EQ(g.bytes, DecodeMpegDirect(mp3, &rate, &channels).size() * 2);
}

TEST(GraphConversion, WaitBlocksInRealTimeInsteadOfSpinning) {
  // Under the virtual clock: the number of waits follows real time.
  SetClockMode(ClockMode::Virtual);
  const std::vector<uint8_t> mp3 = Mp3(44100, 2, 128, 44100 * 20);
  const uint64_t calls = GetWaitForCompletionCalls();
  const uint64_t start = RealMs();
  ConverterOn on(mp3, kGraphOnly);
  const uint64_t elapsed = RealMs() - start;
  ASSERT_EQ(on.result, 0);
  const uint64_t waits = GetWaitForCompletionCalls() - calls;
  EXPECT_GE(waits, 1u);
  EXPECT_LE(waits, elapsed / 100 + 2) << elapsed << " ms";
}

// Last: the quit flag stays set for the rest of the process.
TEST(GraphConversion, QuitDuringTheWaitFails) {
  LogCapture log;
  SetQuitFlag();
  ConverterOn on(Mp3(22050, 1, 32, 22050), kGraphOnly);
  EXPECT_EQ(on.result, -1);
  EXPECT_EQ(on.c.state.graph.pcm, nullptr);
  EXPECT_EQ(log.Count("MP3変換の途中でソフトが終了しました"), 1);
}

}  // namespace
