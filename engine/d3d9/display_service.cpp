#include "d3d9/display_service.h"

#include "d3d9/display.h"

constinit const DisplayService kDisplayServiceTable = {
    .GetDirectDrawObject = GetDirectDrawObject,
    .HasD3D9Device = HasD3D9Device,
    .IsD3D9DeviceLost = IsD3D9DeviceLost,
    .EndD3D9Scene = EndD3D9Scene,
    .SetD3D9DialogMode = SetD3D9DialogMode,
    .GetD3D9DialogMode = GetD3D9DialogMode,
};
