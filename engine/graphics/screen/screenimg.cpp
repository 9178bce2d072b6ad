// The screen-sized images of the software mode.
#include "graphics/screen/screenimg.h"

#include "core/system.h"
#include "graphics/draw/drawsettings.h"
#include "types/colorformat.h"

MEMIMG ScreenMemImg{};
MEMIMG TextMemImg{};
MEMIMG TextAlphaMemImg{};

int SetupScreenMemImgs(int width, int height, int depth) {
  const int format = depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8;
  if (AllocateMemImgPlain(&ScreenMemImg, width, height, format) != 0)
    ExitOnFatalError("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
  TextAlphaMemImg = MEMIMG{};
  TextMemImg = MEMIMG{};
  // A text image that cannot be made stays empty.
  AllocateMemImg(&TextMemImg, width, height, -1, 0, format, 0, 0, 0, nullptr);
  AllocateMemImg(&TextAlphaMemImg, width, height, -1, 0, format, 0, 1, 0, nullptr);
  // The background colour is black.
  FillMemImgRaw(&ScreenMemImg, nullptr, MatchColorValue(ScreenMemImg.body->colorFormat, 0, 0, 0, 0));
  SoftDraw.target = &ScreenMemImg;
  return 0;
}

void FreeScreenMemImgs() {
  // Every graph is gone with the graphics end: no target or blend image is left.
  SoftDraw = SoftDrawTarget{};
  FreeMemImg(&ScreenMemImg);
  FreeMemImg(&TextMemImg);
  FreeMemImg(&TextAlphaMemImg);
}

namespace {

// The DIB description of a screen image: rows of the pitch in pixels, top down,
// with the colour format's masks; false for an image that is not 5:6:5 or
// 32-bit XRGB without alpha or palette.
bool DescribeScreenImage(const MEMIMG& image, DibInfoBlock* block) {
  const MemImgBody* body = image.body;
  const ColorFormat* format = body->colorFormat;
  const bool plain = body->alphaFlag == 0 && body->paletteFlag == 0 && format != nullptr;
  if (!plain || (body->format != MEMIMG_FORMAT_565 && body->format != MEMIMG_FORMAT_XRGB8)) return false;
  if (format->bytesPerPixel != 2 && format->bytesPerPixel != 4) return false;
  *block = DibInfoBlock{};
  BITMAPINFOHEADER& h = block->info.bmiHeader;
  h.biSize = 40;
  h.biWidth = body->pitch / format->bytesPerPixel;
  h.biHeight = -image.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(format->bytesPerPixel * 8);
  h.biCompression = BI_BITFIELDS;
  const uint32_t masks[3] = {format->redMask, format->greenMask, format->blueMask};
  uint8_t* words = reinterpret_cast<uint8_t*>(block->info.bmiColors);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) words[i * 4 + k] = static_cast<uint8_t>(masks[i] >> (8 * k));
  return true;
}

}  // namespace

PresentImage DescribeScreenForPresent(DibInfoBlock* block) {
  const MEMIMG& screen = ScreenMemImg;
  if (!CheckMemImgReady(&screen)) return PresentImage{};
  const bool shown = DescribeScreenImage(screen, block);
  return PresentImage{screen.pixels, screen.width, screen.height, shown ? block : nullptr};
}
