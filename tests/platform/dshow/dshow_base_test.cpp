// The base classes' sample hand-off from an output pin to the pin downstream.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dshow/dshow_base.h"

namespace {

class StreamOutput final : public D_CBaseOutputPin {
 public:
  explicit StreamOutput(D_CBaseFilter* f) : D_CBaseOutputPin("test output", f, u"Out") {}
  HRESULT CheckMediaType(const D_CMediaType* mt) override { return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE; }
  HRESULT GetMediaType(int position, D_CMediaType* mt) override {
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    mt->majortype = MEDIATYPE_Stream;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator*, int32_t* count, int32_t* size) override {
    *count = 4;  // a sample kept shows in the references, not as a wait
    *size = 16;
    return S_OK;
  }
};

// Keeps what it receives and answers as told.
class ScriptedInput final : public D_CBaseInputPin {
 public:
  explicit ScriptedInput(D_CBaseFilter* f) : D_CBaseInputPin("test input", f, u"In") {}
  HRESULT CheckMediaType(const D_CMediaType*) override { return S_OK; }
  HRESULT Receive(IMediaSample* s) override {
    uint8_t* p = nullptr;
    s->GetPointer(&p);
    bytes.assign(p, p + s->GetActualDataLength());
    s->GetTime(&start, &stop);
    ++received;
    return answer;
  }
  HRESULT answer = S_OK;
  std::vector<uint8_t> bytes;
  REFERENCE_TIME start = -1, stop = -1;
  int received = 0;
};

template <class Pin>
class OnePinFilter final : public D_CBaseFilter {
 public:
  OnePinFilter() : D_CBaseFilter("test filter", GUID_NULL), pin(this) {}
  int GetPinCount() override { return 1; }
  D_CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }
  Pin pin;
};

class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    up_->AddRef();
    down_->AddRef();
    ASSERT_EQ(up_->pin.Connect(&down_->pin, nullptr), S_OK);
    ASSERT_EQ(up_->pin.Active(), S_OK);
  }
  void TearDown() override {
    up_->pin.Inactive();
    up_->pin.Disconnect();
    down_->pin.Disconnect();
    up_->Release();
    down_->Release();
  }
  // References on the allocator: each sample out holds one.
  ULONG AllocatorRefs() {
    IMemAllocator* a = up_->pin.Allocator();
    a->AddRef();
    return a->Release();
  }
  OnePinFilter<StreamOutput>* up_ = new OnePinFilter<StreamOutput>();
  OnePinFilter<ScriptedInput>* down_ = new OnePinFilter<ScriptedInput>();
};

TEST_F(HandoffTest, DownstreamAnswerGivesTheOutcomeAndTheSampleGoesBack) {
  struct Case {
    HRESULT answer;
    SampleHandoff want;
  } cases[] = {
      {S_OK, SampleHandoff::kDelivered},
      {S_FALSE, SampleHandoff::kRefused},
      {VFW_E_WRONG_STATE, SampleHandoff::kStopped},
      {E_FAIL, SampleHandoff::kFailed},
  };
  const ULONG refs = AllocatorRefs();
  for (const Case& c : cases) {
    down_->pin.answer = c.answer;
    int32_t seen = 0;
    const SampleHandoff r = up_->pin.DeliverFilled([&](uint8_t* data, int32_t capacity, REFERENCE_TIME* a,
                                                       REFERENCE_TIME* b) {
      seen = capacity;
      std::memcpy(data, "\x01\x02\x03", 3);
      *a = 100;
      *b = 250;
      return 3;
    });
    EXPECT_EQ(r, c.want) << c.answer;
    EXPECT_EQ(seen, 16);
    EXPECT_EQ(down_->pin.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(down_->pin.start, 100);
    EXPECT_EQ(down_->pin.stop, 250);
    EXPECT_EQ(AllocatorRefs(), refs) << c.answer;
  }
}

TEST_F(HandoffTest, FailedFillDeliversNothing) {
  const ULONG refs = AllocatorRefs();
  const SampleHandoff r =
      up_->pin.DeliverFilled([](uint8_t*, int32_t, REFERENCE_TIME*, REFERENCE_TIME*) { return -1; });
  EXPECT_EQ(r, SampleHandoff::kNoData);
  EXPECT_EQ(down_->pin.received, 0);
  EXPECT_EQ(AllocatorRefs(), refs);
}

TEST_F(HandoffTest, DecommittedAllocatorGivesNoBufferAndNoFill) {
  up_->pin.Allocator()->Decommit();
  bool filled = false;
  const SampleHandoff r = up_->pin.DeliverFilled([&](uint8_t*, int32_t, REFERENCE_TIME*, REFERENCE_TIME*) {
    filled = true;
    return 0;
  });
  EXPECT_EQ(r, SampleHandoff::kNoBuffer);
  EXPECT_FALSE(filled);
  EXPECT_EQ(down_->pin.received, 0);
}

}  // namespace
