#include "graphics/image/imageload_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "core/file.h"
#include "core/memory.h"

namespace imgtest {

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- BMP ----

Bytes WriteBmp(const BmpFile& f) {
  const uint32_t header = f.headerSize > 40 ? f.headerSize : 40;
  const size_t masksAfter = f.headerSize > 40 ? 0 : 4 * f.masks.size();
  const uint32_t offBits = static_cast<uint32_t>(14 + header + 4 * f.palette.size() + masksAfter);
  Bytes b = {'B', 'M'};
  Put32(b, static_cast<uint32_t>(offBits + f.payload.size()));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(offBits + f.offBitsDelta));
  Put32(b, header);
  Put32(b, static_cast<uint32_t>(f.width));
  Put32(b, static_cast<uint32_t>(f.height));
  Put16(b, 1);
  Put16(b, f.bitCount);
  Put32(b, f.compression);
  Put32(b, static_cast<uint32_t>(f.payload.size()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, f.clrUsed);
  Put32(b, 0);
  for (uint32_t m : f.masks) Put32(b, m);
  while (b.size() < 14 + header) b.push_back(0xA5);
  for (uint32_t c : f.palette) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c >> 16));
    b.push_back(0);
  }
  return Cat(b, f.payload);
}

Bytes PackBmpRows(const std::vector<std::vector<uint32_t>>& rows, int bitCount, bool topDown) {
  Bytes out;
  const size_t n = rows.size();
  for (size_t i = 0; i < n; i++) {
    const std::vector<uint32_t>& row = rows[topDown ? i : n - 1 - i];
    Bytes r;
    if (bitCount < 8) {
      r.assign((row.size() * bitCount + 7) / 8, 0);
      for (size_t x = 0; x < row.size(); x++) {
        const size_t bit = x * bitCount;
        r[bit / 8] |= static_cast<uint8_t>(row[x] << (8 - bitCount - bit % 8));
      }
    } else {
      for (uint32_t v : row)
        for (int k = 0; k < bitCount / 8; k++) r.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    while (r.size() % 4) r.push_back(0);
    out = Cat(out, r);
  }
  return out;
}

// ---- TGA ----

Bytes WriteTga(const TgaFile& f) {
  Bytes b = {static_cast<uint8_t>(f.id.size()), f.mapType, f.type};
  Put16(b, f.mapFirst);
  Put16(b, f.mapLength);
  b.push_back(f.mapEntryBits);
  Put16(b, f.xOrigin);
  Put16(b, f.yOrigin);
  Put16(b, f.width);
  Put16(b, f.height);
  b.push_back(f.pixelBits);
  b.push_back(f.descriptor);
  b = Cat(Cat(Cat(b, f.id), f.colorMap), f.data);
  if (f.footer) {
    Put32(b, f.extensionOffset);
    Put32(b, 0);
    const char* sig = "TRUEVISION-XFILE.";
    b.insert(b.end(), sig, sig + 18);  // the text, '.' and NUL
  }
  return b;
}

// ---- DDS ----

uint32_t FourCc(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

Bytes WriteDds(const DdsFile& f) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, f.flags);
  Put32(b, f.height);
  Put32(b, f.width);
  Put32(b, f.pitchOrSize);
  Put32(b, 0);
  Put32(b, f.mipCount);
  for (int i = 0; i < 11; i++) Put32(b, 0);
  Put32(b, 32);
  Put32(b, f.pfFlags);
  Put32(b, f.fourCc);
  Put32(b, f.rgbBits);
  for (uint32_t m : f.masks) Put32(b, m);
  Put32(b, f.caps);
  for (int i = 0; i < 4; i++) Put32(b, 0);
  return Cat(b, f.data);
}

// ---- raw BGRA ----

Bytes WriteBgra(uint32_t channelCode, int32_t width, int32_t height, const Bytes& data) {
  Bytes b = {'B', 'G', 'R', 'A'};
  Put32(b, channelCode);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  return Cat(b, data);
}

// ---- PNG ----

namespace {

void PngWriteData(png_structp png, png_bytep data, size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
void PngFail(png_structp, png_const_charp message) {
  std::fprintf(stderr, "test PNG writer: %s\n", message);
  std::abort();
}

int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette
  }
}

}  // namespace

Bytes WritePng(const PngFile& f) {
  const int channels = Channels(f.colorType);
  std::vector<Bytes> packed;
  for (const std::vector<uint16_t>& row : f.rows) {
    Bytes r((static_cast<size_t>(f.width) * channels * f.bitDepth + 7) / 8, 0);
    for (size_t i = 0; i < row.size(); i++) {
      if (f.bitDepth == 16) {
        r[2 * i] = static_cast<uint8_t>(row[i] >> 8);
        r[2 * i + 1] = static_cast<uint8_t>(row[i]);
      } else {
        const size_t bit = i * f.bitDepth;
        r[bit / 8] |= static_cast<uint8_t>(row[i] << (8 - f.bitDepth - bit % 8));
      }
    }
    packed.push_back(r);
  }
  std::vector<png_bytep> pointers;
  for (Bytes& r : packed) pointers.push_back(r.data());
  std::vector<png_color> palette;
  for (uint32_t c : f.palette)
    palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});

  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWriteData, PngFlush);
  png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType,
               f.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!f.paletteAlpha.empty())
    png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()), nullptr);
  if (f.transparentGrey >= 0) {
    png_color_16 grey = {};
    grey.gray = static_cast<png_uint_16>(f.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- JPEG ----

Bytes WriteJpeg(const JpegFile& f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // errors end the test program
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(f.width);
  cinfo.image_height = static_cast<JDIMENSION>(f.height);
  cinfo.input_components = f.components;
  cinfo.in_color_space = f.components == 1 ? JCS_GRAYSCALE : f.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, f.quality, TRUE);
  if (f.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(f.width) * f.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(f.samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// ---- loading ----

MemImageStream::MemImageStream(const Bytes& data) : data_(data) {
  stream_.funcs = *GetMemStreamFuncs();
  stream_.value = reinterpret_cast<StreamValue>(OpenMemStream(data_.data(), data_.size()));
}

MemImageStream::~MemImageStream() { CloseMemStream(reinterpret_cast<MemStream*>(stream_.value)); }

OwnedImage::~OwnedImage() { ReleaseBaseImage(&img); }

int LoadWith(ImageLoaderFn loader, const Bytes& data, BaseImage* out) {
  MemImageStream s(data);
  return loader(s.get(), out);
}

int Dispatch(const Bytes& data, BaseImage* out) {
  ImageLoadSettings settings;
  InitImageLoadSettings(&settings);
  MemImageStream s(data);
  return DecodeImageWithLoaders(&settings, s.get(), out);
}

Bytes RowBytes(const BaseImage& img, int y, int n) {
  const uint8_t* p = img.pixels + static_cast<ptrdiff_t>(y) * img.pitch;
  return Bytes(p, p + n);
}

Bytes PixelBytes(const BaseImage& img) {
  Bytes out;
  for (int y = 0; y < img.height; y++) out = Cat(out, RowBytes(img, y, img.width * img.format.bytesPerPixel));
  return out;
}

bool IsZeroImage(const BaseImage& img) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&img);
  for (size_t i = 0; i < sizeof(img); i++)
    if (p[i]) return false;
  return true;
}

int LiveTrackedBlocks() { return TrackedBlockCount(); }

}  // namespace imgtest
