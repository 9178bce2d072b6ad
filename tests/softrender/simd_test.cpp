// The SIMD level: names, the cap at what the processor has, the environment
// switch read on the first kernel call, and its independence of the MMX flag.
#include <gtest/gtest.h>

#include <cstdlib>

#include "softrender/simd_hooks.h"
#include "softrender/softrender_fixture.h"

namespace {

class SimdLevel : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("ZARVO_SIMD");
    SetMemImgSimdLevel(-1);
  }
  // The level a kernel call chooses with ZARVO_SIMD set to value.
  static int ChosenFor(const char* value) {
    setenv("ZARVO_SIMD", value, 1);
    SetMemImgSimdLevel(-1);
    MemImgSimdRows();
    return MemImgSimdLevel;
  }
};

TEST_F(SimdLevel, NamesAreTheThreeLevelsExactly) {
  const struct {
    const char* name;
    int level;
  } cases[] = {{"scalar", kSimdScalar}, {"sse2", kSimdSse2}, {"avx2", kSimdAvx2}, {"AVX2", -1},
               {"", -1},                {"sse4", -1},        {"avx512", -1},      {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseSimdLevel(c.name), c.level) << (c.name ? c.name : "null");
}

TEST_F(SimdLevel, ForcedLevelsAreCappedAtTheProcessor) {
  const int top = ProcessorSimdLevel();
  for (int level : {int(kSimdScalar), int(kSimdSse2), int(kSimdAvx2), 9}) {
    const int want = level < top ? level : top;
    EXPECT_EQ(SetMemImgSimdLevel(level), want) << level;
    EXPECT_EQ(MemImgSimdLevel, want);
    EXPECT_EQ(MemImgSimdRows(), want == kSimdAvx2 ? kSimdRowsAvx2 : want == kSimdSse2 ? kSimdRowsSse2 : nullptr);
  }
}

TEST_F(SimdLevel, TheEnvironmentChoosesOnTheFirstCall) {
  const int top = ProcessorSimdLevel();
  EXPECT_EQ(ChosenFor("scalar"), kSimdScalar);
  EXPECT_EQ(ChosenFor("sse2"), top < kSimdSse2 ? top : kSimdSse2);
  EXPECT_EQ(ChosenFor("avx2"), top);
  // An unknown name keeps the processor's best level.
  EXPECT_EQ(ChosenFor("fastest"), top);
  // Once chosen, a later change of the variable is not read.
  setenv("ZARVO_SIMD", "scalar", 1);
  MemImgSimdRows();
  EXPECT_EQ(MemImgSimdLevel, top);
}

// The MMX flag picks between two specified results at every level; the level
// picks none.
TEST_F(SimdLevel, TheMmxFlagKeepsItsResultsAtEveryLevel) {
  const int savedMmx = MmxUsable;
  for (int level : {int(kSimdScalar), int(kSimdSse2), int(kSimdAvx2)}) {
    if (SetMemImgSimdLevel(level) != level) continue;
    for (int mmx : {0, 1}) {
      MmxUsable = mmx;
      ResetDrawState(12, 1);
      StoreMemImgBlend(2, 255);
      OwnedImage dst(1, 12, 1), src(1, 11, 1);
      dst.Fill(0x80010101u);
      src.Fill(0x80010101u);
      BlitMemImg(dst.Img(), src.Img(), 0, 0, 0, nullptr);
      for (int x = 0; x < 11; ++x) EXPECT_EQ(dst.Get(x, 0), mmx ? 0xFF020202u : 0x00000002u) << level << " " << x;
      EXPECT_EQ(dst.Get(11, 0), 0x80010101u);
    }
  }
  MmxUsable = savedMmx;
}

}  // namespace
