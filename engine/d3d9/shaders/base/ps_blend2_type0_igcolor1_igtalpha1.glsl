#version 330 core
// Textured, wipe by the blend graph, stage kind 0 (plain colour), colour ignored, texture alpha ignored.
ZV_SHADE in vec4 vDiffuse;
in vec4 vTex0;  // the blend graph's coordinates
in vec4 vTex1;  // the drawn texture's
uniform sampler2D s0;  // the drawn texture
uniform sampler2D s1;  // the blend graph
uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha; a wipe
// has (0, 0, steepness, edge shift) there instead
out vec4 oColor;
void main() {
  vec4 d = vDiffuse;
  vec4 t = texture(s0, vTex1.xy);
  vec4 g = texture(s1, vTex0.xy);
  float steep = uPsF[5].z, shift = uPsF[5].w;
  // The blend graph's value moved by the border, then made steeper.
  float a0 = clamp(g.a + shift, 0.0, 1.0);
  float alpha = clamp((d.a * a0) * steep, 0.0, 1.0);
  vec3 rgb = d.rgb;
  oColor = vec4(rgb, alpha);
}
