// Model material textures: the default graphs and every material's graph
// loaded again after a device rebuild, from the images the records keep. The
// images are made and loaded by the front-end through core's graphics table.
#include <cstring>

#include "core/log.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_model.h"
#include "types/colorformat.h"
#include "types/image_records.h"

namespace d3d9layer {

namespace {

const GraphicsService& Graphics() { return Services().graphics; }

void LogRestoreFailure() { WriteLog("３Ｄモデルのテクスチャの復元に失敗しました\n"); }

int NextPowerOfTwo(int n, uint32_t deviceMax) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  const uint32_t limit = deviceMax / 2;
  if (limit > 0 && static_cast<uint32_t>(p) > limit) p = static_cast<int>(limit);
  return p;
}

// Replaces the image by the whole of it stretched to w x h; a new image is 32-bit,
// with an alpha channel when the old one had one.
int ResizeImage(BaseImage* img, int w, int h) {
  if (img->width == w && img->height == h) return 0;
  ColorFormat format;
  if (img->format.alphaWidth != 0 && img->format.bytesPerPixel != 1) SetColorFormatARGB8(&format);
  else SetColorFormatXRGB8(&format);
  BaseImage out{};
  if (Graphics().CreateBaseImage(w, h, &format, &out) != 0) return -1;
  if (Graphics().StretchBaseImage(img, &out) != 0) {
    Graphics().ReleaseBaseImage(&out);
    return -1;
  }
  Graphics().ReleaseBaseImage(img);
  *img = out;
  return 0;
}

// Power-of-two sides (within half the device's largest texture) and the half turn.
int PrepareImage(BaseImage* img, int turn) {
  const int w = NextPowerOfTwo(img->width, D3D9Caps.caps.MaxTextureWidth);
  const int h = NextPowerOfTwo(img->height, D3D9Caps.caps.MaxTextureHeight);
  if (ResizeImage(img, w, h) != 0) return -1;
  return turn ? Graphics().RotateBaseImage180(img) : 0;
}

int NewXrgbImage(int w, int h, BaseImage* out) {
  ColorFormat format;
  SetColorFormatXRGB8(&format);
  return Graphics().CreateBaseImage(w, h, &format, out);
}

// The colour image taken as a height map and replaced by its normals.
int MakeNormalImage(BaseImage* colour, float bumpScale) {
  const int w = colour->width, h = colour->height;
  BaseImage heights{}, normals{};
  int result = -1;
  if (NewXrgbImage(w, h, &heights) == 0 && Graphics().StretchBaseImage(colour, &heights) == 0 &&
      NewXrgbImage(w, h, &normals) == 0) {
    BuildModelNormalPixels(reinterpret_cast<const uint32_t*>(heights.pixels), w, h, heights.pitch / 4, bumpScale,
                           reinterpret_cast<uint32_t*>(normals.pixels));
    // The pitch of a 32-bit image is whole pixels, so the rows line up.
    Graphics().ReleaseBaseImage(colour);
    *colour = normals;
    normals = BaseImage{};
    result = 0;
  }
  Graphics().ReleaseBaseImage(&heights);
  Graphics().ReleaseBaseImage(&normals);
  return result;
}

void RestoreMaterialTexture(ModelMaterial& m) {
  if (m.graph < 0 || (!m.colorFile && !m.alphaFile)) return;
  BaseImage colour{}, alpha{};
  if (BuildModelNormalImage(&colour, &alpha, m.colorFile, m.colorFileSize, m.alphaFile, m.alphaFileSize, m.normalMap,
                            m.bumpScale, 0) != 0)
    return;
  if (Graphics().LoadGraphFromBaseImages(m.graph, &colour, m.alphaFile ? &alpha : nullptr) < 0)
    LogRestoreFailure();
  Graphics().ReleaseBaseImage(&colour);
  Graphics().ReleaseBaseImage(&alpha);
}

}  // namespace

