// Test helpers for the image code: named formats, buffers with sentinel borders,
// and a slow reference of the general pixel-conversion rule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/baseimage.h"
#include "types/colorformat.h"
#include "graphics/image/pixelconvert.h"

namespace pixelref {

// Mask formats by their usual names; "P8" is paletted (palette left zero).
ColorFormat Format(const std::string& name);
std::vector<std::string> MaskFormatNames();  // every 16-, 24- and 32-bit name Format knows

// A w x h pixel buffer whose rows carry extra bytes and which has sentinel rows
// above and below; every byte outside the pixels must keep the sentinel.
class Canvas {
 public:
  Canvas(int w, int h, int bytesPerPixel, int rowPadding = 3, uint8_t sentinel = 0xA5);
  uint8_t* Origin() { return data_.data() + kBorder; }
  const uint8_t* Origin() const { return data_.data() + kBorder; }
  int Pitch() const { return pitch_; }
  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t v);
  // Every padding and border byte still holds the sentinel.
  bool BordersIntact() const;
  // Fills every pixel with the sentinel bytes.
  void FillSentinel();
  bool operator==(const Canvas& o) const { return data_ == o.data_; }

 private:
  static constexpr int kBorder = 64;
  int w_, h_, bpp_, pitch_;
  uint8_t sentinel_;
  std::vector<uint8_t> data_;
};

// The general rule straight from its description (preparation, then every pixel),
// without any of the special cases. Widening uses c x (2^d - 1) / (2^s - 1).
void ReferenceGeneralRule(const ConvertPixelRectArgs& a);

}  // namespace pixelref
