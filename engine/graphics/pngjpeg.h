// The PNG loader (libpng) and the JPEG loader (libjpeg-turbo), fed from an
// ImageStream. Library errors come back as a refusal (-1) with everything the
// loader took freed.
#pragma once

#include "graphics/baseimage.h"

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
int LoadJpegImage(ImageStream* stream, BaseImage* out);
