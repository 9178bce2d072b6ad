// Slots left empty (the 320 x 240 permission, the repaint from a saved screen)
// keep the machine-without answers.
#include "graphics/screen/graphics_service.h"

#include "d3d9/display.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/mask.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/pixelconvert.h"
#include "graphics/screen/screen.h"
#include "graphics/text/keyinput_draw.h"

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
};
