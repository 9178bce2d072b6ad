// The shader constant manager on the recording device: which registers reach
// the device, and when.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

using Ranges = std::vector<std::pair<int, int>>;

struct Vec4 {
  float v[4];
};

class ShaderConstTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::UseProgrammableShaders = 1;
    m_ = std::make_unique<ShaderConstManager>();
    L::InitShaderConstManager(m_.get());
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  // count vertex floats from register first, each (value, first + i, 0, 0).
  int WriteF(int area, int first, int count, float value, int declare = 1, int type = 0) {
    std::vector<Vec4> d(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) d[i] = Vec4{{value, float(first + i), 0, 0}};
    return L::SetShaderConstData(m_.get(), type, area, first, d.data(), count, declare);
  }
  float Resolved(int type, int reg) const {
    float f;
    std::memcpy(&f, m_->resolved[type].data + reg * 16, 4);
    return f;
  }
  Ranges RangesOf(int type, int area) const {
    Ranges r;
    const ShaderConstBlock& b = m_->blocks[type][area];
    for (int i = 0; i < b.rangeCount; ++i) r.emplace_back(b.ranges[i].start, b.ranges[i].end);
    return r;
  }
  static std::string VsF(int first, int count) {
    return "SetVertexShaderConstantF(" + std::to_string(first) + ", " + std::to_string(count) + ") = S_OK";
  }
  std::unique_ptr<ShaderConstManager> m_;
};

TEST_F(ShaderConstTest, UsedRangesStaySortedAndMerged) {
  struct Step {
    bool add;
    int first, count;
    Ranges after;
  };
  const Step steps[] = {
      {true, 8, 2, {{8, 10}}},
      {true, 0, 4, {{0, 4}, {8, 10}}},
      {true, 4, 4, {{0, 10}}},
      {false, 2, 1, {{0, 2}, {3, 10}}},
      {true, 20, 5, {{0, 2}, {3, 10}, {20, 25}}},
      {true, 1, 22, {{0, 25}}},
      {false, 0, 3, {{3, 25}}},
      {false, 30, 4, {{3, 25}}},
      {false, 20, 10, {{3, 20}}},
      {true, 250, 6, {{3, 20}, {250, 256}}},
      {true, 40, 0, {{3, 20}, {250, 256}}},
  };
  for (const Step& s : steps) {
    if (s.add)
      ASSERT_EQ(WriteF(1, s.first, s.count, 1.0f), 0);
    else
      ASSERT_EQ(L::ResetShaderConstUsage(m_.get(), 0, 1, s.first, s.count), 0);
    EXPECT_EQ(RangesOf(0, 1), s.after) << (s.add ? "add " : "remove ") << s.first << "+" << s.count;
  }
}

TEST_F(ShaderConstTest, TheHighestActiveAreaDecides) {
  ASSERT_EQ(L::SelectShaderConstAreas(m_.get(), 1), 0);
  EXPECT_TRUE(Take().empty());  // nothing used yet
  EXPECT_EQ(L::SelectShaderConstAreas(m_.get(), 9), 0);
  EXPECT_TRUE(Take().empty());
  WriteF(3, 5, 3, 30.0f);
  EXPECT_EQ(Take(), Lines{VsF(5, 3)});
  // Area 0's write is stored, but the device keeps area 3's values on 5-7.
  WriteF(0, 4, 5, 10.0f);
  EXPECT_EQ(Take(), Lines{VsF(4, 5)});
  EXPECT_EQ(Resolved(0, 4), 10.0f);
  EXPECT_EQ(Resolved(0, 6), 30.0f);
  EXPECT_EQ(Resolved(0, 8), 10.0f);
  // Selecting the same mask sends nothing.
  EXPECT_EQ(L::SelectShaderConstAreas(m_.get(), 9), 0);
  EXPECT_TRUE(Take().empty());
  // Releasing area 3 hands 5-7 back to area 0.
  L::ResetShaderConstUsage(m_.get(), 0, 3, 5, 3);
  EXPECT_EQ(Take(), Lines{VsF(5, 3)});
  EXPECT_EQ(Resolved(0, 6), 10.0f);
  // Registers nobody else uses keep their last device value and are not sent.
  WriteF(3, 40, 2, 30.0f);
  Take();
  L::ResetShaderConstUsage(m_.get(), 0, 3, 40, 2);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Resolved(0, 41), 30.0f);
}

