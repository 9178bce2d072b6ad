#include "platform/dshow/dshow_base.h"

#include <cstdlib>
#include <cstring>

// ---- reference counting ----
HRESULT D_CUnknown::NonDelegatingQueryInterface(const GUID&, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG D_CUnknown::NonDelegatingRelease() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT GetInterface(dshow::IUnknown* iface, void** out) {
  if (!out) return E_POINTER;
  *out = iface;
  iface->AddRef();
  return S_OK;
}

// ---- media types ----
void FreeMediaType(AM_MEDIA_TYPE& mt) {
  std::free(mt.pbFormat);
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  if (mt.pUnk) mt.pUnk->Release();
  mt.pUnk = nullptr;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return;
  FreeMediaType(*mt);
  std::free(mt);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from) {
  *to = from;
  to->pbFormat = nullptr;
  to->cbFormat = 0;
  if (from.cbFormat && from.pbFormat) {
    to->pbFormat = static_cast<uint8_t*>(std::malloc(from.cbFormat));
    if (!to->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
    to->cbFormat = from.cbFormat;
  }
  if (to->pUnk) to->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& mt) {
  auto* p = static_cast<AM_MEDIA_TYPE*>(std::malloc(sizeof(AM_MEDIA_TYPE)));
  if (!p) return nullptr;
  if (FAILED(CopyMediaType(p, mt))) {
    std::free(p);
    return nullptr;
  }
  return p;
}

bool operator==(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  if (!(a.majortype == b.majortype) || !(a.subtype == b.subtype) || !(a.formattype == b.formattype)) return false;
  if (a.cbFormat != b.cbFormat) return false;
  return a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

D_CMediaType::D_CMediaType() : AM_MEDIA_TYPE{} { InitMediaType(); }
D_CMediaType::D_CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{} { Set(other); }
D_CMediaType::D_CMediaType(const D_CMediaType& other) : AM_MEDIA_TYPE{} { Set(other); }
D_CMediaType& D_CMediaType::operator=(const D_CMediaType& other) {
  if (this != &other) Set(other);
  return *this;
}
D_CMediaType::~D_CMediaType() { FreeMediaType(*this); }

void D_CMediaType::InitMediaType() {
  FreeMediaType(*this);
  *static_cast<AM_MEDIA_TYPE*>(this) = AM_MEDIA_TYPE{};
  bFixedSizeSamples = 1;
  lSampleSize = 1;
}

HRESULT D_CMediaType::Set(const AM_MEDIA_TYPE& other) {
  if (&other == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT hr = CopyMediaType(this, other);
  if (FAILED(hr)) InitMediaType();
  return hr;
}

bool D_CMediaType::SetFormat(const void* data, uint32_t size) {
  ResetFormatBuffer();
  if (size == 0) return true;
  pbFormat = static_cast<uint8_t*>(std::malloc(size));
  if (!pbFormat) return false;
  std::memcpy(pbFormat, data, size);
  cbFormat = size;
  return true;
}

void D_CMediaType::ResetFormatBuffer() {
  std::free(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

bool D_CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

bool D_CMediaType::MatchesPartial(const AM_MEDIA_TYPE& other) const {
  if (!(majortype == GUID_NULL) && !(majortype == other.majortype)) return false;
  if (!(subtype == GUID_NULL) && !(subtype == other.subtype)) return false;
  if (!(formattype == GUID_NULL)) {
    if (!(formattype == other.formattype)) return false;
    if (cbFormat != other.cbFormat) return false;
    if (cbFormat && std::memcmp(pbFormat, other.pbFormat, cbFormat) != 0) return false;
  }
  return true;
}

// ---- enumerators ----
HRESULT D_CEnumMediaTypes::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IUnknown) return GetInterface(static_cast<IEnumMediaTypes*>(this), out);
  return D_CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT D_CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) {
  if (!out) return E_POINTER;
  ULONG n = 0;
  while (n < count && pos_ < types_.size()) {
    out[n] = CreateMediaType(types_[pos_]);
    if (!out[n]) break;
    ++pos_;
    ++n;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT D_CEnumMediaTypes::Skip(ULONG count) {
  pos_ += count;
  if (pos_ > types_.size()) pos_ = types_.size();
  return pos_ < types_.size() ? S_OK : S_FALSE;
}

// ---- samples ----
D_CMediaSample::D_CMediaSample(D_CMemAllocator* owner, int32_t size)
    : owner_(owner), data_(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1))), size_(data_ ? size : 0) {}

D_CMediaSample::~D_CMediaSample() { std::free(data_); }

HRESULT D_CMediaSample::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample) return GetInterface(this, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG D_CMediaSample::Release() {
  const ULONG n = --refs_;
  if (n == 0) owner_->ReturnSample(this);
  return n;
}

HRESULT D_CMediaSample::GetPointer(uint8_t** out) {
  if (!out) return E_POINTER;
  *out = data_;
  return S_OK;
}

HRESULT D_CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!timeValid_) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start) *start = start_;
  if (stop) *stop = stopValid_ ? stop_ : start_ + 1;
  return S_OK;
}

HRESULT D_CMediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop) {
  timeValid_ = start != nullptr;
  stopValid_ = start && stop;
  if (start) start_ = *start;
  if (stop) stop_ = *stop;
  return S_OK;
}

