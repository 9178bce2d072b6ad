#include "types/matrix.h"

#include <algorithm>

#include "core/base.h"

namespace {

int g_aspectW = 0;
int g_aspectH = 0;

float F(double v) { return static_cast<float>(v); }

}  // namespace

int SetIdentityMatrix(Mat4* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return 0;
}

int MultiplyMatrix(Mat4* out, const Mat4* a, const Mat4* b) {
  if (out == nullptr) return 0;
  Mat4 t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(a->m[r][k]) * b->m[k][c];
      t.m[r][c] = F(s);
    }
  }
  *out = t;
  return 0;
}

int TransposeMatrix(Mat4* out, const Mat4* in) {
  Mat4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = in->m[c][r];
  *out = t;
  return 0;
}

namespace {

// Determinant of the 3 x 3 minor of m without row r and column c.
double Minor3(const double m[4][4], int r, int c) {
  int rows[3], cols[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != r) rows[n++] = i;
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != c) cols[n++] = i;
  auto at = [&](int i, int j) { return m[rows[i]][cols[j]]; };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

// The full expansion: over the 24 permutations p of the columns, in
// lexicographic order, the sum of sign(p) x m[0][p0] x m[1][p1] x m[2][p2] x m[3][p3].
double Determinant24(const double m[4][4]) {
  int p[4] = {0, 1, 2, 3};
  double sum = 0.0;
  do {
    int inversions = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) inversions += p[i] > p[j] ? 1 : 0;
    const double term = m[0][p[0]] * m[1][p[1]] * m[2][p[2]] * m[3][p[3]];
    sum += (inversions & 1) ? -term : term;
  } while (std::next_permutation(p, p + 4));
  return sum;
}

}  // namespace

