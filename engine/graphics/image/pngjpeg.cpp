// PNG through libpng and JPEG through libjpeg-turbo. Both libraries report errors
// by longjmp back into the loader: no object with a destructor may be live in the
// frames it skips, and what the loader allocated is kept in volatile pointers so
// that the landing site can free it. Their messages go to the engine's log, never
// to the terminal; a file that is no JPEG at all (the loaders try each kind in
// turn) is not worth a line.
#include "graphics/image/pngjpeg.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/image/imageload.h"

namespace {

void FreeIfSet(void* p) {
  if (p) TrackedFree(p);
}

// Absolute end of the stream, the position kept; -1 when it cannot be had.
int64_t StreamEnd(ImageStream* s) {
  const int64_t position = s->funcs.tell(s->value);
  if (position < 0 || s->funcs.seek(s->value, 0, 2) != 0) return -1;
  const int64_t end = s->funcs.tell(s->value);
  if (s->funcs.seek(s->value, position, 0) != 0) return -1;
  return end;
}

// ---- PNG ----

// libpng's errors leave by longjmp, as its own handler does, without its print.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  WriteLogF("PNG: %s", message ? message : "");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) { WriteLogF("PNG: %s", message ? message : ""); }

struct PngReadContext {
  ImageStream* stream;
  int64_t end;  // the stream's end, found at set-up
};

// Blocks a PNG decode holds; the error landing frees them.
struct PngBlocks {
  png_bytep* volatile rows;
  uint8_t* volatile pixels;
};

void PngReadCallback(png_structp png, png_bytep data, size_t length) {
  PngReadContext* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
  const int64_t position = ctx->stream->funcs.tell(ctx->stream->value);
  if (position < 0 || ctx->end - position < static_cast<int64_t>(length) ||
      ReadImageStream(ctx->stream, data, length) != 0)
    png_error(png, "Read Error");
}

int SetPngStreamSource(png_structp png, PngReadContext* ctx, ImageStream* stream) {
  ctx->stream = stream;
  ctx->end = StreamEnd(stream);
  if (ctx->end < 0) return -1;
  png_set_read_fn(png, ctx, PngReadCallback);
  return 0;
}

// Everything between set-up and the finished image; library errors leave by longjmp.
int DecodePng(png_structp png, png_infop info, ImageStream* stream, PngBlocks* blocks, BaseImage* out) {
  PngReadContext ctx;
  if (SetPngStreamSource(png, &ctx, stream) != 0) return -1;
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (width < 1 || height < 1 || width > static_cast<png_uint_32>(kImageMaxSide) ||
      height > static_cast<png_uint_32>(kImageMaxSide))
    return -1;

  png_set_strip_16(png);
  png_set_packing(png);
  png_set_packswap(png);
  bool expanded = false;
  if ((colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8) || png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_expand(png);
    expanded = true;
  }
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int64_t bytes = CheckImageSize(width, height, static_cast<int64_t>(rowBytes));
  if (bytes < 0) return -1;

  blocks->rows = static_cast<png_bytep*>(TrackedAlloc(sizeof(png_bytep) * height, __FILE__, __LINE__));
  blocks->pixels = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  if (!blocks->rows || !blocks->pixels) return -1;
  uint8_t* pixels = blocks->pixels;
  png_bytep* rows = blocks->rows;
  for (png_uint_32 y = 0; y < height; y++) rows[y] = pixels + static_cast<size_t>(y) * rowBytes;
  png_read_image(png, rows);
  png_read_end(png, nullptr);

  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  if (colorType == PNG_COLOR_TYPE_PALETTE && !expanded) {
    SetColorFormatP8(&format);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) && palette) {
      if (count > 256) count = 256;
      for (int i = 0; i < count; i++) {
        format.palette[i][0] = palette[i].blue;
        format.palette[i][1] = palette[i].green;
        format.palette[i][2] = palette[i].red;
        format.palette[i][3] = 0;
      }
    }
  } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (rowBytes / 2 < width) {
      SetColorFormatGrey8(&format);
    } else {
      // Grey and alpha bytes: the alpha byte rides as filler, the image is opaque grey.
      format.bytesPerPixel = 2;
      format.bitDepth = 16;
      format.redWidth = format.greenWidth = format.blueWidth = 8;
      format.redMask = format.greenMask = format.blueMask = 0xFF;
      format.fixedBits = 0xFF00;
    }
  } else {
    SetColorFormatRGB8(&format);
    if (png_get_channels(png, info) == 4) {
      format.bytesPerPixel = 4;
      format.bitDepth = 32;
      format.alphaWidth = 8;
      format.alphaShift = 24;
      format.alphaMask = 0xFF000000;
    }
  }

  std::memset(out, 0, sizeof(*out));
  out->format = format;
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->pitch = static_cast<int32_t>(rowBytes);
  out->pixels = pixels;
  blocks->pixels = nullptr;  // the image owns it now
  return 0;
}

