// The 3-D transform state: world, view, projection and screen matrices, the
// camera that makes the view and projection, the view frustum, and the lights.
// In hardware mode every change goes to the display device; in software mode the
// values are only kept. Main thread only.
#pragma once
#include <cstdint>

#include "platform/d3d9/display_types.h"
#include "types/matrix.h"

struct CameraStateRec {
  Mat4 world, view, projection, screen;
  int worldApplied, viewApplied, projectionApplied;  // the screen shares the projection's flag
  Mat4 viewport, viewportInverse;                    // V: the device's own viewport mapping
  int projectionMode;                                // 0 perspective, 1 orthographic, 2 user matrix
  float nearZ, farZ, aspectFactor, fieldOfView, orthoSize;
  Mat4 modeMatrix;  // the mode's projection (mode 2: the user's copy)
  Mat4 userMatrix;
  float screenCenterX, screenCenterY, screenScale;
  Vec3 eye, target, up;
  Mat4 cameraView;
  float angleH, angleV, angleT;
  int frustumValid;
  Mat4 vps, full, fullInverse;
  int fullInverseValid;
  Mat4 viewRotation;
  float planes[6][4];
  int lightingOff;
  int useZBuffer;
};
extern CameraStateRec CameraState;

// The target size and the draw area are read from the draw settings
// (DrawSettings.targetW/targetH and clipF). The viewport mapping V:
void SetCameraViewport(float cx, float cy, float w, float h);
// The camera values of the draw-settings reset (lights untouched).
void ResetCameraSettings();
// Places the 2-D camera for a new w x h target: world identity, screen and
// viewport for the target's centre, camera at (w/2, h/2, -D) with a 60-degree
// field of view filling the height, near D x 0.1, far D + 20000.
void ResetCameraForTarget(int w, int h);

int ApplyWorldMatrix(const Mat4* m);
int ApplyViewMatrix(const Mat4* m);
int ApplyProjectionMatrix(const Mat4* m);
int ApplyScreenMatrix(const Mat4* m);
int ApplyCameraProjection();
int SetCameraNearFar(float nearZ, float farZ);
int SetCameraFieldOfView(float fov);
int SetCameraProjectionMatrix(const Mat4* m);
int SetCameraAspectFactor(float factor);
int SetCameraPositionTargetUp(Vec3 eye, Vec3 target, Vec3 up);
int SetCameraScreenCenter(float cx, float cy);
void UpdateViewFrustum();
void UpdateCameraAngles();
Vec3* ScreenToWorld(Vec3* out, Vec3 p);
int SetUseLighting(int on);
int SetUseZBuffer(int on);

// ---------------------------------------------------------------------------
// Lights: an own table of 4096 slots (kind 11 handles, not the handle manager).

constexpr int kLightSlots = 4096;
constexpr int kLightDeviceMap = 256;

struct LightRecord {
  uint32_t check;
  int handle;
  D3DLIGHT9 light;
  int deviceIndex;  // -1 none
  int enabled;
  int dirty;
};

struct LightTableRec {
  LightRecord* slots[kLightSlots];
  int count;
  int highWater;     // one past the highest used slot
  int checkCounter;  // 0..1022
  int changed;
  int force;         // set after a device rebuild
  int deviceMap[kLightDeviceMap];  // device index -> slot
  int lastMaxIndex;  // highest device index of the last application, -1 none
  int defaultLight;  // -1 none
};
extern LightTableRec LightTable;

// The record of a valid light handle, or null.
LightRecord* GetLightRecord(int handle);
int CreateLightHandle();
int CreateDirectionalLight(float x, float y, float z);
int DeleteLightHandle(int handle);
int DeleteAllLightsButDefault();
int ApplyLightTable();