int InvertMatrix(Mat4* out, const Mat4* in) {
  double m[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = in->m[r][c];
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = (((r + c) & 1) ? -1.0 : 1.0) * Minor3(m, r, c);
  const float det = F(Determinant24(m));
  if (det > -1e-7f && det < 1e-7f) return -1;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = F(cof[c][r] / det);
  return 0;
}

int SetAspectScreenSize(int w, int h) {
  g_aspectW = w;
  g_aspectH = h;
  return 0;
}

float GetDefaultAspect() {
  if (g_aspectW != 0 && g_aspectH != 0) return static_cast<float>(g_aspectH) / static_cast<float>(g_aspectW);
  return 0.75f;
}

int MakePerspectiveMatrix(Mat4* out, float fov, float nearZ, float farZ, float aspect) {
  if (aspect < 0.0f) aspect = GetDefaultAspect();
  const float half = F(fov * 0.5);
  float s, c;
  SinCosF(half, &s, &c);
  if (AbsF(farZ - nearZ) < 0.0001 || AbsF(s) < 0.0001) return -1;
  const double cot = static_cast<double>(c) / s;
  const double q = static_cast<double>(farZ) / (static_cast<double>(farZ) - nearZ);
  *out = Mat4{};
  out->m[0][0] = F(aspect * cot);
  out->m[1][1] = F(cot);
  out->m[2][2] = F(q);
  out->m[2][3] = 1.0f;
  out->m[3][2] = F(-q * nearZ);
  out->m[3][3] = 0.0f;
  return 0;
}

int MakeOrthoMatrix(Mat4* out, float size, float nearZ, float farZ, float aspect) {
  if (aspect < 0.0f) aspect = GetDefaultAspect();
  if (AbsF(nearZ - farZ) < 0.0001) return -1;
  *out = Mat4{};
  out->m[0][0] = F(2.0 / (static_cast<double>(size) / aspect));
  out->m[1][1] = F(2.0 / size);
  out->m[2][2] = F(1.0 / (static_cast<double>(farZ) - nearZ));
  out->m[3][2] = F(nearZ / (static_cast<double>(nearZ) - farZ));
  out->m[3][3] = 1.0f;
  return 0;
}

int MakeViewportMatrix(Mat4* out, float cx, float cy, float w, float h) {
  *out = Mat4{};
  out->m[0][0] = F(w * 0.5);
  out->m[1][1] = F(-h * 0.5);
  out->m[2][2] = 1.0f;
  out->m[3][0] = cx;
  out->m[3][1] = cy;
  out->m[3][2] = 0.0f;
  out->m[3][3] = 1.0f;
  return 0;
}

int MakeLookAtMatrix(Mat4* out, const Vec3* eye, const Vec3* target, const Vec3* up) {
  Vec3 d, xp, yp;
  SubtractVector(&d, target, eye);
  CrossProduct(&xp, up, &d);
  CrossProduct(&yp, &d, &xp);
  Vec3 x, y, z;
  NormalizeVectorTo(&x, &xp);
  NormalizeVectorTo(&y, &yp);
  NormalizeVectorTo(&z, &d);
  *out = Mat4{{{x.x, y.x, z.x, 0.0f},
               {x.y, y.y, z.y, 0.0f},
               {x.z, y.z, z.z, 0.0f},
               {-DotProduct(&x, eye), -DotProduct(&y, eye), -DotProduct(&z, eye), 1.0f}}};
  return 0;
}

int TransformVector4(Vec3* outXyz, float* outW, const Vec3* in, const float* inW, const Mat4* m) {
  const double v[4] = {in->x, in->y, in->z, *inW};
  double r[4];
  for (int c = 0; c < 4; ++c) r[c] = v[0] * m->m[0][c] + v[1] * m->m[1][c] + v[2] * m->m[2][c] + v[3] * m->m[3][c];
  *outXyz = Vec3{F(r[0]), F(r[1]), F(r[2])};
  *outW = F(r[3]);
  return 0;
}

int TransformVectorTo(Vec3* out, const Vec3* in, const Mat4* m) {
  const float one = 1.0f;
  float w;
  return TransformVector4(out, &w, in, &one, m);
}

Vec3 TransformVector(const Vec3* in, const Mat4* m) {
  Vec3 out;
  TransformVectorTo(&out, in, m);
  return out;
}

Vec3 TransformDirection(const Vec3* in, const Mat4* m) {
  const float zero = 0.0f;
  float w;
  Vec3 out;
  TransformVector4(&out, &w, in, &zero, m);
  return out;
}

int SubtractVector(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = Vec3{F(static_cast<double>(a->x) - b->x), F(static_cast<double>(a->y) - b->y),
              F(static_cast<double>(a->z) - b->z)};
  return 0;
}

int CrossProduct(Vec3* out, const Vec3* a, const Vec3* b) {
  const double ax = a->x, ay = a->y, az = a->z, bx = b->x, by = b->y, bz = b->z;
  *out = Vec3{F(ay * bz - az * by), F(az * bx - ax * bz), F(ax * by - ay * bx)};
  return 0;
}

float DotProduct(const Vec3* a, const Vec3* b) {
  return F(static_cast<double>(a->x) * b->x + static_cast<double>(a->y) * b->y + static_cast<double>(a->z) * b->z);
}

Vec3 NormalizeVector(float x, float y, float z) {
  const double dx = x, dy = y, dz = z;
  const double len = SqrtF(F(dx * dx + dy * dy + dz * dz));
  return Vec3{F(dx / len), F(dy / len), F(dz / len)};
}

int NormalizeVectorTo(Vec3* out, const Vec3* in) {
  *out = NormalizeVector(in->x, in->y, in->z);
  return 0;
}

int MakePlane(float out[4], const Vec3* point, const Vec3* normal) {
  const Vec3 n = NormalizeVector(normal->x, normal->y, normal->z);
  out[0] = n.x;
  out[1] = n.y;
  out[2] = n.z;
  out[3] = -DotProduct(&n, point);
  return 0;
}
