#version 330 core
// Pixels whose luminance is above c0.x become the fill colour c2; the others stay.
in vec4 vTex0;
uniform sampler2D s0;  // the pass source
uniform vec4 uPsF[3];
out vec4 oColor;
int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }
int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }
ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }
vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }
int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }
void main() {
  ivec4 c = bytes(texture(s0, vTex0.xy));
  int t = int(uPsF[0].x * 255.0 * 4096.0);
  bool clipped = luma4096(c) > t;
  oColor = clipped ? unbytes(ivec4(clamp(uPsF[2] * 255.0, 0.0, 255.0))) : unbytes(c);
}
