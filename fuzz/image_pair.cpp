// Image pairs (a colour image and its alpha image) from untrusted bytes through
// LoadImagePair and LoadBaseImagePair. Three bytes lead: options, then the
// colour image's length (u16 little-endian); the colour image and the alpha
// image follow. Options:
//   bit 0: the colour image from memory (else the file "pic.png", or "grp/chara"
//          with bit 5, served by a file table over the input);
//   bits 1-2: alpha mode (0 the "_a" file, 1 from memory, 2 and 3 none);
//   bit 3: mirror; bit 4: LoadBaseImagePair (else LoadImagePair with settings).
// Every byte of each image handed out is read; a missing alpha image is all zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"

namespace {

struct MemFile {
  const char* name;
  const uint8_t* data;
  size_t size;
  size_t position;
  bool open;
  bool eof;
};

MemFile g_files[2];

MemFile* Of(FileHandle h) { return h >= 1 && h <= 2 && g_files[h - 1].open ? &g_files[h - 1] : nullptr; }

FileHandle MemOpen(const char* path, int, int, int) {
  for (int i = 0; i < 2; i++)
    if (g_files[i].name && !g_files[i].open && std::strcmp(path, g_files[i].name) == 0) {
      g_files[i].open = true;
      g_files[i].position = 0;
      g_files[i].eof = false;
      return static_cast<FileHandle>(i + 1);
    }
  return 0;
}
int MemClose(FileHandle h) {
  MemFile* f = Of(h);
  if (!f) return -1;
  f->open = false;
  return 0;
}
int64_t MemTell(FileHandle h) {
  MemFile* f = Of(h);
  return f ? static_cast<int64_t>(f->position) : -1;
}
int MemSeek(FileHandle h, int64_t offset, int origin) {
  MemFile* f = Of(h);
  if (!f || origin < 0 || origin > 2) return -1;
  const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(f->position) : static_cast<int64_t>(f->size);
  if (offset < -base) return -1;
  f->position = static_cast<size_t>(base + offset);
  f->eof = false;
  return 0;
}
uint32_t MemRead(void* buffer, uint32_t size, uint32_t count, FileHandle h) {
  MemFile* f = Of(h);
  if (!f || size == 0) return 0;
  const size_t left = f->position < f->size ? f->size - f->position : 0;
  uint64_t whole = left / size;
  if (whole > count) whole = count;
  if (whole < count) f->eof = true;
  if (whole > 0) {
    std::memcpy(buffer, f->data + f->position, static_cast<size_t>(whole * size));
    f->position += static_cast<size_t>(whole * size);
  }
  return static_cast<uint32_t>(whole);
}
int MemEof(FileHandle h) {
  MemFile* f = Of(h);
  return !f || f->eof ? -1 : 0;
}
int MemIsIdle(FileHandle) { return 1; }
int MemSetDir(const char*) { return 0; }
int MemGetDir(char* buffer) {
  if (buffer) std::strcpy(buffer, "/");
  return 0;
}
FindHandle MemFindFirst(const char*, FindRecord*) { return -1; }
int MemFindNext(FindHandle, FindRecord*) { return -1; }
int MemFindClose(FindHandle) { return -1; }

const FileFuncTable kMemFiles = {MemOpen,   MemClose,  MemTell,      MemSeek,     MemRead,     MemEof,
                                 MemIsIdle, MemSetDir, MemGetDir,    MemFindFirst, MemFindNext, MemFindClose};

void ReadAll(const BaseImage& img) {
  const int64_t bytes = GetBaseImageDataSize(&img);
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < bytes; i++) sink = sink ^ img.pixels[i];
}

bool IsZero(const BaseImage& img) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&img);
  for (size_t i = 0; i < sizeof(img); i++)
    if (p[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool installed = SetFileFuncs(&kMemFiles) == 0;
  (void)installed;
  const uint8_t options = data[0];
  size_t colourSize = static_cast<size_t>(data[1] | data[2] << 8);
  data += 3;
  size -= 3;
  if (colourSize > size) colourSize = size;
  const uint8_t* colourData = data;
  const uint8_t* alphaData = data + colourSize;
  const size_t alphaSize = size - colourSize;

  const bool fromMemory = options & 1;
  const int alphaMode = options >> 1 & 3;
  const int mirror = options >> 3 & 1;
  const char* name = options & 0x20 ? "grp/chara" : "pic.png";
  g_files[0] = MemFile{name, colourData, colourSize, 0, false, false};
  g_files[1] = MemFile{options & 0x20 ? "grp/chara_a" : "pic_a.png", alphaData, alphaSize, 0, false, false};

  BaseImage colour{}, alpha{};
  int result;
  if (options & 0x10) {
    result = LoadBaseImagePair(name, colourData, colourSize, fromMemory, alphaData, alphaSize, alphaMode, &colour,
                               &alpha, mirror);
  } else {
    ImageLoadSettings settings;
    InitImageLoadSettings(&settings);
    result = LoadImagePair(&settings, name, colourData, colourSize, fromMemory, alphaData, alphaSize, alphaMode,
                           &colour, &alpha, mirror);
  }
  if (g_files[0].open || g_files[1].open) std::abort();  // a file left open
  if (result == -1) return 0;
  if (result != 0 && result != 1) std::abort();
  if (!colour.pixels || colour.width < 1 || colour.height < 1) std::abort();
  ReadAll(colour);
  if (result == 0) {
    if (!alpha.pixels || alpha.width < 1 || alpha.height < 1) std::abort();
    ReadAll(alpha);
  } else if (!IsZero(alpha)) {
    std::abort();
  }
  ReleaseBaseImage(&colour);
  ReleaseBaseImage(&alpha);
  return 0;
}
