// Camera, projection and lights on the recording display device.
#include <gtest/gtest.h>

#include <cmath>

#include "core/log_support.h"
#include "d3d9/display_fake_support.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/drawsettings.h"

namespace {

class CameraTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    fake_.Install();
    ASSERT_EQ(SetupDisplayDevice(), 0);
    ResetCameraSettings();
    // The camera reads the target size and the draw area from the draw settings.
    DrawSettings.targetW = 640;
    DrawSettings.targetH = 480;
    const float clip[4] = {0.0f, 0.0f, 640.0f, 480.0f};
    for (int i = 0; i < 4; ++i) DrawSettings.clipF[i] = clip[i];
    ResetCameraForTarget(640, 480);
  }
  void TearDown() override {
    for (int i = 0; i < kLightSlots; ++i)
      if (LightTable.slots[i] != nullptr) DeleteLightHandle(LightTable.slots[i]->handle);
    LightTable.changed = LightTable.force = 0;
    LightTable.lastMaxIndex = -1;
    TermDisplayDevice();
    LogFileTest::TearDown();
  }
  const DisplayCall* Last(const char* name) const {
    const auto found = fake_.Find(name);
    return found.empty() ? nullptr : found.back();
  }
  static Mat4 AsMat(const std::vector<float>& data) {
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = data[i];
    return m;
  }
  RecordingDisplayDevice fake_;
};

TEST_F(CameraTest, TwoDimensionalCameraForTheTarget) {
  const float d = 415.6922f;
  EXPECT_EQ(CameraState.eye.x, 320.0f);
  EXPECT_EQ(CameraState.eye.y, 240.0f);
  EXPECT_EQ(CameraState.eye.z, -d);
  EXPECT_EQ(CameraState.target.z, -d + 1.0f);
  EXPECT_EQ(CameraState.nearZ, static_cast<float>(d * 0.1));
  EXPECT_EQ(CameraState.farZ, static_cast<float>(d + 20000.0));

  Mat4 persp;
  ASSERT_EQ(MakePerspectiveMatrix(&persp, 1.0471976f, CameraState.nearZ, CameraState.farZ, 0.75f), 0);
  const DisplayCall* transform = Last("D3D9DevSetTransform");
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->Arg("state"), 3);
  const Mat4 sent = AsMat(transform->data);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(sent.m[r][c], persp.m[r][c]) << r << "," << c;

  const DisplayCall* consts = Last("SetShaderConstData");
  ASSERT_NE(consts, nullptr);
  EXPECT_EQ(consts->Arg("type"), 0);
  EXPECT_EQ(consts->Arg("area"), 0);
  EXPECT_EQ(consts->Arg("first"), 2);
  EXPECT_EQ(consts->Arg("count"), 4);
  EXPECT_EQ(consts->Arg("addToUsed"), 1);
  const Mat4 regs = AsMat(consts->data);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(regs.m[r][c], persp.m[c][r]);

  // Every matrix change flushes the batch first.
  EXPECT_FALSE(fake_.Find("FlushVertexBatch").empty());
  EXPECT_EQ(fake_.calls.front().name, "SetupDisplayDevice");
}

// Projects a world point as the device does: world x view x P' x V.
Vec3 DeviceProject(const Mat4& view, const Mat4& sentProjection, Vec3 p) {
  Mat4 m;
  MultiplyMatrix(&m, &view, &sentProjection);
  MultiplyMatrix(&m, &m, &CameraState.viewport);
  const float one = 1.0f;
  Vec3 xyz;
  float w;
  TransformVector4(&xyz, &w, &p, &one, &m);
  return Vec3{xyz.x / w, xyz.y / w, xyz.z / w};
}

TEST_F(CameraTest, ScreenCentreMovesTheVanishingPoint) {
  const Vec3 far{320.0f, 240.0f, 15000.0f};
  Vec3 before = DeviceProject(AsMat(Last("SetD3D9ViewMatrix")->data), AsMat(Last("D3D9DevSetTransform")->data), far);
  EXPECT_NEAR(before.x, 320.0f, 1e-3);
  EXPECT_NEAR(before.y, 240.0f, 1e-3);

  SetCameraScreenCenter(100.0f, 50.0f);
  const Vec3 after = DeviceProject(AsMat(Last("SetD3D9ViewMatrix")->data), AsMat(Last("D3D9DevSetTransform")->data), far);
  EXPECT_NEAR(after.x, 100.0f, 1e-3);
  EXPECT_NEAR(after.y, 50.0f, 1e-3);

  // The engine's own mapping agrees, and unprojection returns the point.
  Vec3 engine;
  const float one = 1.0f;
  float w;
  TransformVector4(&engine, &w, &far, &one, &CameraState.full);
  EXPECT_NEAR(engine.x / w, 100.0f, 1e-3);
  Vec3 back;
  ScreenToWorld(&back, Vec3{engine.x / w, engine.y / w, engine.z / w});
  EXPECT_NEAR(back.x, far.x, 0.5);
  EXPECT_NEAR(back.z, far.z, 5.0);
}

