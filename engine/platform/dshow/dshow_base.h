// The base classes the media filters are built on: reference counting with the
// non-delegating split, media types that own their format block, enumerators,
// samples with a memory allocator, pins, filters, the in-place transform, the
// renderers and the pull-mode source.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/os/os.h"

// ---- reference counting ----
class D_INonDelegatingUnknown {
 public:
  virtual HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~D_INonDelegatingUnknown() = default;
};

// Starts at 0 references; the last Release deletes. No outer unknown.
class D_CUnknown : public D_INonDelegatingUnknown {
 public:
  explicit D_CUnknown(const char* name) : objectName_(name ? name : "") {}
  virtual ~D_CUnknown() = default;
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  ULONG NonDelegatingAddRef() override { return ++refs_; }
  ULONG NonDelegatingRelease() override;
  const std::string& ObjectName() const { return objectName_; }

 protected:
  std::atomic<ULONG> refs_{0};
  std::string objectName_;
};

#define D_DECLARE_IUNKNOWN                                                                                   \
  HRESULT QueryInterface(const GUID& iid, void** out) override { return NonDelegatingQueryInterface(iid, out); } \
  ULONG AddRef() override { return NonDelegatingAddRef(); }                                                  \
  ULONG Release() override { return NonDelegatingRelease(); }

// Hands out iface with a reference.
HRESULT GetInterface(dshow::IUnknown* iface, void** out);

// ---- media types ----
class D_CMediaType : public AM_MEDIA_TYPE {
 public:
  D_CMediaType();
  D_CMediaType(const AM_MEDIA_TYPE& other);  // NOLINT: copies as the base classes do
  D_CMediaType(const D_CMediaType& other);
  D_CMediaType& operator=(const D_CMediaType& other);
  ~D_CMediaType();
  // Copies the type and its format block; E_OUTOFMEMORY leaves this empty.
  HRESULT Set(const AM_MEDIA_TYPE& other);
  bool SetFormat(const void* data, uint32_t size);
  void ResetFormatBuffer();
  void InitMediaType();
  // Majors, subtypes and format types equal (GUID_NULL fields of this type
  // match anything), and the format block the same when this one has one.
  bool MatchesPartial(const AM_MEDIA_TYPE& other) const;
  bool IsPartiallySpecified() const;
};
bool operator==(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// A malloc'd copy (DeleteMediaType frees it), or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& mt);
HRESULT CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from);

// ---- enumerators over snapshots ----
class D_CEnumMediaTypes final : public IEnumMediaTypes, public D_CUnknown {
 public:
  explicit D_CEnumMediaTypes(std::vector<D_CMediaType> types) : D_CUnknown("EnumMediaTypes"), types_(std::move(types)) {}
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override { pos_ = 0; return S_OK; }

 private:
  std::vector<D_CMediaType> types_;
  size_t pos_ = 0;
};

template <class I, class T>
class D_CEnumRefs final : public I, public D_CUnknown {
 public:
  explicit D_CEnumRefs(std::vector<T*> items) : D_CUnknown("Enum"), items_(std::move(items)) {
    for (T* t : items_) t->AddRef();
  }
  ~D_CEnumRefs() override {
    for (T* t : items_) t->Release();
  }
  D_DECLARE_IUNKNOWN
  HRESULT Next(ULONG count, T** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && pos_ < items_.size()) {
      out[n] = items_[pos_++];
      out[n++]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    pos_ += count;
    if (pos_ > items_.size()) pos_ = items_.size();
    return pos_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override { pos_ = 0; return S_OK; }

 private:
  std::vector<T*> items_;
  size_t pos_ = 0;
};
using D_CEnumPins = D_CEnumRefs<IEnumPins, IPin>;
using D_CEnumFilters = D_CEnumRefs<IEnumFilters, IBaseFilter>;

// ---- samples and the memory allocator ----
class D_CMemAllocator;

class D_CMediaSample final : public IMediaSample {
 public:
  D_CMediaSample(D_CMemAllocator* owner, int32_t size);
  ~D_CMediaSample();
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;  // at 0 the sample goes back to its allocator
  HRESULT GetPointer(uint8_t** out) override;
  int32_t GetSize() override { return size_; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop) override;
  int32_t GetActualDataLength() override { return actual_; }
  HRESULT SetActualDataLength(int32_t length) override;
  HRESULT IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(int flag) override { discontinuity_ = flag != 0; return S_OK; }
  void ResetProperties();