// ---- JPEG ----

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

constexpr size_t kJpegBufferBytes = 4096;

struct JpegStreamSource {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  int startOfFile;
  ImageStream* stream;
  int64_t end;  // the stream's end, found at set-up
};

void JpegOutputMessage(j_common_ptr cinfo) {
  if (cinfo->err->msg_code == JERR_NO_SOI) return;  // another kind of file
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  WriteLogF("JPEG: %s", text);
}

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void JpegInitSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = 1; }

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  const int64_t position = src->stream->funcs.tell(src->stream->value);
  int64_t n = position < 0 ? 0 : src->end - position;
  if (n > static_cast<int64_t>(kJpegBufferBytes)) n = kJpegBufferBytes;
  if (n > 0 && ReadImageStream(src->stream, src->buffer, static_cast<size_t>(n)) == 0) {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->startOfFile = 0;
    return TRUE;
  }
  if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  // A fake end-of-image marker ends the decode; libjpeg fills what is missing.
  src->buffer[0] = 0xFF;
  src->buffer[1] = JPEG_EOI;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = 2;
  src->startOfFile = 0;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

void SetJpegStreamSource(j_decompress_ptr cinfo, ImageStream* stream) {
  if (!cinfo->src) {
    JpegStreamSource* src = static_cast<JpegStreamSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferBytes));
    cinfo->src = &src->pub;
  }
  JpegStreamSource* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  src->pub.init_source = JpegInitSource;
  src->pub.fill_input_buffer = JpegFillInputBuffer;
  src->pub.skip_input_data = JpegSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = JpegTermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->stream = stream;
  const int64_t position = stream->funcs.tell(stream->value);
  const int64_t end = StreamEnd(stream);
  src->end = end < 0 ? position : end;  // a stream that cannot seek reads as empty
}

int DecodeJpeg(jpeg_decompress_struct* cinfo, ImageStream* stream, uint8_t* volatile* pixelsOut, BaseImage* out) {
  // Whole-image coefficient arrays over the budget fail in jpeg_start_decompress
  // (no backing store), before the output block is taken.
  cinfo->mem->max_memory_to_use = kJpegMemoryBudget;
  SetJpegStreamSource(cinfo, stream);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return -1;
  if (cinfo->image_width < 1 || cinfo->image_height < 1 ||
      cinfo->image_width > static_cast<JDIMENSION>(kImageMaxSide) ||
      cinfo->image_height > static_cast<JDIMENSION>(kImageMaxSide))
    return -1;
  jpeg_start_decompress(cinfo);
  const int components = cinfo->output_components;
  if (components != 1 && components != 3) return -1;
  const int64_t stride = static_cast<int64_t>(cinfo->output_width) * components;
  const int64_t bytes = CheckImageSize(cinfo->output_width, cinfo->output_height, stride);
  if (bytes < 0) return -1;
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(stride), 1);
  uint8_t* pixels = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  *pixelsOut = pixels;
  if (!pixels) return -1;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* d = pixels + static_cast<int64_t>(cinfo->output_scanline) * stride;
    if (jpeg_read_scanlines(cinfo, row, 1) != 1) return -1;
    const uint8_t* s = row[0];
    if (components == 1) {
      std::memcpy(d, s, static_cast<size_t>(stride));
    } else {
      for (int64_t i = 0; i < stride; i += 3) {
        d[i] = s[i + 2];
        d[i + 1] = s[i + 1];
        d[i + 2] = s[i];
      }
    }
  }
  jpeg_finish_decompress(cinfo);

  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  if (components == 1)
    SetColorFormatGrey8(&format);
  else
    SetColorFormatRGB8(&format);
  std::memset(out, 0, sizeof(*out));
  out->format = format;
  out->width = static_cast<int32_t>(cinfo->output_width);
  out->height = static_cast<int32_t>(cinfo->output_height);
  out->pitch = static_cast<int32_t>(stride);
  out->pixels = pixels;
  *pixelsOut = nullptr;  // the image owns it now
  return 0;
}

}  // namespace

int LoadPngImage(ImageStream* stream, BaseImage* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return -1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return -1;
  }
  PngBlocks blocks = {nullptr, nullptr};
  int result = -1;
  if (setjmp(png_jmpbuf(png)) == 0) result = DecodePng(png, info, stream, &blocks, out);
  FreeIfSet(blocks.rows);
  FreeIfSet(blocks.pixels);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

int LoadJpegImage(ImageStream* stream, BaseImage* out) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  uint8_t* volatile pixels = nullptr;
  int result = -1;
  if (setjmp(err.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    result = DecodeJpeg(&cinfo, stream, &pixels, out);
  }
  FreeIfSet(pixels);
  jpeg_destroy_decompress(&cinfo);
  return result;
}
