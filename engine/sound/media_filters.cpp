#include "sound/media_filters.h"

#include <cstring>

namespace {

class D_CSampleGrabber;

class SampleGrabberInputPin final : public D_CTransInPlaceInputPin {
 public:
  SampleGrabberInputPin(D_CTransInPlaceFilter* f, D_CSampleGrabber* g)
      : D_CTransInPlaceInputPin("SampleGrabberInputPin", f, u"Input"), grabber_(g) {}
  HRESULT GetMediaType(int position, D_CMediaType* mt) override;
  HRESULT SetMediaType(const D_CMediaType* mt) override {
    typeChanged_ = 1;
    return D_CTransInPlaceInputPin::SetMediaType(mt);
  }
  std::atomic<int> typeChanged_{0};

 private:
  D_CSampleGrabber* grabber_;
};

class D_CSampleGrabber final : public D_CTransInPlaceFilter, public IGrabberControl {
 public:
  D_CSampleGrabber() : D_CTransInPlaceFilter("SampleGrabber", CLSID_SampleGrabber) {
    InitializeCriticalSection(&callbackLock_);
    accepted_.majortype = accepted_.subtype = accepted_.formattype = GUID_NULL;
  }
  ~D_CSampleGrabber() override { DeleteCriticalSection(&callbackLock_); }
  bool MakePins() {
    auto* in = new (std::nothrow) SampleGrabberInputPin(this, this);
    auto* out = new (std::nothrow) D_CTransInPlaceOutputPin("SampleGrabberOutputPin", this, u"Output");
    input_ = in;
    output_ = out;
    grabberInput_ = in;
    return in && out;
  }
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (iid == IID_IGrabberControl) return GetInterface(static_cast<IGrabberControl*>(this), out);
    return D_CTransInPlaceFilter::NonDelegatingQueryInterface(iid, out);
  }

  HRESULT CheckInputType(const D_CMediaType* mt) override {
    if (!mt) return E_POINTER;
    EnterCriticalSection(&callbackLock_);
    const bool ok = (accepted_.majortype == GUID_NULL || accepted_.majortype == mt->majortype) &&
                    (accepted_.subtype == GUID_NULL || accepted_.subtype == mt->subtype) &&
                    (accepted_.formattype == GUID_NULL || accepted_.formattype == mt->formattype);
    LeaveCriticalSection(&callbackLock_);
    return ok ? S_OK : VFW_E_INVALIDMEDIATYPE;
  }

  HRESULT Receive(IMediaSample* sample) override {
    if (!sample) return E_POINTER;
    return D_CTransInPlaceFilter::Receive(sample);
  }

  HRESULT Transform(IMediaSample* sample) override {
    if (!sample) return E_POINTER;
    EnterCriticalSection(&callbackLock_);
    HRESULT hr = S_OK;
    if (callback_) {
      REFERENCE_TIME start = 0, stop = 0;
      if (sample->GetTime(&start, &stop) == S_OK) {
        start += grabberInput_->CurrentStartTime();
        stop += grabberInput_->CurrentStartTime();
      } else {
        start = stop = 0;
      }
      hr = callback_(sample, &start, &stop, grabberInput_->typeChanged_.load(), user_);
      grabberInput_->typeChanged_ = 0;
    }
    LeaveCriticalSection(&callbackLock_);
    return hr;
  }

