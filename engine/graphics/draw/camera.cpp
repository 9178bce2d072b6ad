#include "graphics/draw/camera.h"

#include "core/base.h"
#include "d3d9/display.h"
#include "graphics/draw/drawsettings.h"

CameraStateRec CameraState{};

namespace {

void MarkFrustumStale() { CameraState.frustumValid = 0; }

Mat4 Identity() {
  Mat4 m;
  SetIdentityMatrix(&m);
  return m;
}

}  // namespace

namespace {

// The inverse of the viewport mapping, in double: scale 1/a, 1/b, translation
// -t/a, -t/b.
void ViewportInverse(double out[4][4]) {
  const Mat4& v = CameraState.viewport;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = r == c ? 1.0 : 0.0;
  const double sx = v.m[0][0] != 0.0f ? 1.0 / v.m[0][0] : 0.0;
  const double sy = v.m[1][1] != 0.0f ? 1.0 / v.m[1][1] : 0.0;
  out[0][0] = sx;
  out[1][1] = sy;
  out[3][0] = -v.m[3][0] * sx;
  out[3][1] = -v.m[3][1] * sy;
}

}  // namespace

void SetCameraViewport(float cx, float cy, float w, float h) {
  MakeViewportMatrix(&CameraState.viewport, cx, cy, w, h);
  double inv[4][4];
  ViewportInverse(inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) CameraState.viewportInverse.m[r][c] = static_cast<float>(inv[r][c]);
}

void ResetCameraSettings() {
  CameraState.nearZ = 10.0f;
  CameraState.farZ = 10000.0f;
  CameraState.projectionMode = 0;
  CameraState.fieldOfView = 1.0471976f;
  CameraState.aspectFactor = 1.0f;
  CameraState.orthoSize = 1.0f;
  CameraState.screenScale = 1.0f;
  CameraState.userMatrix = Identity();
}

void ResetCameraForTarget(int w, int h) {
  const float cx = static_cast<float>(w * 0.5), cy = static_cast<float>(h * 0.5);
  SetCameraViewport(cx, cy, static_cast<float>(w), static_cast<float>(h));
  const Mat4 id = Identity();
  ApplyWorldMatrix(&id);
  Mat4 screen;
  MakeViewportMatrix(&screen, cx, cy, static_cast<float>(w), static_cast<float>(h));
  ApplyScreenMatrix(&screen);
  CameraState.screenCenterX = cx;
  CameraState.screenCenterY = cy;
  const float d = static_cast<float>(static_cast<double>(h) / 2.0 / 0.57735026f);
  SetCameraPositionTargetUp(Vec3{cx, cy, -d}, Vec3{cx, cy, static_cast<float>(-d + 1.0)}, Vec3{0.0f, 1.0f, 0.0f});
  SetCameraFieldOfView(1.0471976f);
  SetCameraNearFar(static_cast<float>(d * 0.1), static_cast<float>(d + 20000.0));
}

int ApplyWorldMatrix(const Mat4* m) {
  FlushVertexBatch(0);
  CameraState.world = *m;
  MarkFrustumStale();
  UpdateViewFrustum();
  if (hardwareMode) {
    SetD3D9WorldMatrix(&CameraState.world);
    CameraState.worldApplied = 1;
  }
  return 0;
}

int ApplyViewMatrix(const Mat4* m) {
  FlushVertexBatch(0);
  CameraState.view = *m;
  MarkFrustumStale();
  UpdateViewFrustum();
  if (hardwareMode) {
    SetD3D9ViewMatrix(&CameraState.view);
    CameraState.viewApplied = 1;
  }
  return 0;
}

namespace {

// P' = projection x screen x V^-1 to the device, and its transpose as c2-c5.
void SendProjection() {
  if (!hardwareMode) return;
  // screen x V^-1 in double, so that the default screen gives the identity.
  double inv[4][4];
  ViewportInverse(inv);
  Mat4 sv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += CameraState.screen.m[r][k] * inv[k][c];
      sv.m[r][c] = static_cast<float>(sum);
    }
  Mat4 p;
  MultiplyMatrix(&p, &CameraState.projection, &sv);
  if (HasD3D9Device()) {
    D3D9DevSetTransform(D3DTS_PROJECTION, &p);
    Mat4 t;
    TransposeMatrix(&t, &p);
    SetShaderConstData(GetShaderConstManager(), 0, 0, 2, &t, 4, 1);
  }
  CameraState.projectionApplied = 1;
}

}  // namespace

