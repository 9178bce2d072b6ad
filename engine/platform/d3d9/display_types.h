// The Direct3D 9 types and constants that the device layer, its platform stand-in and the front-end share.
#pragma once
#include <cstdint>

using D3DFORMAT = int32_t;
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;

constexpr int D3DTS_VIEW = 2;
constexpr int D3DTS_PROJECTION = 3;
constexpr int D3DTS_WORLD = 256;

constexpr int D3DLIGHT_POINT = 1;
constexpr int D3DLIGHT_SPOT = 2;
constexpr int D3DLIGHT_DIRECTIONAL = 3;

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DVECTOR {
  float x, y, z;
};

struct D3DLIGHT9 {
  int32_t Type;
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range;
  float Falloff;
  float Attenuation0;
  float Attenuation1;
  float Attenuation2;
  float Theta;
  float Phi;
};
static_assert(sizeof(D3DLIGHT9) == 104, "the light block is 104 bytes");

struct D3DVIEWPORT9 {
  uint32_t X, Y, Width, Height;
  float MinZ, MaxZ;
};