 private:
  D_CMemAllocator* owner_;
  std::atomic<ULONG> refs_{0};
  uint8_t* data_;
  int32_t size_;
  int32_t actual_ = 0;
  bool timeValid_ = false, stopValid_ = false, discontinuity_ = false;
  REFERENCE_TIME start_ = 0, stop_ = 0;
};

class D_CMemAllocator final : public IMemAllocator, public D_CUnknown {
 public:
  D_CMemAllocator() : D_CUnknown("MemAllocator") {}
  ~D_CMemAllocator() override;
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT SetProperties(int32_t count, int32_t size) override;
  HRESULT GetProperties(int32_t* count, int32_t* size) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** out) override;
  void ReturnSample(D_CMediaSample* s);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<D_CMediaSample*> all_, free_;
  int32_t count_ = 0, size_ = 0;
  bool committed_ = false;
};

// ---- pins and filters ----
class D_CBaseFilter;

// Pins count their references with their filter.
class D_CBasePin : public IPin {
 public:
  D_CBasePin(const char* objectName, D_CBaseFilter* filter, const char16_t* name, PIN_DIRECTION dir);
  virtual ~D_CBasePin();
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** out) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* out) override;
  HRESULT QueryPinInfo(PIN_INFO* out) override;
  HRESULT QueryDirection(PIN_DIRECTION* out) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // What a pin class decides.
  virtual HRESULT CheckMediaType(const D_CMediaType* mt) = 0;
  // VFW_S_NO_MORE_ITEMS past the last type.
  virtual HRESULT GetMediaType(int position, D_CMediaType* mt);
  virtual HRESULT SetMediaType(const D_CMediaType* mt);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CompleteConnect(IPin* receive);
  virtual HRESULT BreakConnect();
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* GetConnected() const { return connected_; }
  const D_CMediaType& CurrentMediaType() const { return mt_; }
  D_CBaseFilter* Filter() const { return filter_; }
  REFERENCE_TIME CurrentStartTime() const { return tStart_; }
  bool IsFlushing() const { return flushing_.load(); }

 protected:
  HRESULT AgreeMediaType(IPin* receive, const D_CMediaType* mt);
  HRESULT TryMediaTypes(IPin* receive, const D_CMediaType* filter, IEnumMediaTypes* e);
  HRESULT AttemptConnection(IPin* receive, const D_CMediaType* mt);

  std::string objectName_;
  D_CBaseFilter* filter_;
  std::u16string name_;
  PIN_DIRECTION dir_;
  IPin* connected_ = nullptr;  // a reference
  D_CMediaType mt_;
  REFERENCE_TIME tStart_ = 0, tStop_ = INT64_MAX;
  double rate_ = 1.0;
  std::atomic<bool> flushing_{false};
};

// What became of a sample given to D_CBaseOutputPin::DeliverFilled.
enum class SampleHandoff {
  kDelivered,  // the downstream pin took it (S_OK)
  kRefused,    // the downstream pin wants no more (a success other than S_OK)
  kFailed,     // the downstream pin failed
  kStopped,    // the downstream pin is stopped (VFW_E_WRONG_STATE): the graph is stopping
  kNoBuffer,   // the allocator gave no buffer (decommitted: stopping)
  kNoData,     // the fill could not have its data
};

