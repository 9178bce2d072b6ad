// The in-place transform, the renderers and the pull-mode source.
#include <cstring>

#include "platform/dshow/dshow_base.h"

// ---- in-place transform ----
D_CTransInPlaceInputPin::D_CTransInPlaceInputPin(const char* objectName, D_CTransInPlaceFilter* filter,
                                                 const char16_t* name)
    : D_CBaseInputPin(objectName, filter, name), transform_(filter) {}

HRESULT D_CTransInPlaceInputPin::CheckMediaType(const D_CMediaType* mt) { return transform_->CheckInputType(mt); }

HRESULT D_CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  IPin* down = transform_->OutputPin()->GetConnected();
  if (down) return down->EnumMediaTypes(out);
  return D_CBaseInputPin::EnumMediaTypes(out);
}

HRESULT D_CTransInPlaceInputPin::Receive(IMediaSample* sample) {
  const HRESULT hr = D_CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return transform_->Receive(sample);
}

HRESULT D_CTransInPlaceInputPin::EndOfStream() {
  const HRESULT hr = D_CBaseInputPin::EndOfStream();
  if (hr != S_OK) return hr;
  return transform_->OutputPin()->IsConnected() ? transform_->OutputPin()->DeliverEndOfStream() : S_OK;
}

HRESULT D_CTransInPlaceInputPin::BeginFlush() {
  D_CBaseInputPin::BeginFlush();
  if (transform_->OutputPin()->IsConnected()) transform_->OutputPin()->DeliverBeginFlush();
  return S_OK;
}

HRESULT D_CTransInPlaceInputPin::EndFlush() {
  if (transform_->OutputPin()->IsConnected()) transform_->OutputPin()->DeliverEndFlush();
  return D_CBaseInputPin::EndFlush();
}

HRESULT D_CTransInPlaceInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  D_CBasePin::NewSegment(start, stop, rate);
  if (transform_->OutputPin()->IsConnected()) transform_->OutputPin()->DeliverNewSegment(start, stop, rate);
  return S_OK;
}

HRESULT D_CTransInPlaceInputPin::CompleteConnect(IPin* receive) { return D_CBaseInputPin::CompleteConnect(receive); }

D_CTransInPlaceOutputPin::D_CTransInPlaceOutputPin(const char* objectName, D_CTransInPlaceFilter* filter,
                                                   const char16_t* name)
    : D_CBaseOutputPin(objectName, filter, name), transform_(filter) {}

HRESULT D_CTransInPlaceOutputPin::CheckMediaType(const D_CMediaType* mt) {
  D_CTransInPlaceInputPin* in = transform_->InputPin();
  if (!in->IsConnected()) return VFW_E_NOT_CONNECTED;
  return *mt == in->CurrentMediaType() ? S_OK : S_FALSE;
}

HRESULT D_CTransInPlaceOutputPin::GetMediaType(int position, D_CMediaType* mt) {
  D_CTransInPlaceInputPin* in = transform_->InputPin();
  if (position < 0) return E_INVALIDARG;
  if (!in->IsConnected() || position > 0) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(in->CurrentMediaType());
}

HRESULT D_CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  if (!transform_->InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  return D_CBaseOutputPin::EnumMediaTypes(out);
}

// The upstream allocator goes on downstream, so that nothing is copied.
HRESULT D_CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** out) {
  IMemAllocator* up = transform_->InputPin()->Allocator();
  if (up && SUCCEEDED(pin->NotifyAllocator(up, 0))) {
    up->AddRef();
    *out = up;
    return S_OK;
  }
  return D_CBaseOutputPin::DecideAllocator(pin, out);
}

HRESULT D_CTransInPlaceOutputPin::QueryInterface(const GUID& iid, void** out) {
  // Seeking goes on upstream.
  if (iid == IID_IMediaSeeking) {
    IPin* up = transform_->InputPin()->GetConnected();
    if (!up) {
      if (out) *out = nullptr;
      return E_NOINTERFACE;
    }
    return up->QueryInterface(iid, out);
  }
  return D_CBaseOutputPin::QueryInterface(iid, out);
}