HRESULT D_CMediaSample::SetActualDataLength(int32_t length) {
  if (length < 0 || length > size_) return E_INVALIDARG;
  actual_ = length;
  return S_OK;
}

void D_CMediaSample::ResetProperties() {
  actual_ = 0;
  timeValid_ = stopValid_ = discontinuity_ = false;
}

// ---- the memory allocator ----
D_CMemAllocator::~D_CMemAllocator() {
  for (D_CMediaSample* s : all_) delete s;
}

HRESULT D_CMemAllocator::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), out);
  return D_CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT D_CMemAllocator::SetProperties(int32_t count, int32_t size) {
  if (count < 1 || size < 1) return E_INVALIDARG;
  std::lock_guard<std::mutex> l(m_);
  if (committed_) return VFW_E_WRONG_STATE;
  count_ = count;
  size_ = size;
  return S_OK;
}

HRESULT D_CMemAllocator::GetProperties(int32_t* count, int32_t* size) {
  std::lock_guard<std::mutex> l(m_);
  if (count) *count = count_;
  if (size) *size = size_;
  return S_OK;
}

HRESULT D_CMemAllocator::Commit() {
  std::lock_guard<std::mutex> l(m_);
  if (committed_) return S_OK;
  if (count_ < 1) return VFW_E_WRONG_STATE;
  const bool allBack = free_.size() == all_.size();
  if (allBack && (all_.size() != static_cast<size_t>(count_) || (!all_.empty() && all_[0]->GetSize() != size_))) {
    for (D_CMediaSample* s : all_) delete s;
    all_.clear();
    free_.clear();
    for (int i = 0; i < count_; ++i) {
      auto* s = new (std::nothrow) D_CMediaSample(this, size_);
      if (!s || s->GetSize() != size_) {
        delete s;
        return E_OUTOFMEMORY;
      }
      all_.push_back(s);
      free_.push_back(s);
    }
  }
  committed_ = true;
  return S_OK;
}

HRESULT D_CMemAllocator::Decommit() {
  {
    std::lock_guard<std::mutex> l(m_);
    committed_ = false;
  }
  cv_.notify_all();
  return S_OK;
}

HRESULT D_CMemAllocator::GetBuffer(IMediaSample** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::unique_lock<std::mutex> l(m_);
  cv_.wait(l, [&] { return !committed_ || !free_.empty(); });
  if (!committed_) return VFW_E_NOT_COMMITTED;
  D_CMediaSample* s = free_.back();
  free_.pop_back();
  l.unlock();
  NonDelegatingAddRef();  // each sample out holds the allocator
  s->ResetProperties();
  s->AddRef();
  *out = s;
  return S_OK;
}

void D_CMemAllocator::ReturnSample(D_CMediaSample* s) {
  {
    std::lock_guard<std::mutex> l(m_);
    free_.push_back(s);
  }
  cv_.notify_all();
  NonDelegatingRelease();
}

// ---- pins ----
D_CBasePin::D_CBasePin(const char* objectName, D_CBaseFilter* filter, const char16_t* name, PIN_DIRECTION dir)
    : objectName_(objectName ? objectName : ""), filter_(filter), name_(name ? name : u""), dir_(dir) {}

D_CBasePin::~D_CBasePin() {
  if (connected_) connected_->Release();
}