class D_CBaseOutputPin : public D_CBasePin {
 public:
  D_CBaseOutputPin(const char* objectName, D_CBaseFilter* filter, const char16_t* name)
      : D_CBasePin(objectName, filter, name, PINDIR_OUTPUT) {}
  HRESULT CompleteConnect(IPin* receive) override;
  HRESULT BreakConnect() override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  // Buffer count and size for the allocator.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, int32_t* count, int32_t* size);
  // Picks the allocator: the downstream pin's, else a new memory allocator.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** out);
  HRESULT GetDeliveryBuffer(IMediaSample** out);
  HRESULT Deliver(IMediaSample* sample);
  // Writes at most capacity bytes at data and returns the count, or -1 when
  // the data could not be had; sets the sample's times.
  using SampleFill = std::function<int32_t(uint8_t* data, int32_t capacity, REFERENCE_TIME* start,
                                           REFERENCE_TIME* stop)>;
  // A buffer from the allocator, filled, timed, delivered and released.
  SampleHandoff DeliverFilled(const SampleFill& fill);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // Input-side calls never reach an output pin.
  HRESULT EndOfStream() override { return E_UNEXPECTED; }
  HRESULT BeginFlush() override { return E_UNEXPECTED; }
  HRESULT EndFlush() override { return E_UNEXPECTED; }
  IMemAllocator* Allocator() const { return allocator_; }

 protected:
  IMemAllocator* allocator_ = nullptr;  // references
  IMemInputPin* input_ = nullptr;
};

class D_CBaseInputPin : public D_CBasePin, public IMemInputPin {
 public:
  D_CBaseInputPin(const char* objectName, D_CBaseFilter* filter, const char16_t* name)
      : D_CBasePin(objectName, filter, name, PINDIR_INPUT) {}
  ~D_CBaseInputPin() override;
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  ULONG AddRef() override { return D_CBasePin::AddRef(); }
  ULONG Release() override { return D_CBasePin::Release(); }
  HRESULT GetAllocator(IMemAllocator** out) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, int readOnly) override;
  HRESULT GetAllocatorRequirements(int32_t*, int32_t*) override { return E_NOTIMPL; }
  // Refuses while stopped or flushing; a class adds its work.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT BreakConnect() override;
  IMemAllocator* Allocator() const { return allocator_; }

 protected:
  IMemAllocator* allocator_ = nullptr;
};

class D_CBaseFilter : public IBaseFilter, public D_CUnknown {
 public:
  D_CBaseFilter(const char* objectName, const GUID& clsid) : D_CUnknown(objectName), clsid_(clsid) {}
  ~D_CBaseFilter() override;
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(uint32_t ms, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
  HRESULT EnumPins(IEnumPins** out) override;
  HRESULT QueryFilterInfo(FILTER_INFO* out) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) override;
  HRESULT GetClassID(GUID* out) override;

  virtual int GetPinCount() = 0;
  virtual D_CBasePin* GetPin(int n) = 0;
  // To the graph's event sink.
  HRESULT NotifyEvent(int32_t code, intptr_t p1, intptr_t p2);
  FILTER_STATE State() const { return state_.load(); }
  std::recursive_mutex& FilterLock() { return lock_; }
  REFERENCE_TIME StartTime() const { return start_; }
  IReferenceClock* Clock() const { return clock_; }

 protected:
  std::recursive_mutex lock_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  IReferenceClock* clock_ = nullptr;  // a reference
  IFilterGraph* graph_ = nullptr;     // not a reference
  IMediaEventSink* sink_ = nullptr;   // not a reference
  std::u16string name_;
  GUID clsid_;
  REFERENCE_TIME start_ = 0;
};

// ---- filters with a streaming thread ----
// Pushes from a thread of its own: it starts when the filter leaves the stopped
// state ready to stream; Stop sets quit, decommits the outputs' allocators (a
// wait for a buffer ends) and joins it. A class's destructor joins it too
// (JoinStream), before the members the thread uses go.
class StreamingFilter : public D_CBaseFilter {
 public:
  using D_CBaseFilter::D_CBaseFilter;
  HRESULT Pause() override;
  HRESULT Stop() override;

 protected:
  virtual bool ReadyToStream() = 0;
  virtual void Stream() = 0;  // on the thread; ends soon after quit_ is set
  virtual void DecommitOutputs() = 0;
  void JoinStream() {
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> quit_{false};

 private:
  std::thread thread_;
};

// ---- the in-place transform ----
class D_CTransInPlaceFilter;

class D_CTransInPlaceInputPin : public D_CBaseInputPin {
 public:
  D_CTransInPlaceInputPin(const char* objectName, D_CTransInPlaceFilter* filter, const char16_t* name);
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT CompleteConnect(IPin* receive) override;

