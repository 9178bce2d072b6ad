// The Theora player from untrusted bytes: open over memory, convert two frames
// (the second after a jump), close. Frames are held to 16 MiB of XRGB so that a
// run stays within libFuzzer's memory limit; the image limits themselves are
// checked first.
#include <cstdint>

#include "core/file.h"
#include "sound/movie_theora_internal.h"

namespace {

int SeekMem(FileHandle f, int64_t offset, int origin) {
  return MemStreamSeek(reinterpret_cast<MemStream*>(f), offset, origin);
}
uint32_t ReadMem(void* buffer, uint32_t size, uint32_t count, FileHandle f) {
  return MemStreamRead(buffer, size, count, reinterpret_cast<MemStream*>(f));
}
int EofMem(FileHandle f) { return MemStreamEof(reinterpret_cast<MemStream*>(f)) ? -1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    BuildYuvToRgbTables();
    g_theoraCodedBytesCap.store(int64_t{16} << 20);
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  MemStream* stream = OpenMemStream(data, size);
  if (!stream) return 0;
  FileFuncTable files{};
  files.seek = SeekMem;
  files.read = ReadMem;
  files.eof = EofMem;
  if (TheoraPlayer* player = OpenTheoraPlayer(&files, reinterpret_cast<FileHandle>(stream), 3, 0)) {
    ConvertTheoraFrame(player, 1, 1, 0);
    AdvanceTheoraFrame(player, 1 + static_cast<int>(size % 7));
    ConvertTheoraFrame(player, 1, 1, 0);
    CloseTheoraPlayer(player);
  }
  CloseMemStream(stream);
  return 0;
}