D_CTransInPlaceFilter::D_CTransInPlaceFilter(const char* objectName, const GUID& clsid)
    : D_CBaseFilter(objectName, clsid) {}

D_CTransInPlaceFilter::~D_CTransInPlaceFilter() {
  delete input_;
  delete output_;
}

HRESULT D_CTransInPlaceFilter::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IMediaSeeking) return output_->QueryInterface(iid, out);
  return D_CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

D_CBasePin* D_CTransInPlaceFilter::GetPin(int n) {
  if (n == 0) return input_;
  if (n == 1) return output_;
  return nullptr;
}

IMediaSample* D_CTransInPlaceFilter::Copy(IMediaSample* source) {
  IMediaSample* dest = nullptr;
  if (FAILED(output_->GetDeliveryBuffer(&dest)) || !dest) return nullptr;
  const int32_t n = source->GetActualDataLength();
  uint8_t *from = nullptr, *to = nullptr;
  if (n > dest->GetSize() || FAILED(source->GetPointer(&from)) || FAILED(dest->GetPointer(&to))) {
    dest->Release();
    return nullptr;
  }
  std::memcpy(to, from, static_cast<size_t>(n));
  dest->SetActualDataLength(n);
  REFERENCE_TIME a = 0, b = 0;
  if (source->GetTime(&a, &b) == S_OK) dest->SetTime(&a, &b);
  dest->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
  return dest;
}

HRESULT D_CTransInPlaceFilter::Receive(IMediaSample* sample) {
  IMediaSample* work = sample;
  IMediaSample* copy = nullptr;
  if (output_->IsConnected() && input_->Allocator() != output_->Allocator()) {
    copy = Copy(sample);
    if (!copy) return E_UNEXPECTED;
    work = copy;
  }
  HRESULT hr = Transform(work);
  if (SUCCEEDED(hr)) {
    if (hr == S_OK && output_->IsConnected()) {
      hr = output_->Deliver(work);
    } else {
      hr = S_OK;
    }
  }
  if (copy) copy->Release();
  return hr;
}

// ---- renderers ----
D_CRendererInputPin::D_CRendererInputPin(D_CBaseRenderer* renderer, const char16_t* name)
    : D_CBaseInputPin("Renderer input pin", renderer, name), renderer_(renderer) {}

HRESULT D_CRendererInputPin::CheckMediaType(const D_CMediaType* mt) { return renderer_->CheckMediaType(mt); }

HRESULT D_CRendererInputPin::SetMediaType(const D_CMediaType* mt) {
  const HRESULT hr = D_CBaseInputPin::SetMediaType(mt);
  return FAILED(hr) ? hr : renderer_->SetMediaType(mt);
}

HRESULT D_CRendererInputPin::Receive(IMediaSample* sample) {
  const HRESULT hr = D_CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return renderer_->Receive(sample);
}

HRESULT D_CRendererInputPin::EndOfStream() {
  const HRESULT hr = D_CBaseInputPin::EndOfStream();
  if (hr != S_OK) return hr;
  return renderer_->EndOfStream();
}

HRESULT D_CRendererInputPin::BeginFlush() {
  D_CBaseInputPin::BeginFlush();
  renderer_->BeginFlush();
  return S_OK;
}

HRESULT D_CRendererInputPin::EndFlush() {
  renderer_->EndFlush();
  return D_CBaseInputPin::EndFlush();
}

D_CBaseRenderer::D_CBaseRenderer(const GUID& clsid, const char* objectName)
    : D_CBaseFilter(objectName, clsid),
      input_(new D_CRendererInputPin(this, u"In")),
      wake_(CreateOsEvent(false, false)) {}

D_CBaseRenderer::~D_CBaseRenderer() {
  delete input_;
  CloseOsEvent(wake_);
}

HRESULT D_CBaseRenderer::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), out);
  return D_CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

