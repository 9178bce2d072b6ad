#version 330 core
// Blend type SoftLight: the blend graph (s1) over the source (s0) by its alpha times the ratio c0.x.
in vec4 vTex0;
in vec4 vTex1;
uniform sampler2D s0;  // the source
uniform sampler2D s1;  // the blend graph
uniform vec4 uPsF[2];
out vec4 oColor;
int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }
int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }
ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }
vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }
int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }
int softLight(int s, int b) {
  float e = b < 128 ? 2.0 * (1.0 - float(b) / 255.0) : 0.5 / (float(b) / 255.0);
  return clamp(int(pow(float(s) / 255.0, e) * 255.0), 0, 255);
}
void main() {
  ivec4 s4 = bytes(texture(s0, vTex0.xy)), b4 = bytes(texture(s1, vTex1.xy));
  int k = b4.a * int(uPsF[0].x * 256.0);
  ivec3 o;
  for (int i = 0; i < 3; ++i) {
    int s = s4[i], b = b4[i];
    o[i] = (s * 65536 + ((softLight(s, b)) - s) * k) >> 16;
  }
  oColor = unbytes(ivec4(o, s4.a));
}
