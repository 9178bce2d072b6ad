#version 330 core
// No texture, stage kind 3: colour times four.
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  // Times the white texture, four times.
  oColor = clamp(vec4(((d * vec4(1.0)) * 4.0).rgb, d.a), 0.0, 1.0);
}