D_CBasePin* D_CBaseRenderer::GetPin(int n) { return n == 0 ? input_ : nullptr; }

HRESULT D_CBaseRenderer::Stop() {
  // A sample waiting in DoRenderSample gives up at once, rather than take the
  // lock again between its waits.
  stopping_ = true;
  SetOsEvent(wake_);
  {
    std::lock_guard<std::mutex> l(renderLock_);
    D_CBaseFilter::Stop();
    eosPending_ = eosSent_ = false;
    stopping_ = false;
  }
  stateChanged_.notify_all();
  SetOsEvent(wake_);
  OnStopStreaming();
  return S_OK;
}

HRESULT D_CBaseRenderer::Pause() {
  bool starting, wasRunning;
  {
    std::lock_guard<std::mutex> l(renderLock_);
    starting = state_ == State_Stopped;
    wasRunning = state_ == State_Running;
    const HRESULT hr = D_CBaseFilter::Pause();
    if (FAILED(hr)) return hr;
  }
  if (starting) OnStartStreaming();
  if (wasRunning) OnRunning(false);
  stateChanged_.notify_all();
  SetOsEvent(wake_);
  return S_OK;
}

HRESULT D_CBaseRenderer::Run(REFERENCE_TIME start) {
  bool starting;
  bool complete = false;
  {
    std::lock_guard<std::mutex> l(renderLock_);
    starting = state_ == State_Stopped;
    const HRESULT hr = D_CBaseFilter::Run(start);
    if (FAILED(hr)) return hr;
    if (eosPending_ && !eosSent_) complete = eosSent_ = true;
  }
  if (starting) OnStartStreaming();
  OnRunning(true);
  if (complete) NotifyEvent(EC_COMPLETE, S_OK, 0);
  stateChanged_.notify_all();
  SetOsEvent(wake_);
  return S_OK;
}

bool D_CBaseRenderer::WaitForRun(std::unique_lock<std::mutex>& l) {
  stateChanged_.wait(l, [&] { return state_ != State_Paused || input_->IsFlushing(); });
  return state_ == State_Running && !input_->IsFlushing();
}

HRESULT D_CBaseRenderer::Receive(IMediaSample* sample) {
  std::unique_lock<std::mutex> l(renderLock_);
  for (;;) {
    if (!WaitForRun(l)) return state_ == State_Stopped ? VFW_E_WRONG_STATE : S_FALSE;
    REFERENCE_TIME a = 0, b = 0;
    if (!clock_ || !ScheduledByClock() || sample->GetTime(&a, &b) != S_OK) break;
    REFERENCE_TIME now = 0;
    clock_->GetTime(&now);
    const REFERENCE_TIME due = start_ + a;
    if (now >= due) break;
    // Real-time wait, bounded so that a state change is seen.
    REFERENCE_TIME ms = (due - now + 9999) / 10000;
    if (ms > 100) ms = 100;
    l.unlock();
    WaitOsEvent(wake_, static_cast<uint32_t>(ms));
    l.lock();
  }
  rendering_ = &l;
  const HRESULT hr = DoRenderSample(sample);
  rendering_ = nullptr;
  REFERENCE_TIME a = 0, b = 0;
  if (sample->GetTime(&a, &b) == S_OK) lastEnd_ = input_->CurrentStartTime() + b;
  return hr;
}

bool D_CBaseRenderer::WaitWhileRendering(uint32_t ms) {
  auto goOn = [&] { return !stopping_ && state_ != State_Stopped && !input_->IsFlushing(); };
  if (!goOn()) return false;
  if (rendering_) rendering_->unlock();
  WaitOsEvent(wake_, ms);
  if (rendering_) rendering_->lock();
  return goOn();
}