TEST_F(CameraTest, CameraAnglesIncludingStraightUpAndDown) {
  EXPECT_EQ(CameraState.angleH, 0.0f);
  EXPECT_EQ(CameraState.angleV, 0.0f);
  EXPECT_EQ(CameraState.angleT, 0.0f);
  struct Case {
    Vec3 eye, target, up;
    float vertical, twist;
  };
  const float halfPi = 1.5707964f;
  const Case cases[] = {
      {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}, halfPi, 0.0f},             // down
      {{0, 10, 0}, {0, 0, 0}, {1, 0, 0}, halfPi, -halfPi},          // down, twisted
      {{0, -10, 0}, {0, 0, 0}, {0, 0, 1}, -halfPi, 3.14159265f},  // up (twist of either sign)
  };
  for (const Case& c : cases) {
    SetCameraPositionTargetUp(c.eye, c.target, c.up);
    EXPECT_EQ(CameraState.angleH, 0.0f);
    EXPECT_EQ(CameraState.angleV, c.vertical);
    EXPECT_FLOAT_EQ(c.twist > 3.0f ? std::fabs(CameraState.angleT) : CameraState.angleT + 0.0f, c.twist);
  }
  // A camera turned to +x looks along the horizontal angle pi / 2.
  SetCameraPositionTargetUp(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0});
  EXPECT_FLOAT_EQ(CameraState.angleH, halfPi);
  EXPECT_FLOAT_EQ(CameraState.angleV + 1.0f, 1.0f);
}

