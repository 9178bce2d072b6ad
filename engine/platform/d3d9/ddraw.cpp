#include "platform/d3d9/ddraw.h"

#include <time.h>

#include <atomic>

#include "platform/d3d9/d3d9_record.h"

namespace {

std::atomic<bool> g_presentSynced{false};

uint64_t NowNs() {
  int64_t count = 0;
  QueryPerformanceCounter(&count);  // nanoseconds
  return static_cast<uint64_t>(count);
}

class DirectDraw final : public IDirectDraw7 {
 public:
  DirectDraw() { RegisterD3D9Object(this, "DirectDraw"); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Initialize(const GUID*) override {
    return RunD3D9Call({"Initialize", "DirectDraw"}, [] { return std::string(); }, [] { return S_OK; });
  }
  HRESULT SetCooperativeLevel(HWND, uint32_t flags) override {
    return RunD3D9Call(
        {"SetCooperativeLevel", "DirectDraw"}, [&] { return D3D9ArgText{}.Hex(flags).text; },
        [] { return S_OK; });
  }
  HRESULT WaitForVerticalBlank(uint32_t flags, HANDLE) override {
    return RunD3D9Call(
        {"WaitForVerticalBlank", "DirectDraw"}, [&] { return D3D9ArgText{}.Hex(flags).text; },
        [] {
          // The presentation already waited for this blank.
          if (g_presentSynced.exchange(false)) return S_OK;
          const uint64_t now = NowNs();
          const uint64_t target = NextVerticalBlankNs(now);
          if (GetClockMode() == ClockMode::Virtual) {
            VirtualClockAdvanceUs((target - now + 999) / 1000);
            return S_OK;
          }
          for (uint64_t t = now; t < target; t = NowNs()) {
            const uint64_t left = target - t;
            const timespec pause{0, static_cast<long>(left > 1000000 ? left - 500000 : left)};
            nanosleep(&pause, nullptr);
          }
          return S_OK;
        });
  }

 private:
  ~DirectDraw() override { UnregisterD3D9Object(this); }
  std::atomic<ULONG> refs_{1};
};

}  // namespace

uint64_t NextVerticalBlankNs(uint64_t nowNs) {
  // Steps at k / 60 s, rounded up to whole nanoseconds.
  const uint64_t k = nowNs * 60 / 1000000000ull + 1;
  uint64_t t = (k * 1000000000ull + 59) / 60;
  if (t <= nowNs) t = ((k + 1) * 1000000000ull + 59) / 60;
  return t;
}

void NoteSelfSyncedPresent() { g_presentSynced = true; }

HRESULT CreateDirectDraw7(IDirectDraw7** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  return RunD3D9Call({"CreateDirectDraw7", "DirectDraw"}, [] { return std::string(); },
                     [&] {
                       *out = new DirectDraw;
                       return S_OK;
                     });
}
