// Whole-engine start-ups with the engine's own graphics service: the headless
// window on a 1920 x 1080 desktop, scripted input, the virtual clock and the
// log in a fresh folder. The engine is ended by the tear-down.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine_support.h"
#include "core/log.h"
#include "core/log_support.h"
#include "core/system.h"
#include "core/window.h"
#include "d3d9/display.h"
#include "graphics/image/imageload_support.h"
#include "platform/gdi/present_hooks.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender.h"

// Writes a PNG of w x h, RGB (channels 3) or RGBA (4), whose pixel (x, y) is
// f(x, y) as 0xAARRGGBB; false when the file cannot be written.
template <typename F>
bool WritePngFile(const std::string& path, int w, int h, int channels, F f) {
  imgtest::PngFile png;
  png.width = w;
  png.height = h;
  png.colorType = channels == 4 ? 6 : 2;
  for (int y = 0; y < h; ++y) {
    std::vector<uint16_t> row;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = f(x, y);
      for (int shift : {16, 8, 0}) row.push_back(static_cast<uint16_t>(c >> shift & 0xFF));
      if (channels == 4) row.push_back(static_cast<uint16_t>(c >> 24));
    }
    png.rows.push_back(row);
  }
  const imgtest::Bytes bytes = imgtest::WritePng(png);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// FNV-1a over the frame's bytes, low byte first: pinned frames compare by it.
inline uint64_t FrameHash(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels)
    for (int i = 0; i < 4; ++i) {
      h ^= (p >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  return h;
}

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
    SetWindowModeFlag(1);
  }
  void TearDown() override {
    EndEngine();
    SetDisplayDevice(nullptr);
    ResetPresentationForTest();
    RemoveFolder(folder_);
  }
  std::string Log() const { return StripTimeStamps(ReadFileBytes(folder_ + "/Log.txt")); }
  std::vector<std::string> LogLines() const { return SplitLines(Log()); }
  std::string Path(const char* name) const { return folder_ + "/" + name; }

  // The screen image's pixel as stored.
  static uint32_t ScreenPixel(int x, int y) {
    const MEMIMG& s = ScreenMemImg;
    const uint8_t* row = s.pixels + static_cast<size_t>(y) * s.body->pitch;
    if (s.body->format == MEMIMG_FORMAT_565) return reinterpret_cast<const uint16_t*>(row)[x];
    return reinterpret_cast<const uint32_t*>(row)[x];
  }

  std::string folder_;
};
