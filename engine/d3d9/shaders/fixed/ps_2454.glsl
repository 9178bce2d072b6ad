#version 330 core
// Pass-through: the diffuse colour.
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() { oColor = vDiffuse; }