HRESULT D_CBaseRenderer::EndOfStream() {
  bool complete = false;
  {
    std::lock_guard<std::mutex> l(renderLock_);
    if (state_ == State_Stopped) return VFW_E_WRONG_STATE;
    eosPending_ = true;
    if (state_ == State_Running && !eosSent_) complete = eosSent_ = true;
  }
  if (complete) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

void D_CBaseRenderer::BeginFlush() {
  { std::lock_guard<std::mutex> l(renderLock_); }
  stateChanged_.notify_all();
  SetOsEvent(wake_);
}

void D_CBaseRenderer::EndFlush() {
  std::lock_guard<std::mutex> l(renderLock_);
  eosPending_ = eosSent_ = false;
}

IMediaSeeking* D_CBaseRenderer::Upstream() {
  IPin* up = input_->GetConnected();
  IMediaSeeking* s = nullptr;
  if (!up || FAILED(up->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s)))) return nullptr;
  return s;
}

#define PASS_UP(call)                       \
  IMediaSeeking* s = Upstream();            \
  if (!s) return E_NOTIMPL;                 \
  const HRESULT hr = s->call;               \
  s->Release();                             \
  return hr

HRESULT D_CBaseRenderer::GetDuration(REFERENCE_TIME* out) { PASS_UP(GetDuration(out)); }
HRESULT D_CBaseRenderer::GetStopPosition(REFERENCE_TIME* out) { PASS_UP(GetStopPosition(out)); }
HRESULT D_CBaseRenderer::GetCurrentPosition(REFERENCE_TIME* out) {
  if (!out) return E_POINTER;
  *out = lastEnd_;
  return S_OK;
}
HRESULT D_CBaseRenderer::SetPositions(REFERENCE_TIME* current, uint32_t cf, REFERENCE_TIME* stop, uint32_t sf) {
  if (current && (cf & AM_SEEKING_AbsolutePositioning)) lastEnd_ = *current;
  PASS_UP(SetPositions(current, cf, stop, sf));
}
#undef PASS_UP

// ---- pull-mode source ----
PullSourceOutputPin::PullSourceOutputPin(PullSourceFilter* filter, const char16_t* name)
    : D_CBasePin("Pull source output pin", filter, name, PINDIR_OUTPUT), source_(filter) {}

PullSourceOutputPin::~PullSourceOutputPin() { StopWorker(); }

HRESULT PullSourceOutputPin::QueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IAsyncReader) return GetInterface(static_cast<IAsyncReader*>(this), out);
  return D_CBasePin::QueryInterface(iid, out);
}

HRESULT PullSourceOutputPin::CheckMediaType(const D_CMediaType* mt) {
  return *mt == source_->OutputType() ? S_OK : S_FALSE;
}

HRESULT PullSourceOutputPin::GetMediaType(int position, D_CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(source_->OutputType());
}

// The reader offers its one type; the other side pulls through IAsyncReader.
HRESULT PullSourceOutputPin::Connect(IPin* receive, const AM_MEDIA_TYPE* mt) {
  if (!receive) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (mt) {
    const D_CMediaType want(*mt);
    if (!want.MatchesPartial(source_->OutputType())) return VFW_E_NO_ACCEPTABLE_TYPES;
  }
  connected_ = receive;
  connected_->AddRef();
  mt_.Set(source_->OutputType());
  const HRESULT hr = receive->ReceiveConnection(this, &source_->OutputType());
  if (SUCCEEDED(hr)) return S_OK;
  connected_->Release();
  connected_ = nullptr;
  mt_.InitMediaType();
  return hr;
}

HRESULT PullSourceOutputPin::Inactive() {
  StopWorker();
  return S_OK;
}

void PullSourceOutputPin::StopWorker() {
  std::thread t;
  {
    std::lock_guard<std::mutex> l(m_);
    quit_ = true;
    t = std::move(worker_);
  }
  cv_.notify_all();
  if (t.joinable()) t.join();
  std::lock_guard<std::mutex> l(m_);
  // Requests never served go back as failed.
  for (Job& j : pending_) {
    j.result = VFW_E_WRONG_STATE;
    done_.push_back(j);
  }
  pending_.clear();
  quit_ = false;
  cv_.notify_all();
}

