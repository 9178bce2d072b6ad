#version 330 core
// The mean of 1 bilinear fetches at the output pixel's centre plus c0.. (offsets in texture units),
// rounded down to whole steps.
in vec4 vTex0;
uniform sampler2D s0;
uniform vec4 uPsF[1];
out vec4 oColor;
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 1; ++i) sum += texture(s0, vTex0.xy + uPsF[i].xy);
  // The software sum is shifted down: the mean rounded toward zero.
  oColor = floor(sum / 1.0 * 255.0 + 0.001) / 255.0;
}
