// The filters the graph builder may insert, and the test hooks over them.
#pragma once
#include "platform/dshow/dshow_base.h"

struct MediaRegistryEntry {
  GUID clsid;
  const char* name;
  uint32_t merit;  // MERIT_DO_NOT_USE and below: never inserted by Connect or Render
  // A new filter with one reference, or null.
  IBaseFilter* (*create)();
  // Sources for RenderFile: whether the file's first bytes are this format;
  // the subtype the file source offers. Null for other filters.
  bool (*matches)(const uint8_t* head, size_t n);
  GUID subtype;
};
constexpr uint32_t MERIT_DO_NOT_USE = 0x200000;

// The registry in merit order (highest first), without disabled entries.
std::vector<const MediaRegistryEntry*> GetMediaRegistry();
// Test hooks: leaves a class out of the registry (or puts it back), and adds
// extra entries (count 0: none).
void SetMediaRegistryDisabled(const GUID& clsid, bool disabled);
void SetMediaRegistryExtra(const MediaRegistryEntry* entries, size_t count);
void ResetMediaRegistryHooks();

// The registry's filters.
IBaseFilter* CreateNullRenderer();
IBaseFilter* CreateMpegAudioDecoder();
// A pull-mode source over a native file (UTF-8 path) offering MEDIATYPE_Stream
// with the subtype; null when the file cannot be opened.
IBaseFilter* CreateFileSource(const char* path, const GUID& subtype);
IBaseFilter* CreateAudioRendererFilter();
// The sound device the audio renderer plays through (held; null: none, and it
// renders nothing).
void SetAudioRendererDevice(IDirectSound* device);
// Test hook: the audio renderer waits this long in real time between reading
// the play cursor and writing what it read it for (0: never), as a preempted
// streaming thread would.
void SetAudioRendererWriteDelay(uint32_t ms);
IBaseFilter* CreateAviSplitterFilter();
bool IsAviSignature(const uint8_t* head, size_t n);

// The graph's count of WaitForCompletion calls (test hook).
uint64_t GetWaitForCompletionCalls();