int BuildModelNormalImage(BaseImage* colour, BaseImage* alpha, const void* colorFile, uint32_t colorFileSize,
                          const void* alphaFile, uint32_t alphaFileSize, int normalMap, float bumpScale, int turn) {
  *colour = BaseImage{};
  *alpha = BaseImage{};
  const bool hasColour = colorFile && colorFileSize > 0, hasAlpha = alphaFile && alphaFileSize > 0;
  if (!hasColour && !hasAlpha) return -1;
  auto fail = [&] {
    Graphics().ReleaseBaseImage(colour);
    Graphics().ReleaseBaseImage(alpha);
    return -1;
  };
  if ((hasColour && Graphics().LoadBaseImageFromMem(colorFile, colorFileSize, colour) != 0) ||
      (hasAlpha && Graphics().LoadBaseImageFromMem(alphaFile, alphaFileSize, alpha) != 0)) {
    WriteLog("３Ｄモデルのテクスチャ画像の読み込みに失敗しました\n");
    return fail();
  }
  if (hasColour) {
    if (normalMap && MakeNormalImage(colour, bumpScale) != 0) return fail();
    if (PrepareImage(colour, turn) != 0) return fail();
  }
  if (hasAlpha) {
    if (PrepareImage(alpha, turn) != 0) return fail();
    if (!hasColour) {
      // Opaque white of the alpha image's final size, so that the pair matches.
      if (NewXrgbImage(alpha->width, alpha->height, colour) != 0) return fail();
      std::memset(colour->pixels, 0xFF, static_cast<size_t>(colour->pitch) * static_cast<size_t>(colour->height));
      if (normalMap && MakeNormalImage(colour, bumpScale) != 0) return fail();
    } else if (colour->width <= alpha->width && colour->height <= alpha->height) {
      if (ResizeImage(colour, alpha->width, alpha->height) != 0) return fail();
    } else if (ResizeImage(alpha, colour->width, colour->height) != 0) {
      return fail();
    }
  }
  return 0;
}

Handle BuildModelGradientImage(Handle graph) {
  BaseImage img{};
  if (NewXrgbImage(256, 8, &img) != 0) return -1;
  for (int y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t pixel = 0xFF000000u | x * 0x010101u;
      std::memcpy(img.pixels + static_cast<size_t>(y) * static_cast<size_t>(img.pitch) + x * 4, &pixel, 4);
    }
  const Handle h = Graphics().LoadGraphFromBaseImages(graph, &img, nullptr);
  Graphics().ReleaseBaseImage(&img);
  return h;
}

int RestoreModelTextures() {
  HandleKindManager* bases = GetHandleKindManager(KindModelBase);
  if (!bases || !bases->initialized) return -1;
  // Default graphs that were never made stay unmade.
  const Handle* d = ModelDefaultGraphs;
  if ((d[0] >= 0 && Graphics().ReloadGraphFromMemImage(d[0], WhiteTextureImage, sizeof WhiteTextureImage) != 0) ||
      (d[1] >= 0 && Graphics().ReloadGraphFromMemImage(d[1], kModelRampImage, sizeof kModelRampImage) != 0) ||
      (d[2] >= 0 && BuildModelGradientImage(d[2]) < 0))
    LogRestoreFailure();
  ForEachModelRecord(KindModelBase, [](HandleHead* r) {
    auto* b = reinterpret_cast<ModelBaseRecord*>(r);
    for (int i = 0; b->materials && i < b->materialCount; ++i) RestoreMaterialTexture(b->materials[i]);
  });
  ForEachModelRecord(KindModel, [](HandleHead* r) {
    auto* m = reinterpret_cast<ModelRecord*>(r);
    if (!m->base || !m->overrides) return;
    for (int i = 0; i < m->base->materialCount; ++i)
      if (m->overrides[i].present) RestoreMaterialTexture(m->overrides[i].material);
  });
  return 0;
}

}  // namespace d3d9layer
