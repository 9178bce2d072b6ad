#include "platform/os/com.h"

#include <atomic>
#include <cstring>

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {
std::atomic<int> g_comStarts{0};
}

HRESULT CoInitializeEx(void*, uint32_t) {
  // A second start on the same thread answers S_FALSE, as the library does.
  return g_comStarts.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  int n = g_comStarts.load();
  while (n > 0 && !g_comStarts.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT CreateMediaObject(const GUID& clsid, const GUID& iid, void** out);

HRESULT CoCreateInstance(const GUID& clsid, void* outer, uint32_t, const GUID& iid, void** out) {
  if (!out) return static_cast<HRESULT>(0x80004003u);  // E_POINTER
  *out = nullptr;
  if (outer) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
  return CreateMediaObject(clsid, iid, out);
}
