#version 330 core
// Textured, cross-fade with the blend graph, stage kind 1 (colour towards white by its alpha), texture alpha ignored.
ZV_SHADE in vec4 vDiffuse;
in vec4 vTex0;  // the blend graph's coordinates
in vec4 vTex1;  // the drawn texture's
uniform sampler2D s0;  // the drawn texture
uniform sampler2D s1;  // the blend graph
uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  vec4 t = texture(s0, vTex1.xy);
  vec4 g = texture(s1, vTex0.xy);
  vec4 f = uPsF[5].zyxw;
  // The blend graph by the ratio in the factor's alpha over the texture.
  vec4 m = clamp(mix(t, g, f.a), 0.0, 1.0);
  vec3 rgb = clamp(m * d, 0.0, 1.0).rgb;
  oColor = vec4(rgb, clamp(m.a * d.a, 0.0, 1.0));
}
