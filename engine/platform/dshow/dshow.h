// Stand-in for the media-graph interfaces the engine uses: media types, samples,
// pins, filters and the graph manager with its control, event, seeking and audio
// faces. Only what the engine's conversion and movie paths call is here.
#pragma once
#include <cstdint>

#include "platform/dsound/dsound.h"
#include "platform/gdi/dib.h"
#include "platform/os/com.h"

using REFERENCE_TIME = int64_t;  // 100 ns units
using ULONG = uint32_t;
constexpr REFERENCE_TIME UNITS = 10000000;

namespace dshow {
// The interface root; dshow objects answer QueryInterface.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
}  // namespace dshow

// ---- codes ----
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040248u);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);

constexpr int32_t EC_COMPLETE = 1;
constexpr int32_t EC_ERRORABORT = 3;

constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
constexpr uint32_t CLSCTX_INPROC = 3;

// ---- GUIDs ----
constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID MEDIATYPE_Stream{0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_MPEG1Audio{0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_Avi{0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIATYPE_Audio{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIATYPE_Video{0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID FORMAT_WaveFormatEx{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
// A FourCC subtype: the code as the first field.
constexpr GUID FourCCSubtype(uint32_t fourcc) {
  return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr GUID MEDIASUBTYPE_YV12 = FourCCSubtype(MakeFourCC('Y', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_NV12 = FourCCSubtype(MakeFourCC('N', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_YUY2 = FourCCSubtype(MakeFourCC('Y', 'U', 'Y', '2'));
constexpr GUID MEDIASUBTYPE_UYVY = FourCCSubtype(MakeFourCC('U', 'Y', 'V', 'Y'));
constexpr GUID MEDIASUBTYPE_YVYU = FourCCSubtype(MakeFourCC('Y', 'V', 'Y', 'U'));
constexpr GUID MEDIASUBTYPE_NV11 = FourCCSubtype(MakeFourCC('N', 'V', '1', '1'));

constexpr GUID CLSID_FilterGraph{0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID CLSID_NullRenderer{0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// The stand-in's own classes and interfaces.
constexpr GUID ZarvoGuid(uint32_t n) { return GUID{0x5A5256F0u + n, 0x4D45, 0x4449, {0x41, 0, 0, 0, 0, 0, 0, 0}}; }
constexpr GUID IID_IUnknown{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IBaseFilter = ZarvoGuid(1);
constexpr GUID IID_IPin = ZarvoGuid(2);
constexpr GUID IID_IMemInputPin = ZarvoGuid(3);
constexpr GUID IID_IAsyncReader = ZarvoGuid(4);
constexpr GUID IID_IGraphBuilder = ZarvoGuid(5);
constexpr GUID IID_IFilterGraph = ZarvoGuid(6);
constexpr GUID IID_IMediaControl = ZarvoGuid(7);
constexpr GUID IID_IMediaEvent = ZarvoGuid(8);
constexpr GUID IID_IMediaFilter = ZarvoGuid(9);
constexpr GUID IID_IMediaSeeking = ZarvoGuid(10);
constexpr GUID IID_IBasicAudio = ZarvoGuid(11);
constexpr GUID IID_IMediaEventSink = ZarvoGuid(12);
constexpr GUID IID_IMediaSample = ZarvoGuid(13);
constexpr GUID IID_IMemAllocator = ZarvoGuid(14);
constexpr GUID CLSID_MpegAudioDecoder = ZarvoGuid(32);
constexpr GUID CLSID_AudioRenderer = ZarvoGuid(33);
constexpr GUID CLSID_AviSplitter = ZarvoGuid(34);
constexpr GUID CLSID_FileSource = ZarvoGuid(35);

// ---- media types ----
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  int bFixedSizeSamples;
  int bTemporalCompression;
  uint32_t lSampleSize;
  GUID formattype;
  dshow::IUnknown* pUnk;
  uint32_t cbFormat;
  uint8_t* pbFormat;  // malloc'd
};
// Frees the format block of a type handed out by a call (ConnectionMediaType,
// enumerators); DeleteMediaType frees the record too.
void FreeMediaType(AM_MEDIA_TYPE& mt);
void DeleteMediaType(AM_MEDIA_TYPE* mt);

struct RECT32 {
  int32_t left, top, right, bottom;
};
struct VIDEOINFOHEADER {
  RECT32 rcSource;
  RECT32 rcTarget;
  uint32_t dwBitRate;
  uint32_t dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

// ---- interfaces ----
class IBaseFilter;
class IFilterGraph;
class IEnumMediaTypes;
class IMemAllocator;

class IMediaSample : public dshow::IUnknown {
 public:
  virtual HRESULT GetPointer(uint8_t** out) = 0;
  virtual int32_t GetSize() = 0;
  // VFW_E_SAMPLE_TIME_NOT_SET when the sample carries no times.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop) = 0;  // nulls clear
  virtual int32_t GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(int32_t length) = 0;
  virtual HRESULT IsDiscontinuity() = 0;  // S_OK or S_FALSE
  virtual HRESULT SetDiscontinuity(int flag) = 0;
};

class IMemAllocator : public dshow::IUnknown {
 public:
  // count buffers of size bytes; only while decommitted.
  virtual HRESULT SetProperties(int32_t count, int32_t size) = 0;
  virtual HRESULT GetProperties(int32_t* count, int32_t* size) = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT Decommit() = 0;  // wakes waiting GetBuffer calls
  // Waits for a free sample; VFW_E_NOT_COMMITTED while decommitted.
  virtual HRESULT GetBuffer(IMediaSample** out) = 0;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct PIN_INFO {
  IBaseFilter* pFilter;  // a reference the caller releases
  PIN_DIRECTION dir;
  char16_t achName[128];
};

class IPin : public dshow::IUnknown {
 public:
  virtual HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** out) = 0;
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* out) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* out) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* out) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** out) = 0;
  virtual HRESULT EndOfStream() = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

class IMemInputPin : public dshow::IUnknown {
 public:
  virtual HRESULT GetAllocator(IMemAllocator** out) = 0;
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, int readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(int32_t* count, int32_t* size) = 0;
  virtual HRESULT Receive(IMediaSample* sample) = 0;
};

// Byte access to a pulled stream. Request reads length bytes at position into
// the sample's buffer on the reader's I/O worker; WaitForNext hands finished
// requests back in order.
class IAsyncReader : public dshow::IUnknown {
 public:
  virtual HRESULT Request(IMediaSample* sample, int64_t position, int32_t length, uintptr_t user) = 0;
  // E_ABORT on time-out; VFW_E_WRONG_STATE while flushing (the sample comes back).
  virtual HRESULT WaitForNext(uint32_t ms, IMediaSample** sample, uintptr_t* user) = 0;
  // S_OK for all bytes, S_FALSE for fewer (the end), a failure otherwise.
  virtual HRESULT SyncRead(int64_t position, int32_t length, uint8_t* buffer, int32_t* read) = 0;
  virtual HRESULT Length(int64_t* total, int64_t* available) = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
};

template <class T>
class IEnumOf : public dshow::IUnknown {
 public:
  virtual HRESULT Next(ULONG count, T* out, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};
class IEnumPins : public IEnumOf<IPin*> {};
class IEnumFilters : public IEnumOf<IBaseFilter*> {};
class IEnumMediaTypes : public IEnumOf<AM_MEDIA_TYPE*> {};  // each type: DeleteMediaType

class IReferenceClock : public dshow::IUnknown {
 public:
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
};

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

class IMediaFilter : public dshow::IUnknown {
 public:
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(uint32_t ms, FILTER_STATE* state) = 0;
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

struct FILTER_INFO {
  char16_t achName[128];
  IFilterGraph* pGraph;  // not a reference here
};

class IBaseFilter : public IMediaFilter {
 public:
  virtual HRESULT EnumPins(IEnumPins** out) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* out) = 0;
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;
  virtual HRESULT GetClassID(GUID* out) = 0;
};

class IMediaEventSink : public dshow::IUnknown {
 public:
  virtual HRESULT Notify(int32_t code, intptr_t param1, intptr_t param2) = 0;
};

class IFilterGraph : public dshow::IUnknown {
 public:
  virtual HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** out) = 0;
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;
};

class IGraphBuilder : public IFilterGraph {
 public:
  // Directly, or through one filter of the registry.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  // Builds the rest of the graph down from an output pin: free inputs already in
  // the graph first, then registry filters by merit. VFW_S_PARTIAL_RENDER when
  // some output further down stayed unconnected.
  virtual HRESULT Render(IPin* out) = 0;
  // A file source chosen by the file's first bytes, rendered; the path is a
  // native path in UTF-16.
  virtual HRESULT RenderFile(const char16_t* path, const char16_t* reserved) = 0;
};

class IMediaControl : public dshow::IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;  // joins every streaming thread
  virtual HRESULT GetState(uint32_t ms, FILTER_STATE* state) = 0;
};

class IMediaEvent : public dshow::IUnknown {
 public:
  // S_OK with EC_COMPLETE or EC_ERRORABORT, E_ABORT when ms passed first (real time).
  virtual HRESULT WaitForCompletion(uint32_t ms, int32_t* code) = 0;
};

constexpr uint32_t AM_SEEKING_NoPositioning = 0;
constexpr uint32_t AM_SEEKING_AbsolutePositioning = 1;

class IMediaSeeking : public dshow::IUnknown {
 public:
  virtual HRESULT GetDuration(REFERENCE_TIME* out) = 0;
  virtual HRESULT GetStopPosition(REFERENCE_TIME* out) = 0;
  virtual HRESULT GetCurrentPosition(REFERENCE_TIME* out) = 0;
  virtual HRESULT SetPositions(REFERENCE_TIME* current, uint32_t currentFlags, REFERENCE_TIME* stop,
                               uint32_t stopFlags) = 0;
};

class IBasicAudio : public dshow::IUnknown {
 public:
  virtual HRESULT put_Volume(int32_t volume) = 0;  // -10000 .. 0
  virtual HRESULT get_Volume(int32_t* volume) = 0;
  virtual HRESULT put_Balance(int32_t balance) = 0;  // -10000 .. 10000
  virtual HRESULT get_Balance(int32_t* balance) = 0;
};

// The classes COM makes here: the filter graph, the registry's filters.
HRESULT CreateMediaObject(const GUID& clsid, const GUID& iid, void** out);
