// Stand-in for the COM basics the platform interfaces share: result codes,
// GUIDs, and the library's start and end (nothing to set up here).
#pragma once
#include <cstdint>

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);

// A four-character code, first character in the low byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8) | (static_cast<uint8_t>(c) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr uint32_t COINIT_MULTITHREADED = 0;
// S_OK; the calls pair up like the library's.
HRESULT CoInitializeEx(void* reserved, uint32_t flags);
void CoUninitialize();

// Makes an object of the class with the interface: the media graph and its
// filters. REGDB_E_CLASSNOTREG for other classes.
HRESULT CoCreateInstance(const GUID& clsid, void* outer, uint32_t context, const GUID& iid, void** out);
