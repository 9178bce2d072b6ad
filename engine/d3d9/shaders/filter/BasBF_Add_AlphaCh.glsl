#version 330 core
// Additive alpha compositing of the blend graph over the source, the blend alpha times the ratio c0.x.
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
void main() {
  ivec4 s = bytes(texture(s0, vTex0.xy)), b = bytes(texture(s1, vTex1.xy));
  int A = (b.a * int(uPsF[0].x * 256.0)) >> 8;
  int E = (s.a * (256 - A) + 256 * A) >> 8;
  if (E == 0) {
    oColor = vec4(0.0);
    return;
  }
  ivec3 o = min((s.rgb * s.a + b.rgb * A) / E, 255);
  oColor = unbytes(ivec4(o, E));
}
