// 4 x 4 matrices (row-major, row vectors, translation in row 3) and 3-D vectors.
// Arithmetic runs in double from the f32 operands and is stored back as f32.
// No function checks its pointers.
#pragma once

#include "types/rect.h"  // ClipRectToRect

struct Mat4 {
  float m[4][4];
};

struct Vec3 {
  float x, y, z;
};

int SetIdentityMatrix(Mat4* out);
// out = a x b; out may be a or b; a null out does nothing.
int MultiplyMatrix(Mat4* out, const Mat4* a, const Mat4* b);
int TransposeMatrix(Mat4* out, const Mat4* in);
// -1 (out untouched) when |det| < 1e-7.
int InvertMatrix(Mat4* out, const Mat4* in);
// Left-handed, depth 0..1; aspect is height / width and scales x; aspect < 0 takes
// the default aspect. -1 (out untouched) for near == far or a zero field of view.
int MakePerspectiveMatrix(Mat4* out, float fov, float nearZ, float farZ, float aspect);
int MakeOrthoMatrix(Mat4* out, float size, float nearZ, float farZ, float aspect);
// Maps -1..1 (y up) to pixels centred on (cx, cy), y down.
int MakeViewportMatrix(Mat4* out, float cx, float cy, float w, float h);
int MakeLookAtMatrix(Mat4* out, const Vec3* eye, const Vec3* target, const Vec3* up);
// The screen size the default aspect (height / width) comes from; 0 = not set (0.75).
int SetAspectScreenSize(int w, int h);
float GetDefaultAspect();

Vec3 TransformVector(const Vec3* in, const Mat4* m);
int TransformVectorTo(Vec3* out, const Vec3* in, const Mat4* m);
Vec3 TransformDirection(const Vec3* in, const Mat4* m);
int TransformVector4(Vec3* outXyz, float* outW, const Vec3* in, const float* inW, const Mat4* m);
int SubtractVector(Vec3* out, const Vec3* a, const Vec3* b);
int CrossProduct(Vec3* out, const Vec3* a, const Vec3* b);
float DotProduct(const Vec3* a, const Vec3* b);
Vec3 NormalizeVector(float x, float y, float z);
int NormalizeVectorTo(Vec3* out, const Vec3* in);
// n = normal normalised, d = -(n . point).
int MakePlane(float out[4], const Vec3* point, const Vec3* normal);
