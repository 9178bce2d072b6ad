// DXT1-DXT5 block decompression into A8R8G8B8.
#pragma once

#include "graphics/image/baseimage.h"

// Turns a DXT image into a plain A8R8G8B8 image in place, freeing its old block.
// Only for an image that owns its pixels; 0 also for a plain image (left untouched).
int DecompressBaseImage(BaseImage* img);
// Decodes the top level of src into a new A8R8G8B8 image; src is not changed and
// may be a header copy of an image owned elsewhere. A plain src gives -1.
int DecompressBaseImageTo(const BaseImage* src, BaseImage* out);
