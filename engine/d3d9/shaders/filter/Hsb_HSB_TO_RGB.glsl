#version 330 core
// The HSB filter's second pass: the first pass wrote the final colour.
in vec4 vTex0;
uniform sampler2D s0;  // the pass source
out vec4 oColor;
void main() {
  oColor = texture(s0, vTex0.xy);
}
