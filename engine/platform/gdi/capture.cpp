#include "platform/gdi/capture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/capture_hooks.h"

namespace {

struct CaptureSetting {
  bool read = false;
  uint64_t frame = 0;  // one frame, or
  uint64_t every = 0;  // every N-th frame
  std::string folder;
  bool failedOnce = false;
};

CaptureSetting g_capture;

// A positive decimal number without sign, spaces or overflow; 0 otherwise.
uint64_t ParseCount(const char* s) {
  if (!s || !*s) return 0;
  uint64_t v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(*s - '0');
    if (v > (UINT64_MAX - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

void ReadSetting() {
  g_capture = CaptureSetting{};
  g_capture.read = true;
  const char* value = std::getenv("ZARVO_CAPTURE");
  if (!value || !*value) return;
  if (std::strncmp(value, "every:", 6) == 0)
    g_capture.every = ParseCount(value + 6);
  else
    g_capture.frame = ParseCount(value);
  if (g_capture.every == 0 && g_capture.frame == 0) {
    std::fprintf(stderr, "zarvo: ZARVO_CAPTURE=%s is neither N nor every:N; no frame is captured\n", value);
    return;
  }
  const char* folder = std::getenv("ZARVO_CAPTURE_DIR");
  if (folder && *folder) g_capture.folder = folder;
}

struct PngWrite {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

// libpng's warnings are not errors here; its errors end in longjmp.
void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

int WriteXrgbPng(const char* path, const uint32_t* xrgb, int width, int height) {
  if (!path || !*path || !xrgb || width <= 0 || height <= 0) return -1;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool ok = false;
  {
    PngWrite w;
    w.file = std::fopen(path, "wb");
    if (!w.file) return -1;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    if (w.png && w.info) {
      if (setjmp(png_jmpbuf(w.png)) == 0) {
        png_init_io(w.png, w.file);
        png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(w.png, w.info);
        for (int y = 0; y < height; ++y) {
          const uint32_t* s = xrgb + static_cast<size_t>(y) * width;
          png_byte* d = row.data();
          for (int x = 0; x < width; ++x, d += 3) {
            d[0] = static_cast<png_byte>(s[x] >> 16);
            d[1] = static_cast<png_byte>(s[x] >> 8);
            d[2] = static_cast<png_byte>(s[x]);
          }
          png_write_row(w.png, row.data());
        }
        png_write_end(w.png, w.info);
        ok = std::fflush(w.file) == 0 && !std::ferror(w.file);
      }
    }
  }
  if (!ok) {
    std::remove(path);
    return -1;
  }
  return 0;
}

bool CaptureWanted(uint64_t number) {
  if (!g_capture.read) ReadSetting();
  if (number == 0) return false;
  return g_capture.every ? number % g_capture.every == 0 : number == g_capture.frame;
}

void CaptureFrame(uint64_t number, const uint32_t* xrgb, int width, int height) {
  if (!CaptureWanted(number)) return;
  char name[48];
  std::snprintf(name, sizeof name, "capture-%06llu.png", static_cast<unsigned long long>(number));
  const std::string path = g_capture.folder.empty() ? std::string(name) : g_capture.folder + "/" + name;
  if (WriteXrgbPng(path.c_str(), xrgb, width, height) != 0 && !g_capture.failedOnce) {
    g_capture.failedOnce = true;
    std::fprintf(stderr, "zarvo: cannot write the frame capture %s\n", path.c_str());
  }
}

void ResetCaptureForTest() { g_capture = CaptureSetting{}; }
