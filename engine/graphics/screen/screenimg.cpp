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
