#include "platform/d3d9/gl_shader_support.h"

#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/gl_support.h"
#include "platform/gdi/present_hooks.h"
#include "zvapack.h"

namespace glshader {

std::vector<uint8_t> Container(const std::string& glsl, bool vertex) { return zvapack::WrapShaderSource(glsl, vertex); }

std::vector<TexVertex> TexQuad(int x, int y, int w, int h, uint32_t colour) {
  const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
  return {{l, t, 0, 1, colour, 0, 0}, {r, t, 0, 1, colour, 1, 0}, {l, b, 0, 1, colour, 0, 1},
          {r, t, 0, 1, colour, 1, 0}, {r, b, 0, 1, colour, 1, 1}, {l, b, 0, 1, colour, 0, 1}};
}

std::vector<Tex2Vertex> Tex2Quad(int x, int y, int w, int h, uint32_t colour) {
  std::vector<Tex2Vertex> out;
  for (const TexVertex& v : TexQuad(x, y, w, h, colour))
    out.push_back({v.x, v.y, v.z, v.rhw, v.colour, 0xFFFFFFFFu, v.u, v.v, v.u, v.v});
  return out;
}

void ShaderScene::SetUp() {
  ResetD3D9Recorder();
  ResetPresentationForTest();
  ZARVO_NEED_GL();
  setenv("ZARVO_GL_SHADERS", "2", 1);
  Open();
}

void ShaderScene::Open() {
  ASSERT_NO_FATAL_FAILURE(gltest::OpenDevice({kW, kH}, &d3d, &dev));
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  dev->SetRenderState(kCullMode, 1);
}

void ShaderScene::Close() {
  if (dev) {
    dev->SetPixelShader(nullptr);
    dev->SetVertexShader(nullptr);
    dev->SetVertexDeclaration(nullptr);
    for (uint32_t i = 0; i < 8; ++i) dev->SetTexture(i, nullptr);
    dev->SetRenderTarget(0, back);
  }
  for (IUnknown* o : owned) o->Release();
  owned.clear();
  for (IUnknown* o : std::initializer_list<IUnknown*>{back, dev, d3d})
    if (o) o->Release();
  back = nullptr, dev = nullptr, d3d = nullptr;
}

void ShaderScene::TearDown() {
  Close();
  unsetenv("ZARVO_GL_SHADERS");
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
}

IDirect3DPixelShader9* ShaderScene::Pixel(const std::string& glsl) {
  const std::vector<uint8_t> c = Container(glsl, false);
  IDirect3DPixelShader9* s = nullptr;
  EXPECT_EQ(dev->CreatePixelShader(Code(c), &s), D3D_OK) << glsl;
  if (s) owned.push_back(s);
  return s;
}

IDirect3DVertexShader9* ShaderScene::Vertex(const std::string& glsl) {
  const std::vector<uint8_t> c = Container(glsl, true);
  IDirect3DVertexShader9* s = nullptr;
  EXPECT_EQ(dev->CreateVertexShader(Code(c), &s), D3D_OK) << glsl;
  if (s) owned.push_back(s);
  return s;
}

std::vector<uint32_t> ShaderScene::Pixels(IDirect3DSurface9* s) {
  if (!s || s == back) return gltest::LockedPixels(back);
  // A texture level is read through a system-memory copy.
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  IDirect3DSurface9* sys = nullptr;
  if (dev->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &sys, nullptr) != D3D_OK)
    return {};
  std::vector<uint32_t> out;
  if (dev->GetRenderTargetData(s, sys) == D3D_OK) out = gltest::LockedPixels(sys);
  sys->Release();
  return out;
}

IDirect3DTexture9* ShaderScene::Texture(UINT w, UINT h, const std::vector<uint32_t>& texels, D3DFORMAT f) {
  IDirect3DTexture9* tex = gltest::UploadTexture(dev, w, h, f, texels.data(), w * 4);
  if (tex) owned.push_back(tex);
  return tex;
}

void ShaderScene::PointClamp() {
  for (uint32_t i = 0; i < 8; ++i) {
    dev->SetSamplerState(i, kSampAddressU, 3);
    dev->SetSamplerState(i, kSampAddressV, 3);
    dev->SetSamplerState(i, kSampMagFilter, 1);
    dev->SetSamplerState(i, kSampMinFilter, 1);
  }
}

}  // namespace glshader