TEST_F(CameraTest, FailedProjectionAppliesThePreviousMatrixAgain) {
  const Mat4 before = CameraState.projection;
  SetCameraNearFar(50.0f, 50.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(CameraState.projection.m[r][c], before.m[r][c]);
  Mat4 user;
  SetIdentityMatrix(&user);
  user.m[2][3] = 1.0f;
  SetCameraProjectionMatrix(&user);
  EXPECT_EQ(CameraState.projectionMode, 2);
  EXPECT_EQ(CameraState.projection.m[2][3], 1.0f);
}

// ---------------------------------------------------------------------------
// Lights

class LightTest : public CameraTest {};

int SlotOf(int handle) { return handle & 0xFFFF; }

TEST_F(LightTest, HandlesCheckAndTheTableFills) {
  const int a = CreateDirectionalLight(1.0f, -1.0f, 1.0f);
  ASSERT_GE(a, 0);
  EXPECT_EQ(static_cast<uint32_t>(a) & 0x7C000000u, 0x2C000000u);
  const LightRecord* rec = GetLightRecord(a);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(rec->light.Direction.y, static_cast<float>(-1.0 / std::sqrt(3.0)));
  EXPECT_EQ(rec->light.Range, 2000.0f);
  EXPECT_EQ(rec->deviceIndex, -1);
  EXPECT_EQ(DeleteLightHandle(a), 0);
  EXPECT_EQ(DeleteLightHandle(a), -1);                 // stale check value
  EXPECT_EQ(DeleteLightHandle(a & 0x03FFFFFF), -1);    // wrong kind
  EXPECT_EQ(DeleteLightHandle(-1), -1);

  for (int i = 0; i < kLightSlots; ++i) ASSERT_EQ(SlotOf(CreateLightHandle()), i);
  EXPECT_EQ(LightTable.highWater, kLightSlots);
  EXPECT_EQ(CreateLightHandle(), -1);  // all slots in use: logged
  EXPECT_NE(LogText().find("ライトハンドルの数が上限に達しているためライトを作成できませんでした"), std::string::npos);

  DeleteLightHandle(LightTable.slots[7]->handle);
  DeleteLightHandle(LightTable.slots[3]->handle);
  EXPECT_EQ(SlotOf(CreateLightHandle()), 3);  // the lowest empty slot
  EXPECT_EQ(SlotOf(CreateLightHandle()), 7);
  EXPECT_EQ(LightTable.count, kLightSlots);
}

TEST_F(LightTest, HighWaterFollowsTheHighestSlot) {
  const int a = CreateLightHandle(), b = CreateLightHandle(), c = CreateLightHandle();
  DeleteLightHandle(b);
  EXPECT_EQ(LightTable.highWater, 3);
  DeleteLightHandle(c);
  EXPECT_EQ(LightTable.highWater, 1);
  const int d = CreateLightHandle();
  EXPECT_EQ(SlotOf(d), 1);
  DeleteLightHandle(d);
  DeleteLightHandle(a);
  EXPECT_EQ(LightTable.highWater, 0);
  EXPECT_EQ(LightTable.count, 0);
  LightTable.defaultLight = CreateDirectionalLight(0, 0, 1);
  CreateLightHandle();
  CreateLightHandle();
  DeleteAllLightsButDefault();
  EXPECT_EQ(LightTable.count, 1);
  EXPECT_NE(GetLightRecord(LightTable.defaultLight), nullptr);
}

TEST_F(LightTest, ApplyOrdersByTypeAndSwitchesOffTheRest) {
  const int point = CreateLightHandle();
  const int spot = CreateLightHandle();
  const int dir = CreateDirectionalLight(0, 0, 1);
  const int off = CreateDirectionalLight(0, 1, 0);
  GetLightRecord(point)->light.Type = D3DLIGHT_POINT;
  GetLightRecord(spot)->light.Type = D3DLIGHT_SPOT;
  GetLightRecord(off)->enabled = 0;
  fake_.Clear();
  ApplyLightTable();
  ASSERT_EQ(fake_.calls.size(), 4u);
  EXPECT_EQ(fake_.calls[0].name, "SetD3D9Lighting");
  EXPECT_EQ(fake_.calls[0].Arg("on"), 1);
  const int expectSlot[] = {SlotOf(dir), SlotOf(spot), SlotOf(point)};
  const int expectType[] = {D3DLIGHT_DIRECTIONAL, D3DLIGHT_SPOT, D3DLIGHT_POINT};
  for (int i = 0; i < 3; ++i) {
    const DisplayCall& c = fake_.calls[1 + i];
    EXPECT_EQ(c.name, "EnableD3D9Light");
    EXPECT_EQ(c.Arg("index"), i);
    EXPECT_EQ(c.Arg("enable"), 1);
    EXPECT_EQ(c.Arg("type"), expectType[i]);
    EXPECT_EQ(LightTable.deviceMap[i], expectSlot[i]);
  }
  EXPECT_EQ(LightTable.lastMaxIndex, 2);

  // Unchanged lights: only the lighting state.
  fake_.Clear();
  ApplyLightTable();
  ASSERT_EQ(fake_.calls.size(), 1u);

  // Two fewer lights: the directional light keeps index 0 and is not re-sent,
  // indices 1 and 2 are switched off.
  DeleteLightHandle(spot);
  DeleteLightHandle(point);
  fake_.Clear();
  ApplyLightTable();
  ASSERT_EQ(fake_.calls.size(), 3u);
  EXPECT_EQ(fake_.calls[1].Arg("index"), 1);
  EXPECT_EQ(fake_.calls[1].Arg("enable"), 0);
  EXPECT_EQ(fake_.calls[1].Arg("light"), 0);
  EXPECT_EQ(fake_.calls[2].Arg("index"), 2);
  EXPECT_EQ(LightTable.lastMaxIndex, 0);

  // The force flag re-sends everything.
  LightTable.force = 1;
  fake_.Clear();
  ApplyLightTable();
  ASSERT_EQ(fake_.Find("EnableD3D9Light").size(), 1u);
  EXPECT_EQ(LightTable.force, 0);

  SetUseLighting(0);
  fake_.Clear();
  ApplyLightTable();
  EXPECT_EQ(fake_.calls[0].Arg("on"), 0);
}

TEST_F(LightTest, MoreThanTheMappedNumberOfLightsStillGetIndices) {
  constexpr int n = 300;
  for (int i = 0; i < n; ++i) ASSERT_GE(CreateDirectionalLight(1, 0, 0), 0);
  fake_.Clear();
  ApplyLightTable();
  const auto enabled = fake_.Find("EnableD3D9Light");
  ASSERT_EQ(enabled.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(enabled[i]->Arg("index"), i);
  EXPECT_EQ(LightTable.slots[n - 1]->deviceIndex, n - 1);
  EXPECT_EQ(LightTable.deviceMap[kLightDeviceMap - 1], kLightDeviceMap - 1);
  EXPECT_EQ(LightTable.lastMaxIndex, n - 1);
}

}  // namespace
