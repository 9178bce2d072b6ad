#version 330 core
// No texture, stage kind 2: inverted colour.
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  oColor = clamp(vec4((vec4(1.0) - d).rgb, d.a), 0.0, 1.0);
}