 protected:
  D_CTransInPlaceFilter* transform_;
};

class D_CTransInPlaceOutputPin : public D_CBaseOutputPin {
 public:
  D_CTransInPlaceOutputPin(const char* objectName, D_CTransInPlaceFilter* filter, const char16_t* name);
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT GetMediaType(int position, D_CMediaType* mt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** out) override;
  HRESULT QueryInterface(const GUID& iid, void** out) override;

 protected:
  D_CTransInPlaceFilter* transform_;
};

class D_CTransInPlaceFilter : public D_CBaseFilter {
 public:
  D_CTransInPlaceFilter(const char* objectName, const GUID& clsid);
  ~D_CTransInPlaceFilter() override;
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  int GetPinCount() override { return 2; }
  D_CBasePin* GetPin(int n) override;
  virtual HRESULT CheckInputType(const D_CMediaType* mt) = 0;
  virtual HRESULT Transform(IMediaSample* sample) = 0;
  // Transform, then delivery downstream (S_FALSE from Transform drops the sample).
  virtual HRESULT Receive(IMediaSample* sample);
  D_CTransInPlaceInputPin* InputPin() { return input_; }
  D_CTransInPlaceOutputPin* OutputPin() { return output_; }

 protected:
  // A copy of the sample in a buffer of the output's allocator, or null.
  IMediaSample* Copy(IMediaSample* source);
  D_CTransInPlaceInputPin* input_ = nullptr;
  D_CTransInPlaceOutputPin* output_ = nullptr;
};

// ---- renderers ----
class D_CBaseRenderer;

class D_CRendererInputPin : public D_CBaseInputPin {
 public:
  D_CRendererInputPin(D_CBaseRenderer* renderer, const char16_t* name);
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT SetMediaType(const D_CMediaType* mt) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 private:
  D_CBaseRenderer* renderer_;
};

// Renders each sample when its time comes on the filter's clock, or at once
// without a clock; waits in real time. End of stream gives EC_COMPLETE once
// running. Seeking is passed to the pin upstream.
class D_CBaseRenderer : public D_CBaseFilter, public IMediaSeeking {
 public:
  D_CBaseRenderer(const GUID& clsid, const char* objectName);
  ~D_CBaseRenderer() override;
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override;
  int GetPinCount() override { return 1; }
  D_CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  virtual HRESULT CheckMediaType(const D_CMediaType* mt) = 0;
  virtual HRESULT SetMediaType(const D_CMediaType*) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual void OnStopStreaming() {}
  virtual void OnStartStreaming() {}
  virtual void OnRunning(bool) {}  // true on Run, false on Pause from running
  // Whether samples wait for their time on the clock (else they render at once).
  virtual bool ScheduledByClock() const { return true; }

  HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  void BeginFlush();
  void EndFlush();
  // Stream time of the last rendered sample's end.
  REFERENCE_TIME LastSampleEnd() const { return lastEnd_.load(); }

  HRESULT GetDuration(REFERENCE_TIME* out) override;
  HRESULT GetStopPosition(REFERENCE_TIME* out) override;
  HRESULT GetCurrentPosition(REFERENCE_TIME* out) override;
  HRESULT SetPositions(REFERENCE_TIME* current, uint32_t cf, REFERENCE_TIME* stop, uint32_t sf) override;
  D_CRendererInputPin* InputPin() { return input_; }

 protected:
  IMediaSeeking* Upstream();  // a reference, or null
  // Waits until running (or a way out); false when the sample is not to be rendered.
  bool WaitForRun(std::unique_lock<std::mutex>& l);
  // For a DoRenderSample that waits on something outside the filter (room in a
  // device's buffer): a real-time wait of at most ms with the render lock let
  // go, so that Pause, Run and Stop get through; also from EndOfStream. False
  // once stopping or flushing (the sample is given up); a paused renderer goes
  // on waiting. Streaming thread only.
  bool WaitWhileRendering(uint32_t ms);
  D_CRendererInputPin* input_ = nullptr;
  std::mutex renderLock_;
  std::condition_variable stateChanged_;
  OsEvent* wake_ = nullptr;  // set on stop, flush and run
  bool eosPending_ = false, eosSent_ = false;
  std::atomic<REFERENCE_TIME> lastEnd_{0};

