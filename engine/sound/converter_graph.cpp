// The converter's last method: the whole encoded stream decoded by a media
// graph (memory reader -> decoders -> sample grabber -> null renderer) run
// without a clock, the PCM collected in memory by the grabber's callback.
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/winproc.h"
#include "platform/dshow/dshow.h"
#include "sound/converter_graph.h"
#include "sound/converter_internal.h"
#include "sound/media_filters.h"

namespace {

constexpr uint32_t kGrowStep = 1048576;
int64_t g_sizeOverride = -1;

struct GraphObjects {
  uint8_t* encoded = nullptr;
  D_CMemStream* stream = nullptr;
  D_CMemReader* reader = nullptr;
  IBaseFilter* nullRenderer = nullptr;
  IGraphBuilder* graph = nullptr;
  IBaseFilter* grabber = nullptr;
  IGrabberControl* control = nullptr;
  IMediaFilter* filter = nullptr;
  IMediaControl* media = nullptr;
  IMediaEvent* events = nullptr;
};

void CleanUp(GraphObjects& o) {
  if (o.events) o.events->Release();
  if (o.filter) o.filter->Release();
  if (o.media) o.media->Release();
  if (o.control) o.control->Release();
  if (o.graph) o.graph->Release();  // stops the graph and joins its threads
  if (o.nullRenderer) o.nullRenderer->Release();
  DeleteMemReader(o.reader);
  DeleteMemStream(o.stream);
  if (o.encoded) TrackedFree(o.encoded);
  o = GraphObjects{};
}

int Fail(SoundConverter* c, GraphObjects& o, const char* message) {
  if (message) WriteLog(message);
  if (o.control) o.control->SetCallback(nullptr, nullptr);
  CleanUp(o);
  ConverterGraphState& g = c->state.graph;
  if (g.pcm) TrackedFree(g.pcm);
  g = ConverterGraphState{};
  return -1;
}

// The renderer Render chose: the first filter with a connected input pin and
// no output pin. Its upstream pin comes back with a reference.
IPin* DetachRenderer(IGraphBuilder* graph) {
  IEnumFilters* e = nullptr;
  if (FAILED(graph->EnumFilters(&e))) return nullptr;
  IPin* upstream = nullptr;
  IBaseFilter* f = nullptr;
  ULONG got = 0;
  while (!upstream && e->Next(1, &f, &got) == S_OK) {
    IPin* in = FindFilterPin(f, PINDIR_INPUT);
    IPin* out = FindFilterPin(f, PINDIR_OUTPUT);
    IPin* up = nullptr;
    if (in && !out && in->ConnectedTo(&up) == S_OK) {
      graph->Disconnect(up);
      graph->Disconnect(in);
      upstream = up;
    }
    if (in) in->Release();
    if (out) out->Release();
    f->Release();
  }
  e->Release();
  return upstream;
}

}  // namespace

IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* e = nullptr;
  if (!filter || FAILED(filter->EnumPins(&e))) return nullptr;
  IPin* found = nullptr;
  IPin* p = nullptr;
  ULONG got = 0;
  while (!found && e->Next(1, &p, &got) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(p->QueryDirection(&d)) && d == direction) {
      found = p;
    } else {
      p->Release();
    }
  }
  e->Release();
  return found;
}

int64_t GraphPcmCapacity(int64_t encoded) {
  if (encoded < 0 || encoded > 0xFFFFFFFFll / 10) return -1;
  return encoded * 10;
}

HRESULT GrabberPcmCallback(IMediaSample* sample, REFERENCE_TIME*, REFERENCE_TIME*, int, void* user) {
  auto* c = static_cast<SoundConverter*>(user);
  ConverterGraphState& g = c->state.graph;
  if (!g.pcm) return S_OK;
  uint8_t* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return S_OK;
  const int32_t length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  const uint64_t need = static_cast<uint64_t>(g.bytes) + static_cast<uint64_t>(length);
  uint64_t capacity = g.capacity;
  while (need > capacity) capacity += kGrowStep;
  if (capacity != g.capacity) {
    uint8_t* grown = capacity <= 0xFFFFFFFFull
                         ? static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(capacity), __FILE__, __LINE__))
                         : nullptr;
    if (!grown) {
      // Later samples are dropped; the open reports the failure.
      TrackedFree(g.pcm);
      g.pcm = nullptr;
      return S_OK;
    }
    if (g.bytes) std::memcpy(grown, g.pcm, g.bytes);
    TrackedFree(g.pcm);
    g.pcm = grown;
    g.capacity = static_cast<uint32_t>(capacity);
  }
  std::memcpy(g.pcm + g.bytes, data, static_cast<size_t>(length));
  g.bytes += static_cast<uint32_t>(length);
  return S_OK;
}