  HRESULT SetAcceptedMediaType(const AM_MEDIA_TYPE* mt) override {
    EnterCriticalSection(&callbackLock_);
    HRESULT hr = S_OK;
    if (!mt) {
      accepted_.InitMediaType();
      accepted_.majortype = accepted_.subtype = accepted_.formattype = GUID_NULL;
    } else {
      hr = accepted_.Set(*mt);
    }
    LeaveCriticalSection(&callbackLock_);
    return hr;
  }

  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* mt) override {
    if (!mt) return E_POINTER;
    if (!input_ || !input_->IsConnected()) return VFW_E_NOT_CONNECTED;
    return input_->ConnectionMediaType(mt);
  }

  HRESULT SetCallback(GrabberCallback callback, void* user) override {
    EnterCriticalSection(&callbackLock_);
    callback_ = callback;
    user_ = user;
    LeaveCriticalSection(&callbackLock_);
    return S_OK;
  }

  HRESULT SetDeliveryBuffer(int32_t, int32_t, uint8_t*) override { return E_NOTIMPL; }

  GUID AcceptedMajor() {
    EnterCriticalSection(&callbackLock_);
    const GUID g = accepted_.majortype;
    LeaveCriticalSection(&callbackLock_);
    return g;
  }

 private:
  SampleGrabberInputPin* grabberInput_ = nullptr;
  D_CMediaType accepted_;
  GrabberCallback callback_ = nullptr;
  void* user_ = nullptr;
  CRITICAL_SECTION callbackLock_;
};

HRESULT SampleGrabberInputPin::GetMediaType(int position, D_CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  mt->InitMediaType();
  mt->majortype = grabber_->AcceptedMajor();
  return S_OK;
}

}  // namespace

D_CMemStream::D_CMemStream(const uint8_t* data, int64_t length, uint32_t rate)
    : data_(data), length_(length), rate_(rate), startMs_(timeGetTime()) {
  InitializeCriticalSection(&lock_);
}

D_CMemStream::~D_CMemStream() { DeleteCriticalSection(&lock_); }

HRESULT D_CMemStream::SetPointer(int64_t position) {
  if (position < 0 || position > length_) return S_FALSE;
  position_ = position;
  return S_OK;
}

HRESULT D_CMemStream::Read(uint8_t* buffer, uint32_t bytes, int, uint32_t* read) {
  if (!read || (!buffer && bytes)) return E_POINTER;
  Lock();
  uint64_t n = bytes;
  const uint64_t left = static_cast<uint64_t>(length_ - position_);
  if (n > left) n = left;
  if (rate_ != kMemStreamUnthrottled) {
    // Arrival time of the block's end, in 64 bits.
    const uint64_t arrival = (static_cast<uint64_t>(position_) + n) / rate_;
    const uint64_t elapsed = static_cast<uint32_t>(timeGetTime() - startMs_);
    if (elapsed < arrival) {
      const uint64_t wait = arrival - elapsed;
      Sleep(wait > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<DWORD>(wait));
    }
  }
  if (n) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += static_cast<int64_t>(n);
  *read = static_cast<uint32_t>(n);
  Unlock();
  return S_OK;
}

int64_t D_CMemStream::Size(int64_t* available) {
  if (available) {
    if (rate_ == kMemStreamUnthrottled) {
      *available = length_;
    } else {
      const uint64_t elapsed = static_cast<uint32_t>(timeGetTime() - startMs_);
      const uint64_t arrived = elapsed * rate_;
      *available = arrived < static_cast<uint64_t>(length_) ? static_cast<int64_t>(arrived) : length_;
    }
  }
  return length_;
}

D_CMemReader::D_CMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* mt)
    : PullSourceFilter("Mem Reader", GUID_NULL, stream, mt) {}

D_CMemStream* CreateMemStream(const uint8_t* data, int64_t length, uint32_t rate) {
  if (rate == 0 || length < 0 || (!data && length > 0)) return nullptr;
  return new (std::nothrow) D_CMemStream(data, length, rate);
}

void DeleteMemStream(D_CMemStream* stream) { delete stream; }

D_CMemReader* CreateMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* mt, HRESULT* result) {
  auto* r = stream ? new (std::nothrow) D_CMemReader(stream, mt) : nullptr;
  if (result) *result = r ? S_OK : E_OUTOFMEMORY;
  return r;
}

void DeleteMemReader(D_CMemReader* reader) { delete reader; }

IBaseFilter* CreateSampleGrabber(void*, HRESULT* result) {
  auto* g = new (std::nothrow) D_CSampleGrabber();
  if (g && !g->MakePins()) {
    delete g;
    g = nullptr;
  }
  if (result) *result = g ? S_OK : E_OUTOFMEMORY;
  return g;
}
