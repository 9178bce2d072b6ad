// GL suites of the programmable path: a device that reports shader model 2.0
// on a small back buffer, shader containers made from GLSL text, quads and
// read-backs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_support.h"

namespace glshader {

enum : int32_t {
  kZEnable = 7, kShadeMode = 9, kAlphaTestEnable = 15, kSrcBlend = 19, kDestBlend = 20, kCullMode = 22,
  kAlphaRef = 24, kAlphaFunc = 25, kAlphaBlendEnable = 27, kTextureFactor = 60
};
enum : int32_t {
  kColorOp = 1, kColorArg1 = 2, kColorArg2 = 3, kAlphaOp = 4, kAlphaArg1 = 5, kAlphaArg2 = 6, kTexCoordIndex = 11
};
enum : int32_t { kSampAddressU = 1, kSampAddressV = 2, kSampMagFilter = 5, kSampMinFilter = 6 };

using gltest::Tex2Vertex;
using gltest::TexVertex;

// A shader container holding the text.
std::vector<uint8_t> Container(const std::string& glsl, bool vertex);
inline const uint32_t* Code(const std::vector<uint8_t>& c) { return reinterpret_cast<const uint32_t*>(c.data()); }

// Six vertices over pixels x .. x + w - 1, y .. y + h - 1, texture corners 0 and 1.
std::vector<TexVertex> TexQuad(int x, int y, int w, int h, uint32_t colour);
std::vector<Tex2Vertex> Tex2Quad(int x, int y, int w, int h, uint32_t colour);

class ShaderScene : public ::testing::Test {
 public:
  static constexpr int kW = 16, kH = 16;
  void SetUp() override;
  void TearDown() override;
  void Open();
  void Close();

  IDirect3DPixelShader9* Pixel(const std::string& glsl);
  IDirect3DVertexShader9* Vertex(const std::string& glsl);
  template <class V>
  HRESULT Draw(const std::vector<V>& v, uint32_t fvf) {
    dev->SetFVF(fvf);
    return dev->DrawPrimitiveUP(4, static_cast<UINT>(v.size() / 3), v.data(), sizeof(V));
  }
  // The surface's pixels as 32-bit words (back buffer when null).
  std::vector<uint32_t> Pixels(IDirect3DSurface9* s = nullptr);
  uint32_t At(int x, int y) { return Pixels()[static_cast<size_t>(y) * kW + x]; }
  // A default-pool texture with these texels (A8R8G8B8 words, rows tight).
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<uint32_t>& texels, D3DFORMAT f = D3DFMT_A8R8G8B8);
  // Point sampling, clamped, on every stage.
  void PointClamp();

  IDirect3D9Ex* d3d = nullptr;
  IDirect3DDevice9Ex* dev = nullptr;
  IDirect3DSurface9* back = nullptr;
  std::vector<IUnknown*> owned;  // released at Close
};

}  // namespace glshader
