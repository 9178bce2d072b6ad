#version 330 core
// Colour c1 below the threshold c0.w (luminance weights c0.xyz), else colour c2, alpha included.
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
  int t = int(uPsF[0].w * 255.0 + 0.5) * 4096;
  vec4 colour = luma4096(c) >= t ? uPsF[2] : uPsF[1];
  oColor = unbytes(ivec4(clamp(colour * 255.0, 0.0, 255.0)));
}
