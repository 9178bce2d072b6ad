#version 330 core
// The mask: the colour of the drawn picture (s0), the alpha of the mask plane (s1).
in vec4 vTex0;
uniform sampler2D s0;
uniform sampler2D s1;
out vec4 oColor;
void main() { oColor = vec4(texture(s0, vTex0.xy).rgb, texture(s1, vTex0.xy).a); }