TEST_F(ShaderConstTest, InactiveAreasWaitForTheirSelection) {
  L::SelectShaderConstAreas(m_.get(), 1);
  WriteF(1, 250, 6, 5.0f);
  WriteF(1, 20, 1, 5.0f, /*declare=*/0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Resolved(0, 255), 0.0f);
  // The run that ends with register 255 goes whole; undeclared registers are
  // not remembered as used.
  L::SelectShaderConstAreas(m_.get(), 3);
  EXPECT_EQ(Take(), Lines{VsF(250, 6)});
  EXPECT_EQ(Resolved(0, 255), 5.0f);
  EXPECT_EQ(m_->owner[0][20], 255);
}

TEST_F(ShaderConstTest, WithoutProgrammableShadersOnlyTheCopyIsKept) {
  L::UseProgrammableShaders = 0;
  L::SelectShaderConstAreas(m_.get(), 1);
  WriteF(0, 0, 1, 7.0f);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Resolved(0, 0), 7.0f);
}

TEST_F(ShaderConstTest, RangesOutsideTheRegistersAreRefused) {
  L::SelectShaderConstAreas(m_.get(), 1);
  struct Case {
    const char* what;
    int type, area, first, count;
  };
  const Case cases[] = {
      {"pixel float from 224", 3, 0, 224, 1},
      {"pixel float across 224", 3, 0, 220, 8},
      {"vertex float past 256", 0, 0, 250, 10},
      {"vertex integer past 16", 1, 0, 15, 2},
      {"boolean past 16", 5, 0, 16, 1},
      {"negative first", 0, 0, -1, 2},
      {"negative count", 0, 0, 4, -1},
      {"type 6", 6, 0, 0, 1},
      {"area 4", 0, 4, 0, 1},
      {"area -1", 0, -1, 0, 1},
  };
  std::vector<Vec4> data(16, Vec4{{9, 9, 9, 9}});
  for (const Case& c : cases) {
    Mark();
    EXPECT_EQ(L::SetShaderConstData(m_.get(), c.type, c.area, c.first, data.data(), c.count, 1), -1) << c.what;
    EXPECT_EQ(L::ResetShaderConstUsage(m_.get(), c.type, c.area, c.first, c.count), -1) << c.what;
    EXPECT_NE(Log().find("シェーダー定数の範囲が不正です"), std::string::npos) << c.what;
  }
  EXPECT_TRUE(Take().empty());
  for (int t = 0; t < 6; ++t) EXPECT_EQ(m_->blocks[t][0].rangeCount, 0) << t;
  // The last registers of each type are still taken.
  EXPECT_EQ(L::SetShaderConstData(m_.get(), 3, 0, 223, data.data(), 1, 1), 0);
  EXPECT_EQ(L::SetShaderConstData(m_.get(), 2, 0, 0, data.data(), 16, 1), 0);
  EXPECT_EQ(Take(), (Lines{"SetPixelShaderConstantF(223, 1) = S_OK", "SetVertexShaderConstantB(0, 16) = S_OK"}));
}

TEST_F(ShaderConstTest, TheLayerDeviceOwnsOneManager) {
  DisplayDevice* d = L::LayerDisplayDevice();
  ShaderConstManager* m = d->GetShaderConstManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(d->InitShaderConstManager(), 0);
  EXPECT_EQ(m->blocks[3][2].capacity, 224);
  EXPECT_EQ(m->blocks[5][1].elementSize, 4);
  EXPECT_EQ(d->SelectShaderConstAreas(m, 1), 0);
  EXPECT_EQ(m->areaActive[0], 1);
  const Vec4 v{{1, 2, 3, 4}};
  EXPECT_EQ(d->SetShaderConstData(m, 0, 0, 0, &v, 1, 1), 0);
  EXPECT_EQ(Take(), Lines{VsF(0, 1)});
  EXPECT_EQ(d->ResetShaderConstUsage(m, 3, 0, 224, 1), -1);
}

}  // namespace