HRESULT D_CBasePin::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), out);
  // Seeking asked of an output pin is the filter's.
  if (iid == IID_IMediaSeeking && dir_ == PINDIR_OUTPUT) return filter_->QueryInterface(iid, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG D_CBasePin::AddRef() { return filter_->AddRef(); }
ULONG D_CBasePin::Release() { return filter_->Release(); }

HRESULT D_CBasePin::GetMediaType(int, D_CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT D_CBasePin::SetMediaType(const D_CMediaType* mt) { return mt_.Set(*mt); }

HRESULT D_CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION d;
  if (FAILED(pin->QueryDirection(&d))) return E_FAIL;
  return d == dir_ ? VFW_E_CANNOT_CONNECT : S_OK;
}

HRESULT D_CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT D_CBasePin::BreakConnect() { return S_OK; }

HRESULT D_CBasePin::AttemptConnection(IPin* receive, const D_CMediaType* mt) {
  HRESULT hr = CheckConnect(receive);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  if (CheckMediaType(mt) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = receive;
  connected_->AddRef();
  hr = SetMediaType(mt);
  if (SUCCEEDED(hr)) hr = receive->ReceiveConnection(this, mt);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(receive);
    if (SUCCEEDED(hr)) return S_OK;
    receive->Disconnect();
  }
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  mt_.InitMediaType();
  return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT D_CBasePin::TryMediaTypes(IPin* receive, const D_CMediaType* filter, IEnumMediaTypes* e) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* t = nullptr;
    ULONG got = 0;
    if (e->Next(1, &t, &got) != S_OK || got != 1) break;
    D_CMediaType mt(*t);
    DeleteMediaType(t);
    if (filter && !filter->MatchesPartial(mt)) continue;
    const HRESULT hr = AttemptConnection(receive, &mt);
    if (SUCCEEDED(hr)) return hr;
    last = hr;
  }
  return last;
}

HRESULT D_CBasePin::AgreeMediaType(IPin* receive, const D_CMediaType* mt) {
  if (mt && !mt->IsPartiallySpecified()) return AttemptConnection(receive, mt);
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  IPin* sides[2] = {this, receive};
  for (IPin* side : sides) {
    IEnumMediaTypes* e = nullptr;
    if (FAILED(side->EnumMediaTypes(&e)) || !e) continue;
    const HRESULT hr = TryMediaTypes(receive, mt, e);
    e->Release();
    if (SUCCEEDED(hr)) return hr;
    last = hr;
  }
  return last;
}

HRESULT D_CBasePin::Connect(IPin* receive, const AM_MEDIA_TYPE* mt) {
  if (!receive) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (mt) {
    const D_CMediaType want(*mt);
    return AgreeMediaType(receive, &want);
  }
  return AgreeMediaType(receive, nullptr);
}

HRESULT D_CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const D_CMediaType type(*mt);
  if (CheckMediaType(&type) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = connector;
  connected_->AddRef();
  hr = SetMediaType(&type);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (SUCCEEDED(hr)) return S_OK;
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  mt_.InitMediaType();
  return hr;
}

HRESULT D_CBasePin::Disconnect() {
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (!connected_) return S_FALSE;
  if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  BreakConnect();
  IPin* other = connected_;
  connected_ = nullptr;
  mt_.InitMediaType();
  other->Release();
  return S_OK;
}

HRESULT D_CBasePin::ConnectedTo(IPin** out) {
  if (!out) return E_POINTER;
  *out = connected_;
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

HRESULT D_CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (!connected_) {
    *out = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(out, mt_);
}

HRESULT D_CBasePin::QueryPinInfo(PIN_INFO* out) {
  if (!out) return E_POINTER;
  out->pFilter = filter_;
  filter_->AddRef();
  out->dir = dir_;
  const size_t n = std::min<size_t>(name_.size(), 127);
  std::memcpy(out->achName, name_.data(), n * sizeof(char16_t));
  out->achName[n] = 0;
  return S_OK;
}

HRESULT D_CBasePin::QueryDirection(PIN_DIRECTION* out) {
  if (!out) return E_POINTER;
  *out = dir_;
  return S_OK;
}

HRESULT D_CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  const D_CMediaType t(*mt);
  return CheckMediaType(&t) == S_OK ? S_OK : S_FALSE;
}

HRESULT D_CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  std::vector<D_CMediaType> types;
  for (int i = 0;; ++i) {
    D_CMediaType t;
    if (GetMediaType(i, &t) != S_OK) break;
    types.push_back(t);
  }
  auto* e = new (std::nothrow) D_CEnumMediaTypes(std::move(types));
  if (!e) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