 private:
  std::atomic<bool> stopping_{false};                 // from Stop's start until the state is stopped
  std::unique_lock<std::mutex>* rendering_ = nullptr;  // Receive's lock during DoRenderSample (streaming thread)
};

class D_CBaseVideoRenderer : public D_CBaseRenderer {
 public:
  using D_CBaseRenderer::D_CBaseRenderer;
};

// ---- pull-mode source ----
// A seekable byte stream behind a pull-mode source pin.
class PullSourceStream {
 public:
  virtual ~PullSourceStream() = default;
  virtual HRESULT SetPointer(int64_t position) = 0;  // S_FALSE outside the stream
  virtual HRESULT Read(uint8_t* buffer, uint32_t bytes, int align, uint32_t* read) = 0;
  virtual int64_t Size(int64_t* available) = 0;
  virtual uint32_t Alignment() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class PullSourceFilter;

// The input pin of a filter that pulls: takes MEDIATYPE_Stream of one subtype
// (or GUID_NULL) and holds the upstream pin's IAsyncReader while connected.
// A filter's pin reads it in CompleteConnect.
class PullReaderInputPin : public D_CBasePin {
 public:
  PullReaderInputPin(const char* objectName, D_CBaseFilter* filter, const GUID& subtype)
      : D_CBasePin(objectName, filter, u"Input", PINDIR_INPUT), subtype_(subtype) {}
  ~PullReaderInputPin() override;
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT EndOfStream() override { return E_UNEXPECTED; }
  HRESULT BeginFlush() override { return E_UNEXPECTED; }
  HRESULT EndFlush() override { return E_UNEXPECTED; }
  IAsyncReader* Reader() const { return reader_; }

 protected:
  IAsyncReader* reader_ = nullptr;  // a reference

 private:
  GUID subtype_;
};

// The output pin: IAsyncReader over the stream, with one I/O worker thread
// that serves requests; it is joined by flush, stop and destruction.
class PullSourceOutputPin final : public D_CBasePin, public IAsyncReader {
 public:
  PullSourceOutputPin(PullSourceFilter* filter, const char16_t* name);
  ~PullSourceOutputPin() override;
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  ULONG AddRef() override { return D_CBasePin::AddRef(); }
  ULONG Release() override { return D_CBasePin::Release(); }
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT GetMediaType(int position, D_CMediaType* mt) override;
  HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) override;
  HRESULT EndOfStream() override { return E_UNEXPECTED; }
  HRESULT Inactive() override;

  HRESULT Request(IMediaSample* sample, int64_t position, int32_t length, uintptr_t user) override;
  HRESULT WaitForNext(uint32_t ms, IMediaSample** sample, uintptr_t* user) override;
  HRESULT SyncRead(int64_t position, int32_t length, uint8_t* buffer, int32_t* read) override;
  HRESULT Length(int64_t* total, int64_t* available) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 private:
  struct Job {
    IMediaSample* sample;
    int64_t position;
    int32_t length;
    uintptr_t user;
    HRESULT result;
  };
  void Worker();
  void StopWorker();
  PullSourceFilter* source_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> pending_, done_;
  std::thread worker_;
  bool quit_ = false, flushingReader_ = false;
};

class PullSourceFilter : public D_CBaseFilter {
 public:
  // The stream is not owned; the type is copied as the output type.
  PullSourceFilter(const char* objectName, const GUID& clsid, PullSourceStream* stream, const AM_MEDIA_TYPE* mt);
  ~PullSourceFilter() override;
  int GetPinCount() override { return 1; }
  D_CBasePin* GetPin(int n) override;
  PullSourceStream* Stream() const { return stream_; }
  const D_CMediaType& OutputType() const { return type_; }

 protected:
  PullSourceStream* stream_;
  D_CMediaType type_;
  PullSourceOutputPin* pin_ = nullptr;
};
