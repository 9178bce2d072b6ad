// The converter's media-graph method and its pieces, for the converter and tests.
#pragma once
#include <cstdint>

#include "platform/dshow/dshow.h"
#include "sound/converter.h"

// 0 with method 3's state, the output format and a one-second buffer size; -1
// (logged) on failure.
int OpenGraphMethod(SoundConverter* c);
// The grabber's callback: appends the sample to the converter's PCM buffer,
// growing it by 1 MB steps. Always S_OK.
HRESULT GrabberPcmCallback(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, int typeChanged,
                           void* user);
// The first pin of the direction, with a reference; null when none.
IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction);
// Ten times the encoded size, or -1 when that does not fit in 32 bits.
int64_t GraphPcmCapacity(int64_t encoded);
// Test hook: the measured stream size is taken as this (-1: measured).
void SetGraphStreamSizeForTest(int64_t size);
