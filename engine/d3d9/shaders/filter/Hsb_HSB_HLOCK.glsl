#version 330 core
// The HSB filter with the hue set: c0 = (6 hue, saturation, brightness).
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
  ivec4 s = bytes(texture(s0, vTex0.xy));
  int B = int(clamp(uPsF[0].z, -1.0, 1.0) * 256.0);
  ivec3 c = s.rgb;
  for (int i = 0; i < 3; ++i) c[i] = B <= 0 ? (c[i] * (B + 256)) >> 8 : c[i] + (((255 - c[i]) * B) >> 8);
  int mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));
  int L = (mx + mn) >> 1;
  int H = 0, S = 0;
  if (mx != mn) {
    int d = mx - mn;
    S = (d * 256) / (L > 128 ? 512 - mx - mn : mx + mn);
    int rc = ((mx - c.r) * 256) / d, gc = ((mx - c.g) * 256) / d, bc = ((mx - c.b) * 256) / d;
    if (c.r == mx)
      H = bc - gc;
    else if (c.g == mx)
      H = rc - bc + 512;
    else
      H = gc - rc + 1024;
    if (H < 0) H += 1536;
  }
  int hue = int(uPsF[0].x * 256.0);
  H = hue;
  if (H > 1535) H -= 1536;
  S = min(sar((int(uPsF[0].y * 256.0) + 256) * S, 8), 256);
  int f = H & 255;
  ivec3 o;
  int sector = H >> 8;
  if (sector == 0) o = ivec3(255, f, 0);
  else if (sector == 1) o = ivec3(255 - f, 255, 0);
  else if (sector == 2) o = ivec3(0, 255, f);
  else if (sector == 3) o = ivec3(0, 255 - f, 255);
  else if (sector == 4) o = ivec3(f, 0, 255);
  else o = ivec3(255, 0, 255 - f);
  int k = 256 - S;
  for (int i = 0; i < 3; ++i) {
    o[i] += sar((128 - o[i]) * k, 8);
    o[i] = L <= 128 ? (2 * L * o[i]) >> 8 : o[i] + (((255 - o[i]) * (L - 128) * 2) >> 8);
  }
  oColor = unbytes(ivec4(o & 255, s.a));
}