HRESULT D_CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  tStart_ = start;
  tStop_ = stop;
  rate_ = rate;
  return S_OK;
}

// ---- output pins ----
HRESULT D_CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = D_CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  if (input_) input_->Release();
  input_ = nullptr;
  hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

HRESULT D_CBaseOutputPin::DecideBufferSize(IMemAllocator*, int32_t* count, int32_t* size) {
  *count = 4;
  *size = 65536;
  return S_OK;
}

HRESULT D_CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** out) {
  IMemAllocator* a = nullptr;
  if (FAILED(pin->GetAllocator(&a)) || !a) {
    auto* own = new (std::nothrow) D_CMemAllocator();
    if (!own) return E_OUTOFMEMORY;
    own->NonDelegatingAddRef();
    a = own;
  }
  int32_t count = 0, size = 0;
  HRESULT hr = DecideBufferSize(a, &count, &size);
  if (SUCCEEDED(hr)) hr = a->SetProperties(count, size);
  if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(a, 0);
  if (FAILED(hr)) {
    a->Release();
    return hr;
  }
  *out = a;
  return S_OK;
}

HRESULT D_CBaseOutputPin::CompleteConnect(IPin*) {
  if (!input_) return VFW_E_NO_ALLOCATOR;
  return DecideAllocator(input_, &allocator_);
}

HRESULT D_CBaseOutputPin::BreakConnect() {
  if (allocator_) {
    allocator_->Decommit();
    allocator_->Release();
  }
  allocator_ = nullptr;
  if (input_) input_->Release();
  input_ = nullptr;
  return S_OK;
}

HRESULT D_CBaseOutputPin::Active() { return allocator_ ? allocator_->Commit() : S_OK; }
HRESULT D_CBaseOutputPin::Inactive() { return allocator_ ? allocator_->Decommit() : S_OK; }

HRESULT D_CBaseOutputPin::GetDeliveryBuffer(IMediaSample** out) {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(out);
}

HRESULT D_CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!input_) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

HRESULT D_CBaseOutputPin::DeliverEndOfStream() { return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT D_CBaseOutputPin::DeliverBeginFlush() { return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT D_CBaseOutputPin::DeliverEndFlush() { return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED; }
HRESULT D_CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  NewSegment(start, stop, rate);
  return connected_ ? connected_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

SampleHandoff D_CBaseOutputPin::DeliverFilled(const SampleFill& fill) {
  IMediaSample* sample = nullptr;
  if (FAILED(GetDeliveryBuffer(&sample)) || !sample) return SampleHandoff::kNoBuffer;
  uint8_t* data = nullptr;
  sample->GetPointer(&data);
  REFERENCE_TIME start = 0, stop = 0;
  const int32_t n = fill(data, sample->GetSize(), &start, &stop);
  if (n < 0) {
    sample->Release();
    return SampleHandoff::kNoData;
  }
  sample->SetActualDataLength(n);
  sample->SetTime(&start, &stop);
  const HRESULT hr = Deliver(sample);
  sample->Release();
  if (hr == S_OK) return SampleHandoff::kDelivered;
  if (hr == VFW_E_WRONG_STATE) return SampleHandoff::kStopped;
  return FAILED(hr) ? SampleHandoff::kFailed : SampleHandoff::kRefused;
}

// ---- filters with a streaming thread ----
HRESULT StreamingFilter::Pause() {
  std::lock_guard<std::recursive_mutex> l(lock_);
  const bool starting = state_ == State_Stopped;
  const HRESULT hr = D_CBaseFilter::Pause();
  if (SUCCEEDED(hr) && starting && ReadyToStream()) {
    quit_ = false;
    thread_ = std::thread([this] { Stream(); });
  }
  return hr;
}

HRESULT StreamingFilter::Stop() {
  std::lock_guard<std::recursive_mutex> l(lock_);
  quit_ = true;
  DecommitOutputs();
  JoinStream();
  return D_CBaseFilter::Stop();
}

// ---- pull-reader input pins ----
PullReaderInputPin::~PullReaderInputPin() {
  if (reader_) reader_->Release();
}

HRESULT PullReaderInputPin::CheckMediaType(const D_CMediaType* mt) {
  if (!(mt->majortype == MEDIATYPE_Stream)) return S_FALSE;
  return mt->subtype == subtype_ || mt->subtype == GUID_NULL ? S_OK : S_FALSE;
}

HRESULT PullReaderInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = D_CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  if (reader_) reader_->Release();
  reader_ = nullptr;
  hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_));
  return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