int ApplyProjectionMatrix(const Mat4* m) {
  FlushVertexBatch(0);
  CameraState.projection = *m;
  MarkFrustumStale();
  UpdateViewFrustum();
  SendProjection();
  return 0;
}

int ApplyScreenMatrix(const Mat4* m) {
  FlushVertexBatch(0);
  CameraState.screen = *m;
  MarkFrustumStale();
  UpdateViewFrustum();
  SendProjection();
  return 0;
}

int ApplyCameraProjection() {
  CameraStateRec& c = CameraState;
  // A make call that fails leaves the mode matrix as it was: the previous one
  // is applied again.
  if (c.projectionMode == 2) {
    c.modeMatrix = c.userMatrix;
  } else {
    const float aspect = static_cast<float>(static_cast<double>(DrawSettings.targetH) / DrawSettings.targetW * c.aspectFactor);
    if (c.projectionMode == 0)
      MakePerspectiveMatrix(&c.modeMatrix, c.fieldOfView, c.nearZ, c.farZ, aspect);
    else
      MakeOrthoMatrix(&c.modeMatrix, c.orthoSize, c.nearZ, c.farZ, aspect);
  }
  return ApplyProjectionMatrix(&c.modeMatrix);
}

int SetCameraNearFar(float nearZ, float farZ) {
  CameraState.nearZ = nearZ;
  CameraState.farZ = farZ;
  ApplyCameraProjection();
  return 0;
}

int SetCameraFieldOfView(float fov) {
  CameraState.fieldOfView = fov;
  CameraState.projectionMode = 0;
  ApplyCameraProjection();
  return 0;
}

int SetCameraProjectionMatrix(const Mat4* m) {
  CameraState.userMatrix = *m;
  CameraState.projectionMode = 2;
  ApplyCameraProjection();
  return 0;
}

int SetCameraAspectFactor(float factor) {
  CameraState.aspectFactor = factor;
  ApplyCameraProjection();
  return 0;
}

int SetCameraPositionTargetUp(Vec3 eye, Vec3 target, Vec3 up) {
  CameraState.eye = eye;
  CameraState.target = target;
  Vec3 d, s, u;
  SubtractVector(&d, &target, &eye);
  CrossProduct(&s, &d, &up);
  CrossProduct(&u, &s, &d);
  NormalizeVectorTo(&CameraState.up, &u);
  Mat4 view;
  MakeLookAtMatrix(&view, &eye, &target, &CameraState.up);
  ApplyViewMatrix(&view);
  CameraState.cameraView = view;
  UpdateCameraAngles();
  return 0;
}

int SetCameraScreenCenter(float cx, float cy) {
  CameraState.screenCenterX = cx;
  CameraState.screenCenterY = cy;
  Mat4 screen;
  MakeViewportMatrix(&screen, cx, cy, static_cast<float>(DrawSettings.targetW * static_cast<double>(CameraState.screenScale)),
                     static_cast<float>(DrawSettings.targetH * static_cast<double>(CameraState.screenScale)));
  ApplyScreenMatrix(&screen);
  return 0;
}