void PullSourceOutputPin::Worker() {
  std::unique_lock<std::mutex> l(m_);
  for (;;) {
    cv_.wait(l, [&] { return quit_ || !pending_.empty(); });
    if (quit_) return;
    Job j = pending_.front();
    pending_.pop_front();
    l.unlock();
    uint8_t* p = nullptr;
    int32_t got = 0;
    j.result = j.sample->GetPointer(&p);
    if (SUCCEEDED(j.result)) j.result = SyncRead(j.position, j.length, p, &got);
    if (SUCCEEDED(j.result)) j.sample->SetActualDataLength(got);
    const REFERENCE_TIME a = j.position * UNITS, b = (j.position + got) * UNITS;
    j.sample->SetTime(&a, &b);
    l.lock();
    done_.push_back(j);
    cv_.notify_all();
  }
}

HRESULT PullSourceOutputPin::Request(IMediaSample* sample, int64_t position, int32_t length, uintptr_t user) {
  if (!sample) return E_POINTER;
  if (position < 0 || length < 0 || length > sample->GetSize()) return E_INVALIDARG;
  std::lock_guard<std::mutex> l(m_);
  if (flushingReader_) return VFW_E_WRONG_STATE;
  if (!worker_.joinable()) {
    quit_ = false;
    worker_ = std::thread([this] { Worker(); });
  }
  pending_.push_back(Job{sample, position, length, user, S_OK});
  cv_.notify_all();
  return S_OK;
}

HRESULT PullSourceOutputPin::WaitForNext(uint32_t ms, IMediaSample** sample, uintptr_t* user) {
  if (!sample || !user) return E_POINTER;
  *sample = nullptr;
  std::unique_lock<std::mutex> l(m_);
  if (!cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return !done_.empty(); })) return E_ABORT;
  Job j = done_.front();
  done_.pop_front();
  *sample = j.sample;
  *user = j.user;
  return j.result;
}

HRESULT PullSourceOutputPin::SyncRead(int64_t position, int32_t length, uint8_t* buffer, int32_t* read) {
  if (!buffer || !read) return E_POINTER;
  *read = 0;
  if (length < 0) return E_INVALIDARG;
  PullSourceStream* s = source_->Stream();
  s->Lock();
  HRESULT hr = s->SetPointer(position);
  uint32_t got = 0;
  if (hr == S_OK) hr = s->Read(buffer, static_cast<uint32_t>(length), 0, &got);
  s->Unlock();
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return S_FALSE;
  *read = static_cast<int32_t>(got);
  return got == static_cast<uint32_t>(length) ? S_OK : S_FALSE;
}

HRESULT PullSourceOutputPin::Length(int64_t* total, int64_t* available) {
  if (!total || !available) return E_POINTER;
  PullSourceStream* s = source_->Stream();
  s->Lock();
  *total = s->Size(available);
  s->Unlock();
  return S_OK;
}

HRESULT PullSourceOutputPin::BeginFlush() {
  std::lock_guard<std::mutex> l(m_);
  flushingReader_ = true;
  for (Job& j : pending_) {
    j.result = VFW_E_WRONG_STATE;
    done_.push_back(j);
  }
  pending_.clear();
  cv_.notify_all();
  return S_OK;
}

HRESULT PullSourceOutputPin::EndFlush() {
  std::lock_guard<std::mutex> l(m_);
  flushingReader_ = false;
  return S_OK;
}

PullSourceFilter::PullSourceFilter(const char* objectName, const GUID& clsid, PullSourceStream* stream,
                                   const AM_MEDIA_TYPE* mt)
    : D_CBaseFilter(objectName, clsid), stream_(stream), pin_(new PullSourceOutputPin(this, u"Output")) {
  if (mt) type_.Set(*mt);
}

PullSourceFilter::~PullSourceFilter() { delete pin_; }

D_CBasePin* PullSourceFilter::GetPin(int n) { return n == 0 ? pin_ : nullptr; }
