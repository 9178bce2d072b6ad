// Slots left empty (the 320 x 240 permission, the repaint from a saved screen)
// keep the machine-without answers.
#include "graphics/screen/graphics_service.h"

#include "d3d9/display.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/mask.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"
#include "graphics/image/pixelconvert.h"
#include "graphics/screen/screen.h"
#include "graphics/text/keyinput_draw.h"

namespace {

// The loader's current settings with the given transparent colour; never queued.
int LoadGraphFromMemImage(const void* data, size_t size, uint32_t transColor) {
  ImageLoadSettings settings;
  MakeLoadSettings(&settings);
  settings.graphCreateSettings.transColor = transColor;
  return CreateGraphFromMemImage(&settings, 0, -1, data, size, nullptr, 0, 0, 0, 0);
}

// The loader's current settings without colour-key transparency.
ImageLoadSettings OpaqueLoadSettings() {
  ImageLoadSettings settings;
  MakeLoadSettings(&settings);
  settings.transOff = 1;
  return settings;
}

int ReloadGraphFromMemImage(int handle, const void* data, size_t size) {
  const ImageLoadSettings settings = OpaqueLoadSettings();
  return CreateGraphFromMemImage(&settings, 1, handle, data, size, nullptr, 0, 0, 0, 0) == 0 ? 0 : -1;
}

int LoadGraphFromBaseImages(int handle, BaseImage* colour, BaseImage* alpha) {
  const ImageLoadSettings settings = OpaqueLoadSettings();
  const int reuse = handle >= 0 ? 1 : 0;
  const int result = CreateGraphFromBaseImages(&settings, reuse, handle, colour, alpha, 0, 0, 0, 0);
  if (result < 0) return -1;
  return reuse ? handle : result;
}

int GetGraphDrawView(const GraphRecord* g, int piece, GraphDrawView* out) {
  if (g == nullptr || out == nullptr) return -1;
  out->width = g->w;
  out->height = g->h;
  out->pieceCount = g->drawInfo != nullptr ? g->pieceCount : 0;
  out->image = g->orig;
  out->piece = nullptr;
  if (piece < 0 || piece >= out->pieceCount) return piece < 0 ? 0 : -1;
  const GraphDrawInfo& d = g->drawInfo[piece];
  for (int i = 0; i < 4; ++i) {
    out->corners[i][0] = d.corners[i].x;
    out->corners[i][1] = d.corners[i].y;
    out->corners[i][2] = d.corners[i].u;
    out->corners[i][3] = d.corners[i].v;
    out->upperLeft[i] = d.upperLeft[i];
  }
  out->piece = d.piece;
  return 0;
}

}  // namespace

constinit const GraphicsService kGraphicsServiceTable = {
    .InitGraphics = InitGraphics,
    .EndGraphics = EndGraphics,
    .SetRestoreCallback = SetRestoreCallback,
    .HasRestoreCallback = HasRestoreCallback,
    .InitBaseImageModule = InitBaseImageModule,
    .EndBaseImageModule = EndBaseImageModule,
    .InitSoftImageKind = InitSoftImageKind,
    .EndSoftImageKind = EndSoftImageKind,
    .DeleteAllSoftImages = DeleteAllSoftImages,
    .ChangeScreenMode = ChangeScreenMode,
    .CountDisplayModes = CountDisplayModes,
    .GetDisplayModeEntry = GetDisplayModeEntry,
    .SetScreenSizeVars = SetScreenSizeVars,
    .GetScreenSizeVars = GetScreenSizeVars,
    .QueryColorDepth = QueryColorDepth,
    .Is320x240Emulation = [] { return ScreenState.emulate320x240; },
    .Set320x240Emulation = [](int flag) { ScreenState.emulate320x240 = flag; },
    .Is320x240EmulationAllowed = nullptr,
    .GetHardwareMode = [] { return hardwareMode; },
    .IsPresentingFrame = [] { return ScreenState.presenting; },
    .FlipForRedraw = FlipForRedraw,
    .RepaintFromSavedScreen = nullptr,
    .ReleaseGraphicsDevice = ReleaseGraphicsDevice,
    .RestoreAfterDeviceLoss = RestoreAfterDeviceLoss,
    .SetDrawingTarget = SetDrawingTarget,
    .GetDrawingTarget = GetDrawingTarget,
    .SetVSyncWait = SetVSyncWait,
    .IsVSyncWait = IsVSyncWait,
    .SetMaskScreenUsed = SetMaskScreenUsed,
    .IsMaskScreenUsed = IsMaskScreenUsed,
    .DrawKeyInputField = DrawKeyInputField,
    .GetGraphTextureView = GetGraphTextureView,
    .ConvertPixelRect = [](const ConvertPixelRectArgs* args) { return ConvertPixelRect(*args); },
    .HalveImage = [](const ColorFormat* f, uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int w,
                     int h) { return HalveImage(f, dst, dstPitch, src, srcPitch, 0, 0, 0, 0, w, h); },
    .GetDepthGraphHandle = [] { return DrawSettings.depthGraph; },
    .LoadGraphFromMemImage = LoadGraphFromMemImage,
    .GetGraphDrawView = GetGraphDrawView,
    .LoadBaseImageFromMem = [](const void* data, size_t size,
                               BaseImage* out) { return LoadBaseImageFile(nullptr, data, size, 1, out, 0); },
    .CreateBaseImage = CreateBaseImage,
    .ReleaseBaseImage = ReleaseBaseImage,
    .StretchBaseImage = [](const BaseImage* src, BaseImage* dst) {
      return StretchBaseImage(0, 0, src->width, src->height, src, 0, 0, dst->width, dst->height, dst, 1);
    },
    .RotateBaseImage180 = RotateBaseImage180,
    .ReloadGraphFromMemImage = ReloadGraphFromMemImage,
    .LoadGraphFromBaseImages = LoadGraphFromBaseImages,
};
