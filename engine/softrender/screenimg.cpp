#include "softrender/softrender.h"

MEMIMG* SoftDrawTarget = nullptr;
MEMIMG* SoftBlendImage = nullptr;
MEMIMG ScreenMemImg{};
MEMIMG TextMemImg{};
MEMIMG TextAlphaMemImg{};
