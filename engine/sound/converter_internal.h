// What the converter's method files share.
#pragma once
#include <cstdint>

#include "platform/os/bytes.h"
#include "sound/converter.h"

namespace converter {

inline uint32_t Read(SoundConverter* c, void* out, uint32_t bytes) { return c->funcs.read(out, 1, bytes, c->stream); }
inline int64_t Tell(SoundConverter* c) { return c->funcs.tell(c->stream); }
inline int Seek(SoundConverter* c, int64_t pos) { return c->funcs.seek(c->stream, pos, 0); }
// The stream's size (it is left at its end); -1 when it cannot be told.
int64_t StreamSize(SoundConverter* c);

// Walks RIFF WAVE up to the data chunk: sets the format position and size and
// the data start and size (cut to the bytes present); the stream is left at the
// data start. The format body is not read. 0 or -1.
int ParseRiffWave(SoundConverter* c);

// Each method: open (0 or -1, releasing what it took on failure), fill (false
// at the end), seek to an output byte position, length, close.
int OpenWaveAcm(SoundConverter* c);
int OpenMp3Acm(SoundConverter* c);
bool FillAcm(SoundConverter* c);
int SeekAcm(SoundConverter* c, int64_t target);
int64_t AcmLength(const SoundConverter* c);
void CloseAcm(SoundConverter* c);

int OpenOgg(SoundConverter* c);
bool FillOgg(SoundConverter* c);
int SeekOgg(SoundConverter* c, int64_t sample);
void CloseOgg(SoundConverter* c);

int OpenGraph(SoundConverter* c);
bool FillGraph(SoundConverter* c);
int SeekGraph(SoundConverter* c, int64_t sample);
void CloseGraph(SoundConverter* c);

}  // namespace converter
