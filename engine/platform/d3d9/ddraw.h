// Stand-in for the DirectDraw 7 object the display layer keeps for its
// vertical-blank waits. It succeeds unless a test injects a fault (d3d9_record.h).
// The vertical blank is the next 1/60 s step of the platform clock; after a
// presentation that waited for the blank itself, the next wait returns at once.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_FPUPRESERVE = 0x1000;
constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;

class IDirectDraw7 : public IUnknown {
 public:
  virtual HRESULT Initialize(const GUID* driver) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, uint32_t flags) = 0;
  virtual HRESULT WaitForVerticalBlank(uint32_t flags, HANDLE event) = 0;
};

// Stands for CoCreateInstance(CLSID_DirectDraw7, ..., IID_IDirectDraw7).
HRESULT CreateDirectDraw7(IDirectDraw7** out);

// The 1/60 s step of the vertical blank, in nanoseconds of the platform clock.
uint64_t NextVerticalBlankNs(uint64_t nowNs);
// Said by a presentation that waited for the vertical blank itself (any thread).
void NoteSelfSyncedPresent();
