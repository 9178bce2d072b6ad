#version 330 core
// Levels through the gamma table at s1 (256 x 1, the entry in every channel):
// c0 = (input min, 1 / (max - min), output min, output max), c1 = the same as whole
// 0..255 steps (min, range, output min, output range); a range of 0 is a step at min.
in vec4 vTex0;
uniform sampler2D s0;  // the pass source
uniform sampler2D s1;  // the gamma table
uniform vec4 uPsF[2];
out vec4 oColor;
int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }
int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }
ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }
vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }
int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }
void main() {
  ivec4 c = bytes(texture(s0, vTex0.xy));
  ivec4 k = ivec4(uPsF[1]);
  ivec3 o;
  for (int i = 0; i < 3; ++i) {
    int x = k.y <= 0 ? (c[i] <= k.x ? 0 : 255) : clamp(tdiv((c[i] - k.x) * 256, k.y), -1, 256);
    int v = int(texelFetch(s1, ivec2(clamp(x, 0, 255), 0), 0).r * 255.0 + 0.5);
    o[i] = (v * k.w + k.z * 256) >> 8;
  }
  oColor = unbytes(ivec4(o & 255, c.a));
}
