// Render-state, sampler-state and primitive values the state code sends
// (Direct3D's numbers), and the bits of a float state.
#pragma once
#include <cstdint>
#include <cstring>

namespace d3d9layer {

constexpr int32_t kRsZEnable = 7, kRsFillMode = 8, kRsShadeMode = 9, kRsZWriteEnable = 14, kRsCullMode = 22,
                  kRsZFunc = 23, kRsSpecularEnable = 29, kRsLighting = 137, kRsDepthBias = 195;
constexpr int32_t kRsFogEnable = 28, kRsFogColor = 34, kRsFogStart = 36, kRsFogEnd = 37, kRsFogDensity = 38,
                  kRsFogVertexMode = 140;
constexpr int32_t kSampAddress[3] = {1, 2, 3};
constexpr int32_t kSampMagFilter = 5, kSampMinFilter = 6, kSampMipFilter = 7, kSampMaxAnisotropy = 10;
constexpr uint32_t kCullNone = 1, kCullCw = 2, kCullCcw = 3;
constexpr uint32_t kShadeFlat = 1, kShadeGouraud = 2, kFillSolid = 3, kCmpLessEqual = 4;
constexpr uint32_t kAddressClamp = 3, kTexfAnisotropic = 3;
constexpr int32_t kTriangleList = 4, kTriangleStrip = 5;

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace d3d9layer
