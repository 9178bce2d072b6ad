// The memory stream, the memory reader's pin and the sample grabber, without
// a running graph.
#include <gtest/gtest.h>

#include "platform/dshow/dshow_support.h"
#include "platform/os/os.h"
#include "sound/media_filters.h"

namespace {

TEST(MemStream, PositionsReadsAndRefusals) {
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  D_CMemStream* s = CreateMemStream(data.data(), 100, kMemStreamUnthrottled);
  ASSERT_NE(s, nullptr);
  struct Case {
    int64_t position;
    HRESULT result;
  } positions[] = {{0, S_OK}, {100, S_OK}, {101, S_FALSE}, {-1, S_FALSE}};
  for (const Case& c : positions) EXPECT_EQ(s->SetPointer(c.position), c.result) << c.position;

  uint8_t buf[16] = {};
  uint32_t got = 99;
  ASSERT_EQ(s->SetPointer(100), S_OK);
  EXPECT_EQ(s->Read(buf, 16, 0, &got), S_OK);  // at the end: nothing, and fine
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(s->SetPointer(101), S_FALSE);  // unchanged
  ASSERT_EQ(s->SetPointer(90), S_OK);
  EXPECT_EQ(s->Read(buf, 16, 0, &got), S_OK);  // cut at the end
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buf[0], 90);
  EXPECT_EQ(buf[9], 99);
  int64_t available = 0;
  EXPECT_EQ(s->Size(&available), 100);
  EXPECT_EQ(available, 100);
  DeleteMemStream(s);

  EXPECT_EQ(CreateMemStream(data.data(), 100, 0), nullptr);  // rate 0 would divide by zero
  EXPECT_EQ(CreateMemStream(data.data(), -1, 1), nullptr);
}

TEST(MemStream, ThrottleFollowsTheClockIn64Bits) {
  // Under the virtual clock the throttle's Sleep moves the clock to the block's arrival.
  SetClockMode(ClockMode::Virtual);
  std::vector<uint8_t> data(1000);
  D_CMemStream* s = CreateMemStream(data.data(), 1000, 10);
  const DWORD start = timeGetTime();
  int64_t available = -1;
  s->Size(&available);
  EXPECT_LT(available, 100);
  uint8_t buf[1000];
  uint32_t got = 0;
  EXPECT_EQ(s->Read(buf, 1000, 0, &got), S_OK);
  EXPECT_EQ(got, 1000u);
  EXPECT_GE(timeGetTime() - start, 100u);
  s->Size(&available);
  EXPECT_EQ(available, 1000);
  DeleteMemStream(s);

  // Time x rate past 32 bits: the whole of a large stream is there after 2 ms.
  const int64_t big = 6000000000ll;
  D_CMemStream* fast = CreateMemStream(data.data(), big, 0xFFFFFFF0u);
  VirtualClockAdvanceUs(3000);
  EXPECT_EQ(fast->Size(&available), big);
  EXPECT_EQ(available, big);
  EXPECT_EQ(fast->SetPointer(big), S_OK);  // 64-bit positions
  EXPECT_EQ(fast->SetPointer(big + 1), S_FALSE);
  DeleteMemStream(fast);
}

TEST(MemReader, OffersItsTypeAndReadsThroughItsPin) {
  std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  D_CMemStream* s = CreateMemStream(data.data(), 5, kMemStreamUnthrottled);
  D_CMediaType mt;
  mt.majortype = MEDIATYPE_Stream;
  mt.subtype = MEDIASUBTYPE_MPEG1Audio;
  HRESULT hr = E_FAIL;
  D_CMemReader* r = CreateMemReader(s, &mt, &hr);
  ASSERT_EQ(hr, S_OK);
  r->AddRef();
  IPin* out = FirstPin(r, PINDIR_OUTPUT);
  IAsyncReader* reader = nullptr;
  ASSERT_EQ(out->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)), S_OK);
  uint8_t buf[8] = {};
  int32_t got = 0;
  EXPECT_EQ(reader->SyncRead(3, 4, buf, &got), S_FALSE);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buf[0], 4);
  int64_t total = 0, avail = 0;
  EXPECT_EQ(reader->Length(&total, &avail), S_OK);
  EXPECT_EQ(total, 5);
  IEnumMediaTypes* e = nullptr;
  ASSERT_EQ(out->EnumMediaTypes(&e), S_OK);
  AM_MEDIA_TYPE* t = nullptr;
  ULONG n = 0;
  ASSERT_EQ(e->Next(1, &t, &n), S_OK);
  EXPECT_TRUE(*t == mt);
  DeleteMediaType(t);
  e->Release();
  reader->Release();
  out->Release();
  DeleteMemReader(r);
  DeleteMemStream(s);
}

D_CMediaType Type(const GUID& major, const GUID& sub, const GUID& format) {
  D_CMediaType t;
  t.majortype = major;
  t.subtype = sub;
  t.formattype = format;
  return t;
}

class GrabberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    grabber = CreateSampleGrabber(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    grabber->AddRef();
    ASSERT_EQ(grabber->QueryInterface(IID_IGrabberControl, reinterpret_cast<void**>(&control)), S_OK);
    in = FirstPin(grabber, PINDIR_INPUT);
  }
  void TearDown() override {
    in->Release();
    control->Release();
    EXPECT_EQ(grabber->Release(), 0u);
  }
  IBaseFilter* grabber = nullptr;
  IGrabberControl* control = nullptr;
  IPin* in = nullptr;
};

TEST_F(GrabberTest, AcceptedTypeFieldsAreWildcardsWhenNull) {
  const D_CMediaType pcm = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx);
  const D_CMediaType rgb = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo);
  const D_CMediaType other = Type(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Audio, FORMAT_VideoInfo);
  struct Case {
    const char* name;
    bool set;
    D_CMediaType accepted;
    bool pcmOk, rgbOk, otherOk;
  } cases[] = {
      {"empty at creation", false, {}, true, true, true},
      {"major only", true, Type(MEDIATYPE_Audio, GUID_NULL, GUID_NULL), true, false, true},
      {"major and subtype", true, Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, GUID_NULL), true, false, false},
      {"all three", true, Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_VideoInfo), false, false, false},
      {"format only", true, Type(GUID_NULL, GUID_NULL, FORMAT_VideoInfo), false, true, true},
  };
  for (Case& c : cases) {
    if (c.set) {
      ASSERT_EQ(control->SetAcceptedMediaType(&c.accepted), S_OK);
    }
    EXPECT_EQ(in->QueryAccept(&pcm) == S_OK, c.pcmOk) << c.name;
    EXPECT_EQ(in->QueryAccept(&rgb) == S_OK, c.rgbOk) << c.name;
    EXPECT_EQ(in->QueryAccept(&other) == S_OK, c.otherOk) << c.name;
  }
  ASSERT_EQ(control->SetAcceptedMediaType(nullptr), S_OK);  // anything again
  EXPECT_EQ(in->QueryAccept(&rgb), S_OK);
}

TEST_F(GrabberTest, ConnectedTypeBeforeConnectionAndThePinsTypeList) {
  AM_MEDIA_TYPE mt{};
  EXPECT_EQ(control->GetConnectedMediaType(&mt), VFW_E_NOT_CONNECTED);
  const D_CMediaType major = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, GUID_NULL);
  control->SetAcceptedMediaType(&major);
  IEnumMediaTypes* e = nullptr;
  ASSERT_EQ(in->EnumMediaTypes(&e), S_OK);
  AM_MEDIA_TYPE* types[2] = {};
  ULONG n = 0;
  EXPECT_EQ(e->Next(2, types, &n), S_FALSE);  // one type: the accepted major type alone
  ASSERT_EQ(n, 1u);
  EXPECT_TRUE(types[0]->majortype == MEDIATYPE_Audio);
  EXPECT_TRUE(types[0]->subtype == GUID_NULL);
  DeleteMediaType(types[0]);
  e->Release();
  EXPECT_EQ(control->SetDeliveryBuffer(1, 1, nullptr), E_NOTIMPL);
}

struct Seen {
  int calls = 0;
  REFERENCE_TIME start = -1, stop = -1;
  int changed = -1;
};

HRESULT Record(IMediaSample*, REFERENCE_TIME* start, REFERENCE_TIME* stop, int changed, void* user) {
  auto* s = static_cast<Seen*>(user);
  ++s->calls;
  s->start = *start;
  s->stop = *stop;
  s->changed = changed;
  return S_OK;
}

TEST_F(GrabberTest, CallbackGetsStreamTimesAndZerosWithoutTimes) {
  Seen seen;
  ASSERT_EQ(control->SetCallback(Record, &seen), S_OK);
  auto* alloc = new D_CMemAllocator();
  alloc->NonDelegatingAddRef();
  alloc->SetProperties(1, 64);
  alloc->Commit();
  IMediaSample* s = nullptr;
  ASSERT_EQ(alloc->GetBuffer(&s), S_OK);
  s->SetActualDataLength(8);
  IMemInputPin* mem = nullptr;
  ASSERT_EQ(in->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem)), S_OK);
  EXPECT_EQ(mem->Receive(s), VFW_E_WRONG_STATE);  // stopped
  ASSERT_EQ(grabber->Pause(), S_OK);
  EXPECT_EQ(mem->Receive(s), S_OK);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.start, 0);
  EXPECT_EQ(seen.stop, 0);
  const REFERENCE_TIME a = 1000, b = 2000;
  s->SetTime(&a, &b);
  in->NewSegment(500, 90000, 1.0);
  EXPECT_EQ(mem->Receive(s), S_OK);
  EXPECT_EQ(seen.start, 1500);
  EXPECT_EQ(seen.stop, 2500);
  ASSERT_EQ(control->SetCallback(nullptr, nullptr), S_OK);
  EXPECT_EQ(mem->Receive(s), S_OK);  // passes unseen
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(mem->Receive(nullptr), E_POINTER);
  grabber->Stop();
  mem->Release();
  s->Release();
  alloc->Decommit();
  alloc->NonDelegatingRelease();
}

}  // namespace
