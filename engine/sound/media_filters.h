// The engine's own media filters for in-memory data: a memory stream with an
// optional arrival-rate throttle, a pull-mode reader over it, and a sample
// grabber that hands every sample to an engine callback.
#pragma once
#include <cstdint>

#include "platform/dshow/dshow_base.h"

constexpr GUID CLSID_SampleGrabber{0x2FA4F053, 0x6D60, 0x4CB0, {0x95, 0x03, 0x8E, 0x89, 0x23, 0x4F, 0x3F, 0x73}};
constexpr GUID IID_IGrabberControl{0x6B652FFF, 0x11FE, 0x4FCE, {0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7, 0xC7, 0x8F}};
constexpr uint32_t kMemStreamUnthrottled = 0xFFFFFFFFu;

// Per sample, on the graph's streaming thread: stream times (0 and 0 for a
// sample without times), the media-type-changed flag, the user value.
using GrabberCallback = HRESULT (*)(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                    int typeChanged, void* user);

class IGrabberControl : public dshow::IUnknown {
 public:
  // Null accepts anything again; GUID_NULL fields accept any value.
  virtual HRESULT SetAcceptedMediaType(const AM_MEDIA_TYPE* mt) = 0;
  // A copy the caller frees (FreeMediaType); VFW_E_NOT_CONNECTED before connection.
  virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT SetCallback(GrabberCallback callback, void* user) = 0;
  // Delivery into a caller's buffer is not supported: E_NOTIMPL.
  virtual HRESULT SetDeliveryBuffer(int32_t count, int32_t size, uint8_t* buffer) = 0;
};

// Serves a byte block it does not own. rate: bytes per millisecond of arrival
// since creation, or kMemStreamUnthrottled (all bytes at once).
class D_CMemStream final : public PullSourceStream {
 public:
  D_CMemStream(const uint8_t* data, int64_t length, uint32_t rate);
  ~D_CMemStream() override;
  HRESULT SetPointer(int64_t position) override;
  HRESULT Read(uint8_t* buffer, uint32_t bytes, int align, uint32_t* read) override;
  int64_t Size(int64_t* available) override;
  uint32_t Alignment() override { return 1; }
  void Lock() override { EnterCriticalSection(&lock_); }
  void Unlock() override { LeaveCriticalSection(&lock_); }

 private:
  CRITICAL_SECTION lock_;
  const uint8_t* data_;
  int64_t length_;
  int64_t position_ = 0;
  uint32_t rate_;
  uint32_t startMs_;
};

class D_CMemReader final : public PullSourceFilter {
 public:
  D_CMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* mt);
};

// Null for rate 0, a negative length or no memory.
D_CMemStream* CreateMemStream(const uint8_t* data, int64_t length, uint32_t rate);
void DeleteMemStream(D_CMemStream* stream);
// Null with E_OUTOFMEMORY in *result when it cannot be made.
D_CMemReader* CreateMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* mt, HRESULT* result);
void DeleteMemReader(D_CMemReader* reader);
// A filter with no reference yet (the caller or a graph takes one); null with
// E_OUTOFMEMORY in *result.
IBaseFilter* CreateSampleGrabber(void* outer, HRESULT* result);
