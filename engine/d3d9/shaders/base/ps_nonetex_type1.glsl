#version 330 core
// No texture, stage kind 1: colour towards white by its alpha.
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  // Blended with a white factor by the diffuse alpha.
  oColor = clamp(vec4(mix(vec4(1.0), d, d.a).rgb, d.a), 0.0, 1.0);
}
