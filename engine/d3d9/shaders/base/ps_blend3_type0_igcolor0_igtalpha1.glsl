#version 330 core
// Textured, alpha mask of the blend graph, stage kind 0 (plain colour), texture alpha ignored.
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
  // The texture's alpha times the blend graph's.
  vec4 m = vec4(t.rgb, clamp(t.a * g.a, 0.0, 1.0));
  vec3 rgb = clamp(m * d, 0.0, 1.0).rgb;
  oColor = vec4(rgb, clamp(m.a * d.a, 0.0, 1.0));
}
