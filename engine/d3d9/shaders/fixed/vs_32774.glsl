#version 330 core
// Pass-through: the position as given, the diffuse colour and first coordinates on.
in vec4 aPosition;
in vec4 aColor0;
in vec4 aTexCoord0;
ZV_SHADE out vec4 vDiffuse;
out vec4 vTex0;
void main() {
  gl_Position = aPosition;
  vDiffuse = aColor0;
  vTex0 = aTexCoord0;
}