void SetGraphStreamSizeForTest(int64_t size) { g_sizeOverride = size; }

int OpenGraphMethod(SoundConverter* c) {
  using namespace converter;
  ConverterGraphState& g = c->state.graph;
  g = ConverterGraphState{};
  GraphObjects o;

  // 1. The whole encoded stream, copied.
  int64_t size = StreamSize(c);
  Seek(c, 0);
  if (g_sizeOverride >= 0) size = g_sizeOverride;
  if (size < 0 || size > 0xFFFFFFFFll) return Fail(c, o, nullptr);
  o.encoded = static_cast<uint8_t*>(TrackedAlloc(size ? static_cast<size_t>(size) : 1, __FILE__, __LINE__));
  if (!o.encoded) return Fail(c, o, nullptr);
  const uint32_t got = size ? Read(c, o.encoded, static_cast<uint32_t>(size)) : 0;

  // 2-3. Stream and reader.
  o.stream = CreateMemStream(o.encoded, got, kMemStreamUnthrottled);
  if (!o.stream) return Fail(c, o, "MP3変換用 D_CMemStream の作成に失敗しました");
  D_CMediaType readerType;
  readerType.majortype = MEDIATYPE_Stream;
  readerType.subtype = MEDIASUBTYPE_MPEG1Audio;
  HRESULT hr = S_OK;
  o.reader = CreateMemReader(o.stream, &readerType, &hr);
  if (!o.reader) return Fail(c, o, "MP3変換用 D_CMemReader の作成に失敗しました");
  o.reader->AddRef();

  // 4-6. Null renderer, graph, grabber.
  if (FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&o.nullRenderer))))
    return Fail(c, o, "MP3変換用 NullRender の作成に失敗しました");
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&o.graph))))
    return Fail(c, o, "MP3変換用 IGraphBuilder の作成に失敗しました");
  o.grabber = CreateSampleGrabber(nullptr, &hr);
  if (!o.grabber || FAILED(o.grabber->QueryInterface(IID_IGrabberControl, reinterpret_cast<void**>(&o.control)))) {
    if (o.grabber && !o.control) {  // no reference was taken: this one frees it
      o.grabber->AddRef();
      o.grabber->Release();
    }
    return Fail(c, o, "MP3変換用 D_CSampleGrabber の作成に失敗しました");
  }

  // 7-9. Accepted type, then both into the graph.
  D_CMediaType accepted;
  accepted.majortype = MEDIATYPE_Audio;
  accepted.subtype = MEDIASUBTYPE_PCM;
  if (FAILED(o.control->SetAcceptedMediaType(&accepted)))
    return Fail(c, o, "サンプルグラバフィルタのメディアタイプの設定に失敗しました");
  if (FAILED(o.graph->AddFilter(o.grabber, u"SampleGrabber")))
    return Fail(c, o, "サンプルグラバフィルタのグラフへの追加に失敗しました");
  if (FAILED(o.graph->AddFilter(o.reader, u"MemFile")))
    return Fail(c, o, "メモリファイルフィルタのグラフへの追加に失敗しました");

  // 10. Render the reader's output.
  IPin* readerOut = o.reader->GetPin(0);
  if (FAILED(o.graph->Render(readerOut))) return Fail(c, o, "グラフの構築に失敗しました");

  // 11-13. The chosen renderer makes way for the null renderer.
  if (FAILED(o.graph->AddFilter(o.nullRenderer, u"File Renderer")))
    return Fail(c, o, "ヌルレンダラーフィルタのグラフへの追加に失敗しました");
  {
    IPin* upstream = DetachRenderer(o.graph);
    IPin* nullIn = FindFilterPin(o.nullRenderer, PINDIR_INPUT);
    const bool ok = upstream && nullIn && SUCCEEDED(o.graph->Connect(upstream, nullIn));
    if (upstream) upstream->Release();
    if (nullIn) nullIn->Release();
    if (!ok) return Fail(c, o, "既存レンダラーをNullレンダラーと交換する処理が失敗しました");
  }

  // 14-16. The connected type gives the output format.
  {
    AM_MEDIA_TYPE connected{};
    if (FAILED(o.control->GetConnectedMediaType(&connected)))
      return Fail(c, o, "音声が含まれていないか、オーディオフォーマットの取得に失敗しました。");
    const D_CMediaType type(connected);
    FreeMediaType(connected);
    if (!(type.formattype == FORMAT_WaveFormatEx) || type.cbFormat < 16 || !type.pbFormat)
      return Fail(c, o, "サポート外のストリームフォーマットです。");
    const uint8_t* w = type.pbFormat;
    const uint16_t tag = Le16(w);
    const uint16_t channels = Le16(w + 2);
    const uint32_t rate = Le32(w + 4);
    const uint16_t align = Le16(w + 12);
    if (tag != WAVE_FORMAT_PCM) return Fail(c, o, "サポート外のオーディオフォーマットです。");
    // A format the sound buffers cannot take would divide by zero further on.
    if (channels < 1 || channels > 8 || rate < 100 || rate > 200000 || align < channels || align % channels)
      return Fail(c, o, "サポート外のオーディオフォーマットです。");
    c->output.wFormatTag = WAVE_FORMAT_PCM;
    c->output.nChannels = channels;
    c->output.nSamplesPerSec = rate;
    c->output.nBlockAlign = align;
    c->output.nAvgBytesPerSec = align * rate;
    c->output.wBitsPerSample = static_cast<uint16_t>(align * 8 / channels);
    c->output.cbSize = 0;
  }

  // 17-18. Callback and the PCM buffer.
  if (FAILED(o.control->SetCallback(GrabberPcmCallback, c))) return Fail(c, o, "コールバック関数を設定できません");
  const int64_t capacity = GraphPcmCapacity(g_sizeOverride >= 0 ? g_sizeOverride : got);
  if (capacity >= 0) g.pcm = static_cast<uint8_t*>(TrackedAlloc(capacity ? static_cast<size_t>(capacity) : 1, __FILE__, __LINE__));
  if (!g.pcm) return Fail(c, o, "PCMデータを格納するメモリ領域の確保に失敗しました");
  g.capacity = static_cast<uint32_t>(capacity);
  g.bytes = 0;

  // 19-20. No clock; run.
  if (FAILED(o.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&o.filter))))
    return Fail(c, o, "IMediaFilter の取得に失敗しました");
  o.filter->SetSyncSource(nullptr);
  if (FAILED(o.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&o.media))))
    return Fail(c, o, "IMediaControl の取得に失敗しました");
  if (FAILED(o.graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&o.events))))
    return Fail(c, o, "IMediaEvent の取得に失敗しました");
  if (FAILED(o.media->Run())) return Fail(c, o, "グラフの構築に失敗しました");

  // 21. Wait in real time, keeping the window alive.
  if (PumpMessagesUnlocked() == -1) return Fail(c, o, "MP3変換の途中でソフトが終了しました");
  for (;;) {
    int32_t code = 0;
    if (o.events->WaitForCompletion(100, &code) == S_OK) {
      if (code == EC_ERRORABORT) return Fail(c, o, "MP3変換の途中でエラーが発生しました");
      if (code == EC_COMPLETE) break;
    }
    if (PumpMessagesUnlocked() == -1) return Fail(c, o, "MP3変換の途中でソフトが終了しました");
  }

  // 22. Done.
  o.media->Stop();
  if (!g.pcm) return Fail(c, o, "PCMデータを格納するメモリ領域の再確保に失敗しました");
  g.readOffset = 0;
  c->bufferSize = c->output.nAvgBytesPerSec;
  CleanUp(o);
  return 0;
}
