#version 330 core
// Each pixel takes the colour of the gradient's first row (s1) at its luminance;
// c1 = (gradient width, its first texel x, y).
in vec4 vTex0;
uniform sampler2D s0;  // the pass source
uniform sampler2D s1;  // the gradient
uniform vec4 uPsF[2];
out vec4 oColor;
int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }
int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }
ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }
vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }
int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }
void main() {
  ivec4 c = bytes(texture(s0, vTex0.xy));
  int i = luma4096(c) >> 12;
  
  int x = (i * int(uPsF[1].x)) >> 8;
  oColor = texelFetch(s1, ivec2(int(uPsF[1].y) + x, int(uPsF[1].z)), 0);
}