void UpdateCameraAngles() {
  const Mat4& m = CameraState.view;
  const Vec3 r{m.m[0][0], m.m[1][0], m.m[2][0]};
  const Vec3 u{m.m[0][1], m.m[1][1], m.m[2][1]};
  const Vec3 f{m.m[0][2], m.m[1][2], m.m[2][2]};
  float h, v, t;
  if (f.x > -1e-8f && f.x < 1e-8f && f.z > -1e-8f && f.z < 1e-8f) {
    h = 0.0f;
    if (f.y >= 0.0f) {
      v = -1.5707964f;
      t = Atan2F(-u.x, -u.z);
    } else {
      v = 1.5707964f;
      t = Atan2F(-u.x, u.z);
    }
  } else {
    h = u.y >= 0.0f ? Atan2F(f.x, f.z) : Atan2F(-f.x, -f.z);
    float s, c;
    SinCosF(-h, &s, &c);
    const float rx = static_cast<float>(static_cast<double>(r.x) * c + static_cast<double>(r.z) * s);
    const float rz = static_cast<float>(static_cast<double>(r.z) * c - static_cast<double>(r.x) * s);
    const float fz = static_cast<float>(static_cast<double>(f.z) * c - static_cast<double>(f.x) * s);
    if (u.y >= 0.0f)
      v = Atan2F(-f.y, fz);
    else if (f.y <= 0.0f)
      v = static_cast<float>(Atan2F(-fz, -f.y) + 1.5707963705062866);
    else
      v = static_cast<float>(-Atan2F(-fz, f.y) - 1.5707963705062866);
    float s2, c2;
    SinCosF(-v, &s2, &c2);
    const float ry = static_cast<float>(static_cast<double>(r.y) * c2 - static_cast<double>(rz) * s2);
    t = Atan2F(ry, rx);
  }
  CameraState.angleH = h;
  CameraState.angleV = v;
  CameraState.angleT = t;
}

void UpdateViewFrustum() {
  CameraStateRec& c = CameraState;
  if (c.frustumValid) return;
  MultiplyMatrix(&c.vps, &c.view, &c.projection);
  MultiplyMatrix(&c.vps, &c.vps, &c.screen);
  MultiplyMatrix(&c.full, &c.world, &c.vps);
  c.fullInverseValid = 0;
  c.viewRotation = Mat4{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) c.viewRotation.m[r][k] = c.view.m[k][r];
  c.frustumValid = 1;
  const float* clip = DrawSettings.clipF;
  const float x1 = clip[0], y1 = clip[1], x2 = clip[2], y2 = clip[3];
  const Vec3 screen[8] = {{x1, y1, 0}, {x2, y1, 0}, {x1, y2, 0}, {x2, y2, 0},
                          {x1, y1, 1}, {x2, y1, 1}, {x1, y2, 1}, {x2, y2, 1}};
  Vec3 k[8];
  for (int i = 0; i < 8; ++i) ScreenToWorld(&k[i], screen[i]);
  auto plane = [&](int index, int point, int a0, int a1, int b0, int b1) {
    Vec3 a, b, n;
    SubtractVector(&a, &k[a0], &k[a1]);
    SubtractVector(&b, &k[b0], &k[b1]);
    CrossProduct(&n, &a, &b);
    MakePlane(c.planes[index], &k[point], &n);
  };
  plane(0, 0, 4, 0, 2, 0);
  plane(1, 1, 3, 1, 5, 1);
  plane(2, 2, 6, 2, 3, 2);
  plane(3, 0, 1, 0, 4, 0);
  plane(4, 0, 2, 0, 1, 0);
  plane(5, 4, 5, 4, 6, 4);
}

Vec3* ScreenToWorld(Vec3* out, Vec3 p) {
  CameraStateRec& c = CameraState;
  if (!c.fullInverseValid) {
    InvertMatrix(&c.fullInverse, &c.full);
    c.fullInverseValid = 1;
  }
  const float one = 1.0f;
  Vec3 xyz;
  float w;
  TransformVector4(&xyz, &w, &p, &one, &c.fullInverse);
  *out = Vec3{static_cast<float>(static_cast<double>(xyz.x) / w), static_cast<float>(static_cast<double>(xyz.y) / w),
              static_cast<float>(static_cast<double>(xyz.z) / w)};
  return out;
}

int SetUseLighting(int on) {
  CameraState.lightingOff = on ? 0 : 1;
  SetD3D9Lighting(on);
  LightTable.changed = 1;
  DrawStatesChanged = 1;
  return 0;
}

int SetUseZBuffer(int on) {
  if (CameraState.useZBuffer == on) return 0;
  FlushPendingVertices();
  CameraState.useZBuffer = on;
  DrawStatesChanged = 1;
  return 0;
}
