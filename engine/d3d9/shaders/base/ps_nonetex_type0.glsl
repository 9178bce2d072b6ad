#version 330 core
// No texture, stage kind 0: plain colour.
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  oColor = clamp(d, 0.0, 1.0);
}