HRESULT PullReaderInputPin::BreakConnect() {
  if (reader_) reader_->Release();
  reader_ = nullptr;
  return S_OK;
}

// ---- input pins ----
D_CBaseInputPin::~D_CBaseInputPin() {
  if (allocator_) allocator_->Release();
}

HRESULT D_CBaseInputPin::QueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), out);
  return D_CBasePin::QueryInterface(iid, out);
}

HRESULT D_CBaseInputPin::GetAllocator(IMemAllocator** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  if (!allocator_) {
    auto* a = new (std::nothrow) D_CMemAllocator();
    if (!a) return E_OUTOFMEMORY;
    a->NonDelegatingAddRef();
    allocator_ = a;
  }
  *out = allocator_;
  allocator_->AddRef();
  return S_OK;
}

HRESULT D_CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, int) {
  if (!allocator) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(filter_->FilterLock());
  allocator->AddRef();
  if (allocator_) allocator_->Release();
  allocator_ = allocator;
  return S_OK;
}

HRESULT D_CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (filter_->State() == State_Stopped) return VFW_E_WRONG_STATE;
  if (flushing_) return S_FALSE;
  return S_OK;
}

HRESULT D_CBaseInputPin::EndOfStream() { return flushing_ ? S_FALSE : S_OK; }
HRESULT D_CBaseInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}
HRESULT D_CBaseInputPin::EndFlush() {
  flushing_ = false;
  return S_OK;
}
HRESULT D_CBaseInputPin::BreakConnect() { return S_OK; }

// ---- filters ----
D_CBaseFilter::~D_CBaseFilter() {
  if (clock_) clock_->Release();
}

HRESULT D_CBaseFilter::NonDelegatingQueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter)
    return GetInterface(static_cast<IBaseFilter*>(this), out);
  return D_CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT D_CBaseFilter::Stop() {
  std::lock_guard<std::recursive_mutex> l(lock_);
  if (state_ != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) GetPin(i)->Inactive();
  }
  state_ = State_Stopped;
  return S_OK;
}

HRESULT D_CBaseFilter::Pause() {
  std::lock_guard<std::recursive_mutex> l(lock_);
  if (state_ == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      D_CBasePin* p = GetPin(i);
      if (p->IsConnected()) {
        const HRESULT hr = p->Active();
        if (FAILED(hr)) return hr;
      }
    }
  }
  state_ = State_Paused;
  return S_OK;
}

HRESULT D_CBaseFilter::Run(REFERENCE_TIME start) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  if (state_ == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  start_ = start;
  state_ = State_Running;
  return S_OK;
}

HRESULT D_CBaseFilter::GetState(uint32_t, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT D_CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT D_CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(lock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  return S_OK;
}

HRESULT D_CBaseFilter::EnumPins(IEnumPins** out) {
  if (!out) return E_POINTER;
  std::vector<IPin*> pins;
  for (int i = 0; i < GetPinCount(); ++i) pins.push_back(GetPin(i));
  auto* e = new (std::nothrow) D_CEnumPins(std::move(pins));
  if (!e) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}

HRESULT D_CBaseFilter::QueryFilterInfo(FILTER_INFO* out) {
  if (!out) return E_POINTER;
  const size_t n = std::min<size_t>(name_.size(), 127);
  std::memcpy(out->achName, name_.data(), n * sizeof(char16_t));
  out->achName[n] = 0;
  out->pGraph = graph_;
  return S_OK;
}

HRESULT D_CBaseFilter::JoinFilterGraph(IFilterGraph* graph, const char16_t* name) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  graph_ = graph;
  sink_ = nullptr;
  name_ = name ? name : u"";
  if (graph) {
    // Not held: the graph outlives its filters' membership.
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink_)))) sink_->Release();
  }
  return S_OK;
}

HRESULT D_CBaseFilter::GetClassID(GUID* out) {
  if (!out) return E_POINTER;
  *out = clsid_;
  return S_OK;
}

HRESULT D_CBaseFilter::NotifyEvent(int32_t code, intptr_t p1, intptr_t p2) {
  IMediaEventSink* sink = sink_;
  return sink ? sink->Notify(code, p1, p2) : E_NOTIMPL;
}
