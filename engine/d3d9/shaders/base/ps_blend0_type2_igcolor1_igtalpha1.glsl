#version 330 core
// Textured, no blend graph, stage kind 2 (inverted colour), colour ignored, texture alpha ignored.
ZV_SHADE in vec4 vDiffuse;
in vec4 vTex0;
uniform sampler2D s0;  // the drawn texture
uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  vec4 f = uPsF[5].zyxw;
  vec4 t = texture(s0, vTex0.xy);
  vec4 arg = f;
  arg = vec4(1.0) - arg;
  vec3 rgb = clamp(arg * d, 0.0, 1.0).rgb;
  float alpha = d.a;
  vec4 cur = vec4(rgb, alpha);
  oColor = cur;
}
