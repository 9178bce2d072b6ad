#include "sound/movie_support.h"

#include <ogg/ogg.h>

#include "graphics/image/baseimage.h"

namespace {

int SeekMem(FileHandle f, int64_t offset, int origin) {
  return MemStreamSeek(reinterpret_cast<MemStream*>(f), offset, origin);
}
uint32_t ReadMem(void* buffer, uint32_t size, uint32_t count, FileHandle f) {
  return MemStreamRead(buffer, size, count, reinterpret_cast<MemStream*>(f));
}
int EofMem(FileHandle f) { return MemStreamEof(reinterpret_cast<MemStream*>(f)) ? -1 : 0; }
int64_t TellMem(FileHandle f) { return MemStreamTell(reinterpret_cast<MemStream*>(f)); }

}  // namespace

const FileFuncTable* MemoryFileFuncs() {
  static const FileFuncTable table = [] {
    FileFuncTable t{};
    t.tell = TellMem;
    t.seek = SeekMem;
    t.read = ReadMem;
    t.eof = EofMem;
    return t;
  }();
  return &table;
}

int GreyAt(const BaseImage* image, int x, int y) {
  return image->pixels[static_cast<ptrdiff_t>(y) * image->pitch + x * 4 + 2];
}

int FrameShown(const BaseImage* image) {
  return MovieFrameFromGrey(GreyAt(image, image->width / 2, image->height / 2 + kMovieBandRows / 2));
}

std::vector<uint8_t> PatchFirstPage(std::vector<uint8_t> bytes, int bodyOffset, const std::vector<uint8_t>& with) {
  const int headerLen = 27 + bytes[26];
  long bodyLen = 0;
  for (int i = 0; i < bytes[26]; ++i) bodyLen += bytes[27 + i];
  for (size_t i = 0; i < with.size(); ++i) bytes[headerLen + bodyOffset + i] = with[i];
  ogg_page page;
  page.header = bytes.data();
  page.header_len = headerLen;
  page.body = bytes.data() + headerLen;
  page.body_len = bodyLen;
  ogg_page_checksum_set(&page);
  return bytes;
}
