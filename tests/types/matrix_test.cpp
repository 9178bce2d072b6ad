// Matrices and vectors: products in place, inversion bounds, projections, the
// viewport mapping and the look-at rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "types/matrix.h"

namespace {

Mat4 Sample() {
  return Mat4{{{1, 2, 3, 4}, {0.5f, -1, 2, 0}, {3, 0, 1, -2}, {7, 5, -3, 1}}};
}

Mat4 Other() {
  return Mat4{{{2, 0, 1, 0}, {1, 3, 0, -1}, {0, 0.25f, 1, 2}, {-4, 1, 0, 1}}};
}

// Distance in units of the last place between two finite floats.
int64_t Ulps(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  if (ia < 0) ia = INT32_MIN - ia;
  if (ib < 0) ib = INT32_MIN - ib;
  return std::llabs(static_cast<int64_t>(ia) - ib);
}

void ExpectSame(const Mat4& a, const Mat4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
}

TEST(Matrix, MultiplyIntoAnOperandGivesTheProduct) {
  const Mat4 a = Sample(), b = Other();
  Mat4 expect;
  MultiplyMatrix(&expect, &a, &b);
  EXPECT_EQ(expect.m[0][0], 1 * 2 + 2 * 1 + 3 * 0 + 4 * -4);
  Mat4 inA = a;
  MultiplyMatrix(&inA, &inA, &b);
  ExpectSame(inA, expect);
  Mat4 inB = b;
  MultiplyMatrix(&inB, &a, &inB);
  ExpectSame(inB, expect);
  EXPECT_EQ(MultiplyMatrix(nullptr, &a, &b), 0);
}

TEST(Matrix, InvertRefusesANearSingularMatrixAndLeavesOutAlone) {
  Mat4 small{};
  for (int i = 0; i < 4; ++i) small.m[i][i] = 0.01f;  // det 1e-8
  Mat4 out = Sample();
  EXPECT_EQ(InvertMatrix(&out, &small), -1);
  ExpectSame(out, Sample());

  Mat4 id, inv;
  SetIdentityMatrix(&id);
  EXPECT_EQ(InvertMatrix(&inv, &id), 0);
  ExpectSame(inv, id);

  const Mat4 a = Sample();
  ASSERT_EQ(InvertMatrix(&inv, &a), 0);
  Mat4 prod;
  MultiplyMatrix(&prod, &a, &inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1.0 : 0.0, 1e-5);
}

// The singular test takes the determinant as the sum of all 24 products in
// double, rounded to f32. Integer matrices / 4096 have determinants of n x 2^-48:
// 1e-7f is n = 28147498, and 28147497 is the tie that rounds to the f32 below.
// Their products reach 2^56, so the sum depends on the order of the terms; the
// exact determinant and the first-row expansion of each case below fall on the
// other side of the bound.
struct InvertBoundCase {
  const char* what;
  Mat4 m;
  int result;
};

Mat4 Over4096(const int (&v)[4][4]) {
  Mat4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(v[r][c]) / 4096.0f;
  return m;
}

Mat4 Diagonal(float d0) {
  Mat4 m{};
  m.m[0][0] = d0;
  m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
  return m;
}

TEST(Matrix, InvertDecidesSingularityOnTheFullExpansion) {
  const InvertBoundCase cases[] = {
      {"exactly 28147496, summed to 28147500 (first row: 28147496)",
       Over4096({{-8847, 7543, 10378, 11103}, {-5577, 5797, 8790, 15583}, {9894, -8138, -11117, -10489},
                 {-14651, 8045, 8538, -15008}}),
       0},
      {"exactly 28147500, summed to 28147496 (first row: 28147500)",
       Over4096({{-9337, 8087, 13480, 7376}, {10851, -12991, -15790, -7533}, {10147, 5413, -13840, -11876},
                 {8977, -14117, -13300, -5351}}),
       -1},
      {"exactly 28147496, summed to 1e-7f itself (first row: 28147496)",
       Over4096({{9377, -5242, 7188, 5351}, {-14352, 9185, 7889, -14528}, {-15421, 11199, -11194, -8354},
                 {3327, -1297, -15921, 8535}}),
       0},
      {"det 1e-7f: the bound itself inverts", Diagonal(1e-7f), 0},
      {"det just under 1e-7f", Diagonal(std::nextafter(1e-7f, 0.0f)), -1},
      {"det -1e-7f inverts", Diagonal(-1e-7f), 0},
      {"det just above -1e-7f", Diagonal(-std::nextafter(1e-7f, 0.0f)), -1},
  };
  for (const InvertBoundCase& c : cases) {
    Mat4 out = Sample();
    EXPECT_EQ(InvertMatrix(&out, &c.m), c.result) << c.what;
    if (c.result != 0) ExpectSame(out, Sample());
  }
}

TEST(Matrix, PerspectiveBoundsAndDefaultAspect) {
  Mat4 out = Sample();
  EXPECT_EQ(MakePerspectiveMatrix(&out, 1.0f, 10.0f, 10.0f, 1.0f), -1);
  EXPECT_EQ(MakePerspectiveMatrix(&out, 0.0f, 1.0f, 10.0f, 1.0f), -1);
  ExpectSame(out, Sample());

  SetAspectScreenSize(0, 0);
  const float fov = 1.0471976f;
  ASSERT_EQ(MakePerspectiveMatrix(&out, fov, 10.0f, 1000.0f, -1.0f), 0);
  const double cot = 1.0 / std::tan(static_cast<double>(fov * 0.5f));
  EXPECT_LE(Ulps(out.m[1][1], static_cast<float>(cot)), 1);
  EXPECT_LE(Ulps(out.m[0][0], static_cast<float>(0.75 * cot)), 1);
  const double q = 1000.0 / 990.0;
  EXPECT_EQ(out.m[2][2], static_cast<float>(q));
  EXPECT_EQ(out.m[3][2], static_cast<float>(-q * 10.0));
  EXPECT_EQ(out.m[2][3], 1.0f);
  EXPECT_EQ(out.m[3][3], 0.0f);
  EXPECT_EQ(out.m[0][1], 0.0f);

  SetAspectScreenSize(800, 200);
  Mat4 wide;
  ASSERT_EQ(MakePerspectiveMatrix(&wide, fov, 10.0f, 1000.0f, -1.0f), 0);
  EXPECT_EQ(wide.m[0][0], static_cast<float>(0.25 * static_cast<double>(out.m[1][1])));
  Mat4 zero;
  ASSERT_EQ(MakePerspectiveMatrix(&zero, fov, 10.0f, 1000.0f, 0.0f), 0);  // 0 is kept
  EXPECT_EQ(zero.m[0][0], 0.0f);
}

TEST(Matrix, OrthoBoundsAndValues) {
  Mat4 out = Sample();
  EXPECT_EQ(MakeOrthoMatrix(&out, 2.0f, 5.0f, 5.00001f, 1.0f), -1);
  ExpectSame(out, Sample());
  ASSERT_EQ(MakeOrthoMatrix(&out, 4.0f, 1.0f, 11.0f, 0.5f), 0);
  EXPECT_EQ(out.m[0][0], 0.25f);
  EXPECT_EQ(out.m[1][1], 0.5f);
  EXPECT_EQ(out.m[2][2], 0.1f);
  EXPECT_EQ(out.m[3][2], static_cast<float>(1.0 / -10.0));
  EXPECT_EQ(out.m[3][3], 1.0f);
}

TEST(Matrix, ViewportMapsTheCornersToPixels) {
  Mat4 v;
  MakeViewportMatrix(&v, 320, 240, 640, 480);
  const Vec3 tl{-1, 1, 0}, br{1, -1, 0};
  const Vec3 a = TransformVector(&tl, &v), b = TransformVector(&br, &v);
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(a.y, 0.0f);
  EXPECT_EQ(b.x, 640.0f);
  EXPECT_EQ(b.y, 480.0f);
  const Vec3 d = TransformDirection(&br, &v);
  EXPECT_EQ(d.x, 320.0f);
  EXPECT_EQ(d.y, 240.0f);
}

TEST(Matrix, LookAtRows) {
  struct Case {
    Vec3 eye, target, up;
    Mat4 expect;
  };
  const Case cases[] = {
      {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}}},
      {{5, 0, 0}, {6, 0, 0}, {0, 1, 0}, Mat4{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -5, 1}}}},
      {{0, 3, 0}, {0, 0, 0}, {0, 0, 1}, Mat4{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 3, 1}}}},
  };
  for (const Case& c : cases) {
    Mat4 out;
    MakeLookAtMatrix(&out, &c.eye, &c.target, &c.up);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out.m[r][k] + 0.0f, c.expect.m[r][k]) << r << "," << k;
  }
}

TEST(Matrix, VectorHelpers) {
  const Vec3 a{1, 2, 3}, b{4, 5, 6};
  Vec3 c;
  CrossProduct(&c, &a, &b);
  EXPECT_EQ(c.x, -3.0f);
  EXPECT_EQ(c.y, 6.0f);
  EXPECT_EQ(c.z, -3.0f);
  EXPECT_EQ(DotProduct(&a, &b), 32.0f);
  const Vec3 n = NormalizeVector(3, 0, 4);
  EXPECT_EQ(n.x, 0.6f);
  EXPECT_EQ(n.z, 0.8f);
  float plane[4];
  const Vec3 point{0, 5, 0}, normal{0, 2, 0};
  MakePlane(plane, &point, &normal);
  EXPECT_EQ(plane[1], 1.0f);
  EXPECT_EQ(plane[3], -5.0f);
  Mat4 t = Sample(), tt;
  TransposeMatrix(&tt, &t);
  EXPECT_EQ(tt.m[0][3], 7.0f);
  TransposeMatrix(&t, &t);
  ExpectSame(t, tt);
}

}  // namespace
