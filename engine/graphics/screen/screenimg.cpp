// The screen-sized images of the software mode and the two globals through
// which every software draw finds its target and its blend image.
#include "core/system.h"
#include "types/colorformat.h"
#include "graphics/draw/graph.h"
#include "graphics/screen/screen.h"
#include "softrender/softrender.h"

MEMIMG* SoftDrawTarget = nullptr;
MEMIMG* SoftBlendImage = nullptr;
MEMIMG ScreenMemImg{};
MEMIMG TextMemImg{};
MEMIMG TextAlphaMemImg{};

int SetupScreenMemImgs() {
  const int w = GraphScreen.width, h = GraphScreen.height;
  const int format = GraphScreen.colorDepth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8;
  if (AllocateMemImgPlain(&ScreenMemImg, w, h, format) != 0)
    ExitOnFatalError("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
  TextAlphaMemImg = MEMIMG{};
  TextMemImg = MEMIMG{};
  // A text image that cannot be made stays empty.
  AllocateMemImg(&TextMemImg, w, h, -1, 0, format, 0, 0, 0, nullptr);
  AllocateMemImg(&TextAlphaMemImg, w, h, -1, 0, format, 0, 1, 0, nullptr);
  // The background colour is black.
  FillMemImgRaw(&ScreenMemImg, nullptr, MatchColorValue(ScreenMemImg.body->colorFormat, 0, 0, 0, 0));
  SoftDrawTarget = &ScreenMemImg;
  return 0;
}

void FreeScreenMemImgs() {
  // Every graph is gone with the graphics end: no target or blend image is left.
  SoftDrawTarget = nullptr;
  SoftBlendImage = nullptr;
  FreeMemImg(&ScreenMemImg);
  FreeMemImg(&TextMemImg);
  FreeMemImg(&TextAlphaMemImg);
}
