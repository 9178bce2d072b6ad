#version 330 core
// One direction of a 32-pixel Gauss blur: c0.xy the texture size, c1..c4 the weights,
// c5.. the sample offsets; each offset fetch is the mean of two texels.
in vec4 vTex0;
uniform sampler2D s0;
uniform vec4 uPsF[21];
out vec4 oColor;
void main() {
  vec2 p = vTex0.xy;
  vec4 sum = uPsF[1].x * texture(s0, p);
  for (int k = 1; k < 16; ++k) {
    vec2 d = uPsF[5 + k].xy;
    sum += uPsF[1 + k / 4][k % 4] * (texture(s0, p + d) + texture(s0, p - d));
  }
  oColor = sum;
}
