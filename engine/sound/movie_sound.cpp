// A Theora movie's sound track: the file's first Vorbis stream. Its pages are
// interleaved with the video's, which the Vorbis file reader does not take, so
// they are gathered into an Ogg Vorbis image of their own and loaded from it.
#include <ogg/ogg.h>

#include <cstring>
#include <vector>

#include "core/file.h"
#include "sound/movie_internal.h"
#include "sound/sound.h"

namespace {

// The pages of the first stream whose first packet is a Vorbis identification
// header, in file order; empty when there is none. The file is read in chunks:
// only the sound's pages are kept.
std::vector<uint8_t> VorbisPages(FileHandle file) {
  constexpr int kChunk = 65536;
  std::vector<uint8_t> out;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_page page;
  bool found = false;
  int serial = 0;
  for (;;) {
    const long r = ogg_sync_pageseek(&sync, &page);
    if (r < 0) continue;
    if (r == 0) {
      char* buffer = ogg_sync_buffer(&sync, kChunk);
      const uint32_t n = buffer ? FileRead(buffer, 1, kChunk, file) : 0;
      if (n == 0) break;
      ogg_sync_wrote(&sync, static_cast<long>(n));
      continue;
    }
    if (!found && ogg_page_bos(&page) && page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) {
      found = true;
      serial = ogg_page_serialno(&page);
    }
    if (found && ogg_page_serialno(&page) == serial) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  }
  ogg_sync_clear(&sync);
  return out;
}

}  // namespace

int LoadMovieSoundTrack(const SoundLoadSettings* settings, const char* file) {
  const FileHandle source = FileOpen(file, 0, 0, 0);
  if (!source) return -1;
  const std::vector<uint8_t> vorbis = VorbisPages(source);
  FileClose(source);
  if (vorbis.empty() || vorbis.size() > 0x7FFFFFFF) return -1;
  const Handle handle = CreateHandle(KindSound, -1);
  if (handle < 0) return -1;
  if (LoadSoundFromImage(settings, handle, vorbis.data(), static_cast<int>(vorbis.size()), 1, -1, 0) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}
