// The PNG loader (libpng) and the JPEG loader (libjpeg-turbo), fed from an
// ImageStream. Library errors come back as a refusal (-1) with everything the
// loader took freed.
#pragma once

#include "graphics/image/baseimage.h"

struct ImageStream;

// PNG: paletted images stay 8-bit paletted (entries past the file's palette
// black), 1 to 8-bit grey becomes Grey8, grey with alpha (or grey with tRNS)
// becomes a 16-bit opaque grey format carrying the alpha byte as filler, colour
// becomes R8G8B8 or A8R8G8B8 (tRNS expanded to alpha); 16-bit channels keep their
// high byte. Rows are not padded: pitch is libpng's row bytes.
int LoadPngImage(ImageStream* stream, BaseImage* out);
// JPEG: grey gives Grey8, colour R8G8B8; pitch width x components. Files whose
// output is neither 1 nor 3 components (CMYK, YCCK) are refused. Data that ends
// early decodes with libjpeg's fill after a warning, as the library intends.
// The library's own memory is held to kJpegMemoryBudget: a progressive file keeps
// 128 bytes of coefficients per 8 x 8 block of every component for the size its
// header declares, so a file that would need more is refused (with the library's
// message) before its scans are read or the output block is taken. The budget
// holds a progressive colour image of 8192 x 8192 at 4:2:0, 6688 x 6688 at
// 4:4:4; baseline files need only a few rows and are bound by the loader caps.
constexpr long kJpegMemoryBudget = 256L << 20;
int LoadJpegImage(ImageStream* stream, BaseImage* out);
